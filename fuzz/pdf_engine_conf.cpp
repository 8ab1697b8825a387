// The PDF engine's configuration file: its lines, quotes, comments and
// includes (relative to the scratch folder), with the names of the files
// it registers.
#include <string>

#include "vmrFuzz.h"
#include "zorGlobalParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = vmrFuzz::writeFile("pdfparser.conf", data, size);
    std::string folder = vmrFuzz::scratch();
    vmrFuzz::run([&] {
        zorGlobalParams params(file.c_str(), folder.c_str());
        for (const auto& entry : params.getFontFiles())
            vmrFuzz::readText(entry.second.c_str());
    });
    return 0;
}
