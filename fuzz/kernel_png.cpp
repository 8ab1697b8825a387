// A whole conversion of a memory input to PNG pages in memory, as the memory
// front end drives the kernel: PDF and AFP pages drawn by the raster engine
// and encoded by the PNG writer, with an output folder of its own.
#include "vmrFuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzzConvertInMemory(data, size, "PNG");
    return 0;
}
