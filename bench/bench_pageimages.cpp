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
#include "vmrBenchIoca.h"

namespace {

// The PDF and AFP benchmarks share this loop, so they differ only in the conversion called.
// Building and destroying each zorImageObject is timed along with its conversion.
void convertImages(benchmark::State& state, bool pdf)
{
    // Fetched ahead of the state loop, so getting the page stays out of the measured time.
    const std::vector<unsigned char>& ioca = vmrBenchA4Ioca();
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
                // After SkipWithError the function must leave the state loop itself, which the
                // return does. The exception is caught as a pointer, so it is deleted here first.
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
// If the cost per image is flat, the run of 1,000 takes about ten times as long as the run of 100,
// and items per second stay equal.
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
            // Symbol 42 becomes INV00000042, eleven characters that fit the 16 bytes with their
            // closing null. Each symbol of a pass has its own text, and this formatting is timed
            // too.
            int n = std::snprintf(data, sizeof data, "INV%08lld", static_cast<long long>(i));
            int check = 0;
            benchmark::DoNotOptimize(zorCODE128BarcodeImplementor::encode(data, n, false, &check));
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Code128Symbols)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
