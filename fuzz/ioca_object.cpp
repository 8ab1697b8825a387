// One IOCA image object read into an image: the input is the structured
// fields that follow the Begin Image Object (the environment group with its
// descriptors, the picture data, the end). The first byte chooses a small
// cache size, so that picture data also goes through the spill file, and
// whether the detail log is written.
#include "vmrFuzz.h"
#include "zorIOStream.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorIocaParser.h"
#include "zorLogStream.h"
#include "zorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned int choice = data[0];
    static const unsigned char bim[] = {0x5A, 0x00, 0x08, 0xD3, 0xA8, 0xFB, 0x00, 0x00, 0x00};
    std::vector<unsigned char> bytes(bim, bim + sizeof bim);
    bytes.insert(bytes.end(), data + 1, data + size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setTempPath(vmrFuzz::scratch().c_str());
        // 0 to 1,920 bytes, or the default 5 MiB.
        if ((choice & 0x0F) != 0)
            ini->setImageMaxCacheSize((float)((choice & 0x0F) * 128) / 1048576.0f);
        if ((choice & 0x10) != 0) {
            zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
            log->setLogLevel("1,2");
            log->open("/dev/null");
        }
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        try {
            zorIocaParser* parser = zorGlobalDSPool::getSingleton()->getIocaParser();
            delete parser->parse(parser->getSFIBlock());
        } catch (...) {
            zorParser::pmIOStream = shared;
            throw;
        }
        zorParser::pmIOStream = shared;
        // The encoding check over the same bytes as an image segment.
        char* segment = new char[size];
        std::memcpy(segment, data, size);
        zorIocaParser::checkAndAddEncoding(&segment, (long)size);
        delete[] segment;
    });
    return 0;
}
