// A whole conversion of a memory input to text in memory, as the memory
// front end drives the kernel: input detection, parser choice, the document
// loop, the text engine and the hand-over of the buffer.
#include "vmrFuzzKernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzzConvertInMemory(data, size, "ASCII");
    return 0;
}
