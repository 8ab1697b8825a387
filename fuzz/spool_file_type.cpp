// The spool file type of line data, built from the INI section that the
// input's "SpoolFileType=" entry names (else its first head).
#include <string>

#include "vmrFuzz.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorSpoolFileType.h"
#include "zorSpoolFileTypeParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    std::string section = vmrFuzz::firstSection(text);
    size_t named = text.find("SpoolFileType=");
    if (named != std::string::npos)
    {
        size_t start = named + strlen("SpoolFileType=");
        size_t end = text.find_first_of("\r\n", start);
        section = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    vmrFuzz::writeFile("velmora.ini", data, size);
    std::string folder = vmrFuzz::scratch() + "/";
    vmrFuzz::run([&] {
        zorGlobalDSPool::getSingleton()->getIni()->setINIFilePath(folder.c_str());
        zorSpoolFileTypeParser parser;
        delete parser.parse(section.c_str());
    });
    return 0;
}
