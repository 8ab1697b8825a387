// Writing a document of 5,000 pages with 50 objects each through a visitor
// that does nothing: the walk itself must cost little per object and
// allocate nothing per object.

#include <benchmark/benchmark.h>

#include "vmrRecordingVisitor.h"
#include "zorDocument.h"
#include "zorGOCAObjects.h"
#include "zorLineObject.h"
#include "zorPtocaPage.h"
#include "zorTextObject.h"

namespace
{
const int kPages = 5000;
const int kObjects = 50;

void buildDocument(zorDocument& doc)
{
    for (int p = 0; p < kPages; ++p) {
        zorPtocaPage* page = new zorPtocaPage();
        for (int o = 0; o < kObjects; ++o) {
            switch (o % 5) {
            case 0: page->addObject(new zorLineObject()); break;
            case 1: {
                zorAreaObject* area = new zorAreaObject();
                area->addObject(new zorLineObject());
                page->addObject(area);
                break;
            }
            default: page->addObject(new zorTextObject()); break;
            }
        }
        doc.addPage(page, 0);
    }
}

void BM_WriteDocument(benchmark::State& state)
{
    zorDocument doc("BENCH", zorDocument::DOC_PAGEWISE);
    buildDocument(doc);
    vmrRecordingVisitor visitor(false);
    for (auto _ : state) {
        for (zorNode<zorPage>* n = doc.getPageList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
            n->getInfo()->setWritten(false);
        doc.write(&visitor);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kObjects);
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);
} // namespace
