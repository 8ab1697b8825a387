// A form definition read from a caller's stream in memory: every medium map
// pooled with its page positions and medium modifications.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorBufferStream.h"
#include "zorFormDefParser.h"
#include "zorRes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    vmrFuzz::run([&] {
        zorBufferStream stream(bytes.data(), static_cast<long>(bytes.size()), true);
        zorFormDefParser* parser = zorGlobalDSPool::getSingleton()->getFormDefParser();
        std::unique_ptr<zorRes> res(parser->parse(&stream, zorResParser::PROCESS_LEVEL, nullptr));
    });
    return 0;
}
