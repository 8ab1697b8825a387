// IOCA and IM images in PDF output: pages each with an A4 300-dpi Group 4
// IOCA image (placed as read, a name of its own per page) and an IM raster
// image of 100 cells, each repeated over a rectangle ten times its size
// (one tiling pattern for the whole document), written to a file. Items
// are pages; the peak resident memory a run adds (Flush on) is reported for
// 100 and 1,000 pages and should not grow with the page count.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "vmrBenchIoca.h"
#include "vmrBenchMemory.h"
#include "zorCell.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorPDFVisitor.h"
#include "zorPtocaPage.h"

namespace {

std::unique_ptr<zorImageObject> iocaPage(const std::vector<unsigned char>& ioca, int page)
{
    auto image = std::make_unique<zorImageObject>();
    const std::string name = "PAGE" + std::to_string(page);
    image->setImageType(zorImageObject::IMG_IOCA);
    image->setImgName(name.c_str());
    image->setUniqueImgName(name.c_str());
    image->setImageBuffer(ioca.data(), ioca.size());
    image->setUnitsPerInch(240);
    image->setXUnitsPerInch(240);
    image->setYUnitsPerInch(240);
    image->setFullImageSize(tagSIZE{1984, 2806});
    image->setMappingOption(0x60);
    return image;
}

// 100 cells of 8 x 8 pixels, each filling 80 x 80 units.
std::unique_ptr<zorImageObject> cellImage(int page)
{
    auto image = std::make_unique<zorImageObject>();
    const std::string name = "CELLS" + std::to_string(page);
    image->setImageType(zorImageObject::IMG_IM);
    image->setImgName(name.c_str());
    image->setUniqueImgName(name.c_str());
    image->setUnitsPerInch(240);
    image->setSimpleImage(true);
    for (int i = 0; i < 100; ++i) {
        auto* cell = new zorCell();
        cell->setAbsoluteXPos(static_cast<float>(i % 10 * 80));
        cell->setAbsoluteYPos(static_cast<float>(i / 10 * 80));
        cell->setCellSize(tagSIZE{8, 8});
        cell->setFillRectWidth(80);
        cell->setFillRectHeight(80);
        unsigned char* data = new unsigned char[8]{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
        cell->setData(data, 8);
        image->addCell(cell);
    }
    return image;
}

void BM_PdfIocaAndCellPages(benchmark::State& state)
{
    const std::vector<unsigned char>& ioca = vmrBenchA4Ioca();
    if (ioca.empty()) {
        state.SkipWithError("no IOCA page");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    char folder[] = "/tmp/bench_pdfioca.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setQuiet(true);
    ini->setMemoryOutputStream(false);
    ini->setOutputFilePath((std::string(folder) + "/").c_str());
    // Page contents go to the temporary folder as each page ends, as a
    // production run sets Flush; without it the library keeps every page's
    // content stream in memory until the document is written.
    ini->setFlush(true);
    ini->setTempPath((std::string(folder) + "/").c_str());
    long added = 0;
    for (auto _ : state) {
        vmrResetPeakResident();
        const long before = vmrStatusKiB("VmRSS");
        try {
            zorPDFVisitor engine;
            engine.setOutputFileName("pages.pdf");
            zorDocument document("DOC", zorDocument::DOC_AFP);
            engine.initializeDoc(&document);
            for (int p = 0; p < pages; ++p) {
                zorPtocaPage page;
                page.setWidth(1984);
                page.setHeight(2806);
                page.setResolution(240);
                engine.initializePage(&page);
                engine.setCoordinateSystemAxisOrigin();
                engine.writeImageObject(iocaPage(ioca, p).get());
                engine.writeImageObject(cellImage(p).get());
                engine.finalizePage();
            }
            engine.finalizeDoc();
            engine.cleanup();
        } catch (zorException* e) {
            delete e;
            state.SkipWithError("conversion failed");
            break;
        }
        added = vmrStatusKiB("VmHWM") - before;
    }
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_added_MiB"] = static_cast<double>(added) / 1024.0;
    // The engine names the file after the document: clear the whole folder.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PdfIocaAndCellPages)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
