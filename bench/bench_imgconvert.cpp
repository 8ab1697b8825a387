// An A4 page scanned at 300 dpi in grey (2,480 x 3,508 pixels, 8.7 MB):
// dithered to 1 bit by each method, and compressed row by row into a zlib
// stream. Both stream the page one row at a time.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zorImgConverter.h"
#include "zorImgDIBUtils.h"
#include "zorImgFlateEncoder.h"
#include "zorImgIOStream.h"
#include "zorImgUtils.h"

namespace
{
const int kWidth = 2480;
const int kHeight = 3508;

// A page of soft gradients and some text-like noise.
std::unique_ptr<_zorImgDIB> makePage()
{
    std::unique_ptr<_zorRGBQuad[]> table(zorImgDIBUtils::getGrayColorTable(256, true));
    std::unique_ptr<_zorImgDIB> page(zorImgDIBUtils::createDIB(kWidth, kHeight, 8, 300, 300, 256, table.get(), 0));
    unsigned seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // The seed is fixed and the unsigned arithmetic wraps at 32 bits, so each run gets the
            // same page.
            seed = seed * 1103515245u + 12345u;
            // The largest value is 5986 * 255 / 5988 = 254, so the gradient always fits in a byte.
            int v = (x + y) * 255 / (kWidth + kHeight);
            // The top byte of the seed is below 8 in 8 of 256 cases, so about 3% of the pixels
            // become 0.
            if ((seed >> 24) < 8)
                v = 0;
            // The width is a multiple of four, so rows need no padding and y * kWidth is the start
            // of a row. Another width could need a padded row length here.
            page->Bits[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = static_cast<unsigned char>(v);
        }
    return page;
}

void BM_Dither(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = makePage();
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    zorImgUtils::fillDefaultParamValue(params);
    // Set after the defaults are filled in, so that they cannot overwrite the method under test.
    params[ZORIMG_PARAM_DITHER_METHOD].IntValue = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        zorImg1BPPConverter converter;
        converter.initialize(params);
        // The caller owns the converted bitmap. It is freed at the end of each pass, so memory
        // does not pile up, and the freeing is part of the time.
        std::unique_ptr<_zorImgDIB> mono(converter.convert(page.get(), params));
        benchmark::DoNotOptimize(mono.get());
    }
    // The rate counts the grey input, 8,699,840 bytes a pass, and not the 1-bit result.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_Dither)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_FlateRows(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = makePage();
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    zorImgUtils::fillDefaultParamValue(params);
    _zorImgInfo info;
    info.Width = kWidth;
    info.Height = kHeight;
    info.BitsPerPixel = 8;
    for (auto _ : state)
    {
        zorImgBufferIOStream stream("bench", ZORIMG_SRM_OPRN_WRITE);
        // The encoder holds a pointer to the stream, so the stream is declared first and destroyed
        // last.
        zorImgFlateEncoder encoder(&stream);
        encoder.initialize(params, &info);
        for (int y = 0; y < kHeight; ++y)
            encoder.writeLine(page->Bits + static_cast<size_t>(y) * kWidth, kWidth);
        // zlib may hold back output until its stream is finished, so the length is read only after
        // this call.
        encoder.finalize();
        benchmark::DoNotOptimize(stream.getDataLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_FlateRows)->Unit(benchmark::kMillisecond);
} // namespace
