// The structured-field reader over a memory buffer, read as the parsers read.
#include "vmrFuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorIOStream reader;
        reader.open(const_cast<unsigned char*>(data), (long)size);
        vmrFuzz::readToTheEnd(reader, size);
    });
    return 0;
}
