// AFP pages to one PDF file through the file family: 500 and 5,000 pages of
// the FOP-made sample repeated, ImmediatePageWrite and Flush on, so every
// page is closed as it ends and its contents go through a temporary file.
// Pages per second, and the growth of the peak resident size over what the
// process held before the run: near the same for 5,000 pages as for 500.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchMemory.h"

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

// The sample's fields before its first page, its first page repeated, and
// the fields after its last page.
std::string statement(int pages)
{
    std::string afp = readAll(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp");
    size_t firstBegin = std::string::npos, firstEnd = std::string::npos, lastEnd = std::string::npos;
    for (size_t at = 0; at + 6 <= afp.size() && afp[at] == 0x5A;) {
        size_t length = (unsigned char)afp[at + 1] << 8 | (unsigned char)afp[at + 2];
        unsigned id = (unsigned char)afp[at + 3] << 16 | (unsigned char)afp[at + 4] << 8 | (unsigned char)afp[at + 5];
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
    const std::string page = afp.substr(firstBegin, firstEnd - firstBegin);
    for (int p = 0; p < pages; ++p)
        out += page;
    return out + afp.substr(lastEnd);
}

void removeFolder(const std::string& folder)
{
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(folder.c_str());
}

void BM_AfpToPdfFile(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    char name[] = "/tmp/vmrBenchPdfPages.XXXXXX";
    if (mkdtemp(name) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = name;
    std::string input = folder + "/statement.afp";
    const std::string bytes = statement(pages);
    FILE* afp = std::fopen(input.c_str(), "wb");
    FILE* ini = std::fopen((folder + "/velmora.ini").c_str(), "w");
    bool ready = !bytes.empty() && afp != nullptr && ini != nullptr &&
                 std::fwrite(bytes.data(), 1, bytes.size(), afp) == bytes.size() &&
                 std::fprintf(ini,
                              "[Settings]\nOutputFormat=PDF\nQuietMode=on\nFileCreationMode=ALL\n"
                              "ImmediatePageWrite=on\nFlush=on\nTempPath=%s/\nOutputFilePath=%s/\nLogPath=%s/\n",
                              folder.c_str(), folder.c_str(), folder.c_str()) > 0;
    if (afp != nullptr)
        ready = std::fclose(afp) == 0 && ready;
    if (ini != nullptr)
        ready = std::fclose(ini) == 0 && ready;
    if (!ready) {
        removeFolder(folder);
        state.SkipWithError("no sample");
        return;
    }
    std::vector<std::string> texts = {"IniFilePath", folder};
    vmrPropertyList attributes = {&texts[0][0], &texts[1][0], nullptr};
    vmrFilenameList files = {&input[0], nullptr};
    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    int rc = 0;
    for (auto _ : state) {
        rc = velmora_File(&attributes, &files);
        if (rc < 0)
            break;
    }
    const long peak = vmrStatusKiB("VmHWM");
    removeFolder(folder);
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return;
    }
    state.counters["peakGrowthKB"] = static_cast<double>(peak - baseline);
    state.counters["pagesPerSecond"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_AfpToPdfFile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
