// Multi-page fax TIFF through the image library: a 100-page A4 G4 TIFF at
// 300 dpi (2,480 x 3,508) made at run time, then passed through (each
// page's compressed strip taken unchanged into a new TIFF) and re-encoded
// (each page decoded row by row and coded again as G4). Pages per second
// and the peak resident memory are reported. The same pages are also
// written one by one as IOCA images for AFP.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "vmrBenchFax.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOStream.h"
#include "zorImgProcessor.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFEncoder.h"
#include "zorImgUtils.h"

namespace
{
const int kWidth = 2480;
const int kHeight = 3508;
const int kPages = 100;

// One page of text-like black runs, coded once and repeated kPages times.
const std::vector<unsigned char>& faxDocument()
{
    static std::vector<unsigned char> document = vmrBenchFaxDocument(kWidth, kHeight, kPages);
    return document;
}

void report(benchmark::State& state)
{
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPages,
                                                   benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Reads every page of the document and hands it to page, which adds it to
// a new G4 TIFF; then writes that TIFF.
template <class Page> void pagesThrough(benchmark::State& state, Page page)
{
    std::vector<unsigned char> document = faxDocument();
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
    zorImgUtils::fillDefaultParamValue(params);
    for (auto _ : state) {
        zorImgTIFFDecoder decoder(document.data(), document.size());
        zorImgBufferIOStream out("out", ZORIMG_SRM_OPRN_WRITE);
        zorImgTIFFEncoder encoder(&out);
        encoder.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
        encoder.pageInitialize(params, nullptr);
        for (int p = 0; p < decoder.getPageCount(); ++p) {
            decoder.setPageNumber(p);
            page(decoder, encoder);
        }
        encoder.finalize();
        benchmark::DoNotOptimize(out.getDataLength());
    }
    report(state);
}

void BM_TIFFPassThroughG4(benchmark::State& state)
{
    pagesThrough(state, [](zorImgTIFFDecoder& decoder, zorImgTIFFEncoder& encoder) {
        unsigned char* strip = nullptr;
        unsigned long length = 0;
        decoder.getEncodedData(&strip, &length);
        std::unique_ptr<unsigned char[]> owned(strip);
        encoder.addEncodedPageData(decoder.getInfo(), strip, static_cast<unsigned>(length));
    });
}
BENCHMARK(BM_TIFFPassThroughG4)->Unit(benchmark::kMillisecond);

void BM_TIFFReencodeG4(benchmark::State& state)
{
    pagesThrough(state, [](zorImgTIFFDecoder& decoder, zorImgTIFFEncoder& encoder) { encoder.encode(&decoder); });
}
BENCHMARK(BM_TIFFReencodeG4)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every page written as an IOCA image (encode type 13) through the
// processor: the white-is-zero G4 strips pass through, decoding nothing.
void BM_TIFFPagesAsIOCA(benchmark::State& state)
{
    std::vector<unsigned char> document = faxDocument();
    for (auto _ : state) {
        zorImgProcessor processor(document.data(), document.size());
        unsigned long total = 0;
        for (int p = 0; p < processor.getPageCount(); ++p) {
            processor.setPageNumber(p);
            unsigned char* data = nullptr;
            unsigned long length = 0;
            processor.encode(&data, &length, ZORIMG_ENCODETYPE_IOCA);
            std::unique_ptr<unsigned char[]> owned(data);
            total += length;
        }
        benchmark::DoNotOptimize(total);
    }
    report(state);
}
BENCHMARK(BM_TIFFPagesAsIOCA)->Unit(benchmark::kMillisecond);
} // namespace
