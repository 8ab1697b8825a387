// AFP pages to one PDF file through the file family: 500 and 5,000 pages of
// the FOP-made sample repeated, ImmediatePageWrite and Flush on, so every
// page is closed as it ends and its contents go through a temporary file.
// Pages per second, and the growth of the peak resident size over what the
// process held before the run: near the same for 5,000 pages as for 500.
// The same statement as PDF/A-1b, its fonts embedded from Liberation Sans.
//
// The milestone: FOP's own statements of 500 and 5,000 pages (45 lines of
// text a page with rules, a PNG logo and an SVG chart every ten pages), made
// by bench/fop_statement.sh with Apache FOP when the benchmark runs and kept
// in /tmp/vmrBenchFopStatement for the next run.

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
const char* const fopFolder = "/tmp/vmrBenchFopStatement";

// The FOP-made statement of the given pages, made when missing; empty when
// FOP could not make it.
std::string fopStatement(int pages)
{
    const std::string command = "bash " VMR_BENCH_DIR "/fop_statement.sh " + std::to_string(pages) + " " + fopFolder;
    if (std::system(command.c_str()) != 0)
        return {};
    return std::string(fopFolder) + "/statement" + std::to_string(pages) + ".afp";
}

void toPdfFile(benchmark::State& state, const char* sample, const std::string& format = "OutputFormat=PDF\n",
               bool defaults = false)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    const std::string settings =
        format + (defaults ? std::string("QuietMode=on\n")
                           : "QuietMode=on\nFileCreationMode=ALL\nImmediatePageWrite=on\nFlush=on\nTempPath=/tmp/\n");
    // A sample named by a FOP statement's pages is copied whole, else the
    // sample's first page is repeated.
    const std::string made = sample == nullptr ? fopStatement(pages) : std::string();
    if (sample == nullptr && made.empty()) {
        state.SkipWithError("Apache FOP could not make the statement");
        return;
    }
    FileRun run = sample != nullptr ? FileRun(pages, settings.c_str(), sample)
                                    : FileRun("statement.afp", settings.c_str(), "", [&](FILE* afp) {
                                          const std::string bytes = vmrBenchReadFile(made);
                                          return !bytes.empty() &&
                                                 std::fwrite(bytes.data(), 1, bytes.size(), afp) == bytes.size();
                                      });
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

// The folder of the PDF/A-1b runs' fonts: Liberation Sans under the names
// the AFP fonts ask for; empty when it cannot be made.
std::string pdfaFonts()
{
    const std::string fonts = "/tmp/vmrBenchPdfAFonts";
    const std::string copy = "mkdir -p " + fonts +
                             " && cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf " + fonts +
                             "/Helvetica.ttf && cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf " +
                             fonts + "/Helvetica-Bold.ttf";
    return std::system(copy.c_str()) == 0 ? fonts : std::string();
}

// The text pages as PDF/A-1b: the fonts go into the file as Liberation
// Sans, under the names the AFP fonts ask for.
void BM_AfpToPdfAFile(benchmark::State& state)
{
    const std::string fonts = pdfaFonts();
    if (fonts.empty()) {
        state.SkipWithError("no Liberation Sans");
        return;
    }
    toPdfFile(state, "fop-twopages.afp", "OutputFormat=PDFA\nPDFALevel=B\nExtFontPath=" + fonts + "/\n");
}
BENCHMARK(BM_AfpToPdfAFile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The milestone: FOP's statement of 500 and 5,000 pages to PDF, and the
// same as PDF/A-1b.
void BM_FopStatementToPdf(benchmark::State& state) { toPdfFile(state, nullptr); }
BENCHMARK(BM_FopStatementToPdf)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same with the settings a user gets without asking: pages written as
// they end, their contents kept in memory until the page is finished.
// Peak memory stays near the same for 5,000 pages as for 500.
void BM_FopStatementToPdfDefaults(benchmark::State& state) { toPdfFile(state, nullptr, "OutputFormat=PDF\n", true); }
BENCHMARK(BM_FopStatementToPdfDefaults)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FopStatementToPdfA(benchmark::State& state)
{
    const std::string fonts = pdfaFonts();
    if (fonts.empty()) {
        state.SkipWithError("no Liberation Sans");
        return;
    }
    toPdfFile(state, nullptr, "OutputFormat=PDFA\nPDFALevel=B\nExtFontPath=" + fonts + "/\n");
}
BENCHMARK(BM_FopStatementToPdfA)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
