// Text of PDF pages: a 500-page FOP statement (the tests' five-page one
// joined by qpdf) to plain text through the command line's path (-pdfin
// -ASCII), and pdftotext on the same file for comparison; ours should be no
// slower. Pages a second; pdftotext's CPU time, spent in child processes the
// timer does not see, is the counter childCpuMs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include "vmrBenchFiles.h"

namespace {

const int kPages = 500;

// User and system time of the finished child processes, in milliseconds.
double childCpuMs()
{
    rusage use{};
    getrusage(RUSAGE_CHILDREN, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

int pdftotext(const std::string& pdf)
{
    const std::string command = "pdftotext '" + pdf + "' '" + pdf + ".pdftotext.txt' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? kPages : -1;
}

void BM_PdfToTextVelmora(benchmark::State& state)
{
    vmrBenchJoinedPdf ws(VMR_TEST_DATA_DIR "/afp/fop-statement5.pdf", kPages / 5);
    vmrBenchVelmoraPdfPages(state, ws, kPages, "-ASCII");
    // The size of the text written: none would mean the run did nothing.
    struct stat text {};
    state.counters["textKiB"] = stat((ws.dir + "/joined.txt").c_str(), &text) == 0 ? text.st_size / 1024.0 : -1;
}
BENCHMARK(BM_PdfToTextVelmora)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PdfToTextPdftotext(benchmark::State& state)
{
    vmrBenchJoinedPdf ws(VMR_TEST_DATA_DIR "/afp/fop-statement5.pdf", kPages / 5);
    const double before = childCpuMs();
    vmrBenchPdfPages(state, ws, kPages, "pdftotext failed", pdftotext);
    state.counters["childCpuMs"] = (childCpuMs() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PdfToTextPdftotext)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
