// Text of PDF pages: a 500-page FOP statement (the tests' five-page one
// joined by qpdf) to plain text through the command line's path (-pdfin
// -ASCII), and pdftotext on the same file for comparison; ours should be no
// slower. Pages a second; pdftotext's CPU time, spent in child processes the
// timer does not see, is the counter childCpuMs. Beside them the decoding of
// one shown string into its characters, which the text path does for every
// string a page shows.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <poppler/GfxFont.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/goo/GooString.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include "vmrBenchFiles.h"
#include "vmrPdfFixture.h"
#include "zorGlobalParams.h"
#include "zorPDFDoc.h"
#include "zorPDFFontText.h"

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

// A 2,000-byte string of prose in a simple font: characters a second.
void BM_DecodeShownString(benchmark::State& state)
{
    zorGlobalParams::install(std::make_unique<zorGlobalParams>(nullptr, nullptr));
    {
        vmrPdfSpec spec;
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"};
        const std::string bytes = vmrPdf(spec);
        auto* stream =
            new MemStream(const_cast<char*>(bytes.data()), 0, static_cast<Goffset>(bytes.size()), Object(objNull));
        zorPDFDoc doc(stream);
        const Ref ref{vmrPdfFirstExtra(1), 0};
        Object dict = doc.getXRef()->fetch(ref);
        std::unique_ptr<GfxFont> font =
            dict.isDict() ? GfxFont::makeFont(doc.getXRef(), "F1", ref, dict.getDict()) : nullptr;
        if (font == nullptr) {
            state.SkipWithError("no font");
        } else {
            const std::string prose = "The office files a different figure for the fifth flight. ";
            std::string text;
            while (text.size() < 2000)
                text += prose;
            text.resize(2000);
            const GooString shown(text);
            zorShownChars chars;
            for (auto _ : state) {
                xpdf_decodeShownString(font.get(), &shown, chars);
                benchmark::DoNotOptimize(chars.advances.data());
            }
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
        }
    }
    zorGlobalParams::uninstall();
}
BENCHMARK(BM_DecodeShownString);

} // namespace
