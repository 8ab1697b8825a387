// The reading of a TrueType font file that AFP output carries for texts the
// printer's resident fonts cannot show (a font a PDF embeds, a font of the
// font folder): whether it has glyph outlines and a Unicode character map,
// and its full and PostScript names.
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
    });
    return 0;
}
