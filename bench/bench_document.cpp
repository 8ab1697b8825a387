// Building a document of 10,000 pages with 100 objects each, and walking it:
// adding pages and objects must stay constant-time per item, and every walk
// step too.

#include <benchmark/benchmark.h>

#include "zorDocument.h"
#include "zorLineObject.h"
#include "zorPtocaPage.h"
#include "zorTextObject.h"

namespace
{
const int kPages = 10000;
const int kObjects = 100;

// Every fourth object is a line, which gives 25 lines and 75 texts a page. The pages and objects
// are handed over on being added and are not deleted here.
void buildDocument(zorDocument& doc)
{
    for (int p = 0; p < kPages; ++p) {
        zorPtocaPage* page = new zorPtocaPage();
        for (int o = 0; o < kObjects; ++o) {
            if (o % 4 == 0)
                page->addObject(new zorLineObject());
            else
                page->addObject(new zorTextObject());
        }
        doc.addPage(page, 0);
    }
}

void BM_BuildDocument(benchmark::State& state)
{
    for (auto _ : state) {
        // The document lives inside the loop, so its destruction is part of the measured time.
        zorDocument doc("BENCH", zorDocument::DOC_PAGEWISE);
        buildDocument(doc);
        benchmark::DoNotOptimize(doc.getPageCount());
    }
    state.SetItemsProcessed(state.iterations() * kPages * kObjects);
}
BENCHMARK(BM_BuildDocument)->Unit(benchmark::kMillisecond);

void BM_WalkDocument(benchmark::State& state)
{
    zorDocument doc("BENCH", zorDocument::DOC_PAGEWISE);
    buildDocument(doc);
    // The page table is built before timing starts, so the lookups by number below do not pay for
    // it.
    doc.buildPageTable();
    for (auto _ : state) {
        long texts = 0;
        long lines = 0;
        for (zorPage* page = doc.getFirstPage(); page != nullptr; page = doc.getNextPage()) {
            // The text and line walks belong to zorMedia, hence the cast. The position of a walk
            // is kept in the object itself, so the text walk is finished before the line walk
            // begins.
            zorMedia* media = dynamic_cast<zorMedia*>(page);
            for (zorGraphicObject* o = media->getFirstText(); o != nullptr; o = media->getNextText())
                ++texts;
            for (zorGraphicObject* o = media->getFirstLine(); o != nullptr; o = media->getNextLine())
                ++lines;
        }
        // Page numbers count from 1, so the last one is kPages itself.
        for (long id = 1; id <= kPages; ++id)
            benchmark::DoNotOptimize(doc.getPage(id, true));
        benchmark::DoNotOptimize(texts + lines);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kObjects);
}
BENCHMARK(BM_WalkDocument)->Unit(benchmark::kMillisecond);
} // namespace
