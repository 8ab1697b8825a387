// Tagged pages: each page with 20 elements tagged under a section (marked
// content BDC/EMC around a line of text), two links (a URI and a go-to link)
// and a bookmark, written to a file. Pages per second at 5,000 and 50,000
// pages, and the time of the larger run against ten times the smaller one:
// numbering and writing stay linear in the pages.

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
    char dir[] = "/tmp/bench_pdftaggedXXXXXX";
    if (mkdtemp(dir) == nullptr)
        std::abort();
    return dir;
}

bool writeTagged(int pages, const std::string& dir)
{
    const std::string out = dir + "/tagged.pdf";
    _zpdf_limits limits = {pages + 1, 0, 0, 2 * pages + 1, 30 * pages + 64};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_setOutputFilename(doc, out.c_str());
    // RC4 at 128 bits: every string and stream costs its key and cipher pass.
    if (zpdf_setEncryptOptions(doc, "owner", "user", 4, 128) != 0) {
        zpdf_close(doc);
        return false;
    }
    zpdf_init(doc);
    _zpdf_outline* last = nullptr;
    for (int p = 1; p <= pages; p++)
    {
        zpdf_pageInit(doc, p, 0, kBox, kBox);
        _zpdf_struct_element* section = zpdf_createElement(doc);
        section->pcS = "Sect";
        section->iPageId = p;
        zpdf_tagElement(doc, section, nullptr);
        for (int e = 0; e < 19; e++)
        {
            const _zpdf_marked_content mc = {e, "P", 0};
            zpdf_beginMarkedContent(doc, &mc);
            zpdf_comments(doc, "BT /F1 9 Tf 72 700 Td (line) Tj ET\n");
            zpdf_endMarkedContent(doc);
            _zpdf_struct_element* paragraph = zpdf_createElement(doc);
            paragraph->pcS = "P";
            paragraph->iPageId = p;
            ZPDFkNode kid = {e, nullptr, nullptr};
            zpdf_addChildToElement(doc, paragraph, &kid);
            zpdf_tagElement(doc, paragraph, section);
        }
        zpdf_rawSetActionURL(doc, "https://example.com/page", nullptr, 72, 72, 200, 90);
        zpdf_rawSetLinkGoToPage(doc, 1, "/Fit", nullptr, 72, 100, 200, 118);
        last = zpdf_addOutlineEntry(doc, last, 0, 0, p, "Page", 0, 0, 0, 0, 2);
        zpdf_finalizePage(doc, p);
    }
    const int result = zpdf_finalizeAll(doc);
    zpdf_close(doc);
    std::remove(out.c_str());
    return result == 0;
}

void BM_PdfTaggedPages(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    std::string dir = workFolder();
    for (auto _ : state)
    {
        if (!writeTagged(pages, dir))
            state.SkipWithError("zpdf_finalizeAll failed");
    }
    rmdir(dir.c_str());
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfTaggedPages)->Arg(5000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The 50,000-page run takes at most 11 times the 5,000-page one.
void BM_PdfTaggedScaling(benchmark::State& state)
{
    double ratio = 0;
    std::string dir = workFolder();
    for (auto _ : state)
    {
        auto seconds = [&dir](int pages) {
            const auto start = std::chrono::steady_clock::now();
            const bool ok = writeTagged(pages, dir);
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            return ok ? spent.count() : -1.0;
        };
        const double small = seconds(5000);
        const double large = seconds(50000);
        ratio = small > 0 && large > 0 ? large / small : 0;
    }
    rmdir(dir.c_str());
    state.counters["ratio"] = ratio;
    if (ratio <= 0 || ratio > 11)
        state.SkipWithError(("the 50,000-page run took " + std::to_string(ratio) +
                             " times the 5,000-page run, more than 11").c_str());
}
BENCHMARK(BM_PdfTaggedScaling)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
