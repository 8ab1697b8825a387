// Mixed-mode data to text through the file family: pages of 60 ASA print
// lines (LF records, ASCII) laid out by a data map of 3 line descriptors,
// 2,000 and 20,000 pages. The base descriptor places the first line, the
// second spaces to itself for every line after it and hands each record on
// to the third, which places another part of it. Run each size alone for
// the memory figure (--benchmark_filter=BM_MixedModeToText/2000$).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrAfpFixture.h"
#include "vmrBenchStatement.h"

namespace
{
const int kRecords = 60;

// The spool, 60 print lines a page, written line by line.
bool writeSpool(FILE* spool, int pages)
{
    char line[160];
    for (int p = 0; p < pages; ++p)
        for (int r = 0; r < kRecords; ++r) {
            const int n = std::snprintf(line, sizeof line, "%cPage %-6d line %-3d of the statement %-20s amount %10d\n",
                                        r == 0 ? '1' : ' ', p, r, "ACCOUNT", p * kRecords + r);
            if (n <= 0 || std::fwrite(line, 1, static_cast<size_t>(n), spool) != static_cast<size_t>(n))
                return false;
        }
    return true;
}

// Fixture bytes as text.
std::string hex(const char* digits)
{
    const vmrBytes bytes = vmrHex(digits);
    return std::string(bytes.begin(), bytes.end());
}
std::string ebcdic(const char* name)
{
    const vmrBytes bytes = vmrEbcdic(name);
    return std::string(bytes.begin(), bytes.end());
}

const std::string kP1 = ebcdic("P1      ");
const std::string kD1 = ebcdic("D1      ");
const std::string kBlanks = ebcdic("        ");

// A line descriptor: flags, inline and baseline positions, next space and
// next reuse descriptors, data start and length.
std::string lnd(const char* flags, const char* inlinePosition, const char* baseline, const char* nextSpace,
                const char* nextReuse, const char* start, const char* length)
{
    const std::string head = std::string(flags) + inlinePosition + baseline + "00000000 00 00 0000" + nextSpace + nextReuse;
    const std::string tail = std::string("00") + start + length + "0000 0000 00 0000";
    return vmrFieldText(0xA6E7, hex(head.c_str()) + kBlanks + hex(tail.c_str()));
}

// P1 with the data map D1 of three descriptors.
std::string pageDefinition()
{
    return vmrFieldText(0xA8CB, kP1) + vmrFieldText(0xA8CA, kD1 + hex("00")) + vmrFieldText(0xAAE7, hex("0003")) +
           // Base: inline 36, baseline 40; spaces to 2.
           lnd("3000", "0024", "0028", "0002", "0000", "00000000", "0028") +
           // 12 below the line before; spaces to itself, hands on to 3.
           lnd("3204", "0024", "000C", "0002", "0003", "00000000", "0028") +
           // The record's second part at inline 450 on the same line.
           lnd("2000", "01C2", "0000", "0000", "0000", "00000028", "0028") + vmrFieldText(0xA9CA, kD1) + vmrFieldText(0xA9CB, kP1);
}

bool writeFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

void BM_MixedModeToText(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    FileRun run("statement.mmd", "", "", [&](FILE* spool) { return writeSpool(spool, pages); });
    // The page definition lies in the run's folder, which the settings name.
    const bool ready =
        run.ready && writeFile(run.folder + "/P1.PDE", pageDefinition()) &&
        writeFile(run.folder + "/velmora.ini",
                  "[Settings]\nInputFormat=MMD\nSpoolFileType=MM1\nOutputFormat=ASCII\nQuietMode=on\n"
                  "PagedefFilename=P1\nPagedefExt=PDE\nResPath=" + run.folder + "/\nOutputFilePath=" + run.folder +
                      "/\nLogPath=" + run.folder + "/\n[MM1]\ndef=ASA,ASCII,LF\nbody=STATEMENT\n");
    if (!ready) {
        state.SkipWithError("no temporary folder");
        return;
    }
    if (!runFileFamilyCounted(state, run, pages))
        return;
    // The text of every page, not an early end.
    const long text = static_cast<long>(vmrBenchReadFile(run.folder + "/statement.txt").size());
    if (text < static_cast<long>(pages) * kRecords * 40)
        state.SkipWithError(("only " + std::to_string(text) + " bytes of text").c_str());
}
BENCHMARK(BM_MixedModeToText)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
