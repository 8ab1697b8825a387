// An A4 page scanned at 300 dpi in colour (2,480 x 3,508 pixels, 26 MB)
// through the imaging kit: halved with the Mitchell and Lanczos filters,
// turned by 90 degrees, written as PNG, and its colours counted. Each run
// reports the peak resident memory of the process so far.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgProcessor.h"
#include "zorImgTransformer.h"

namespace
{
const int kWidth = 2480;
const int kHeight = 3508;

// Colour gradients with some text-like noise, red first.
std::unique_ptr<_zorImgDIB> makePage()
{
    std::unique_ptr<_zorImgDIB> page(zorImgDIBUtils::createDIB(kWidth, kHeight, 24, 300, 300, 0, nullptr, 0));
    unsigned seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            // A row is 2480 * 3 = 7440 bytes, a multiple of four, so pixels can be addressed
            // without counting padding.
            unsigned char* p = page->Bits + (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3;
            // True for 8 of the 256 values of the top byte, about 3% of the pixels.
            bool ink = (seed >> 24) < 8;
            // The first two bytes rise from 0 to 254 across the width and down the height. The
            // third repeats every 256 diagonals, so neighbouring pixels differ even where the
            // other two stay the same.
            p[0] = ink ? 0 : static_cast<unsigned char>(x * 255 / kWidth);
            p[1] = ink ? 0 : static_cast<unsigned char>(y * 255 / kHeight);
            p[2] = ink ? 0 : static_cast<unsigned char>((x + y) & 0xFF);
        }
    return page;
}

void reportPeak(benchmark::State& state)
{
    // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. It is a high-water mark for the
    // whole process and never falls: a benchmark that runs after a hungrier one reports at least
    // that one's peak. To judge one benchmark's memory, run it alone.
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_KitResizeHalf(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = makePage();
    for (auto _ : state)
    {
        zorImgTransformer transformer;
        // The target is 1240 x 1754 pixels. The result is owned here and freed in each pass, so
        // the peak does not grow with the number of iterations.
        std::unique_ptr<_zorImgDIB> half(transformer.resize(nullptr, page.get(), kWidth / 2, kHeight / 2,
                                                            static_cast<ZORIMG_IPM>(state.range(0)), 5));
        benchmark::DoNotOptimize(half.get());
    }
    reportPeak(state);
}
// The filter constants travel as plain integer arguments and are cast back to ZORIMG_IPM in the
// loop.
BENCHMARK(BM_KitResizeHalf)->Arg(ZORIMG_IPM_MITCHELL)->Arg(ZORIMG_IPM_LANCZOS)->Unit(benchmark::kMillisecond);

void BM_KitRotate90(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = makePage();
    for (auto _ : state)
    {
        zorImgTransformer transformer;
        // The unique_ptr frees the turned page before the next pass starts, so results do not add
        // up in the reported peak.
        std::unique_ptr<_zorImgDIB> turned(transformer.rotate(page.get(), 90, ZORIMG_IPM_NONE));
        benchmark::DoNotOptimize(turned.get());
    }
    reportPeak(state);
}
BENCHMARK(BM_KitRotate90)->Unit(benchmark::kMillisecond);

void BM_KitEncodePNG(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = makePage();
    for (auto _ : state)
    {
        zorImgProcessor processor;
        // Both outputs are reset in each pass, and the encoded bytes belong to the caller, who
        // frees them with delete[].
        unsigned char* data = nullptr;
        unsigned long length = 0;
        processor.encode(&data, &length, page.get(), ZORIMG_ENCODETYPE_PNG);
        delete[] data;
        // Assigned and not added, so the counter shows the size of one PNG however many iterations
        // run.
        state.counters["bytes"] = static_cast<double>(length);
    }
    reportPeak(state);
}
BENCHMARK(BM_KitEncodePNG)->Unit(benchmark::kMillisecond);

void BM_CountColours(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = makePage();
    unsigned long length = zorImgDIBUtils::getDIBDataLength(page.get());
    for (auto _ : state)
    {
        // The processor is given the bitmap's memory by address and length. The page is owned by
        // this function and outlives each processor.
        zorImgProcessor processor(page->Buffer, length);
        benchmark::DoNotOptimize(processor.getUniqueColorsCount(-1));
    }
    reportPeak(state);
}
BENCHMARK(BM_CountColours)->Unit(benchmark::kMillisecond);
} // namespace
