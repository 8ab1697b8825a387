// A whole AFP statement to text through the kernel, as the memory front end
// runs it: 500 and 5,000 pages made at run time from the pages of a
// FOP-made file. Pages are written as they end, so the peak resident size
// of the larger run stays near that of the smaller one.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{
std::string readAll(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The field id at a field start (after X'5A' and the length).
unsigned fieldId(const std::string& afp, size_t at)
{
    return (unsigned char)afp[at + 3] << 16 | (unsigned char)afp[at + 4] << 8 | (unsigned char)afp[at + 5];
}

// The sample's fields before its first page, its first page, and the fields
// after its last page; the statement repeats the page.
std::vector<unsigned char> statement(int pages)
{
    std::string afp = readAll(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp");
    size_t firstBegin = std::string::npos, firstEnd = std::string::npos, lastEnd = std::string::npos;
    for (size_t at = 0; at + 6 <= afp.size() && afp[at] == 0x5A;) {
        size_t length = (unsigned char)afp[at + 1] << 8 | (unsigned char)afp[at + 2];
        unsigned id = fieldId(afp, at);
        if (id == 0xD3A8AF && firstBegin == std::string::npos)
            firstBegin = at;
        at += length + 1;
        if (id == 0xD3A9AF) {
            if (firstEnd == std::string::npos)
                firstEnd = at;
            lastEnd = at;
        }
    }
    if (firstBegin == std::string::npos || lastEnd == std::string::npos)
        return {};
    std::string out = afp.substr(0, firstBegin);
    std::string page = afp.substr(firstBegin, firstEnd - firstBegin);
    for (int p = 0; p < pages; ++p)
        out += page;
    out += afp.substr(lastEnd);
    return {out.begin(), out.end()};
}

void BM_KernelAfpToText(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    std::vector<unsigned char> input = statement(pages);
    if (input.empty()) {
        state.SkipWithError("no sample");
        return;
    }
    uint64_t bytes = 0;
    for (auto _ : state) {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOutputFormat("ASCII");
        ini->setMemoryOutputStream(true);
        // Memory output writes no file, but the output folder must exist.
        ini->setOutputFilePath("/tmp/");
        std::string failure;
        {
            zorVelmora kernel;
            kernel.initialize();
            try {
                if (kernel.initializeBufferProcess(input.data(), input.size(), "statement") == 0)
                    kernel.process();
            } catch (zorException* e) {
                failure = e->getExceptionMessage() != nullptr ? e->getExceptionMessage() : "error";
                delete e;
                kernel.setAbortProcess(true);
            }
            kernel.finalizeBufferProcess();
            kernel.finalize();
            bytes = kernel.getDocumentBufferLength();
        }
        delete zorGlobalDSPool::getSingleton();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["textBytes"] = static_cast<double>(bytes);
    state.counters["peakRssKB"] = static_cast<double>(usage.ru_maxrss);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_KernelAfpToText)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
