// A page definition read from a caller's stream in memory, then the same
// bytes as a page definition inside mixed-mode data.
#include <memory>
#include <vector>

#include "ResPageDefinition.h"
#include "vmrFuzz.h"
#include "zorBufferStream.h"
#include "zorIOStream.h"
#include "zorPageDefParser.h"
#include "zorRes.h"
#include "zorSFIBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    vmrFuzz::run([&] {
        zorPageDefParser* parser = zorGlobalDSPool::getSingleton()->getPageDefParser();
        {
            zorBufferStream stream(bytes.data(), static_cast<long>(bytes.size()), true);
            std::unique_ptr<zorRes> res(parser->parse(&stream, zorResParser::PROCESS_LEVEL, nullptr));
        }
        zorIOStream input;
        input.open(bytes.data(), static_cast<long>(bytes.size()));
        vmrFuzz::step([&] {
            zorStructuredField* first = parser->getSFIBlock(&input);
            parser->parse(first, &input);
            delete parser->getCurrentPageDefinition();
        });
    });
    return 0;
}
