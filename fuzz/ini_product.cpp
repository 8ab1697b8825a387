// The product INI file read into the option model, a section of it applied
// as a transformation profile, then the checks a run makes on its settings.
#include <string>

#include "vmrFuzz.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVMRIniParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    vmrFuzz::writeFile("velmora.ini", data, size);
    std::string folder = vmrFuzz::scratch() + "/";
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setINIFilePath(folder.c_str());
        vmrFuzz::step([&] {
            zorVMRIniParser parser;
            parser.parse();
        });
        vmrFuzz::step([&] {
            zorVMRIniParser profile;
            profile.parseSection(vmrFuzz::firstSection(text).c_str());
        });
        (void)ini->validateSelf();
    });
    return 0;
}
