// The AFP character set parser on its own: the font-wide values of the
// descriptor and control records, the detail log lines, and character sets
// it cannot read.

#include <gtest/gtest.h>

#include <array>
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

namespace
{
const unsigned int FNO = 0xAE89, FNP = 0xAC89, FNI = 0x8C89, FNN = 0xAB89;

// One FNO repeating group: rotation, maximum and space increments, flags,
// figure space increment and minimum A-space.
vmrBytes orientationGroup(unsigned rotation, unsigned increment, unsigned char flags, unsigned aSpace)
{
    return vmrJoin({be16(0), be16(rotation), be16(40), be16(increment), be16(increment / 2), be16(50), {flags, 0},
                    be16(60), be16(0), be16(increment / 3), be16(30), be16(70), be16(aSpace)});
}

// One FNP repeating group: x-height, cap height, ascender, descender,
// underscore width and position.
vmrBytes positionGroup(unsigned x, unsigned cap, unsigned width, unsigned position)
{
    return vmrJoin({be16(0), be16(x), be16(cap), be16(cap + 2), be16(9), vmrBytes(5, 0), {0, 0}, be16(width), {0x80},
                    be16(position)});
}

// One FNI repeating group of 28 bytes.
vmrBytes indexGroup(const char* gcgid, unsigned increment, int ascender, unsigned fnm, int a, unsigned b, int c)
{
    std::string id = gcgid;
    id.resize(8, ' ');
    return vmrJoin({vmrEbcdic(id), be16(increment), be16((unsigned)ascender), be16((unsigned)-3), be16(0), be16(fnm),
                    be16((unsigned)a), be16(b), be16((unsigned)c), be16(0), be16(20)});
}

// A control record for outline sets: FNI groups of 28 bytes, FNN groups of
// 12 and the given number of names.
vmrBytes outlineControl(unsigned names)
{
    vmrBytes d = vmrJoin({vmrHex("01 1F 00 00 0000 0960 0960"), be16(30), be16(40), vmrHex("1A 1C 00 000000 16 00"),
                          vmrHex("0000 0960 0960 00000000 000000 0C 00000000"), be16(names)});
    return vmrField(FNC, d);
}
} // namespace

