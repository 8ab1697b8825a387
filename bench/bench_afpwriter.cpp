// Writing structured fields with the AFP writer library: a million fields of
// 100 bytes, each with two triplets, into a memory stream, with logging off
// and with a file logger taking information lines.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BeginEnd.h"
#include "DataPool.h"
#include "DataStream.h"
#include "Library.h"
#include "Logger.h"
#include "Triplet.h"
#include "zorBufferStream.h"

namespace
{
const int kFields = 1000000;

// A Begin Resource (18 bytes) with its type triplet (10) and a name triplet
// of 72 bytes: 100 bytes, 101 with the introducer.
void writeFields(benchmark::State& state)
{
    unsigned int mask = (unsigned int)state.range(0);
    zor::finalizeLibrary();
    FILE* sink = std::fopen("/dev/null", "w");
    zor::FileLogger logger(sink);
    logger.setLogLevel(mask);
    zor::DataPool::getSingleton()->attachLogger(&logger);
    zor::initializeLibrary();
    const std::string name(68, 'N');
    // One buffer for every pass, so the passes measure the writer rather
    // than the first touch of fresh memory.
    zorBufferStream* core = new zorBufferStream((long)kFields * 101 + 1);
    zor::DataStream stream(core);
    for (auto _ : state)
    {
        core->clearData();
        for (int i = 0; i < kFields; i++)
        {
            zor::afp::BeginResource field("RESOURCE", 0xFB);
            field.addTriplet(new zor::afp::FQNTriplet(0x01, name.c_str()));
            field.write(&stream, zor::WRITE_INTRODUCER, nullptr);
        }
        if (core->getDataLen() != (long)kFields * 101)
            state.SkipWithError("a field of the wrong size");
        benchmark::DoNotOptimize(core->getData());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kFields * 101);
    zor::finalizeLibrary();
    std::fclose(sink);
}
BENCHMARK(writeFields)->Arg(0)->Arg(1)->ArgName("logmask")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
