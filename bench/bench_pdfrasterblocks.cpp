// Raster blocks of PDF pages for coded output: the analysis of one page of
// 10,000 objects (a table of rules with a rasterised area every tenth
// object, in rows), and a 500-page FOP statement read with coded output,
// every page's blocks analysed. Objects a second and pages a second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "vmrBenchFiles.h"
#include "zorDocument.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorStream.h"

namespace {

std::unique_ptr<zorPDFPage> busyPage(int objects)
{
    std::unique_ptr<zorPDFPage> page(new zorPDFPage());
    page->setSize(24480, 31680);
    page->setResolution(2880);
    for (int i = 0; i < objects; ++i) {
        const float x = static_cast<float>((i % 100) * 240), y = static_cast<float>((i / 100) * 300);
        zorGraphicObject* object = i % 10 == 0 ? static_cast<zorGraphicObject*>(new zorAreaObject())
                                               : static_cast<zorGraphicObject*>(new zorLineObject());
        object->setBBox(_zorFloatPoint{x, y}, _zorFloatPoint{x + 200, y + 12});
        object->setRasterize(i % 10 == 0);
        page->addObject(object);
    }
    return page;
}

void BM_RasterBlockAnalysis(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<zorPDFPage> page = busyPage(objects);
        state.ResumeTiming();
        page->bindObjects();
        benchmark::DoNotOptimize(page->getRasterBlocks());
    }
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(objects) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterBlockAnalysis)->Arg(10000)->Unit(benchmark::kMillisecond);

int readCoded(const std::string& path)
{
    zorGlobalDSPool::getSingleton()->getIni()->setCodedOutput(true);
    return vmrBenchReadPdfDocuments(path);
}

void BM_PdfCodedPages(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    vmrBenchJoinedPdf ws(VMR_TEST_DATA_DIR "/afp/fop-statement5.pdf", pages / 5);
    vmrBenchPdfPages(state, ws, pages, "reading failed", readCoded);
}
BENCHMARK(BM_PdfCodedPages)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
