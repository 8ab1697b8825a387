// Writing a PDF of many pages to a file with the page contents in temporary
// files: pages per second, and the peak memory of 20,000 pages against 2,000
// (each run in a child process of its own, so the peaks do not mix); and
// pages of aligned text runs in a predefined and an embedded Type 1 font.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "zpdflib.h"

namespace
{
const char kBox[] = "0 0 612 792";

// 4 KiB of drawing operators.
const std::string& pageContent()
{
    static std::string text;
    if (text.empty())
    {
        while (text.size() < 4096)
            text += "10 10 m 200 300 l S\n";
        text.resize(4096);
    }
    return text;
}

// A folder of its own for the output and the content files.
std::string workFolder()
{
    char dir[] = "/tmp/bench_pdfwriterXXXXXX";
    if (mkdtemp(dir) == nullptr)
        std::abort();
    return dir;
}

void removeFolder(const std::string& dir)
{
    std::remove((dir + "/out.pdf").c_str());
    rmdir(dir.c_str());
}

// A document for pages to dir/out.pdf, with its contents in files there.
_zpdf_doc* openFileDocument(int pages, const std::string& dir)
{
    _zpdf_limits limits = {pages + 1, 0, 0, 0, 2 * pages + 64};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_setOutputFilename(doc, (dir + "/out.pdf").c_str());
    zpdf_useContentMemStream(doc, 0);
    zpdf_setTemporaryPath(doc, (dir + "/").c_str());
    zpdf_init(doc);
    return doc;
}

bool writeDocument(int pages, const std::string& dir)
{
    _zpdf_doc* doc = openFileDocument(pages, dir);
    for (int p = 1; p <= pages; p++)
    {
        zpdf_pageInit(doc, p, 0, kBox, kBox);
        zpdf_comments(doc, pageContent().c_str());
        zpdf_finalizePage(doc, p);
    }
    int result = zpdf_finalizeAll(doc);
    zpdf_close(doc);
    return result == 0;
}

// Peak resident memory in KiB of a child process that writes the document.
long peakKiB(int pages)
{
    pid_t child = fork();
    if (child == 0)
    {
        std::string dir = workFolder();
        bool ok = writeDocument(pages, dir);
        removeFolder(dir);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_PdfPagesToFile(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    std::string dir = workFolder();
    for (auto _ : state)
    {
        if (!writeDocument(pages, dir))
            state.SkipWithError("zpdf_finalizeAll failed");
    }
    removeFolder(dir);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfPagesToFile)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The page table and the offsets grow with the document, but what a page
// keeps once finished is small: 20,000 pages stay within 1.2 times the peak
// of 2,000.
void BM_PdfPeakMemory(benchmark::State& state)
{
    long small = 0, large = 0;
    for (auto _ : state)
    {
        small = peakKiB(2000);
        large = peakKiB(20000);
    }
    if (small <= 0 || large <= 0)
        state.SkipWithError("a child run failed");
    state.counters["peakKiB_2000"] = static_cast<double>(small);
    state.counters["peakKiB_20000"] = static_cast<double>(large);
    state.counters["ratio"] = small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0;
}
BENCHMARK(BM_PdfPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10,000 pages of 50 runs of 60 characters, aligned in turn left, centred and
// right, alternating Helvetica and TeX Gyre Heros embedded from its program.
void BM_PdfAlignedText(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const std::string program = std::string(VMR_TEST_DATA_DIR) + "/fonts/qhvr.pfb";
    std::vector<uint16_t> widths(224, 556);
    const std::string run(60, 'n');
    _zpdf_font_desc descriptor = {};
    descriptor.ascent = 729;
    descriptor.capHeight = 729;
    descriptor.descent = -216;
    descriptor.flags = 32;
    descriptor.bbox[2] = descriptor.bbox[3] = 1000;
    descriptor.stemV = 80;
    std::string dir = workFolder();
    for (auto _ : state)
    {
        _zpdf_doc* doc = openFileDocument(pages, dir);
        for (int p = 1; p <= pages; p++)
        {
            zpdf_pageInit(doc, p, 0, kBox, kBox);
            zpdf_beginText(doc, 0);
            for (int r = 0; r < 50; r++)
            {
                if (r % 2 == 0)
                    zpdf_setFont(doc, "Helvetica", "WinAnsiEncoding", 0, 0, 0, 9, nullptr, nullptr);
                else
                    zpdf_setFontUsingFile(doc, 0, "Heros", "TeXGyreHeros-Regular", "WinAnsiEncoding", 32, 9,
                                          255, widths.data(), &descriptor, program.c_str(), nullptr, nullptr, 0,
                                          nullptr, 224);
                zpdf_rawTextAligned(doc, r % 3, run.c_str(), 60, 300, 770 - 15 * r, 0);
            }
            zpdf_endText(doc);
            zpdf_finalizePage(doc, p);
        }
        if (zpdf_finalizeAll(doc) != 0)
            state.SkipWithError("zpdf_finalizeAll failed");
        zpdf_close(doc);
    }
    removeFolder(dir);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["runs/s"] =
        benchmark::Counter(50.0 * pages * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfAlignedText)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
// One page of 1,000,000 line segments and 100,000 arcs written in memory
// mode: operators per second.
void BM_PdfVectorOperators(benchmark::State& state)
{
    const int lines = 1000000, arcs = 100000;
    for (auto _ : state) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        for (int i = 0; i < lines; ++i) {
            zpdf_rawMoveto(doc, static_cast<float>(i % 600), 10);
            zpdf_rawLineto(doc, static_cast<float>(i % 600), 700);
        }
        for (int i = 0; i < arcs; ++i)
            zpdf_rawArc(doc, 1, 300, 400, static_cast<float>(i % 250), 0, static_cast<float>(i % 360));
        zpdf_stroke(doc);
        zpdf_finalizeAll(doc);
        benchmark::DoNotOptimize(doc->bytesWritten);
        zpdf_close(doc);
    }
    state.counters["operators/s"] =
        benchmark::Counter(static_cast<double>(2 * lines + arcs) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfVectorOperators)->Iterations(1)->Unit(benchmark::kMillisecond);

// 2,000 pages each filled with the 16 predefined patterns: each pattern is
// built once and selected again on every page.
void BM_PdfPredefinedPatterns(benchmark::State& state)
{
    const int pages = 2000;
    for (auto _ : state) {
        _zpdf_limits limits = {pages + 1, 0, 0, 0, 2 * pages + 64};
        _zpdf_doc* doc = zpdf_open(0, &limits);
        zpdf_init(doc);
        for (int p = 1; p <= pages; ++p) {
            zpdf_pageInit(doc, p, 0, "0 0 612 792", "0 0 612 792");
            zpdf_setCurrentPage(doc, p);
            for (int n = 1; n <= 16; ++n) {
                zpdf_setPredefinedPattern(doc, n, 2, 0x336699u);
                zpdf_rawRect(doc, static_cast<float>(30 * n), 100, 25, 500);
                zpdf_fill(doc);
            }
            zpdf_finalizePage(doc, p);
        }
        if (doc->patternCount != 16)
            state.SkipWithError("a predefined pattern was built more than once");
        zpdf_finalizeAll(doc);
        benchmark::DoNotOptimize(doc->bytesWritten);
        zpdf_close(doc);
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfPredefinedPatterns)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
