// What the PDF output asks of a TrueType font file it embeds or measures:
// the names, style flags and widths of codes 0 to 255, for every DejaVu and
// Liberation font Debian installs (fonts-dejavu-core, fonts-liberation).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "zorTTFParser.h"

namespace
{
std::vector<std::string> installedFonts()
{
    std::vector<std::string> out;
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation"})
    {
        DIR* d = opendir(dir);
        if (d == nullptr)
            continue;
        while (dirent* e = readdir(d))
        {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ttf") == 0)
                out.push_back(std::string(dir) + "/" + n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void BM_TrueTypeNamesAndWidths(benchmark::State& state)
{
    const std::vector<std::string> fonts = installedFonts();
    if (fonts.empty())
    {
        state.SkipWithError("no installed fonts");
        return;
    }
    for (auto _ : state)
    {
        for (const std::string& font : fonts)
        {
            zorTTFParser parser;
            parser.setQuietMode(true);
            parser.setParseWidth(state.range(0) != 0);
            std::unique_ptr<zorTTFRepresentation> rep(parser.parse(const_cast<char*>(font.c_str())));
            benchmark::DoNotOptimize(rep.get());
        }
    }
    state.counters["fonts"] = (double)fonts.size();
}
BENCHMARK(BM_TrueTypeNamesAndWidths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
