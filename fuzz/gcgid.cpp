// The GCGID-to-Unicode table ("gcgid2unicode.def", lines GCGID=hex) read from
// the code page folder, then the value of every GCGID its lines name.
#include <string>

#include "vmrFuzz.h"
#include "zorGCGID2UnicodeDef.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    vmrFuzz::writeFile("gcgid2unicode.def", data, size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setDefaultCodePagePath(vmrFuzz::scratch().c_str());
        ini->setGCGID2UnicodeDef("gcgid2unicode.def");
        zorGCGID2UnicodeDef table;
        vmrFuzz::step([&] { table.load(); });
        (void)table.isLoaded();
        for (const std::string& line : vmrFuzz::firstLines(text, 64))
            (void)table.getUnicodeValue(line.substr(0, line.find('=')).c_str());
        (void)table.getUnicodeValue("LA010000");
    });
    return 0;
}
