// Images as scripts use them: the distinct colours of an A4 300-dpi RGB page
// counted in one pass, and A4 Group 4 page images saved as PNG files.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "zorException.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "vmrBenchIoca.h"

namespace {

// A packed 24-bit bitmap of 2480 x 3508 pels whose colours change along
// both axes (about 600,000 distinct values).
const std::vector<unsigned char>& rgbPage()
{
    // The page is built on the first call and kept for the life of the process. An empty vector
    // means it is not built yet, and later calls return the same bytes.
    static std::vector<unsigned char> dib;
    if (!dib.empty())
        return dib;
    const int32_t width = 2480, height = 3508;
    // Bitmap rows are rounded up to a multiple of four bytes. Here 2480 * 3 = 7440 already divides
    // by four, so the rows carry no padding.
    const uint32_t row = (width * 3 + 3) / 4 * 4;
    tagBITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof h);
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = row * height;
    dib.resize(sizeof h + h.biSizeImage);
    std::memcpy(dib.data(), &h, sizeof h);
    for (int32_t y = 0; y < height; ++y) {
        unsigned char* line = dib.data() + sizeof h + static_cast<size_t>(row) * y;
        for (int32_t x = 0; x < width; ++x) {
            // x / 10 stays within 0 to 247 and y / 14 within 0 to 250, so neither wraps in a byte.
            // With ten values in the third byte this gives 248 * 251 * 10 = 622,480 colours.
            line[3 * x] = static_cast<unsigned char>(x / 10);
            line[3 * x + 1] = static_cast<unsigned char>(y / 14);
            line[3 * x + 2] = static_cast<unsigned char>((x + y) % 10);
        }
    }
    return dib;
}

void BM_UniqueColorsA4Rgb(benchmark::State& state)
{
    // Fetched before the loop, so building the page is not timed.
    const std::vector<unsigned char>& dib = rgbPage();
    for (auto _ : state) {
        // A new object for each pass, so nothing it may keep from one count can shorten the next.
        zorImageObject image;
        image.setImageType(zorImageObject::IMG_DIB);
        image.setImageBuffer(dib.data(), dib.size());
        image.setUnitsPerInch(300);
        try {
            benchmark::DoNotOptimize(image.getUniqueColorsCount(-1));
        } catch (zorException* e) {
            // The exception is thrown as a pointer, so the handler has to delete it.
            state.SkipWithError("counting failed");
            delete e;
            return;
        }
    }
}
BENCHMARK(BM_UniqueColorsA4Rgb)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SaveAsPng(benchmark::State& state)
{
    const std::vector<unsigned char>& ioca = vmrBenchA4Ioca();
    if (ioca.empty()) {
        state.SkipWithError("no IOCA page");
        return;
    }
    // mkdtemp writes the real name over the X characters, so this must be a writable array and not
    // a pointer to a literal.
    char dir[] = "/tmp/vmrBenchSave.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no folder");
        return;
    }
    // Each save goes to the same path, so a single remove empties the folder afterwards.
    const std::string file = std::string(dir) + "/page.png";
    const int64_t count = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            zorImageObject image;
            image.setImageType(zorImageObject::IMG_IOCA);
            image.setImageBuffer(ioca.data(), ioca.size());
            if (image.saveAs(file.c_str(), "png", nullptr) != 0) {
                // The break leaves only the inner loop. The benchmark is registered with one
                // iteration, so the outer loop ends as well and the clean-up below still runs.
                state.SkipWithError("saving failed");
                break;
            }
        }
    }
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(file.c_str());
    rmdir(dir);
    state.SetItemsProcessed(state.iterations() * count);
}
// One iteration covers 100 saves, so the reported time is for the whole batch while the item rate
// is per page.
BENCHMARK(BM_SaveAsPng)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
