// Page-object images and bar codes: A4 300-dpi Group 4 IOCA images through
// the PDF and AFP outputs of the image object (one conversion each), and
// Code 128 symbols encoded. Runs of different sizes show whether the time
// per item stays flat.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "zorCODE128BarcodeImplementor.h"
#include "zorException.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"

namespace {

const int kWidth = 2480, kHeight = 3508; // A4 at 300 per inch

// A 1-bit A4 page of text-like runs as a packed bitmap.
std::vector<unsigned char> a4Bitmap()
{
    int rowBytes = (kWidth + 7) / 8;
    std::vector<unsigned char> dib(40 + 8 + static_cast<size_t>(rowBytes) * kHeight, 0);
    tagBITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 11811;
    h.biClrUsed = 2;
    std::memcpy(dib.data(), &h, 40);
    dib[44] = dib[45] = dib[46] = 0xFF; // entry 1 white
    unsigned char* bits = dib.data() + 48;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < rowBytes; ++x)
            bits[static_cast<size_t>(y) * rowBytes + x] = (y / 40) % 2 == 0 && (x * 7 + y) % 13 < 6 ? 0x00 : 0xFF;
    return dib;
}

// The page as IOCA Group 4 data, made once through the AFP output.
const std::vector<unsigned char>& a4Ioca()
{
    static std::vector<unsigned char> ioca;
    if (ioca.empty()) {
        std::vector<unsigned char> dib = a4Bitmap();
        zorImageObject page;
        page.setImageType(zorImageObject::IMG_DIB);
        page.setImageBuffer(dib.data(), dib.size());
        page.createOPImageForAFP();
        if (page.getOPImageBuffer() != nullptr)
            ioca.assign(page.getOPImageBuffer(), page.getOPImageBuffer() + page.getOPImageLength());
    }
    return ioca;
}

void convertImages(benchmark::State& state, bool pdf)
{
    const std::vector<unsigned char>& ioca = a4Ioca();
    if (ioca.empty()) {
        state.SkipWithError("no IOCA page");
        return;
    }
    const int64_t count = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            zorImageObject image;
            image.setImageType(zorImageObject::IMG_IOCA);
            image.setImageBuffer(ioca.data(), ioca.size());
            try {
                if (pdf)
                    image.createOPImageForPDF();
                else
                    image.createOPImageForAFP();
            } catch (zorException* e) {
                state.SkipWithError("conversion failed");
                delete e;
                return;
            }
            benchmark::DoNotOptimize(image.getOPImageBuffer());
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_IocaG4ForPDF(benchmark::State& state)
{
    convertImages(state, true);
}
BENCHMARK(BM_IocaG4ForPDF)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IocaG4ForAFP(benchmark::State& state)
{
    convertImages(state, false);
}
BENCHMARK(BM_IocaG4ForAFP)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Code128Symbols(benchmark::State& state)
{
    const int64_t count = state.range(0);
    char data[16];
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            int n = std::snprintf(data, sizeof data, "INV%08lld", static_cast<long long>(i));
            int check = 0;
            benchmark::DoNotOptimize(zorCODE128BarcodeImplementor::encode(data, n, false, &check));
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Code128Symbols)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
