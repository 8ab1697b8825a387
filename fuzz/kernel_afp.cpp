// A whole conversion of a memory input to AFP in memory, as the memory front
// end drives the kernel: AFP and PDF pages through the AFP output engine (its
// range checks, fonts carried from the input or the system, pictures as IOCA,
// raster blocks of PDF pages, the resource group written inline).
#include "vmrFuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzzConvertInMemory(data, size, "AFP");
    return 0;
}
