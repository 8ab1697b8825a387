// AFP pages to one PDF file through the file family: 500 and 5,000 pages of
// the FOP-made sample repeated, ImmediatePageWrite and Flush on, so every
// page is closed as it ends and its contents go through a temporary file.
// Pages per second, and the growth of the peak resident size over what the
// process held before the run: near the same for 5,000 pages as for 500.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchMemory.h"
#include "vmrBenchStatement.h"

namespace
{
void toPdfFile(benchmark::State& state, const char* sample)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    FileRun run(pages,
                "OutputFormat=PDF\nQuietMode=on\nFileCreationMode=ALL\nImmediatePageWrite=on\nFlush=on\n"
                "TempPath=/tmp/\n",
                sample);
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
    state.counters["pdfBytes"] = static_cast<double>(run.outputBytes());
    state.counters["peakGrowthKB"] = static_cast<double>(growth);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.counters["pagesPerSecond"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * pages);
}

// Text pages in one font.
void BM_AfpToPdfFile(benchmark::State& state) { toPdfFile(state, "fop-twopages.afp"); }
BENCHMARK(BM_AfpToPdfFile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Statement pages: a header with a logo image, a ruled table in three
// fonts, coloured text.
void BM_StatementToPdfFile(benchmark::State& state) { toPdfFile(state, "fop-statement.afp"); }
BENCHMARK(BM_StatementToPdfFile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
