// Plain-text output of a document of 5,000 pages with 45 text runs each, to
// memory: one grid per page, no allocation per character.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "zorASCIIVisitor.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zorTextObject.h"

namespace
{
// Measures writing a large document as plain text into memory. The document is built once, before
// timing; each iteration then takes a new visitor through initializeDoc, write, finalizeDoc and
// cleanup, and collects the output buffer last.
const int kPages = 5000;
const int kRuns = 45;

void buildDocument(zorDocument& doc)
{
    for (int p = 0; p < kPages; ++p) {
        zorPtocaPage* page = new zorPtocaPage();
        // At 240 units per inch this is 8.5 by 11 inches.
        page->setSize(2040, 2640);
        page->setResolution(240);
        for (int r = 0; r < kRuns; ++r) {
            char text[64];
            std::snprintf(text, sizeof text, "Line %d of page %d with some words", r, p);
            // Runs start at x 120, 130 or 140 in turn and lie 48 units apart, so the last, at y
            // 2212, still fits the page height of 2640.
            auto* run = new zorTextObject(_zorFloatPoint{120.0f + 10 * (r % 3), 100.0f + 48 * r}, nullptr, text,
                                          reinterpret_cast<const unsigned char*>(text),
                                          static_cast<unsigned short>(std::strlen(text)), 0, 90, 0, 0);
            run->setIAbsolute(true);
            run->setBAbsolute(true);
            run->setUnitsPerInch(240);
            page->addObject(run);
        }
        doc.addPage(page, 0);
    }
}

void BM_TextToMemory(benchmark::State& state)
{
    // Set before any visitor exists, so that the output goes to a buffer.
    zorGlobalDSPool::getSingleton()->getIni()->setMemoryOutputStream(true);
    zorDocument doc("BENCH", zorDocument::DOC_AFP);
    buildDocument(doc);
    for (auto _ : state) {
        zorASCIIVisitor visitor;
        visitor.initializeDoc(&doc);
        doc.write(&visitor);
        visitor.finalizeDoc();
        visitor.cleanup();
        long length = visitor.getOutputBufferLength();
        char* text = visitor.getOutputBuffer();
        benchmark::DoNotOptimize(text);
        // The caller owns the buffer, so it is freed in each iteration.
        delete[] text;
        state.counters["bytes"] = static_cast<double>(length);
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_TextToMemory)->Unit(benchmark::kMillisecond);
} // namespace
