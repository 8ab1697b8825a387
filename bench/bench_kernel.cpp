// A whole AFP statement to text, 500 and 5,000 pages made at run time from
// the pages of a FOP-made file: through the kernel as the memory front end
// runs it (speed), and through the file family from a file on disk into a
// text file (memory). Pages are written as they end, so the file run's peak
// resident size above what the process held before it stays near the same
// for 5,000 pages as for 500; the input and the memory output, which grow
// with the pages, are left out of that figure.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchFiles.h"
#include "vmrBenchMemory.h"
#include "vmrBenchRun.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{
// The sample's fields before its first page, its first page, and the fields
// after its last page; the statement repeats the page.
std::vector<unsigned char> statement(int pages)
{
    std::string afp = vmrBenchReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp");
    size_t firstBegin = std::string::npos, firstEnd = std::string::npos, lastEnd = std::string::npos;
    for (size_t at = 0; at + 6 <= afp.size() && afp[at] == 0x5A;) {
        size_t length = (unsigned char)afp[at + 1] << 8 | (unsigned char)afp[at + 2];
        unsigned id = vmrBenchFieldId(afp, at);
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
    // The input is built: the growth from here holds the run and its
    // memory output, which grows with the pages.
    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    for (auto _ : state) {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOutputFormat("ASCII");
        ini->setMemoryOutputStream(true);
        // Memory output writes no file, but the output folder must exist.
        ini->setOutputFilePath("/tmp/");
        std::string failure = vmrBenchRunBuffer(input.data(), input.size(), "statement", &bytes);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["textBytes"] = static_cast<double>(bytes);
    state.counters["peakGrowthKB"] = static_cast<double>(vmrStatusKiB("VmHWM") - baseline);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_KernelAfpToText)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The statement in a file of a fresh folder beside a velmora.ini that asks
// for text output into the folder; no copy of it stays in memory.
struct FileRun {
    std::string folder;
    std::string input;
    bool ready = false;

    explicit FileRun(int pages)
    {
        char name[] = "/tmp/vmrBenchKernel.XXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        folder = name;
        input = folder + "/statement.afp";
        std::vector<unsigned char> bytes = statement(pages);
        FILE* afp = std::fopen(input.c_str(), "wb");
        FILE* ini = std::fopen((folder + "/velmora.ini").c_str(), "w");
        ready = !bytes.empty() && afp != nullptr && ini != nullptr &&
                std::fwrite(bytes.data(), 1, bytes.size(), afp) == bytes.size() &&
                std::fprintf(ini, "[Settings]\nOutputFormat=ASCII\nQuietMode=on\nFileCreationMode=ALL\n"
                                  "OutputFilePath=%s/\nLogPath=%s/\n",
                             folder.c_str(), folder.c_str()) > 0;
        if (afp != nullptr)
            ready = std::fclose(afp) == 0 && ready;
        if (ini != nullptr)
            ready = std::fclose(ini) == 0 && ready;
    }
    ~FileRun() { vmrBenchRemoveFolder(folder); }
    // Size of the text written for the statement (the one file of the
    // folder named after it but the input).
    long outputBytes() const
    {
        long size = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strncmp(e->d_name, "statement", 9) == 0 && std::strcmp(e->d_name, "statement.afp") != 0)
                    size += static_cast<long>(vmrBenchReadFile(folder + "/" + e->d_name).size());
            closedir(d);
        }
        return size;
    }
};

void BM_FileFamilyAfpToTextMemory(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    FileRun run(pages);
    if (!run.ready) {
        state.SkipWithError("no sample or no temporary folder");
        return;
    }
    std::string folder = run.folder;
    std::vector<std::string> texts = {"IniFilePath", folder};
    vmrPropertyList attributes = {&texts[0][0], &texts[1][0], nullptr};
    vmrFilenameList files = {&run.input[0], nullptr};

    // The growth is taken from here: the input lies on disk, the libraries
    // are loaded.
    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    int rc = 0;
    for (auto _ : state) {
        rc = velmora_File(&attributes, &files);
        if (rc < 0)
            break;
    }
    const long peak = vmrStatusKiB("VmHWM");
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return;
    }
    state.counters["textBytes"] = static_cast<double>(run.outputBytes());
    // Without the reset the figure is the process's whole peak. Memory a
    // run before this one freed but kept in the heap hides growth: compare
    // sizes with each size run alone (--benchmark_filter=.../500$).
    state.counters["peakGrowthKB"] = static_cast<double>(peak - baseline);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_FileFamilyAfpToTextMemory)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
