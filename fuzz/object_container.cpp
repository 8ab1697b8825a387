// One object container read by the container parser: the first byte sets
// the image cache size (0 to 255 bytes, so data spills both ways), the rest
// is the container's fields from its begin field on. Spill files go to the
// scratch folder and must not stay.
#include "vmrFuzz.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorObjectContainerParser.h"
#include "zorParser.h"
#include "zorResObjectContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const float cache = (float)data[0] / 1048576.0f;
    std::vector<unsigned char> bytes(data + 1, data + size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setImageMaxCacheSize(cache);
        ini->setTempPath(vmrFuzz::scratch().c_str());
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        try {
            zorObjectContainerParser* parser = zorGlobalDSPool::getSingleton()->getObjectContainerParser();
            delete parser->parse(zorResParser::SPOOL_LEVEL, parser->getSFIBlock());
        } catch (...) {
            zorParser::pmIOStream = shared;
            throw;
        }
        zorParser::pmIOStream = shared;
    });
    return 0;
}
