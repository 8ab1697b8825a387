// Page-definition queries of the line-data formatters: a data map of 100
// line descriptors in one skip ring and one space ring, with 100 bytes of
// fixed text, asked a million times per pass for the descriptor of a
// channel skip, the descriptor one line down, and fixed text: nanoseconds
// per query.

#include <benchmark/benchmark.h>

#include "PageDefinitionFields.h"
#include "ResPageDefinition.h"

namespace
{
const int kQueries = 1000000;
const int kDescriptors = 100;

// Descriptor n skips to n + 10 and spaces to n + 1 (both round to 1);
// every tenth descriptor carries channel 1 + (n / 10) % 12.
zor::afp::DataMap* makeDataMap()
{
    zor::afp::DataMap* map = new zor::afp::DataMap("DM1");
    zor::afp::LineDescriptorCount* count = new zor::afp::LineDescriptorCount();
    count->setLNDCount(kDescriptors);
    map->addLineDescriptorCount(count);
    for (int n = 1; n <= kDescriptors; n++)
    {
        zor::afp::LineDescriptor* d = new zor::afp::LineDescriptor();
        d->setFlags(zor::afp::LineDescriptor::SKIP | zor::afp::LineDescriptor::SPACE);
        d->setChannelCode(n % 10 == 0 ? (unsigned char)(1 + (n / 10) % 12) : 0);
        d->setNextSkipLND((unsigned short)(n + 10 > kDescriptors ? (n + 10) % kDescriptors : n + 10));
        d->setNextSpaceLND((unsigned short)(n == kDescriptors ? 1 : n + 1));
        d->setDataStart((unsigned long)(n % 90));
        d->setDataLength(10);
        map->addLineDescriptor(d);
    }
    zor::afp::FixedDataSize* size = new zor::afp::FixedDataSize();
    size->setFDXLength(100);
    map->addFixedDataSize(size);
    zor::afp::FixedDataText* text = new zor::afp::FixedDataText();
    char bytes[100];
    for (int i = 0; i < 100; i++)
        bytes[i] = (char)('A' + i % 26);
    text->setOriginalText(bytes, sizeof bytes);
    map->addFixedDataText(text);
    return map;
}

void queries(benchmark::State& state)
{
    int kind = (int)state.range(0);
    zor::afp::DataMap* map = makeDataMap();
    unsigned char destination[16];
    long sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kQueries; i++)
        {
            int current = 1 + i % kDescriptors;
            switch (kind)
            {
            case 0:
            {
                zor::afp::LineDescriptor* d = map->getSkipLineDescriptorByChannelCode(1 + i % 12, current, true);
                sum += d != nullptr ? d->getLineNumber() : 0;
                break;
            }
            case 1:
                sum += map->getSpaceLineDescriptorBySpaceCount(1, current)->getLineNumber();
                break;
            default:
            {
                zor::afp::LineDescriptor* d = map->getLineDescriptor((unsigned short)current);
                sum += map->getFixedData(destination, (int)d->getDataStart(), d->getDataLength());
                break;
            }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns/query"] =
        benchmark::Counter((double)state.iterations() * kQueries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete map;
}
BENCHMARK(queries)->Arg(0)->Arg(1)->Arg(2)->ArgName("skip_space_fixed")->Unit(benchmark::kMillisecond);

} // namespace
