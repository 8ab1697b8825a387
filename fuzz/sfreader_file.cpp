// The structured-field reader over a file, opened as the document parser
// opens its input.
#include <string>

#include "vmrFuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = vmrFuzz::writeFile("input.afp", data, size);
    vmrFuzz::run([&] {
        zorIOStream reader;
        reader.open(&path[0], false);
        vmrFuzz::readToTheEnd(reader, size);
    });
    return 0;
}
