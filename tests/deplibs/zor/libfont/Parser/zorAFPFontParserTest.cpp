// The AFP character set parser on its own: the font-wide values of the
// descriptor and control records, the detail log lines, and character sets
// it cannot read.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrSharedStreamTest.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

namespace
{
const unsigned int BFN = 0xA889, EFN = 0xA989, FND = 0xA689, FNC = 0xA789, FNG = 0xEE89, NOP = 0xEEEE;

vmrBytes be16(unsigned v)
{
    return {(unsigned char)(v >> 8), (unsigned char)v};
}

// A whole FND: typeface, weight and width class, the six sizes (nominal
// vertical size given), design classes, flags, GCSGID and FGID.
vmrBytes descriptor(unsigned weight, unsigned nominal, unsigned flags, unsigned fgid)
{
    std::string face = "Helvetica";
    face.resize(32, ' ');
    return vmrField(FND, vmrJoin({vmrEbcdic(face), {(unsigned char)weight, 0x05}, be16(120), be16(nominal), be16(80),
                                  be16(120), be16(100), be16(80), vmrHex("01 02 03"), vmrBytes(15, 0), be16(flags),
                                  vmrBytes(10, 0), be16(0x0153), be16(fgid)}));
}

// An FNC of the given length (at most its 42 bytes of fields): unit bases
// and units, the largest box, alignment code, shape resolution and the FNN
// name count 7.
vmrBytes control(const char* units, unsigned boxW, unsigned boxH, unsigned char alignment, const char* shape,
                 size_t length = 42)
{
    vmrBytes d = vmrJoin({vmrHex("01 05 00 02"), vmrHex(units), be16(boxW), be16(boxH), vmrHex("04 1C"),
                          {alignment}, vmrHex("00 0010"), vmrHex("16 08 00 00"), vmrHex(shape),
                          vmrHex("00000000 000000 0C 00000054"), be16(7)});
    d.resize(length);
    return vmrField(FNC, d);
}

class zorAFPFontParserTest : public vmrSharedStreamTest
{
protected:
    // Made for each parse, after the run's log is set up: it logs to the
    // run's log stream.
    std::unique_ptr<zorAFPFontParser> parser;

    std::unique_ptr<zorAFPFontRepresentation> parse(const vmrBytes& fields)
    {
        feed(fields);
        parser.reset(new zorAFPFontParser());
        parser->setName("C0H20000");
        parser->setLogStream(zorGlobalDSPool::getSingleton()->getLogStream());
        return std::unique_ptr<zorAFPFontRepresentation>(
            static_cast<zorAFPFontRepresentation*>(parser->parse(&in)));
    }
    static vmrBytes set(std::initializer_list<vmrBytes> records)
    {
        vmrBytes all = vmrField(BFN, vmrEbcdic("C0H20000"));
        for (const auto& r : records)
            all.insert(all.end(), r.begin(), r.end());
        vmrBytes end = vmrField(EFN, vmrEbcdic("C0H20000"));
        all.insert(all.end(), end.begin(), end.end());
        return all;
    }
};
} // namespace

TEST_F(zorAFPFontParserTest, DescriptorWeightFlagsAndTypefaceId)
{
    struct
    {
        unsigned weight, flags, fgid;
        const char* weightWord; // null: none
        bool bold, light, italic, underline, hollow, overstruck;
        int globalId;
        const char* fgidName; // null: a generated one
    } cases[] = {
        {7, 0x8000, 416, "Bold", true, false, true, false, false, false, 416, "416"},
        {4, 0x5800, 0xFFFF, "Semilight", false, true, false, true, true, true, 0, nullptr},
        {5, 0, 0, "Medium (normal)", false, false, false, false, false, false, 0, nullptr},
        {0, 0, 2308, nullptr, false, false, false, false, false, false, 2308, "2308"},
    };
    std::string lastGenerated;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        auto rep = parse(set({descriptor(c.weight, 100, c.flags, c.fgid)}));
        ASSERT_NE(nullptr, rep);
        if (c.weightWord != nullptr)
            EXPECT_STREQ(c.weightWord, rep->getFontWeight());
        else
            EXPECT_EQ(nullptr, rep->getFontWeight());
        EXPECT_EQ(c.bold, rep->isBold());
        EXPECT_EQ(c.light, rep->isLight());
        EXPECT_EQ(c.italic, rep->isItalic());
        EXPECT_EQ(c.underline, rep->isUnderLine());
        EXPECT_EQ(c.hollow, rep->isHollow());
        EXPECT_EQ(c.overstruck, rep->isStrikeOver());
        EXPECT_EQ(c.globalId, rep->getFontGlobalId());
        ASSERT_NE(nullptr, rep->getFGIDName());
        if (c.fgidName != nullptr)
        {
            EXPECT_STREQ(c.fgidName, rep->getFGIDName());
        }
        else
        {
            // A name of its own, not shared with the font before.
            EXPECT_NE(lastGenerated, rep->getFGIDName());
            lastGenerated = rep->getFGIDName();
        }
        EXPECT_EQ(100, rep->getNominalVerticalSize());
    }
}

