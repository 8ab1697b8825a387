// Line data to text through the file family: pages of 60 ASA records of 133
// bytes (FIXED records, ASCII), 5,000 and 50,000 pages. Pages are written as
// they end and their lines freed, so the peak resident size over what the
// process held before the run stays near the same for 50,000 pages as for
// 5,000. Run each size alone for the memory figure
// (--benchmark_filter=BM_LineDataToText/5000$).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchStatement.h"

namespace
{
const int kRecords = 60;
const int kRecordLength = 133;

// The folder of one run: the spool, the settings with the spool file type.
struct LineDataRun {
    std::string folder;
    std::string input;
    bool ready = false;

    explicit LineDataRun(int pages)
    {
        char name[] = "/tmp/vmrBenchLineData.XXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        folder = name;
        input = folder + "/statement.txt";
        FILE* spool = std::fopen(input.c_str(), "wb");
        FILE* ini = std::fopen((folder + "/velmora.ini").c_str(), "w");
        ready = spool != nullptr && ini != nullptr;
        std::vector<char> record(kRecordLength, ' ');
        for (int p = 0; ready && p < pages; ++p)
            for (int r = 0; ready && r < kRecords; ++r) {
                record[0] = r == 0 ? '1' : ' ';
                int n = std::snprintf(&record[1], kRecordLength - 1, "Page %d line %d of the statement", p, r);
                record[1 + n] = ' ';
                ready = std::fwrite(record.data(), 1, record.size(), spool) == record.size();
            }
        ready = ready && std::fprintf(ini,
                                      "[Settings]\nInputFormat=LPD\nSpoolFileType=LD1\nOutputFormat=ASCII\n"
                                      "QuietMode=on\nFileCreationMode=DOC\nOutputFilePath=%s/\nLogPath=%s/\n"
                                      "[LD1]\ndef=ASA,ASCII,FIXED,%d\nbody=STATEMENT\n",
                                      folder.c_str(), folder.c_str(), kRecordLength) > 0;
        if (spool != nullptr)
            ready = std::fclose(spool) == 0 && ready;
        if (ini != nullptr)
            ready = std::fclose(ini) == 0 && ready;
    }
    ~LineDataRun() { vmrBenchRemoveFolder(folder); }
};

void BM_LineDataToText(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    LineDataRun run(pages);
    if (!run.ready) {
        state.SkipWithError("no temporary folder");
        return;
    }
    long peak = 0, growth = 0;
    const int rc = runFileFamily(state, run, &peak, &growth);
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return;
    }
    state.counters["peakGrowthKB"] = static_cast<double>(growth);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_LineDataToText)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
