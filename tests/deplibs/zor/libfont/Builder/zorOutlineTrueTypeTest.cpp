// TrueType fonts made from outline programs: a Type 1 program, OpenType
// and bare CFF programs, a CID-keyed CFF program and a TrueType program
// (its quadratic outlines copied, a glyph made of others among them), each
// cut to a few glyphs. FreeType reads the font made: its glyphs, found by
// the code points given, draw at 64 pixels as the program's own glyphs
// draw, with the program's advances, under the full name given; fontTools
// reads every table with its checksums.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "vmrTestSupport.h"
#include "zorOutlineTrueType.h"

// The bytes allocated now, as the address sanitizer's runtime counts them
// (absent without it).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

const std::string kType1 = "/usr/share/fonts/type1/urw-base35/";
const std::string kOpenType = "/usr/share/fonts/opentype/urw-base35/";

std::vector<unsigned char> bytesOf(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// The CFF table of an OpenType font: a bare CFF program.
std::vector<unsigned char> cffTableOf(const std::vector<unsigned char>& otf)
{
    if (otf.size() < 12 || std::memcmp(otf.data(), "OTTO", 4) != 0)
        return {};
    const size_t tables = (size_t(otf[4]) << 8) | otf[5];
    for (size_t i = 0; i < tables && 12 + 16 * (i + 1) <= otf.size(); ++i) {
        const unsigned char* r = otf.data() + 12 + 16 * i;
        const size_t at = (size_t(r[8]) << 24) | (size_t(r[9]) << 16) | (size_t(r[10]) << 8) | r[11];
        const size_t length = (size_t(r[12]) << 24) | (size_t(r[13]) << 16) | (size_t(r[14]) << 8) | r[15];
        if (std::memcmp(r, "CFF ", 4) == 0 && at <= otf.size() && length <= otf.size() - at)
            return std::vector<unsigned char>(otf.begin() + long(at), otf.begin() + long(at + length));
    }
    return {};
}

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Face(const std::vector<unsigned char>& bytes)
    {
        if (FT_Init_FreeType(&library) == 0 &&
            FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) != 0)
            face = nullptr;
    }
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// A glyph drawn at 64 pixels an em, unhinted, as pels over half grey, by
// their places on the baseline.
std::vector<std::pair<int, int>> pelsOf(FT_Face face, unsigned int glyph)
{
    std::vector<std::pair<int, int>> pels;
    if (FT_Set_Pixel_Sizes(face, 0, 64) != 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
        return pels;
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x)
            if (b.buffer[y * unsigned(std::abs(b.pitch)) + x] > 127)
                pels.emplace_back(face->glyph->bitmap_left + int(x), face->glyph->bitmap_top - int(y));
    return pels;
}

// Pels one drawing has and the other not.
size_t pelsApart(std::vector<std::pair<int, int>> a, std::vector<std::pair<int, int>> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::pair<int, int>> apart;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(apart));
    return apart.size();
}

std::string fullNameOf(FT_Face face)
{
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != 4 || name.platform_id != 3)
            continue;
        std::string text;
        for (FT_UInt k = 1; k < name.string_len; k += 2)
            text += char(name.string[k]);
        return text;
    }
    return "";
}

class OutlineTrueTypeTest : public vmrTempDirTest {};

} // namespace

