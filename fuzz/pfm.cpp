// The PFM reader over a metrics file: face name, descriptor values and the
// width table; read twice into one font, as a font chosen again is, once
// for a symbolic font.
#include <cstdlib>
#include <string>

#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"

// Where the widths read go, so that the reads stay.
volatile unsigned widthSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::quietPdf();
    const std::string path = vmrFuzz::writeFile("fuzz.pfm", data, size);
    _zpdf_font font = {};
    _zpdf_font_desc descriptor = {};
    for (int symbolic = 0; symbolic < 2; ++symbolic) {
        if (_zpdf_readPFM(path.c_str(), &font, &descriptor, symbolic, 32) == 0) {
            unsigned sum = 0;
            for (int c = font.firstChar; c <= font.lastChar; ++c)
                sum += font.widths[c - font.firstChar];
            widthSink = sum;
        }
    }
    std::free(font.baseFontName);
    std::free(font.ownWidths);
    std::free(descriptor.fontName);
    return 0;
}
