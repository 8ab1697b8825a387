// Streaming an AFP print file with the AFP writer's spool: pages of three
// No Operation fields each, in groups of 100 pages, written to a file with
// a flush after every page. Reports pages per second and how much the
// peak resident size grew; a page leaves memory at the next flush, so the
// growth at 100,000 pages stays near that at 10,000.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "DataStream.h"
#include "Document.h"
#include "DocumentFields.h"
#include "Library.h"
#include "Spool.h"
#include "vmrBenchMemory.h"
#include "zorFileStream.h"

namespace
{

// A page of three comments, written as it is added to its group.
struct CommentPage : zor::Page
{
    CommentPage() : zor::Page(0, 0) {}
    int write(zor::DataStream* stream, unsigned short flags, zor::DNode<zor::WritableContext>*) override
    {
        static const unsigned char text[] = "a comment of the page, 40 bytes long....";
        int result = 0;
        for (int i = 0; i < 3; i++)
        {
            zor::afp::NoOperation nop(text, sizeof text - 1);
            nop.setEBCDICTranslationEncoding(false);
            result = nop.write(stream, flags, nullptr);
        }
        return result;
    }
};

void spoolPages(benchmark::State& state)
{
    const long pages = state.range(0);
    const long perGroup = pages / 1000 > 0 ? pages / 1000 : 1;
    std::string path = "/tmp/bench_afpspool." + std::to_string((long)getpid()) + ".afp";
    zor::finalizeLibrary();
    zor::initializeLibrary();
    const bool reset = vmrResetPeakResident();
    const long baseline = vmrStatusKiB("VmRSS");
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
        zor::afp::PageGroup* group = nullptr;
        zor::DNode<zor::WritableContext>* node = nullptr;
        for (long i = 0; i < pages; i++)
        {
            if (i % perGroup == 0)
            {
                if (group != nullptr)
                    group->finalize();
                group = new zor::afp::PageGroup(("G" + std::to_string(i / perGroup)).c_str());
                doc->addPageGroup(group);
            }
            group->addPage(new CommentPage());
            spool.flush(spool.getOutputStream(), spool.getWriteControlFlags(), &node);
        }
        spool.finalize();
    }
    const long peak = vmrStatusKiB("VmHWM");
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["pagesPerSecond"] = benchmark::Counter((double)pages, benchmark::Counter::kIsIterationInvariantRate);
    if (reset)
        state.counters["peakGrowthKB"] = static_cast<double>(peak - baseline);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    std::remove(path.c_str());
    zor::finalizeLibrary();
}
BENCHMARK(spoolPages)->Arg(10000)->Arg(100000)->ArgName("pages")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
