// Images on PDF pages: 1,000 pages, each placing one of 10 JPEG object
// containers (passed through as read) and one Group 4 TIFF page drawn from
// its file, written to memory. Items are pages; the library writes each of
// the 11 images once, so memory grows with the images, not the placements:
// "peak_KiB" is what the run adds to the resident size.

#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vmrBenchFiles.h"
#include "vmrBenchMemory.h"
#include "zorContainerObject.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPDFVisitor.h"
#include "zorPtocaPage.h"
#include "zorTiffObject.h"

namespace
{
const int kPages = 1000;
const int kContainers = 10;

// An A4 page at 200 dpi of Group 4 lines, in the folder given.
bool writeG4Page(const std::string& path)
{
    const uint32_t width = 1728, height = 2292;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // The whole page goes into a single strip. The tags must all be set before the first scanline
    // is written.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<unsigned char> row(width / 8);
    for (uint32_t y = 0; y < height; ++y) {
        // Each band of 36 rows has 12 marked rows and 24 blank ones, like lines of text. Row 40 is
        // marked, since 40 / 12 = 3 and 3 % 3 = 0, while row 12 is blank. The term y / 36 shifts
        // the marks from band to band, so the bands are not all alike. Zero bits are white under
        // MINISWHITE.
        for (uint32_t x = 0; x < row.size(); ++x)
            row[x] = (y / 12) % 3 == 0 && x > 20 && x < 200 && (x * 7 + y / 36) % 11 < 6 ? 0x6D : 0;
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return true;
}

void BM_JpegContainersAndTiffPagesToPdf(benchmark::State& state)
{
    const std::string jpeg = vmrBenchReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb64x64.jpg");
    // The process id keeps runs side by side out of each other's folder. The closing slash lets
    // file names be appended directly.
    const std::string folder = "/tmp/bench_pdfcontainers_" + std::to_string(getpid()) + "/";
    // The checks run in this order because the TIFF needs the folder. mkdir also fails if the
    // folder already exists, which skips the benchmark.
    if (jpeg.empty() || mkdir(folder.c_str(), 0700) != 0 || !writeG4Page(folder + "page.tif")) {
        state.SkipWithError("cannot read the JPEG or write the TIFF file");
        return;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setMemoryOutputStream(true);
    ini->setAttribute("Color", "on", false);
    // The TIFF object below gets only the bare name page.tif, so the folder has to come from this
    // setting.
    ini->setAttribute("ResPath", folder.c_str(), false);
    std::vector<std::unique_ptr<zorContainerObject>> containers;
    for (int i = 0; i < kContainers; ++i) {
        auto box = std::make_unique<zorContainerObject>();
        char name[16];
        std::snprintf(name, sizeof name, "OBJ%05d", i);
        box->setName(name);
        box->setObjectType(IOB_JPEG);
        // Each container gets its own array of the same JPEG bytes, made before the baseline is
        // read, so these copies don't count as growth.
        auto* bytes = new unsigned char[jpeg.size()];
        std::copy(jpeg.begin(), jpeg.end(), bytes);
        box->setData(bytes, static_cast<int64_t>(jpeg.size()));
        box->setUnitsPerInch(240);
        box->setXUnitsPerInch(240);
        box->setYUnitsPerInch(240);
        box->setSize(480, 480);
        box->setMappingOption(0x20);
        containers.push_back(std::move(box));
    }
    zorTiffObject tiff;
    tiff.setFilename("page.tif");
    tiff.setSize(tagSIZE{612, 792});
    long added = 0;
    for (auto _ : state) {
        // The peak is reset and the baseline read before the engine exists, so the engine, the
        // document and the output all count towards the growth.
        vmrResetPeakResident();
        const long before = vmrStatusKiB("VmRSS");
        zorPDFVisitor engine;
        zorDocument document("DOC", zorDocument::DOC_AFP);
        engine.initializeDoc(&document);
        for (int p = 0; p < kPages; ++p) {
            // The page lives on the stack for one turn only, so finalizePage must come before the
            // turn ends.
            zorPtocaPage page;
            page.setWidth(2040);
            page.setHeight(2640);
            page.setResolution(240);
            engine.initializePage(&page);
            engine.writeTiffObject(&tiff);
            // With 1,000 pages and 10 containers, each container is placed 100 times; page 27
            // takes container 7.
            engine.writeContainerObject(containers[p % kContainers].get());
            engine.finalizePage();
        }
        engine.finalizeDoc();
        engine.cleanup();
        // The output buffer is freed here by the caller. VmHWM is a high-water mark, so the
        // reading below still includes it.
        delete[] engine.getOutputBuffer();
        added = vmrStatusKiB("VmHWM") - before;
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["peak_KiB"] = static_cast<double>(added);
    // The TIFF is drawn from its file during the passes, so the folder may go only after the loop.
    vmrBenchRemoveFolder(folder);
}
BENCHMARK(BM_JpegContainersAndTiffPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
