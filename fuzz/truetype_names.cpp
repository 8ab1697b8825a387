// The reading of a TrueType font file that AFP output carries for texts the
// printer's resident fonts cannot show (a font a PDF embeds, a font of the
// font folder): whether it has glyph outlines and a Unicode character map,
// its full and PostScript names, and which letters it has glyphs for.
#include <vector>

#include "vmrFuzz.h"
#include "zorAFPVisitor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        const std::vector<unsigned char> font(data, data + size);
        zorAFPVisitor::isUnicodeTrueType(font);
        zorAFPVisitor::trueTypeName(font, 4);
        zorAFPVisitor::trueTypeName(font, 6);
        zorAFPVisitor::lettersWithoutGlyph(font, {0x41, 0xE9, 0x20AC, 0x4E2D, 0x1F600});
    });
    return 0;
}
