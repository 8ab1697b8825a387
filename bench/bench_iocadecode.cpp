// Decoding the tile of bim.afp (711 x 497, four grey JPEG bands of a CMYK
// picture) through the IOCA decoder into one RGB bitmap: the planes joined
// as they are (JPEG quality 100), and each plane encoded again at quality
// 75 before the join.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zorImgException.h"
#include "zorImgIOCADecoder.h"
#include "zorImgRecords.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The IOCA segment of the file's first image: its Image Picture Data.
Bytes tileSegment()
{
    Bytes afp;
    if (FILE* f = std::fopen(VMR_TEST_DATA_DIR "/afp/bim.afp", "rb")) {
        unsigned char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            afp.insert(afp.end(), buffer, buffer + n);
        std::fclose(f);
    }
    Bytes segment;
    for (size_t i = 0; i + 9 <= afp.size();) {
        size_t length = static_cast<size_t>(afp[i + 1] << 8 | afp[i + 2]);
        unsigned id = static_cast<unsigned>(afp[i + 3] << 16 | afp[i + 4] << 8 | afp[i + 5]);
        if (i + 1 + length > afp.size())
            break;
        if (id == 0xD3EEFB)
            segment.insert(segment.end(), afp.begin() + static_cast<long>(i) + 9,
                           afp.begin() + static_cast<long>(i + 1 + length));
        if (id == 0xD3A9FB)
            break;
        i += 1 + length;
    }
    return segment;
}

void decodeTile(benchmark::State& state, int quality)
{
    Bytes segment = tileSegment();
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
