// Translating 20 MB of EBCDIC text through a loaded code page, loading a
// font mapping definition of 10,000 lines (every line checked for a
// duplicate), and looking up glyph names of a 65,536-entry code page.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "zorCodePage.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorMappingDef.h"
#include "zorUtils.h"

namespace
{
const size_t kTextSize = 20u * 1024u * 1024u;

std::string tempDir()
{
    char dir[] = "/tmp/vmrBenchCP.XXXXXX";
    return mkdtemp(dir) ? std::string(dir) + "/" : std::string("/tmp/");
}

void writeFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

void removeDir(const std::string& dir)
{
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

void BM_MapData(benchmark::State& state)
{
    std::string dir = tempDir();
    std::string cp;
    const unsigned char* ascii = zorUtils::getBuiltInASCIICodePage();
    char line[64];
    // Each line pairs code point i with its entry in the built-in table: if entry 0xC1 holds 0x41,
    // the line is "UNIC0041 C1 0041 41". All 256 code points get a line.
    for (int i = 0; i < 256; ++i) {
        std::snprintf(line, sizeof line, "UNIC%04X %02X %04X %02X\n", ascii[i], i, ascii[i], ascii[i]);
        cp += line;
    }
    // The file is named after the number given to setCPGID below; change the two together.
    writeFile(dir + "500.cp", cp);
    zorGlobalDSPool::getSingleton()->getIni()->setDefaultCodePagePath(dir.c_str());
    zorCodePage page("T1V10500", dir.c_str());
    page.setCPGID(500);
    page.mapCodePage(false);
    std::vector<unsigned char> in(kTextSize), out(kTextSize);
    // A fixed seed gives the same input on every run. Unsigned arithmetic wraps by definition, and
    // the byte comes from bits 16 to 23 because the low bits of such a generator repeat quickly.
    // The first byte is 0x6C.
    unsigned int seed = 7;
    for (unsigned char& c : in) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<unsigned char>(seed >> 16);
    }
    for (auto _ : state) {
        page.mapData(in.data(), out.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextSize);
    removeDir(dir);
    delete zorGlobalDSPool::getSingleton();
}
BENCHMARK(BM_MapData)->Unit(benchmark::kMillisecond);

void BM_MappingDefLoad(benchmark::State& state)
{
    std::string dir = tempDir();
    const int lines = static_cast<int>(state.range(0));
    std::string text = "[XFONT]\n";
    char line[80];
    // Half of the lines go to each section, and the counter makes every key unique, so a duplicate
    // check never ends early on a match. For i = 16 the line is "X0000010=C0000010,T1000010".
    for (int i = 0; i < lines / 2; ++i) {
        std::snprintf(line, sizeof line, "X0%06X=C0%06X,T1%06X\n", i, i, i);
        text += line;
    }
    text += "[CODEPG]\nDEFAULT=500,1252\n";
    for (int i = 0; i < lines / 2; ++i) {
        std::snprintf(line, sizeof line, "T1%06X=%d,1252\n", i, i);
        text += line;
    }
    writeFile(dir + "mapping.def", text);
    for (auto _ : state) {
        // The pool is deleted at the end of every pass, so the path and file name must be set
        // again, and each load starts without the definitions of the pass before.
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setDefaultCodePagePath(dir.c_str());
        ini->setMappingDefFileName("mapping.def");
        zorMappingDef* def = zorGlobalDSPool::getSingleton()->getMappingDef();
        benchmark::DoNotOptimize(def->load());
        // This name is the code page entry written for i = 16, so the lookup has a line to find.
        benchmark::DoNotOptimize(def->getCodePage("T1000010", true));
        delete zorGlobalDSPool::getSingleton();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
    removeDir(dir);
}
BENCHMARK(BM_MappingDefLoad)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_GlyphNames(benchmark::State& state)
{
    zorCodePage page;
    page.createAndInitMappingTable(65536);
    char name[16];
    for (int cp = 0; cp < 65536; ++cp) {
        std::snprintf(name, sizeof name, "G%07X", cp);
        page.setCharName(cp, name);
    }
    std::vector<std::string> names;
    // Steps of 65 spread the 1,000 names over the table. The last is 999 * 65 = 64935, below
    // 65536, so the remainder never wraps and no name repeats.
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "G%07X", (i * 65) % 65536);
        names.push_back(name);
    }
    // Pointers are taken only once the list of names is complete, because a growing vector moves
    // its strings, and short strings keep their characters inside the object.
    std::vector<char*> pointers;
    for (std::string& n : names)
        pointers.push_back(&n[0]);
    for (auto _ : state) {
        int* unicodes = nullptr;
        char* ansi = nullptr;
        unsigned short count = 0;
        benchmark::DoNotOptimize(page.mapCharNameToUnicodeANSI(
            pointers.data(), static_cast<int>(pointers.size()), &unicodes, &count, &ansi, nullptr));
        // Each pass receives new arrays through the two pointers and frees them here, so repeated
        // passes do not pile up memory.
        delete[] unicodes;
        delete[] ansi;
    }
    delete zorGlobalDSPool::getSingleton();
}
BENCHMARK(BM_GlyphNames)->Unit(benchmark::kMicrosecond);

} // namespace
