// Images in the PDF writing library: DCT encoding of raw RGB samples at 1, 4
// and 16 megapixels (the time per pixel should stay flat: the encoder's
// output grows geometrically, never by copying the whole stream again), and
// placements of names already in the image table at three table sizes, up
// to 10,000 names (the time per placement should stay flat: names are found
// through a hash index, and a page lists an image once).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zpdflib.h"

namespace
{
const char kBox[] = "0 0 612 792";

std::vector<unsigned char> picture(int width, int height)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
        {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>((x * y) >> 4);
        }
    return rgb;
}

void BM_DctRgb(benchmark::State& state)
{
    const int side = 1024 * static_cast<int>(state.range(0)); // 1, 4, 16 megapixels
    const std::vector<unsigned char> rgb = picture(side, side);
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    for (auto _ : state)
    {
        unsigned char* out = nullptr;
        int64_t length = 0;
        if (zpdf_dct_compress(doc, side, side, 300, 3, 75, rgb.data(), static_cast<int64_t>(rgb.size()), &out,
                              &length) != 0)
            state.SkipWithError("DCT failed");
        std::free(out);
    }
    zpdf_close(doc);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side) * side);
    state.counters["megapixels"] = static_cast<double>(side) * side / 1e6;
}
BENCHMARK(BM_DctRgb)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PlaceKnownNames(benchmark::State& state)
{
    const int names = static_cast<int>(state.range(0));
    const int placements = 100000;
    _zpdf_limits limits = {0, 0, names, 0, 0};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, kBox, kBox);
    const unsigned char gray[4] = {0, 85, 170, 255};
    std::vector<std::string> keys;
    for (int i = 0; i < names; i++)
    {
        keys.push_back("image" + std::to_string(i));
        zpdf_rawPlaceImageData(doc, keys.back().c_str(), gray, 4, 2, 2, 0, 0, 0, 10, 10, 1, 8, 1, nullptr, 6, -1,
                               nullptr, nullptr, -1, nullptr);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < placements; i++)
            zpdf_rawPlaceImageData(doc, keys[static_cast<size_t>(i * 7919) % keys.size()].c_str(), gray, 4, 2, 2,
                                   10, 20, 0, 10, 10, 1, 8, 1, nullptr, 6, -1, nullptr, nullptr, -1, nullptr);
        state.PauseTiming();
        zpdf_clearMemoryStream(doc->currentContentStream);
        state.ResumeTiming();
    }
    if (doc->imageCount != names)
        state.SkipWithError("a name was not found");
    zpdf_close(doc);
    state.SetItemsProcessed(state.iterations() * placements);
}
BENCHMARK(BM_PlaceKnownNames)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
