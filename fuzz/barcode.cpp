// One bar code object read by the bar code parser: the input is the fields
// that follow the begin field (object environment group, descriptor,
// symbol data, end field), as a print file holds them.
#include "vmrFuzz.h"
#include "zorBarcodeObject.h"
#include "zorBarcodeParser.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes = {0x5A, 0x00, 0x08, 0xD3, 0xA8, 0xEB, 0x00, 0x00, 0x00};
    bytes.insert(bytes.end(), data, data + size);
    vmrFuzz::run([&] {
        // Code page files only from the scratch folder: the built-in tables.
        zorGlobalDSPool::getSingleton()->getIni()->setCodePagePath(vmrFuzz::scratch().c_str());
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        try {
            zorBarcodeParser* parser = zorGlobalDSPool::getSingleton()->getBarcodeParser();
            delete parser->parse(parser->getSFIBlock());
        } catch (...) {
            zorParser::pmIOStream = shared;
            throw;
        }
        zorParser::pmIOStream = shared;
    });
    return 0;
}
