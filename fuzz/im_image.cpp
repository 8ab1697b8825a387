// One IM image object read into an image of cells: the input is the
// structured fields that follow the Begin IM Image (output control, input
// descriptor, cell positions, raster data, the end). The first byte chooses
// a small cache size, so that raster data also goes through the spill file,
// a page resolution, shared cells and the detail log.
#include "vmrFuzz.h"
#include "zorIOStream.h"
#include "zorImImageParser.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned int choice = data[0];
    static const unsigned char bii[] = {0x5A, 0x00, 0x10, 0xD3, 0xA8, 0x7B, 0x00, 0x00, 0x00,
                                        0xC9, 0xD4, 0xC7, 0xF1, 0x40, 0x40, 0x40, 0x40};
    std::vector<unsigned char> bytes(bii, bii + sizeof bii);
    bytes.insert(bytes.end(), data + 1, data + size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setTempPath(vmrFuzz::scratch().c_str());
        if ((choice & 0x07) != 0)
            ini->setImageMaxCacheSize((float)((choice & 0x07) * 256) / 1048576.0f);
        if ((choice & 0x08) != 0) {
            zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
            log->setLogLevel("1,2,4");
            log->open("/dev/null");
        }
        if ((choice & 0x10) != 0) {
            ini->setPrivateKey("ShareIMCells");
            ini->setPKEYParam("IMG1");
        }
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        zorImImageParser* parser = zorGlobalDSPool::getSingleton()->getImImageParser();
        parser->setPageResolution((unsigned short)((choice >> 5) * 120));
        try {
            zorLinkedList<zorImageObject>* list = parser->parse(parser->getSFIBlock());
            for (zorNode<zorImageObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
                delete n->getInfo();
            delete list;
        } catch (...) {
            zorParser::pmIOStream = shared;
            throw;
        }
        zorParser::pmIOStream = shared;
    });
    return 0;
}
