// A multi-page G4 TIFF to PDF through the kernel, as a file run writes it:
// 50 and 500 letter pages at 300 dpi made at run time (one coded page
// repeated). Every page's G4 data passes into the PDF undecoded, one page
// held at a time, so the peak resident size the run adds stays near the
// same for 500 pages as for 50. Pages per second and that growth are
// reported.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchFax.h"
#include "vmrBenchMemory.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{
const int kWidth = 2550;
const int kHeight = 3300;

void BM_KernelG4TiffToPdf(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    char folder[] = "/tmp/vmrBenchRaster.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string input = std::string(folder) + "/fax.tif";
    {
        std::vector<unsigned char> bytes = vmrBenchFaxDocument(kWidth, kHeight, pages);
        FILE* f = std::fopen(input.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            state.SkipWithError("input not written");
            if (f != nullptr)
                std::fclose(f);
            return;
        }
        std::fclose(f);
    }
    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    std::string failure;
    for (auto _ : state) {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOutputFormat("PDF");
        ini->setOutputFilePath((std::string(folder) + "/").c_str());
        {
            zorVelmora kernel;
            kernel.initialize();
            try {
                if (kernel.initializeFileProcess(input.c_str()) == 0)
                    kernel.process();
            } catch (zorException* e) {
                failure = e->getExceptionMessage() != nullptr ? e->getExceptionMessage() : "error";
                delete e;
                kernel.setAbortProcess(true);
            }
            kernel.finalizeFileProcess();
            kernel.finalize();
        }
        delete zorGlobalDSPool::getSingleton();
        if (!failure.empty())
            break;
    }
    std::system((std::string("rm -rf ") + folder).c_str());
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pages, benchmark::Counter::kIsRate);
    state.counters["peakGrowthKB"] = static_cast<double>(vmrStatusKiB("VmHWM") - baseline);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_KernelG4TiffToPdf)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
} // namespace
