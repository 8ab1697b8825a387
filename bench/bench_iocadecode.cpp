// Decoding the tile of bim.afp (711 x 497, four grey JPEG bands of a CMYK
// picture) through the IOCA decoder into one RGB bitmap: the planes joined
// as they are (JPEG quality 100), and each plane encoded again at quality
// 75 before the join.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "iocaTestSupport.h"
#include "zorImgException.h"
#include "zorImgIOCADecoder.h"
#include "zorImgRecords.h"

namespace {

void decodeTile(benchmark::State& state, int quality)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    if (segment.empty()) {
        state.SkipWithError("bim.afp not found");
        return;
    }
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
    std::memset(params, 0, sizeof params);
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = ZORIMG_COLORSPACE_RGB;
    params[ZORIMG_PARAM_JPEG_QUALITY].IntValue = quality;
    for (auto _ : state) {
        try {
            zorImgIOCADecoder decoder(segment.data(), static_cast<unsigned long>(segment.size()));
            decoder.decode(params);
            benchmark::DoNotOptimize(decoder.getDIBBuffer());
        } catch (zorImgException* e) {
            state.SkipWithError(e->getExcMsg());
            delete e;
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 711 * 497);
}

void BM_DecodeBandTile(benchmark::State& state)
{
    decodeTile(state, 100);
}
BENCHMARK(BM_DecodeBandTile)->Unit(benchmark::kMillisecond);

void BM_DecodeBandTileReduced(benchmark::State& state)
{
    decodeTile(state, 75);
}
BENCHMARK(BM_DecodeBandTileReduced)->Unit(benchmark::kMillisecond);

} // namespace
