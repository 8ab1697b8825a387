// AFP pages to one PDF file through the file family: 500 and 5,000 pages of
// the FOP-made sample repeated, ImmediatePageWrite and Flush on, so every
// page is closed as it ends and its contents go through a temporary file.
// Pages per second, and the growth of the peak resident size over what the
// process held before the run: near the same for 5,000 pages as for 500.
// The same statement as PDF/A-1b, its fonts embedded from Liberation Sans.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchMemory.h"
#include "vmrBenchStatement.h"

namespace
{
void toPdfFile(benchmark::State& state, const char* sample, const std::string& format = "OutputFormat=PDF\n")
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    const std::string settings =
        format + "QuietMode=on\nFileCreationMode=ALL\nImmediatePageWrite=on\nFlush=on\nTempPath=/tmp/\n";
    FileRun run(pages, settings.c_str(), sample);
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

// The text pages as PDF/A-1b: the fonts go into the file as Liberation
// Sans, under the names the AFP fonts ask for.
void BM_AfpToPdfAFile(benchmark::State& state)
{
    const std::string fonts = "/tmp/vmrBenchPdfAFonts";
    const std::string copy = "mkdir -p " + fonts +
                             " && cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf " + fonts +
                             "/Helvetica.ttf && cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf " +
                             fonts + "/Helvetica-Bold.ttf";
    if (std::system(copy.c_str()) != 0) {
        state.SkipWithError("no Liberation Sans");
        return;
    }
    toPdfFile(state, "fop-twopages.afp", "OutputFormat=PDFA\nPDFALevel=B\nExtFontPath=" + fonts + "/\n");
}
BENCHMARK(BM_AfpToPdfAFile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
