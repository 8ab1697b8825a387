// The TrueType programs of PDF input made fit for simple fonts of PDF
// output: each block of 256 glyphs gets a character map, read back here by
// FreeType, a reader that is not the writer.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorPDFGlyphProgram.h"

namespace {

std::vector<unsigned char> fontBytes(const char* name)
{
    const std::string text = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/" + name);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The glyph FreeType finds for a code through the character map of the
// platform and encoding; -1 without that map.
int glyphOf(FT_Face face, int platform, int encoding, unsigned long code)
{
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == platform && face->charmaps[i]->encoding_id == encoding) {
            FT_Set_Charmap(face, face->charmaps[i]);
            return static_cast<int>(FT_Get_Char_Index(face, code));
        }
    return -1;
}

} // namespace

// Code c of block b reaches glyph 256 b + c through both maps (0xF000 + c in
// the symbol one); codes past the last glyph reach glyph 0; every code of a
// glyph's own program reaches that glyph (glyph 0 for one past the last);
// everything but the character map stays: glyph count, advances, metrics.
TEST(PDFGlyphProgramTest, EveryBlockMapsItsCodesToItsGlyphs)
{
    const std::vector<unsigned char> bytes = fontBytes("DejaVuSans-subset.ttf");
    zorPDFGlyphProgram program;
    ASSERT_TRUE(program.load(bytes.data(), bytes.size()));
    FT_Library library;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    FT_Face original;
    ASSERT_EQ(0, FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &original));
    EXPECT_EQ(original->num_glyphs, program.getGlyphCount());
    ASSERT_GT(program.getGlyphCount(), 50);
    const int em = original->units_per_EM;
    // A block, or the glyph of a glyph's own program (-1 for a block).
    const struct {
        int block;
        int glyph;
    } cases[] = {{0, -1}, {1, -1}, {0, 40}, {0, 1000000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.block) + " " + std::to_string(k.glyph));
        const int block = k.block;
        const std::vector<unsigned char> made = k.glyph < 0 ? program.programOf(block) : program.programOfGlyph(k.glyph);
        FT_Face face;
        ASSERT_EQ(0, FT_New_Memory_Face(library, made.data(), static_cast<FT_Long>(made.size()), 0, &face));
        EXPECT_EQ(original->num_glyphs, face->num_glyphs);
        for (int c : {0, 1, 32, 50, 255}) {
            int glyph = block * 256 + c < program.getGlyphCount() ? block * 256 + c : 0;
            if (k.glyph >= 0)
                glyph = k.glyph < program.getGlyphCount() ? k.glyph : 0;
            EXPECT_EQ(glyph, glyphOf(face, 1, 0, static_cast<unsigned long>(c))) << c;
            EXPECT_EQ(glyph, glyphOf(face, 3, 0, 0xF000ul + static_cast<unsigned long>(c))) << c;
        }
        // The glyphs themselves are the original's.
        ASSERT_EQ(0, FT_Load_Glyph(face, 40, FT_LOAD_NO_SCALE));
        ASSERT_EQ(0, FT_Load_Glyph(original, 40, FT_LOAD_NO_SCALE));
        EXPECT_EQ(original->glyph->metrics.horiAdvance, face->glyph->metrics.horiAdvance);
        EXPECT_EQ(original->glyph->outline.n_points, face->glyph->outline.n_points);
        FT_Done_Face(face);
    }
    ASSERT_EQ(0, FT_Load_Glyph(original, 40, FT_LOAD_NO_SCALE));
    EXPECT_EQ(static_cast<int>(original->glyph->metrics.horiAdvance * 1000.0 / em + 0.5), program.getAdvance(40));
    EXPECT_EQ(0, program.getAdvance(program.getGlyphCount()));
    EXPECT_EQ(static_cast<int>(original->ascender * 1000.0 / em + 0.5), program.getAscent());
    FT_Done_Face(original);
    FT_Done_FreeType(library);
}

// What is no TrueType program with its metrics is refused whole.
TEST(PDFGlyphProgramTest, RefusesWhatIsNoTrueTypeProgram)
{
    const std::vector<unsigned char> good = fontBytes("DejaVuSans-subset.ttf");
    auto with = [&](size_t at, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> copy = good;
        for (size_t i = 0; i < bytes.size(); ++i)
            copy[at + i] = bytes[i];
        return copy;
    };
    // The directory entry of the table named.
    auto entryOf = [&](const char* tag) {
        for (size_t e = 12; e + 16 <= good.size(); e += 16)
            if (good[e] == tag[0] && good[e + 1] == tag[1] && good[e + 2] == tag[2] && good[e + 3] == tag[3])
                return e;
        return size_t(0);
    };
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"CFF outlines", with(0, {'O', 'T', 'T', 'O'})},
        {"directory cut short", std::vector<unsigned char>(good.begin(), good.begin() + 40)},
        {"table past the end", with(entryOf("glyf") + 12, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"no hmtx", with(entryOf("hmtx"), {'x', 'x', 'x', 'x'})},
        {"no maxp", with(entryOf("maxp"), {'x', 'x', 'x', 'x'})},
    };
    for (const auto& c : cases) {
        zorPDFGlyphProgram program;
        EXPECT_FALSE(program.load(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE(program.isLoaded()) << c.what;
        EXPECT_TRUE(program.programOf(0).empty()) << c.what;
    }
}

// Characters are found through the program's own Unicode map as FreeType
// finds them: the full-range map of format 12 where there is one (so
// characters beyond the basic plane too), else the format 4 one; 0 for a
// character the program lacks.
TEST(PDFGlyphProgramTest, CharactersAreFoundThroughTheUnicodeMap)
{
    FT_Library lib;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    const std::string fixtures = std::string(VMR_TEST_DATA_DIR) + "/fonts/";
    const struct {
        std::string file;
        std::vector<unsigned long> characters;
    } cases[] = {
        {fixtures + "DejaVuSans-cmaps.ttf", {'A', 'B', 'z', 0xE9, 0x10000, 0x10001, 0x10002, 0x416}},
        {fixtures + "DejaVuSans-win.ttf", {' ', 'A', '~', 0x7F, 0xE9}},
        {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
         {' ', 'A', 0xE9, 0x20AC, 0x3A9, 0x3B1, 0x416, 0x44F, 0x141, 0x17C, 0x2192, 0x2264, 0xFB01, 0x4E00, 0xFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = vmrReadFile(c.file);
        zorPDFGlyphProgram program;
        ASSERT_TRUE(program.load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        FT_Face face;
        ASSERT_EQ(0, FT_New_Face(lib, c.file.c_str(), 0, &face));
        ASSERT_EQ(0, FT_Select_Charmap(face, FT_ENCODING_UNICODE));
        int found = 0;
        for (unsigned long u : c.characters) {
            const unsigned expected = FT_Get_Char_Index(face, u);
            EXPECT_EQ(expected, program.glyphOf(static_cast<uint32_t>(u))) << std::hex << u;
            found += expected != 0 ? 1 : 0;
        }
        EXPECT_GT(found, 2);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}
