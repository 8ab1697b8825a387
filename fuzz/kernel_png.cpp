// A whole conversion of a memory input to PNG pages in memory, as the memory
// front end drives the kernel: PDF and AFP pages drawn by the raster engine
// and encoded by the PNG writer, with an output folder of its own. Inputs of
// an odd length run under small limits of drawing operations, so that the
// limits' checks and the ends they make (a page left out, a run ended) are
// searched too, not only the paths of a page within them.
#include "vmrFuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> input(data, data + size);
    vmrFuzzConvertInMemory(input, size, "PNG", [&](zorIni* ini) {
        if (size % 2 == 1) {
            ini->setPDFInputPageOperations(64);
            ini->setPDFInputDocumentOperations(256);
        }
    });
    return 0;
}