TEST_F(zorAFPFontParserTest, OrientationsFillTheirIndexFields)
{
    std::string log = vmrOpenLog(path("run.log"), "5");
    // 90 degrees first: the first FNI field and FNP group fill orientation 1.
    auto rep = parse(set({outlineControl(0),
                          vmrField(FNO, vmrJoin({orientationGroup(0x2D00, 900, 0x09, (unsigned)-5),
                                                 orientationGroup(0x0000, 600, 0x00, 7)})),
                          vmrField(FNP, vmrJoin({positionGroup(400, 700, 0x32, 100), positionGroup(410, 710, 0x33, 101)})),
                          vmrField(FNI, vmrJoin({indexGroup("LA010000", 500, 600, 1, 10, 480, 10),
                                                 indexGroup("LB010000", 510, 0, 2, 10, 480, 10), vmrHex("FFFF")})),
                          vmrField(FNI, vmrJoin({indexGroup("LA010000", 300, 601, 1, 20, 260, 20),
                                                 indexGroup("LB010000", 310, 602, 2, 20, 270, 20)}))}));
    ASSERT_NE(nullptr, rep);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    auto* metrics = static_cast<zorAFPFontMetrics*>(rep->getFontMetrics());
    EXPECT_EQ(ZOR_FONTLIB_ORN_90, metrics->getOrnSequence()[0]);
    EXPECT_EQ(ZOR_FONTLIB_ORN_0, metrics->getOrnSequence()[1]);
    EXPECT_EQ(900, metrics->getCharacterIncrement(1));
    EXPECT_EQ(600, metrics->getCharacterIncrement(0));
    EXPECT_EQ(-5, metrics->getASpace(1));
    EXPECT_EQ(700, metrics->getCapHeight(1));
    EXPECT_EQ(710, metrics->getCapHeight(0));
    EXPECT_EQ(0x32, metrics->getUnderscoreWidth(1));
    EXPECT_EQ(101, rep->getUnderScorePosition()); // the last group wins
    EXPECT_TRUE(rep->isKerning());
    EXPECT_TRUE(rep->isFixedPitch());
    // Two whole groups: the two bytes after them are not a character.
    ASSERT_EQ(2, metrics->getCharMetricsCount());
    auto* a = static_cast<zorAFPCharMetrics*>(metrics->getCharMetricsArr()[0]);
    auto* b = static_cast<zorAFPCharMetrics*>(metrics->getCharMetricsArr()[1]);
    EXPECT_STREQ("LA010000", a->getId());
    EXPECT_EQ(500, a->getWidth(1));
    EXPECT_EQ(300, a->getWidth(0));
    EXPECT_EQ(600, a->getAscender(1));
    EXPECT_EQ(601, a->getAscender(0));
    EXPECT_EQ(20, a->getBaselineOffset(0));
    EXPECT_EQ(2, b->getGlyphIndex()); // from the first FNI field
    EXPECT_EQ(0, b->getAscender(1));  // stored as given
    std::string text = vmrReadFile(log);
    for (const char* line : {"Character Rotation (11520): 90\xB0 degrees",
                             "Warning! Font Orientation missing for 180\xB0 rotation",
                             "LB010000      510         0         -3       2      10     480      10          500  "
                             "      20 * A",
                             "'A' => Warning! Invalid Ascender Height value",
                             "'*' => Warning! Mismatch between character increment and sum of A, B and C spaces"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    EXPECT_EQ(std::string::npos, text.find("Character metrics missing"));
}

TEST_F(zorAFPFontParserTest, MetricsMissingForAnOrientationWithoutIndex)
{
    std::string log = vmrOpenLog(path("run.log"), "5");
    auto rep = parse(set({outlineControl(0),
                          vmrField(FNO, vmrJoin({orientationGroup(0x0000, 600, 0, 0), orientationGroup(0x2D00, 600, 0, 0),
                                                 orientationGroup(0x1234, 600, 0, 0)})),
                          vmrField(FNI, indexGroup("LA010000", 500, 600, 1, 10, 480, 10))}));
    ASSERT_NE(nullptr, rep);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Warning! Character metrics missing for 90\xB0 rotation"));
    EXPECT_EQ(std::string::npos, text.find("Warning! Character metrics missing for 0\xB0"));
    EXPECT_NE(std::string::npos, text.find("Warning! Illegal Character Rotation : 0x1234"));
}

TEST_F(zorAFPFontParserTest, NameMapGivesPostScriptNames)
{
    auto nameMap = [](unsigned char second, std::initializer_list<std::pair<const char*, uint32_t>> groups,
                      const vmrBytes& entries) {
        vmrBytes d = {0x02, second};
        for (const auto& g : groups)
        {
            std::string id = g.first;
            id.resize(8, ' ');
            d = vmrJoin({d, vmrEbcdic(id), be16(g.second >> 16), be16(g.second & 0xFFFF)});
        }
        return vmrJoin({d, entries});
    };
    // Header 2 bytes, three groups of 12: the entries start at 38.
    vmrBytes map = nameMap(0x03, {{"la010000", 38}, {"LB010000", 40}, {"LC010000", 9000}},
                           vmrJoin({{0x02, 'a'}, {0x03, 'b', 'x'}}));
    vmrBytes chars = vmrField(FNI, vmrJoin({indexGroup("LA010000", 500, 600, 1, 10, 480, 10),
                                            indexGroup("LB010000", 510, 600, 2, 10, 490, 10),
                                            indexGroup("LC010000", 510, 600, 2, 10, 490, 10)}));
    struct
    {
        const char* what;
        vmrBytes fields;
        const char* names[3];
    } cases[] = {
        {"one map", vmrJoin({chars, vmrField(FNN, map)}), {"a", "bx", nullptr}},
        // Split over two fields with a No Operation field between them.
        {"split map",
         vmrJoin({chars, vmrField(FNN, vmrBytes(map.begin(), map.begin() + 17)), vmrField(NOP, vmrEbcdic("x")),
                  vmrField(FNN, vmrBytes(map.begin() + 17, map.end()))}),
         {"a", "bx", nullptr}},
        {"second id type 0", vmrJoin({chars, vmrField(FNN, nameMap(0x00, {{"LA010000", 38}}, {0x02, 'a'}))}),
         {nullptr, nullptr, nullptr}},
        // The entry's length runs past the data.
        {"name past the end", vmrJoin({chars, vmrField(FNN, nameMap(0x03, {{"LA010000", 14}}, {0x09, 'a'}))}),
         {nullptr, nullptr, nullptr}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto rep = parse(set({outlineControl(3), vmrField(FNO, orientationGroup(0, 600, 0, 0)), c.fields}));
        ASSERT_NE(nullptr, rep);
        auto* metrics = rep->getFontMetrics();
        ASSERT_EQ(3, metrics->getCharMetricsCount());
        for (int i = 0; i < 3; ++i)
        {
            const char* got = static_cast<zorAFPCharMetrics*>(metrics->getCharMetricsArr()[i])->getPSName();
            if (c.names[i] != nullptr)
                EXPECT_STREQ(c.names[i], got) << i;
            else
                EXPECT_EQ(nullptr, got) << i;
        }
    }
}

namespace
{
const unsigned int FNM = 0xA289;

// A raster control record: box, alignment code, pattern data count, FNI
// groups of 28 bytes and FNM groups of 8.
vmrBytes rasterControl(unsigned boxW, unsigned boxH, unsigned char alignment, unsigned count)
{
    vmrBytes d = vmrJoin({vmrHex("01 05 00 00 0000 0960 0960"), be16(boxW), be16(boxH), vmrHex("1A 1C"), {alignment},
                          {(unsigned char)(count >> 16)}, be16(count & 0xFFFF), vmrHex("16 08")});
    return vmrField(FNC, d);
}

// FNM groups: box width and height fields (size - 1) and offset.
vmrBytes patternsMap(std::initializer_list<std::array<unsigned, 3>> groups)
{
    vmrBytes d;
    for (const auto& g : groups)
        d = vmrJoin({d, be16(g[0]), be16(g[1]), be16(g[2] >> 16), be16(g[2] & 0xFFFF)});
    return vmrField(FNM, d);
}

vmrBytes counting(size_t n, unsigned char from)
{
    vmrBytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (unsigned char)(from + i);
    return b;
}
} // namespace

TEST_F(zorAFPFontParserTest, RasterPatternsCutFromThePatternData)
{
    // 8-byte alignment: offsets 0, 3 and 7 are bytes 0, 24 and 56; the
    // patterns need 2 x 12, 4 x 8 and 1 x 8 bytes. Data over three FNG
    // fields split inside the first and the second pattern, at odd lengths.
    vmrBytes data = counting(64, 1);
    auto rep = parse(set({rasterControl(15, 11, 3, 64),
                          patternsMap({{{15, 11, 0}}, {{31, 7, 3}}, {{7, 7, 7}}}),
                          vmrField(FNI, vmrJoin({indexGroup("LA010000", 16, 12, 0, 0, 16, 0),
                                                 indexGroup("LB010000", 32, 8, 1, 0, 32, 0)})),
                          vmrField(FNG, vmrBytes(data.begin(), data.begin() + 13)),
                          vmrField(FNG, vmrBytes(data.begin() + 13, data.begin() + 41)),
                          vmrField(FNG, vmrBytes(data.begin() + 41, data.end()))}));
    ASSERT_NE(nullptr, rep);
    zorFontMetrics* metrics = rep->getFontMetrics();
    ASSERT_EQ(3, metrics->getFontGlyphCount());
    const struct
    {
        int width, height;
        size_t from, length;
    } expected[] = {{16, 12, 0, 24}, {32, 8, 24, 32}, {8, 8, 56, 8}};
    for (int i = 0; i < 3; ++i)
    {
        zorFontGlyph* g = metrics->getFontGlyph(i);
        ASSERT_NE(nullptr, g) << i;
        EXPECT_EQ(expected[i].width, g->getWidth()) << i;
        EXPECT_EQ(expected[i].height, g->getHeight()) << i;
        ASSERT_EQ((int)expected[i].length, g->getDataLen()) << i;
        EXPECT_EQ(vmrBytes(data.begin() + expected[i].from, data.begin() + expected[i].from + expected[i].length),
                  vmrBytes(g->getData(), g->getData() + g->getDataLen()))
            << i;
    }
    auto* b = static_cast<zorAFPCharMetrics*>(metrics->getCharMetricsArr()[1]);
    EXPECT_EQ(metrics->getFontGlyph(1), b->getFontGlyph());
}

TEST_F(zorAFPFontParserTest, RasterPatternsTooShort)
{
    struct
    {
        const char* what;
        vmrBytes map;
        unsigned count;
        const char* message;
    } cases[] = {
        {"10 x 12 with 22 bytes", patternsMap({{{9, 11, 0}}}), 22,
         "W093: Insufficient Font Pattern data for GCGID LA010000 for resource C0H20000. Available Bytes: (22) "
         "Required Bytes: (24)."},
        // Offsets that fall back: the first pattern would have -8 bytes.
        {"offsets not ascending", patternsMap({{{7, 0, 10}}, {{7, 0, 2}}}), 24,
         "W093: Insufficient Font Pattern data for GCGID LA010000 for resource C0H20000. Available Bytes: (0) "
         "Required Bytes: (1)."},
        // The last offset lies beyond the announced count.
        {"last offset beyond the count", patternsMap({{{7, 0, 0}}, {{7, 0, 8}}}), 6,
         "W093: Insufficient Font Pattern data for GCGID LB010000 for resource C0H20000. Available Bytes: (0) "
         "Required Bytes: (1)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        vmrConsoleCapture own;
        zorException* e = vmrThrown([&] {
            parse(set({rasterControl(9, 11, 0, c.count), c.map, vmrField(FNO, orientationGroup(0, 8, 0, 0)),
                       vmrField(FNI, vmrJoin({indexGroup("LA010000", 8, 1, 0, 0, 8, 0),
                                              indexGroup("LB010000", 8, 1, 1, 0, 8, 0)})),
                       vmrField(FNG, counting(24, 0))}));
        });
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(93, vmrCodeOf(e));
        EXPECT_NE(std::string::npos, own.text().find(c.message)) << own.text();
    }
}

TEST_F(zorAFPFontParserTest, PatternsMapBoxesWinOverTheControlRecord)
{
    vmrConsoleCapture own;
    auto rep = parse(set({rasterControl(30, 40, 0, 172), patternsMap({{{31, 40, 0}}, {{7, 7, 164}}}),
                          vmrField(FNG, counting(172, 0))}));
    ASSERT_NE(nullptr, rep);
    EXPECT_EQ(32, rep->getFontMetrics()->getMaximumXBoundary());
    EXPECT_EQ(41, rep->getFontMetrics()->getMaximumYBoundary());
    EXPECT_NE(std::string::npos,
              own.text().find("Warning! Glyph box maximum boundary mismatch (FNC: W=<31> H=<41>, FNP: W=<32> H=<41>)"));
}
