// An inline resource group read from memory: every resource registered in
// the pool and copied into the run's cache folder.
#include "vmrFuzz.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorResGroupParser.h"
#include "zorSFIBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorGlobalDSPool::getSingleton()->getIni()->setTempPath((vmrFuzz::scratch() + "/").c_str());
        zorIOStream stream;
        stream.open(const_cast<unsigned char*>(data), (long)size);
        stream.setSpoolStream(true);
        zorResGroupParser* parser = zorGlobalDSPool::getSingleton()->getResGroupParser();
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &stream;
        vmrFuzz::step([&] { parser->parse(parser->getSFIBlock(&stream), &stream); });
        zorParser::pmIOStream = shared;
    });
    return 0;
}
