// Raster character sets made from X11 bitmap fonts: the glyphs the parser
// cuts from the pattern data must be the BDF bitmaps bit for bit, however
// the set is aligned, split, turned or interleaved with No Operation fields;
// pattern data ending inside a pattern; the triplets of the font records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmrBdfFixture.h"
#include "vmrSharedStreamTest.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"
#include "zorGlobalDSPool.h"

namespace
{
const unsigned int BFN = 0xA889, FND = 0xA689, FNC = 0xA789, FNG = 0xEE89, EFN = 0xA989;

// The fields of a run, each with its introducer.
std::vector<vmrBytes> fieldsOf(const vmrBytes& run)
{
    std::vector<vmrBytes> out;
    for (size_t at = 0; at + 3 <= run.size();)
    {
        const size_t length = ((size_t)run[at + 1] << 8 | run[at + 2]) + 1;
        out.emplace_back(run.begin() + (long)at, run.begin() + (long)(at + length));
        at += length;
    }
    return out;
}

unsigned fieldId(const vmrBytes& field)
{
    return (unsigned)field[4] << 8 | field[5];
}

vmrBytes dataOf(const vmrBytes& field)
{
    return vmrBytes(field.begin() + 9, field.end());
}

vmrBytes joined(const std::vector<vmrBytes>& fields)
{
    vmrBytes out;
    for (const vmrBytes& f : fields)
        out.insert(out.end(), f.begin(), f.end());
    return out;
}

class zorAFPFontParserRasterTest : public vmrSharedStreamTest
{
protected:
    std::unique_ptr<zorAFPFontRepresentation> parse(const vmrBytes& fields)
    {
        feed(fields);
        zorAFPFontParser parser;
        parser.setName("C0BDF000");
        return std::unique_ptr<zorAFPFontRepresentation>(static_cast<zorAFPFontRepresentation*>(parser.parse(&in)));
    }
};
} // namespace

TEST_F(zorAFPFontParserRasterTest, BdfBuiltSetsGiveTheBdfBitmaps)
{
    struct
    {
        const char* file;
        int alignment;
        std::vector<size_t> fngSizes;
        std::vector<int> rotations;
        bool nops;
    } cases[] = {
        {"courR08.bdf", 1, {}, {0}, false},
        {"courR08.bdf", 4, {13, 7}, {0, 90, 180, 270}, true},
        // 90 degrees first: the characters' glyphs are the turned patterns.
        {"helvB12.bdf", 8, {1, 29, 333}, {90, 0}, true},
        {"helvB12.bdf", 1, {1001}, {270, 180, 90, 0}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " alignment " + std::to_string(c.alignment) + " rotations " +
                     std::to_string(c.rotations.size()));
        const vmrBdfFont font = vmrReadBdf(vmrBdfPath(c.file));
        vmrFocaOptions o;
        o.alignment = c.alignment;
        o.fngSizes = c.fngSizes;
        o.rotations = c.rotations;
        o.nops = c.nops;
        auto rep = parse(vmrFocaFromBdf(font, o));
        ASSERT_NE(nullptr, rep);
        zorFontMetrics* metrics = rep->getFontMetrics();
        const size_t n = font.glyphs.size();
        ASSERT_EQ((int)n, metrics->getCharMetricsCount());
        ASSERT_EQ((int)(n * c.rotations.size()), metrics->getFontGlyphCount());
        size_t wrong = 0;
        for (size_t k = 0; k < c.rotations.size(); ++k)
            for (size_t i = 0; i < n; ++i)
            {
                const vmrFocaBitmap want = vmrFocaPattern(font.glyphs[i], c.rotations[k]);
                zorFontGlyph* g = metrics->getFontGlyph((int32_t)(k * n + i));
                ASSERT_NE(nullptr, g);
                // Each pattern holds its bits, then the alignment padding.
                const size_t padded = (want.bits.size() + (size_t)c.alignment - 1) / (size_t)c.alignment *
                                      (size_t)c.alignment;
                vmrBytes expected = want.bits;
                expected.resize(padded, 0);
                if (g->getWidth() != want.width || g->getHeight() != want.height ||
                    vmrBytes(g->getData(), g->getData() + g->getDataLen()) != expected)
                {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "pattern " << k * n + i << " of " << font.glyphs[i].name;
                }
            }
        EXPECT_EQ(0u, wrong);
        for (size_t i = 0; i < n; ++i)
        {
            auto* ch = static_cast<zorAFPCharMetrics*>(metrics->getCharMetricsArr()[i]);
            ASSERT_NE(nullptr, ch);
            EXPECT_STREQ(vmrFocaGcgid(i).c_str(), ch->getId());
            EXPECT_EQ(metrics->getFontGlyph((int32_t)i), ch->getFontGlyph()) << i;
            EXPECT_EQ(font.glyphs[i].advance, ch->getWidth(c.rotations[0] / 90)) << i;
            ASSERT_NE(nullptr, ch->getPSName()) << i;
            EXPECT_EQ(font.glyphs[i].name, ch->getPSName());
        }
    }
}

