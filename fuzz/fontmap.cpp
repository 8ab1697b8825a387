// The font map file reader of the PDF writing library: the metrics and
// program paths of every font its lines name (the first word of each line),
// into buffers of the loader's size and into small ones that cut the paths.
#include <string>
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::quietPdf();
    std::string text((const char*)data, size);
    std::string map = vmrFuzz::writeFile("fontmap.lst", data, size);
    std::vector<std::string> names;
    for (const std::string& line : vmrFuzz::firstLines(text, 16))
        names.push_back(line.substr(0, line.find_first_of(" \t\r")));
    names.push_back("Mapped");
    for (const std::string& name : names) {
        for (size_t room : {static_cast<size_t>(ZPDF_PATH_SIZE * 2 + 8), static_cast<size_t>(8)}) {
            std::vector<char> metrics(room, 0), program(room, 0);
            (void)_zpdf_readFontPathFromMapFile(map.c_str(), name.c_str(), metrics.data(), program.data(), room);
        }
    }
    return 0;
}
