// A whole AFP statement to text, 500 and 5,000 pages made at run time from
// the pages of a FOP-made file: through the kernel as the memory front end
// runs it (speed), and through the file family from a file on disk into a
// text file (memory). Pages are written as they end, so the file run's peak
// resident size above what the process held before it stays near the same
// for 5,000 pages as for 500; the input and the memory output, which grow
// with the pages, are left out of that figure.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchMemory.h"
#include "vmrBenchRun.h"
#include "vmrBenchStatement.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{
void BM_KernelAfpToText(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    std::vector<unsigned char> input = statement(pages);
    if (input.empty()) {
        state.SkipWithError("no sample");
        return;
    }
    uint64_t bytes = 0;
    // The input is built: the growth from here holds the run and its
    // memory output, which grows with the pages.
    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    for (auto _ : state) {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOutputFormat("ASCII");
        ini->setMemoryOutputStream(true);
        // Memory output writes no file, but the output folder must exist.
        ini->setOutputFilePath("/tmp/");
        std::string failure = vmrBenchRunBuffer(input.data(), input.size(), "statement", &bytes);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["textBytes"] = static_cast<double>(bytes);
    state.counters["peakGrowthKB"] = static_cast<double>(vmrStatusKiB("VmHWM") - baseline);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_KernelAfpToText)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FileFamilyAfpToTextMemory(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    FileRun run(pages, "OutputFormat=ASCII\nQuietMode=on\nFileCreationMode=ALL\n");
    if (!run.ready) {
        state.SkipWithError("no sample or no temporary folder");
        return;
    }
    long peak = 0, growth = 0;
    const int rc = runFileFamily(state, run, &peak, &growth);
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return;
    }
    state.counters["textBytes"] = static_cast<double>(run.outputBytes());
    // Without the reset the figure is the process's whole peak. Memory a
    // run before this one freed but kept in the heap hides growth: compare
    // sizes with each size run alone (--benchmark_filter=.../500$).
    state.counters["peakGrowthKB"] = static_cast<double>(growth);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_FileFamilyAfpToTextMemory)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
