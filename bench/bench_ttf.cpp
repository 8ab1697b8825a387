// What the PDF output asks of a TrueType font file it embeds or measures:
// the names, style flags and widths of codes 0 to 255, for every DejaVu and
// Liberation font Debian installs (fonts-dejavu-core, fonts-liberation).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zorTTFParser.h"
#include "zorTTFTestSupport.h"

namespace
{
void BM_TrueTypeNamesAndWidths(benchmark::State& state)
{
    const std::vector<std::string> fonts = ttfInstalledFonts();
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
