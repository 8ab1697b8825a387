// One graphics object read into a resource: the input is cut into fields of
// fuzzed kinds (environment group fields, descriptors, data fields) and
// sizes between a begin and an end field, so drawing orders fall across
// data fields anywhere. Images spill to the scratch folder at random.
#include <memory>

#include "vmrFuzz.h"
#include "zorGocaParser.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorParser.h"
#include "zorRes.h"

namespace
{
// Fields an object carries: OBD, OBP, MGO inside the group; GDD, GAD after it.
const unsigned int kGroupIds[] = {0xA66B, 0xAC6B, 0xABBB, 0xA6BB, 0xAB8A};
const unsigned int kBodyIds[] = {0xA6BB, 0xEEBB, 0xEEBB, 0xEEBB};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const float cache = (float)input.ConsumeIntegralInRange<int>(0, 600) / 1048576.0f;
    std::vector<unsigned char> bytes;
    vmrFuzz::appendField(bytes, 0xA8BB, {});
    if (input.ConsumeBool()) {
        vmrFuzz::appendField(bytes, 0xA8C7, {});
        int n = input.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < n; ++i) {
            unsigned int id = kGroupIds[input.ConsumeIntegralInRange<size_t>(0, 4)];
            vmrFuzz::appendField(bytes, id, input.ConsumeBytes<unsigned char>(input.ConsumeIntegralInRange<size_t>(0, 40)));
        }
        vmrFuzz::appendField(bytes, 0xA9C7, {});
    }
    while (input.remaining_bytes() > 0) {
        unsigned int id = kBodyIds[input.ConsumeIntegralInRange<size_t>(0, 3)];
        size_t n = input.ConsumeIntegralInRange<size_t>(0, 300);
        vmrFuzz::appendField(bytes, id, input.ConsumeBytes<unsigned char>(n));
    }
    vmrFuzz::appendField(bytes, 0xA9BB, {});
    vmrFuzz::run([&] {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        pool->getIni()->setImageMaxCacheSize(cache);
        pool->getIni()->setTempPath((vmrFuzz::scratch() + "/").c_str());
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        struct Restore {
            zorIOStream* shared;
            ~Restore() { zorParser::pmIOStream = shared; }
        } restore{shared};
        zorGocaParser* parser = pool->getGOCAParser();
        parser->setSFIBlock(parser->getSFIBlock());
        std::unique_ptr<zorRes> res(parser->parse(nullptr, zorResParser::SPOOL_LEVEL, nullptr));
    });
    return 0;
}
