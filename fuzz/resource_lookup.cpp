// Library resources: the input is a file of the overlay and page segment
// folder, found by name through the wildcard probe and read as an overlay
// and as a page segment, with the caller's stream restored afterwards.
#include "vmrFuzz.h"
#include "zorIni.h"
#include "zorOverlayParser.h"
#include "zorPSEGParser.h"
#include "zorRes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        vmrFuzz::writeFile("RES1.afp", data, size);
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        std::string folder = vmrFuzz::scratch() + "/";
        ini->setOverlayPathList(folder.c_str());
        ini->setPageSegmentPathList(folder.c_str());
        ini->setResourcePath(folder.c_str());
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        delete pool->getOverlayParser()->parse("RES1", zorResParser::PROCESS_LEVEL, nullptr);
        delete pool->getPSEGParser()->parse("RES1", zorResParser::PROCESS_LEVEL, nullptr);
    });
    return 0;
}
