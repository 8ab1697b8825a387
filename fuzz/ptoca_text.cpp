// One presentation text object read into a page: the input is cut into text
// data fields of fuzzed sizes between a begin and an end field, so control
// sequences and free text fall across field boundaries anywhere. Some
// inputs carry initial text conditions.
#include "vmrFuzz.h"
#include "zorAFPParserRecords.h"
#include "zorIOStream.h"
#include "zorParser.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaPage.h"

namespace
{
void field(std::vector<unsigned char>& out, unsigned int id, const std::vector<unsigned char>& data)
{
    size_t length = 8 + data.size();
    const unsigned char head[] = {0x5A, (unsigned char)(length >> 8), (unsigned char)length, 0xD3,
                                  (unsigned char)(id >> 8), (unsigned char)id, 0, 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool withConditions = input.ConsumeBool();
    std::vector<unsigned char> bytes;
    field(bytes, 0xA89B, {});
    while (input.remaining_bytes() > 0) {
        size_t n = input.ConsumeIntegralInRange<size_t>(0, 300);
        field(bytes, 0xEE9B, input.ConsumeBytes<unsigned char>(n));
    }
    field(bytes, 0xA99B, {});
    vmrFuzz::run([&] {
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        zorPtocaPage page;
        textCondition conditions;
        conditions.initialInline = 10;
        conditions.initialBaseline = 20;
        conditions.iAxisDegrees = 90;
        conditions.bAxisDegrees = 180;
        try {
            zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
            parser->readPtocaText(parser->getSFIBlock(), &page, withConditions ? &conditions : nullptr);
        } catch (...) {
            zorParser::pmIOStream = shared;
            throw;
        }
        zorParser::pmIOStream = shared;
    });
    return 0;
}
