// Encrypted PDF output (RC4, 128-bit key): 5,000 and 50,000 pages, each with
// 20 text lines, a title in the Info dictionary and strings on every page.
// Every stream and string costs one object key (MD5) and one RC4 pass, so the
// larger document takes at most 11 times as long as the smaller one.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "zpdflib.h"

namespace
{
const char kBox[] = "0 0 612 792";

std::string workFolder()
{
    char dir[] = "/tmp/bench_pdfencryptXXXXXX";
    if (mkdtemp(dir) == nullptr)
        std::abort();
    return dir;
}

// Seconds to write pages encrypted pages to dir/out.pdf; negative on failure.
double writeEncrypted(int pages, const std::string& dir)
{
    const auto start = std::chrono::steady_clock::now();
    _zpdf_limits limits = {pages + 1, 0, 0, 0, 2 * pages + 64};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_setOutputFilename(doc, (dir + "/out.pdf").c_str());
    zpdf_useContentMemStream(doc, 0);
    zpdf_setTemporaryPath(doc, (dir + "/").c_str());
    zpdf_setEncryptOptions(doc, "owner", "user", 4, 128);
    zpdf_setTitle(doc, "Encrypted statement run");
    zpdf_init(doc);
    char line[64];
    for (int p = 1; p <= pages; p++)
    {
        zpdf_pageInit(doc, p, 0, kBox, kBox);
        zpdf_setFont(doc, "Helvetica", nullptr, 0, 0, 0, 10, nullptr, nullptr);
        zpdf_beginText(doc, 0);
        for (int e = 0; e < 20; e++)
        {
            const int n = std::snprintf(line, sizeof line, "Page %d, element %d of the statement", p, e);
            zpdf_rawText(doc, line, n, 72, static_cast<float>(740 - 30 * e), 0);
        }
        zpdf_endText(doc);
        zpdf_finalizePage(doc, p);
    }
    const int result = zpdf_finalizeAll(doc);
    zpdf_close(doc);
    std::remove((dir + "/out.pdf").c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return result == 0 ? took.count() : -1;
}

void BM_PdfEncryptedPagesScale(benchmark::State& state)
{
    std::string dir = workFolder();
    double small = 0, large = 0;
    for (auto _ : state)
    {
        small = writeEncrypted(5000, dir);
        large = writeEncrypted(50000, dir);
    }
    rmdir(dir.c_str());
    if (small <= 0 || large <= 0)
        state.SkipWithError("zpdf_finalizeAll failed");
    else if (large > 11 * small)
        state.SkipWithError("50,000 pages took more than 11 times as long as 5,000");
    state.counters["s_5000"] = small;
    state.counters["s_50000"] = large;
    state.counters["ratio"] = small > 0 ? large / small : 0;
    state.counters["pages/s"] = large > 0 ? 50000 / large : 0;
}
BENCHMARK(BM_PdfEncryptedPagesScale)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
