// Raster output: AFP to TIFF G4 at 150 dpi of a FOP statement of 500 pages
// (the five-page statement of the tests a hundred times over), text drawn
// in the substitute font; and of 5,000 pages, whose peak resident size
// should stay near the 500-page run's, as every page leaves memory once
// encoded. pdftoppm -r 150 renders FOP's PDF of the 500 pages at about 61
// pages a second on the reference machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "velmora.h"
#include "vmrBenchMemory.h"

namespace {

const int kStatementPages = 5;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder with the input of the given size and the font folder.
struct Workspace {
    std::string dir;
    std::string input;
    explicit Workspace(int pages)
    {
        char name[] = "/tmp/vmrBenchRaster.XXXXXX";
        dir = mkdtemp(name) != nullptr ? name : "/tmp";
        mkdir((dir + "/fonts").c_str(), 0700);
        mkdir((dir + "/out").c_str(), 0700);
        std::ofstream(dir + "/fonts/Helvetica.ttf", std::ios::binary)
            << readAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        const std::string statement = readAll(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp");
        input = dir + "/statement.afp";
        std::ofstream out(input, std::ios::binary);
        for (int i = 0; i < pages / kStatementPages; ++i)
            out << statement;
    }
    ~Workspace() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

int convert(Workspace& ws)
{
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"OutputFormat", "TIFF"}, {"FormatType", "G4"},      {"Resolution", "150"},
        {"QuietMode", "on"},      {"FileCreationMode", "ALL"}, {"OutputFilePath", ws.dir + "/out/"},
        {"ExtFontPath", ws.dir + "/fonts/"}, {"LogPath", ws.dir + "/out/"}, {"ResPath", ws.dir + "/"},
        {"CpPath", ws.dir + "/"}};
    std::vector<vmrPropertyList> nodes(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        nodes[i].name = &pairs[i].first[0];
        nodes[i].value = &pairs[i].second[0];
        nodes[i].next = i + 1 < pairs.size() ? &nodes[i + 1] : nullptr;
    }
    std::string input = ws.input;
    vmrFilenameList files = {&input[0], nullptr};
    int rc = velmora_File(nodes.data(), &files);
    cleanVelmora_f();
    return rc;
}

void BM_AfpToTiffG4(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    Workspace ws(pages);
    vmrResetPeakResident();
    const long before = vmrStatusKiB("VmRSS");
    for (auto _ : state) {
        if (convert(ws) != 0)
            state.SkipWithError("conversion failed");
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["peakKiB"] = static_cast<double>(vmrStatusKiB("VmHWM"));
    state.counters["addedKiB"] = static_cast<double>(vmrStatusKiB("VmHWM") - before);
}
BENCHMARK(BM_AfpToTiffG4)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
