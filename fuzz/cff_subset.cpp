// Compact (CFF) programs that PDF input embeds, for simple fonts and keyed
// by CID, cut to the glyphs shown when PDF output writes them: a cut is
// read back by the cut itself (the same glyphs give the same program) and
// by FreeType, and a CID-keyed cut keeps only CIDs asked for and .notdef.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "vmrFuzz.h"
#include "zpdfPrivate.h"

namespace {

// The glyphs FreeType counts in a program; -1 where it cannot read it.
long glyphsFreeTypeReads(const std::vector<unsigned char>& program)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return -1;
    FT_Face face = nullptr;
    long glyphs = -1;
    if (FT_New_Memory_Face(library, program.data(), static_cast<FT_Long>(program.size()), 0, &face) == 0) {
        glyphs = face->num_glyphs;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyphs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        const std::set<std::string> keeps[] = {{"A", "a", "space"}, {"eacute", "Aring", "zero"}, {".notdef"}};
        for (const std::set<std::string>& keep : keeps) {
            std::string charSet;
            const std::vector<unsigned char> cut = zpdfCFFSubset(data, size, keep, &charSet);
            if (cut.empty())
                continue;
            // Cut again, the same names give the same program (a damaged
            // glyph that a reader refuses there may refuse the cut).
            std::string again;
            const std::vector<unsigned char> twice = zpdfCFFSubset(cut.data(), cut.size(), keep, &again);
            if (!twice.empty() && (twice != cut || again != charSet))
                abort();
            if (glyphsFreeTypeReads(cut) < 0)
                abort();
        }
        const std::set<uint16_t> cids[] = {{1, 2, 3, 5, 67, 69, 200}, {}, {0, 65535}};
        for (const std::set<uint16_t>& keep : cids) {
            std::vector<uint16_t> kept;
            const std::vector<unsigned char> cut = zpdfCIDCFFSubset(data, size, keep, &kept);
            if (cut.empty())
                continue;
            if (kept.empty() || kept[0] != 0)
                abort();
            for (size_t k = 1; k < kept.size(); ++k)
                if (keep.count(kept[k]) == 0)
                    abort();
            std::vector<uint16_t> again;
            const std::vector<unsigned char> twice = zpdfCIDCFFSubset(cut.data(), cut.size(), keep, &again);
            if (!twice.empty() && (twice != cut || again != kept))
                abort();
            // A bare CID-keyed program's glyphs are numbered by CID.
            if (glyphsFreeTypeReads(cut) <= *std::max_element(kept.begin(), kept.end()))
                abort();
        }
    });
    return 0;
}