TEST_F(OutlineTrueTypeTest, GlyphsDrawAsTheProgramsOwnUnderTheirCodePoints)
{
    const std::vector<unsigned char> symbolOtf = bytesOf(vmrReadFile(kOpenType + "StandardSymbolsPS.otf"));
    ASSERT_FALSE(symbolOtf.empty()) << "fonts-urw-base35 missing";
    // A CID-keyed program: glyph g of Nimbus Sans Bold is CID 2g+1.
    const std::string cid = path("cid.cff");
    ASSERT_EQ(0, std::system(("/usr/bin/python3 '" + std::string(VMR_TEST_DATA_DIR) + "/../support/cidcff.py' make '" +
                              kOpenType + "NimbusSans-Bold.otf' '" + cid + "'")
                                 .c_str()));
    const struct {
        const char* what;
        std::vector<unsigned char> program;
        bool byCid;
        // Glyphs by name (by CID: decimal), each with the letter the text
        // gives it (0: none) and the code point it is to be written with.
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> glyphs;
    } programs[] = {
        {"Type 1",
         bytesOf(vmrReadFile(kType1 + "NimbusRoman-Regular.t1")),
         false,
         {{"A", 'A', 'A'}, {"g", 'g', 'g'}, {"eacute", 0xE9, 0xE9}, {"fi", 0xFB01, 0xFB01}, {"S", 0, 0xE000},
          // The same letter for another glyph: a code point of its own.
          {"parenleft", '(', '('}, {"bracketleft", '(', 0xE001}}},
        {"OpenType CFF", bytesOf(vmrReadFile(kOpenType + "NimbusSans-Bold.otf")), false, {{"Q", 'Q', 'Q'}, {"at", '@', '@'}}},
        // Signs without letters keep the private code points the text gives
        // them; one without any gets the first free one.
        {"bare CFF",
         cffTableOf(symbolOtf),
         false,
         {{"integral", 0x222B, 0x222B},
          {"radicalex", 0xF8E5, 0xF8E5},
          {"bracketlefttp", 0xF8EE, 0xF8EE},
          {"parenrightex", 0xFFFD, 0xE000}}},
        {"CID-keyed CFF", bytesOf(vmrReadFile(cid)), true, {{"69", 'B', 'B'}, {"139", 'b', 'b'}}},
        // Glyphs by index; "Aacute" is made of other glyphs.
        {"TrueType",
         bytesOf(vmrReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")),
         false,
         {{"A", 'A', 'A'}, {"g", 'g', 'g'}, {"Aacute", 0xC1, 0xC1}, {"fi", 0xFB01, 0xFB01}, {"uni0416", 0x416, 0x416}}},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.what);
        ASSERT_FALSE(p.program.empty());
        zorOutlineTrueType font;
        ASSERT_TRUE(font.load(p.program.data(), p.program.size()));
        EXPECT_EQ(std::string(p.what) == "TrueType", font.isTrueType());
        std::vector<unsigned int> indices;
        for (const auto& g : p.glyphs) {
            const unsigned int index =
                p.byCid ? unsigned(std::stoul(std::get<0>(g))) : font.glyphOfName(std::get<0>(g).c_str());
            ASSERT_NE(0u, index) << std::get<0>(g);
            const int glyph = font.glyph(index);
            ASSERT_GT(glyph, 0) << std::get<0>(g);
            EXPECT_EQ(glyph, font.glyph(index));
            EXPECT_EQ(std::get<2>(g), font.codePointFor(glyph, std::get<1>(g))) << std::get<0>(g);
            indices.push_back(index);
        }
        const std::vector<unsigned char> made = font.build("Made Font Regular");
        ASSERT_FALSE(made.empty());
        const std::string file = path("made.ttf");
        ASSERT_TRUE(vmrWriteFile(file, made));
        // fontTools decompiles every table, checksums checked.
        const std::string check = "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont\n"
                                  "f = TTFont('" + file + "', checkChecksums=2)\n"
                                  "[f[t] for t in f.keys() if t != 'GlyphOrder']\n"
                                  "assert f['maxp'].numGlyphs == len(f.getGlyphOrder())\n"
                                  "m = f['maxp']; kept = (m.maxPoints, m.maxContours); m.recalc(f)\n"
                                  "assert kept == (m.maxPoints, m.maxContours), kept\"";
        EXPECT_EQ(0, std::system(check.c_str()));

        Face original(p.program), ours(made);
        ASSERT_NE(nullptr, original.face);
        ASSERT_NE(nullptr, ours.face);
        ASSERT_TRUE(FT_IS_SFNT(ours.face));
        FT_ULong glyf = 0;
        EXPECT_EQ(0, FT_Load_Sfnt_Table(ours.face, TTAG_glyf, 0, nullptr, &glyf));
        EXPECT_GT(glyf, 0u);
        EXPECT_EQ(long(p.glyphs.size()) + 1, ours.face->num_glyphs);
        EXPECT_EQ(original.face->units_per_EM, ours.face->units_per_EM);
        EXPECT_EQ("Made Font Regular", fullNameOf(ours.face));
        ASSERT_EQ(0, FT_Select_Charmap(ours.face, FT_ENCODING_UNICODE));
        for (size_t i = 0; i < p.glyphs.size(); ++i) {
            SCOPED_TRACE(std::get<0>(p.glyphs[i]));
            const FT_UInt mine = FT_Get_Char_Index(ours.face, std::get<2>(p.glyphs[i]));
            ASSERT_NE(0u, mine);
            ASSERT_EQ(0, FT_Load_Glyph(ours.face, mine, FT_LOAD_NO_SCALE));
            const FT_Pos advance = ours.face->glyph->metrics.horiAdvance;
            ASSERT_EQ(0, FT_Load_Glyph(original.face, indices[i], FT_LOAD_NO_SCALE));
            EXPECT_EQ(original.face->glyph->metrics.horiAdvance, advance);
            const auto theirs = pelsOf(original.face, indices[i]);
            ASSERT_GT(theirs.size(), 20u);
            // The curves and the points rounded to whole units leave at
            // most a pel in fifty apart.
            EXPECT_LE(pelsApart(pelsOf(ours.face, mine), theirs), theirs.size() / 50 + 2);
        }
    }
}

