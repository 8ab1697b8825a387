// Index entries: the global AFP index taking entries out as pages and groups
// claim them (lookup by offset or name, then removal), per call at 10,000
// and 100,000 entries, in the adding order as a parser claims them and in a
// shuffled order; no call walks the store, so the time per call stays flat
// but for the cache misses of the shuffled order; and a statement of 5,000 page groups with three tag logical
// elements each through parsing and DOC_INDEX indexing with XML index files.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchFiles.h"
#include "vmrBenchRun.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{
void BM_GlobalIndexLookupAndRemove(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("PAGE" + std::to_string(i));
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    if (state.range(1) != 0)
        std::shuffle(order.begin(), order.end(), std::mt19937(51));
    std::vector<zorPagePageGroupIndex*> entries;
    for (auto _ : state) {
        state.PauseTiming();
        zorGlobalAFPIndex index;
        entries.clear();
        for (int i = 0; i < count; ++i) {
            zorPagePageGroupIndex* e = new zorPagePageGroupIndex(names[static_cast<size_t>(i)].c_str(), OBJECT_PAGE);
            e->setObjectByteOffset(1000L + i);
            index.addAFPIndex(e);
            entries.push_back(e);
        }
        state.ResumeTiming();
        for (int i : order) {
            zorPagePageGroupIndex* found = (i & 1) != 0 ? index.getAFPIndex(1000L + i)
                                                        : index.getAFPIndex(names[static_cast<size_t>(i)].c_str(), OBJECT_PAGE);
            benchmark::DoNotOptimize(found);
            index.remove();
        }
        state.PauseTiming();
        for (zorPagePageGroupIndex* e : entries)
            delete e;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GlobalIndexLookupAndRemove)
    ->ArgNames({"entries", "shuffled"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);


// The FOP statement's resource group and document start, then its first page
// group (two group TLEs and the first page, which holds one more) repeated.
std::string groups(int count)
{
    std::string afp = vmrBenchReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement.afp");
    size_t bng = std::string::npos, firstEpgEnd = std::string::npos, eng = std::string::npos, edt = std::string::npos;
    for (size_t at = 0; at + 6 <= afp.size() && afp[at] == 0x5A;) {
        size_t length = (unsigned char)afp[at + 1] << 8 | (unsigned char)afp[at + 2];
        unsigned id = (unsigned char)afp[at + 3] << 16 | (unsigned char)afp[at + 4] << 8 | (unsigned char)afp[at + 5];
        if (id == 0xD3A8AD && bng == std::string::npos)
            bng = at;
        if (id == 0xD3A9AF && firstEpgEnd == std::string::npos)
            firstEpgEnd = at + length + 1;
        if (id == 0xD3A9AD)
            eng = at;
        if (id == 0xD3A9A8)
            edt = at;
        at += length + 1;
    }
    if (bng == std::string::npos || firstEpgEnd == std::string::npos || eng == std::string::npos || edt == std::string::npos)
        return {};
    std::string group = afp.substr(bng, firstEpgEnd - bng) + afp.substr(eng, edt - eng);
    std::string out = afp.substr(0, bng);
    for (int g = 0; g < count; ++g)
        out += group;
    out += afp.substr(edt);
    return out;
}

void BM_DocIndexOfPageGroups(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int count = static_cast<int>(state.range(0));
    std::string input = groups(count);
    char folder[] = "/tmp/vmrBenchIndex.XXXXXX";
    if (input.empty() || mkdtemp(folder) == nullptr) {
        state.SkipWithError("no sample");
        return;
    }
    const std::string out = std::string(folder) + "/";
    for (auto _ : state) {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOutputFormat("ASCII");
        ini->setOPFileCreationMode("DOC_INDEX");
        ini->setIndexFormat("xml");
        ini->setOutputFilePath(out.c_str());
        ini->setIndexFilePath(out.c_str());
        std::string failure =
            vmrBenchRunBuffer(reinterpret_cast<unsigned char*>(&input[0]), input.size(), "groups", nullptr);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    std::string clean = "rm -rf '" + std::string(folder) + "'";
    if (std::system(clean.c_str()) != 0)
        state.SkipWithError("folder left behind");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DocIndexOfPageGroups)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
