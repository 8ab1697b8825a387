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

// The spool, 60 records a page, written record by record.
bool writeSpool(FILE* spool, int pages)
{
    std::vector<char> record(kRecordLength, ' ');
    for (int p = 0; p < pages; ++p)
        for (int r = 0; r < kRecords; ++r) {
            record[0] = r == 0 ? '1' : ' ';
            int n = std::snprintf(&record[1], kRecordLength - 1, "Page %d line %d of the statement", p, r);
            record[1 + n] = ' ';
            if (std::fwrite(record.data(), 1, record.size(), spool) != record.size())
                return false;
        }
    return true;
}

void BM_LineDataToText(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    const std::string definition = "[LD1]\ndef=ASA,ASCII,FIXED," + std::to_string(kRecordLength) + "\nbody=STATEMENT\n";
    FileRun run("statement.txt",
                "InputFormat=LPD\nSpoolFileType=LD1\nOutputFormat=ASCII\nQuietMode=on\nFileCreationMode=DOC\n",
                definition.c_str(), [&](FILE* spool) { return writeSpool(spool, pages); });
    if (!run.ready) {
        state.SkipWithError("no temporary folder");
        return;
    }
    runFileFamilyCounted(state, run, pages);
}
BENCHMARK(BM_LineDataToText)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