TEST_F(OutlineTrueTypeTest, WhatCannotBeConvertedIsRefused)
{
    zorOutlineTrueType none;
    // A collection of TrueType fonts, which holds more than one program.
    std::vector<unsigned char> collection = bytesOf(vmrReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_FALSE(collection.empty());
    std::copy_n("ttcf", 4, collection.begin());
    const std::vector<unsigned char> junk(100, 0x41);
    // Nothing FreeType reads, or a collection.
    EXPECT_FALSE(none.load(junk.data(), junk.size()));
    EXPECT_FALSE(none.load(collection.data(), collection.size()));
    EXPECT_FALSE(none.load(nullptr, 0));
    EXPECT_EQ(zorOutlineTrueType::GLYPH_MISSING, none.glyph(1));
    EXPECT_TRUE(none.build("x").empty());

    zorOutlineTrueType font;
    const std::vector<unsigned char> program = bytesOf(vmrReadFile(kType1 + "NimbusRoman-Regular.t1"));
    ASSERT_TRUE(font.load(program.data(), program.size()));
    EXPECT_EQ(zorOutlineTrueType::GLYPH_MISSING, font.glyph(1u << 20));
    EXPECT_EQ(0u, font.glyphOfName("no-such-glyph"));
    const int glyph = font.glyph(font.glyphOfName("A"));
    ASSERT_GT(glyph, 0);
    EXPECT_EQ(uint32_t('A'), font.codePointFor(glyph, 'A'));
    EXPECT_EQ(0u, font.codePointFor(0, 'B'));
}

// What a TrueType font cannot hold is refused or carried another way: a
// glyph whose points pass the glyph table's 16 bits is refused (clamped, it
// came out squashed and moved the points after it); characters of the basic plane past the segments a format 4 map holds
// in its 64 KB go into a format 12 map as well (the font was empty).
TEST_F(OutlineTrueTypeTest, WhatTheTablesCannotHoldIsRefusedOrMappedBeyond)
{
    const std::string tall = path("tall.otf");
    ASSERT_EQ(0, std::system(("/usr/bin/python3 '" + std::string(VMR_TEST_DATA_DIR) + "/../support/tall-cff.py' '" +
                              tall + "' 2>/dev/null")
                                 .c_str()));
    zorOutlineTrueType high;
    const std::vector<unsigned char> program = bytesOf(vmrReadFile(tall));
    ASSERT_TRUE(high.load(program.data(), program.size()));
    ASSERT_NE(0u, high.glyphOfName("A"));
    EXPECT_EQ(zorOutlineTrueType::OUT_OF_RANGE, high.glyph(high.glyphOfName("A")));
    // Its ordinary glyph converts.
    EXPECT_GT(high.glyph(high.glyphOfName("B")), 0);

    zorOutlineTrueType font;
    const std::vector<unsigned char> roman = bytesOf(vmrReadFile(kType1 + "NimbusRoman-Regular.t1"));
    ASSERT_TRUE(font.load(roman.data(), roman.size()));
    const int a = font.glyph(font.glyphOfName("A")), b = font.glyph(font.glyphOfName("B"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Every character a segment of its own: 18,000 of them, twice what
    // format 4 holds.
    const uint32_t first = 0x100, count = 18000;
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(first + i, font.codePointFor(i % 2 == 0 ? a : b, first + i));
    const std::vector<unsigned char> made = font.build("Many Characters");
    ASSERT_FALSE(made.empty());
    Face face(made);
    ASSERT_NE(nullptr, face.face);
    ASSERT_EQ(0, FT_Select_Charmap(face.face, FT_ENCODING_UNICODE));
    for (uint32_t i : {0u, 1u, 8000u, 8191u, 12345u, count - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<FT_UInt>(i % 2 == 0 ? a : b), FT_Get_Char_Index(face.face, first + i));
    }
}

// A font holds of each glyph what the glyph table takes, not the points it
// was encoded from: converting hundreds of glyphs of a text face costs
// little beside their encoded bytes.
TEST_F(OutlineTrueTypeTest, GlyphsAreHeldAsEncoded)
{
    if (__sanitizer_get_current_allocated_bytes == nullptr)
        GTEST_SKIP() << "needs the address sanitizer's count of allocations";
    const std::vector<unsigned char> program = bytesOf(vmrReadFile(kType1 + "NimbusRoman-Regular.t1"));
    zorOutlineTrueType font;
    ASSERT_TRUE(font.load(program.data(), program.size()));
    ASSERT_EQ(program.size(), font.heldBytes());
    const size_t before = __sanitizer_get_current_allocated_bytes();
    size_t converted = 0;
    for (unsigned int index = 1; index <= 800; ++index)
        if (font.glyph(index) > 0)
            ++converted;
    const size_t grown = __sanitizer_get_current_allocated_bytes() - before;
    ASSERT_GT(converted, 500u);
    const size_t encoded = font.heldBytes() - program.size();
    // The encoded bytes (their buffers at most twice as large), a glyph's
    // record and index entry, and what FreeType keeps of the last glyph
    // loaded.
    EXPECT_LE(grown, 2 * encoded + 256 * converted + (64u << 10)) << encoded << " encoded of " << converted;
    EXPECT_FALSE(font.build("Held Font").empty());
}

// A cubic curve as quadratic pieces: each piece within the tolerance of the
// curve (sampled), split no deeper than allowed.
TEST(OutlineTrueTypeCurves, CubicsAreSplitUntilWithinTolerance)
{
    const struct {
        const char* what;
        double p[4][2];
        double tolerance;
        int depth;
        bool fits;
        size_t maxPieces;
    } cases[] = {
        {"a straight line", {{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 0.125, 0, true, 1},
        {"a quarter circle", {{0, 500}, {276, 500}, {500, 276}, {500, 0}}, 0.125, 8, true, 8},
        {"an S", {{0, 0}, {1000, 0}, {0, 1000}, {1000, 1000}}, 0.125, 8, true, 64},
        {"an S with too few splits", {{0, 0}, {1000, 0}, {0, 1000}, {1000, 1000}}, 0.125, 2, false, 0},
        {"a point beyond all", {{0, 0}, {NAN, 0}, {0, 0}, {1, 1}}, 0.125, 8, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<zorOutlineTrueType::Point> out;
        ASSERT_EQ(c.fits, zorOutlineTrueType::cubicToQuadratic(c.p[0], c.p[1], c.p[2], c.p[3], c.tolerance, c.depth, &out));
        if (!c.fits)
            continue;
        ASSERT_EQ(0u, out.size() % 2);
        EXPECT_LE(out.size() / 2, c.maxPieces);
        EXPECT_EQ(std::lround(c.p[3][0]), out.back().x);
        EXPECT_EQ(std::lround(c.p[3][1]), out.back().y);
        // Every point of the cubic lies near the quadratic pieces (points
        // rounded to whole units: within the tolerance and a unit).
        std::vector<std::pair<double, double>> drawn;
        double x0 = c.p[0][0], y0 = c.p[0][1];
        for (size_t i = 0; i < out.size(); i += 2) {
            for (int s = 0; s <= 200; ++s) {
                const double t = s / 200.0, u = 1 - t;
                drawn.emplace_back(u * u * x0 + 2 * u * t * out[i].x + t * t * out[i + 1].x,
                                   u * u * y0 + 2 * u * t * out[i].y + t * t * out[i + 1].y);
            }
            x0 = out[i + 1].x;
            y0 = out[i + 1].y;
        }
        for (int s = 0; s <= 100; ++s) {
            const double t = s / 100.0, u = 1 - t;
            const double x = u * u * u * c.p[0][0] + 3 * u * u * t * c.p[1][0] + 3 * u * t * t * c.p[2][0] + t * t * t * c.p[3][0];
            const double y = u * u * u * c.p[0][1] + 3 * u * u * t * c.p[1][1] + 3 * u * t * t * c.p[2][1] + t * t * t * c.p[3][1];
            double nearest = 1e9;
            for (const auto& d : drawn)
                nearest = std::min(nearest, std::hypot(d.first - x, d.second - y));
            EXPECT_LE(nearest, c.tolerance + 1.0) << t;
        }
    }
}
