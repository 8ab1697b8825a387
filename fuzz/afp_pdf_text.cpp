// A whole conversion of a memory input to PDF in memory: the PDF engine's
// pages and text runs (font selection, spacing, placement, scores) on
// whatever text the parsers make of the input.
#include "vmrFuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzzConvertInMemory(data, size, "PDF");
    return 0;
}