TEST_F(zorAFPFontParserTest, ControlUnitsBoxesAndAlignment)
{
    struct
    {
        const char* what;
        const char* units; // unit bases, X and Y units
        unsigned boxW, boxH;
        unsigned char alignment;
        const char* shape;
        size_t length;
        int fontResolution, metricResolution, shapeResolution;
        bool relative;
        int alignBytes;
        int nominal; // from the box when the descriptor gives none
        unsigned names;
    } cases[] = {
        {"240 pels", "0000 0960 0960", 31, 42, 0, "0960 0960", 42, 240, 240, 240, false, 1, 129, 7},
        {"X and Y units apart", "0000 0BB8 0960", 31, 42, 2, "0000 0000", 42, 0, 0, 0, false, 4, 0, 7},
        {"relative units", "0202 03E8 03E8", 999, 999, 3, "0000 0000", 42, 0, 1000, 0, true, 8, 0, 7},
        // Code 1 lies between the legal ones but is not one of them.
        {"alignment code 1", "0000 0960 0960", 9, 9, 1, "0960 0960", 42, 240, 240, 240, false, -1, 30, 7},
        {"shape resolution apart", "0000 0BB8 0BB8", 9, 9, 0, "0960 1770", 42, 300, 300, 0, false, 1, 24, 7},
        {"illegal shape Y", "0000 0BB8 0BB8", 9, 9, 0, "0960 0123", 42, 300, 300, 2400, false, 1, 24, 7},
        // Only the fields before the shape resolution: no FNN counts.
        {"22 bytes", "0000 0960 0960", 31, 42, 0, "0960 0960", 22, 240, 240, 0, false, 1, 129, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto rep = parse(set({control(c.units, c.boxW, c.boxH, c.alignment, c.shape, c.length)}));
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ(c.fontResolution, rep->getFontResolution());
        EXPECT_EQ(c.metricResolution, rep->getMetricResolution());
        EXPECT_EQ(c.shapeResolution, rep->getShapeResolution());
        EXPECT_EQ(c.relative, rep->isRelativeMetricUnitBase());
        EXPECT_EQ((int)c.boxW + 1, rep->getFontMetrics()->getMaximumXBoundary());
        EXPECT_EQ((int)c.boxH + 1, rep->getFontMetrics()->getMaximumYBoundary());
        EXPECT_EQ(c.nominal, rep->getNominalVerticalSize());
        EXPECT_EQ(c.alignBytes, parser->getPatternAlignment());
        EXPECT_EQ(c.names, parser->getFNNNameCount());
        EXPECT_EQ(0x1Cu, parser->getFNIRGLength());
        EXPECT_EQ(16u, parser->getRasterPatternDataCount());
        EXPECT_EQ(8u, parser->getFNMRGLength());
    }
}

TEST_F(zorAFPFontParserTest, DetailLogLines)
{
    std::string log = vmrOpenLog(path("run.log"), "5");
    auto rep = parse(set({descriptor(0, 100, 0x8000, 0xFFFF), control("0000 0960 0960", 31, 42, 1, "0960 0960")}));
    ASSERT_NE(nullptr, rep);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    for (const char* line :
         {"Warning! Illegal Weightclass Value : 0x0 ", "Design Specific Group 0x3", "Italic Set",
          "Graphic Character Set GID (339): Registered GCSGID",
          "Font Typeface GID (FGID) (65535): No information is given",
          "Warning! Illegal Pattern Data Alignment Code : 0x1", "Raster Pattern Data Count 16",
          "FNM Repeating Group Length (0x8): Raster Data", "Font resolution Y-value (2400): 240 Pel",
          "FNN Repeating Group Length 0xc", "FNN Name Count 7"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
}

TEST_F(zorAFPFontParserTest, SetsNotRead)
{
    // A set that starts with its descriptor: reported, no font.
    {
        vmrConsoleCapture own;
        EXPECT_EQ(nullptr, parse(vmrJoin({descriptor(7, 100, 0, 416), vmrField(EFN)})));
        EXPECT_NE(std::string::npos, own.text().find("Warning! Unexpected SFType ID : 0xa689"));
    }
    // Input ending after the patterns, without an EFN: the end of input
    // leaves the parse and nothing is built.
    bool thrown = false;
    try
    {
        parse(vmrJoin({vmrField(BFN), descriptor(7, 100, 0, 416), vmrField(FNG, vmrHex("FF00"))}));
    }
    catch (zorException* e)
    {
        thrown = true;
        delete e;
    }
    EXPECT_TRUE(thrown);
}

TEST_F(zorAFPFontParserTest, DamagedIntroducerResumesAtTheNextField)
{
    // A field whose X'D3' is damaged, then 1,000 bytes of noise before the
    // descriptor: the descriptor is still read.
    vmrBytes noise(1000, 0x40);
    auto rep = parse(vmrJoin({vmrField(BFN), vmrHex("5A 0010 C4A689 000000"), noise, vmrField(NOP),
                              descriptor(7, 100, 0, 416), vmrField(EFN)}));
    ASSERT_NE(nullptr, rep);
    EXPECT_STREQ("Bold", rep->getFontWeight());
    EXPECT_EQ(416, rep->getFontGlobalId());
}
