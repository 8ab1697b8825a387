// AFP pages of text and rules written through the AFP writer's spool to a
// file: each page holds 60 text runs in three fonts and 5 rules, so the
// page maps its fonts, builds its presentation text and writes it once.
// Reports pages per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "DataStream.h"
#include "Document.h"
#include "Library.h"
#include "Page.h"
#include "PtocaText.h"
#include "ResFont.h"
#include "Spool.h"
#include "zorFileStream.h"

namespace
{

// Pages are handed over and flushed one at a time in the timed loop, while font setup before it
// and the file size check after it stay outside the measured time.
void textPages(benchmark::State& state)
{
    const long pages = state.range(0);
    std::string path = "/tmp/bench_afptextpages." + std::to_string((long)getpid()) + ".afp";
    zor::finalizeLibrary();
    zor::initializeLibrary();
    // Text runs get bare pointers from these owners, so the array stands before the loop and
    // outlives every spool and page that uses it.
    std::unique_ptr<zor::ResFont> fonts[3] = {
        std::unique_ptr<zor::ResFont>(new zor::ResFont("Times New Roman", 10, zor::ResFont::WEIGHT_NORMAL, false, 0)),
        std::unique_ptr<zor::ResFont>(new zor::ResFont("Times New Roman", 12, zor::ResFont::WEIGHT_BOLD, false, 0)),
        std::unique_ptr<zor::ResFont>(new zor::ResFont("Courier", 10, zor::ResFont::WEIGHT_NORMAL, false, 0))};
    for (auto& f : fonts)
        f->setINICodePageName("T1V10500");
    static const char line[] = "Account statement line with amount 1,234.56";
    long bytes = 0;
    for (auto _ : state)
    {
        zorFileStream* file = new zorFileStream();
        file->setName((char*)path.c_str());
        zor::afp::Spool spool;
        spool.set5A(true);
        spool.attachOutputStream(new zor::DataStream(file));
        spool.initialize();
        zor::afp::Document* doc = new zor::afp::Document("DOC");
        spool.addDocument(doc);
        zor::afp::PageGroup* group = new zor::afp::PageGroup("G1");
        doc->addPageGroup(group);
        // The same pointer goes by address into every flush of one document, so flush can keep its
        // place between pages. It starts at null again with each new document.
        zor::DNode<zor::WritableContext>* node = nullptr;
        for (long i = 0; i < pages; i++)
        {
            zor::afp::Page* page = new zor::afp::Page("PAGE", 0, 14400, 12240, 15840);
            for (int t = 0; t < 60; t++)
            {
                // The remainder picks one of two columns and the quotient one of 30 rows: t = 0
                // lands at 1440, 1440 and t = 59 at 5440, 10140. Fonts cycle by three, so each is
                // used by 20 runs and neighbouring runs never share one.
                zor::afp::Text* text =
                    new zor::afp::Text(line, (short)(1440 + (t % 2) * 4000), (short)(1440 + (t / 2) * 300), true, true,
                                       false, false, 0, 90, 0, 0);
                text->setFont(fonts[t % 3].get());
                page->addText(text);
            }
            // The rules lie 2000 apart, from 1400 to 9400.
            for (int r = 0; r < 5; r++)
                page->addLine(new zor::afp::Line(10, 8000, 1440, (short)(1400 + r * 2000), true, true, false, false, 0,
                                                 90, zor::Line::INLINE));
            group->addPage(page);
            spool.flush(spool.getOutputStream(), spool.getWriteControlFlags(), &node);
        }
        spool.finalize();
    }
    // The size is read only after the spool has been finalized and destroyed at the end of the
    // pass. It stays 0 if the file cannot be opened.
    FILE* written = std::fopen(path.c_str(), "rb");
    if (written != nullptr)
    {
        std::fseek(written, 0, SEEK_END);
        bytes = std::ftell(written);
        std::fclose(written);
    }
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["pagesPerSecond"] = benchmark::Counter((double)pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["fileBytes"] = (double)bytes;
    std::remove(path.c_str());
    zor::finalizeLibrary();
}
BENCHMARK(textPages)->Arg(10000)->ArgName("pages")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