TEST_F(zorAFPFontParserRasterTest, PatternDataEndingInsideAPattern)
{
    const vmrBdfFont font = vmrReadBdf(vmrBdfPath("helvB12.bdf"));
    const vmrBdfGlyph& last = font.glyphs.back();
    const size_t lastBits = vmrFocaPattern(last, 0).bits.size();
    ASSERT_NE(0u, lastBits % 8); // the 8-byte padding of the last pattern is real
    const size_t padding = 8 - lastBits % 8;
    const std::string gcgid = vmrFocaGcgid(font.glyphs.size() - 1);
    struct
    {
        const char* what;
        size_t cut; // bytes taken off the end of the pattern data
        bool font;
    } cases[] = {
        // Only the padding missing: the glyph has all its rows.
        {"padding missing", padding, true},
        // One row byte missing: short data.
        {"a row byte missing", padding + 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        vmrFocaOptions o;
        o.alignment = 8;
        o.fngSizes = {4001};
        std::vector<vmrBytes> fields = fieldsOf(vmrFocaFromBdf(font, o));
        // The last FNG field comes right before the EFN.
        ASSERT_EQ(EFN, fieldId(fields.back()));
        vmrBytes& lastFng = fields[fields.size() - 2];
        ASSERT_EQ(FNG, fieldId(lastFng));
        vmrBytes data = dataOf(lastFng);
        ASSERT_GE(data.size(), c.cut);
        data.resize(data.size() - c.cut);
        lastFng = vmrField(FNG, data);
        vmrConsoleCapture own;
        std::unique_ptr<zorAFPFontRepresentation> rep;
        zorException* e = vmrThrown([&] { rep = parse(joined(fields)); });
        if (c.font)
        {
            ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
            ASSERT_NE(nullptr, rep);
            zorFontGlyph* g = rep->getFontMetrics()->getFontGlyph((int32_t)font.glyphs.size() - 1);
            ASSERT_NE(nullptr, g);
            EXPECT_EQ(vmrFocaPattern(last, 0).bits, vmrBytes(g->getData(), g->getData() + g->getDataLen()));
        }
        else
        {
            ASSERT_NE(nullptr, e);
            EXPECT_EQ(93, vmrCodeOf(e));
            EXPECT_EQ(nullptr, rep);
            const std::string message = "W093: Insufficient Font Pattern data for GCGID " + gcgid +
                                        " for resource C0BDF000. Available Bytes: (" + std::to_string(lastBits - 1) +
                                        ") Required Bytes: (" + std::to_string(lastBits) + ").";
            EXPECT_NE(std::string::npos, own.text().find(message)) << own.text();
        }
    }
}

TEST_F(zorAFPFontParserRasterTest, TripletsOfTheFontRecords)
{
    const vmrBdfFont font = vmrReadBdf(vmrBdfPath("courR08.bdf"));
    const vmrBytes comment = vmrTriplet(0x65, vmrEbcdic("BDF"));
    const vmrBytes qualifiedName = vmrTriplet(0x02, vmrJoin({vmrHex("01 00"), vmrEbcdic("LA010000")}));
    const vmrBytes extensionFont = vmrTriplet(0x6D, vmrHex("0153"));
    struct
    {
        const char* what;
        vmrBytes bfn, fnd, fnc; // triplets appended to each record
        const char* warning;    // null: none expected
    } cases[] = {
        {"each record's own", comment, qualifiedName, extensionFont, nullptr},
        // The extension font triplet belongs to the control record only.
        {"one out of place", extensionFont, {}, {}, "W067: Unexpected Triplet: 0x6d."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<vmrBytes> fields = fieldsOf(vmrFocaFromBdf(font, vmrFocaOptions()));
        for (vmrBytes& f : fields)
        {
            const vmrBytes* extra = fieldId(f) == BFN ? &c.bfn : fieldId(f) == FND ? &c.fnd
                                                                 : fieldId(f) == FNC ? &c.fnc : nullptr;
            if (extra != nullptr)
                f = vmrField(fieldId(f), vmrJoin({dataOf(f), *extra}));
        }
        vmrConsoleCapture own;
        auto rep = parse(joined(fields));
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ((int)font.glyphs.size(), rep->getFontMetrics()->getFontGlyphCount());
        if (c.warning != nullptr)
            EXPECT_NE(std::string::npos, own.text().find(c.warning)) << own.text();
        else
            EXPECT_EQ(std::string::npos, own.text().find("Triplet")) << own.text();
    }
}

TEST_F(zorAFPFontParserRasterTest, EveryFieldReachesTheSegmentDumper)
{
    // While an inline set is copied to a resource file, every field the
    // parser reads goes there, the No Operation fields (between the records,
    // between two FNN fields and among the FNG fields) included.
    vmrFocaOptions o;
    o.nops = true;
    o.fngSizes = {101};
    const vmrBytes set = vmrFocaFromBdf(vmrReadBdf(vmrBdfPath("courR08.bdf")), o);
    size_t nops = 0;
    for (const vmrBytes& f : fieldsOf(set))
        nops += fieldId(f) == 0xEEEE;
    ASSERT_GE(nops, 5u);
    std::string file = path("copy.afp");
    zorIOStream dumper;
    dumper.open(&file[0], true);
    feed(set);
    in.setSegmentDumper(&dumper);
    zorAFPFontParser parser;
    parser.setName("C0BDF000");
    std::unique_ptr<zorFontRepresentation> rep(parser.parse(&in));
    in.setSegmentDumper(nullptr);
    dumper.close();
    ASSERT_NE(nullptr, rep);
    const std::string copy = vmrReadFile(file);
    EXPECT_EQ(std::string(set.begin(), set.end()), copy);
}
