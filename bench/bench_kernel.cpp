// A whole AFP statement to text, 500 and 5,000 pages made at run time from
// the pages of a FOP-made file: through the kernel as the memory front end
// runs it (speed), and through the file family from a file on disk into a
// text file (memory). Pages are written as they end, so the file run's peak
// resident size above what the process held before it stays near the same
// for 5,000 pages as for 500; the input and the memory output, which grow
// with the pages, are left out of that figure. FOP's own statement to text
// beside pdftotext reading FOP's PDF of it gives the speed against a reader.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchMemory.h"
#include "vmrBenchRun.h"
#include "vmrBenchStatement.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{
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

void BM_FileFamilyAfpToTextMemory(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    FileRun run(pages, "OutputFormat=ASCII\nQuietMode=on\nFileCreationMode=ALL\n");
    if (!run.ready) {
        state.SkipWithError("no sample or no temporary folder");
        return;
    }
    long peak = 0, growth = 0;
    const int rc = runFileFamily(state, run, &peak, &growth);
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return;
    }
    state.counters["textBytes"] = static_cast<double>(run.outputBytes());
    // Without the reset the figure is the process's whole peak. Memory a
    // run before this one freed but kept in the heap hides growth: compare
    // sizes with each size run alone (--benchmark_filter=.../500$).
    state.counters["peakGrowthKB"] = static_cast<double>(growth);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_FileFamilyAfpToTextMemory)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system time of the finished child processes, in seconds.
double childCpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_CHILDREN, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// FOP's own statement (bench/fop_statement.sh: 45 lines of text a page, a
// logo and a chart every ten pages, kept in /tmp/vmrBenchFopStatement) to a
// text file through the file family, and pdftotext reading FOP's PDF of the
// same statement on the same machine, the fastest of three: pages per
// second of both and their ratio (pdftotextRatio, wall clock;
// pdftotextCpuRatio, our process time against pdftotext's).
void BM_FopStatementToText(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int pages = static_cast<int>(state.range(0));
    const std::string folder = "/tmp/vmrBenchFopStatement";
    const std::string base = folder + "/statement" + std::to_string(pages);
    const std::string make = "bash " VMR_BENCH_DIR "/fop_statement.sh " + std::to_string(pages) + " " + folder + " pdf";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("Apache FOP could not make the statement");
        return;
    }
    FileRun run("statement.afp", "OutputFormat=ASCII\nQuietMode=on\n", "", [&](FILE* afp) {
        const std::string bytes = vmrBenchReadFile(base + ".afp");
        return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), afp) == bytes.size();
    });
    if (!run.ready) {
        state.SkipWithError("no statement or no temporary folder");
        return;
    }
    long peak = 0, growth = 0;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const int rc = runFileFamily(state, run, &peak, &growth);
    const double ours = secondsSince(start) / static_cast<double>(state.iterations());
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double ourCpu = (seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                           seconds(before.ru_stime)) /
                          static_cast<double>(state.iterations());
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return;
    }
    const std::string reader = "pdftotext '" + base + ".pdf' '" + run.folder + "/pdftotext.txt' 2>/dev/null";
    double fastest = 0, fastestCpu = 0;
    for (int i = 0; i < 3; ++i) {
        const double cpu = childCpuSeconds();
        const auto t = std::chrono::steady_clock::now();
        if (std::system(reader.c_str()) != 0) {
            state.SkipWithError("pdftotext failed");
            return;
        }
        const double wall = secondsSince(t), used = childCpuSeconds() - cpu;
        if (i == 0 || wall < fastest)
            fastest = wall;
        if (i == 0 || used < fastestCpu)
            fastestCpu = used;
    }
    state.counters["textBytes"] = static_cast<double>(run.outputBytes());
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.counters["pagesPerSecond"] = pages / ours;
    state.counters["pdftotextPagesPerSecond"] = pages / fastest;
    state.counters["pdftotextRatio"] = fastest / ours;
    state.counters["pdftotextCpuRatio"] = ourCpu > 0 ? fastestCpu / ourCpu : 0;
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_FopStatementToText)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
