// Outline programs (Type 1, bare and CID-keyed CFF, OpenType CFF, TrueType)
// made into TrueType fonts, as AFP output carries the programs PDF input
// embeds: the first glyphs of the program, each with a letter and some
// without, a few again at advances of their own (the widths a document
// gives them), then the font built. What is built FreeType reads as a
// TrueType font with every glyph and every code point given, each glyph
// asked at an advance advancing so, the same glyphs making the same font.
#include <cstdlib>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "vmrFuzz.h"
#include "zorOutlineTrueType.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorOutlineTrueType font;
        if (!font.load(data, size))
            return;
        std::vector<std::pair<uint32_t, int>> mapped;
        for (unsigned int index = 0; index < 48; ++index) {
            const int glyph = font.glyph(index);
            if (glyph <= 0)
                continue;
            // Letters, a sign at a private code point, and none.
            const uint32_t wanted = index % 3 == 0 ? 0 : index % 3 == 1 ? 'A' + index : 0xF8E5;
            const uint32_t written = font.codePointFor(glyph, wanted);
            if (written == 0)
                abort();
            mapped.emplace_back(written, glyph);
        }
        std::vector<std::pair<int, int>> advanced;
        for (unsigned int index = 0; index < 8; ++index) {
            const int advance = static_cast<int>(data[index % size]) * 9 + 1;
            const int glyph = font.glyph(index, advance);
            if (glyph <= 0)
                continue;
            const uint32_t written = font.codePointFor(glyph, 0);
            if (written == 0)
                abort();
            mapped.emplace_back(written, glyph);
            advanced.emplace_back(glyph, advance);
        }
        const std::vector<unsigned char> made = font.build("Fuzz Font");
        if (font.glyphCount() > 0 && made.empty())
            abort();
        if (made.empty() || made != font.build("Fuzz Font"))
            return made.empty() ? void() : abort();
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, made.data(), static_cast<FT_Long>(made.size()), 0, &face) != 0 ||
            !FT_IS_SFNT(face) || face->num_glyphs != static_cast<FT_Long>(font.glyphCount() + 1) ||
            FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
            abort();
        for (const auto& m : mapped)
            if (FT_Get_Char_Index(face, m.first) != static_cast<FT_UInt>(m.second) ||
                FT_Load_Glyph(face, static_cast<FT_UInt>(m.second), FT_LOAD_NO_SCALE) != 0)
                abort();
        for (const auto& a : advanced)
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(a.first), FT_LOAD_NO_SCALE) != 0 ||
                face->glyph->metrics.horiAdvance != a.second)
                abort();
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    });
    return 0;
}
