// Reading AFP raster character sets: a set made from an X11 bitmap font,
// every character in four orientations with a PostScript name in the name
// map, at growing sizes (the time per character must stay flat: names find
// their characters through the font's character index, not a scan). A
// structured field holds at most 32,759 bytes of data: one FNM field with
// four 8-byte patterns per character tops a four-orientation set out at
// 1,023 characters (one FNI field per orientation, 28 bytes a character, at
// 1,169), so the name lookups alone run over 20,000 characters.

#include <benchmark/benchmark.h>

#include <cctype>
#include <memory>
#include <string>

#include "vmrBdfFixture.h"
#include "zorAFPFontParser.h"
#include "zorFontMetrics.h"
#include "zorFontRepresentation.h"
#include "zorIOStream.h"
#include "zorParser.h"

namespace
{
const vmrBdfFont& bdf()
{
    static const vmrBdfFont font = vmrReadBdf(vmrBdfPath("helvB12.bdf"));
    return font;
}

void BM_ParseCharacterSet(benchmark::State& state)
{
    vmrFocaOptions o;
    o.characters = (size_t)state.range(0);
    o.rotations = {0, 90, 180, 270};
    o.alignment = 4;
    vmrBytes set = vmrFocaFromBdf(bdf(), o);
    zorIOStream* shared = zorParser::pmIOStream;
    for (auto _ : state)
    {
        zorIOStream in;
        in.open(set.data(), (long)set.size());
        zorAFPFontParser parser;
        parser.setQuietMode(true);
        parser.setName("C0BDF000");
        std::unique_ptr<zorFontRepresentation> rep(parser.parse(&in));
        if (!rep || rep->getFontMetrics()->getCharMetricsCount() != state.range(0))
            state.SkipWithError("character set not read");
        benchmark::DoNotOptimize(rep.get());
    }
    zorParser::pmIOStream = shared;
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseCharacterSet)->RangeMultiplier(2)->Range(128, 1023)->Complexity(benchmark::oN);

// What the name map asks of the font model: the first character of each
// GCGID, ignoring case, in a font of 20,000 characters.
void BM_NameMapLookups(benchmark::State& state)
{
    const int n = (int)state.range(0);
    std::vector<std::string> lower;
    for (auto _ : state)
    {
        state.PauseTiming();
        zorAFPFontMetrics metrics;
        zorCharMetrics** chars = new zorCharMetrics*[(size_t)n];
        lower.clear();
        for (int i = 0; i < n; ++i)
        {
            auto* c = new zorAFPCharMetrics();
            c->setId(0, vmrFocaGcgid((size_t)i).c_str());
            chars[i] = c;
            std::string id = vmrFocaGcgid((size_t)i);
            for (char& ch : id)
                ch = (char)std::tolower((unsigned char)ch);
            lower.push_back(id);
        }
        metrics.setCharMetricsArr(chars, n);
        state.ResumeTiming();
        for (const std::string& id : lower)
            if (metrics.getCharMetrics(id.c_str(), true) == nullptr)
                state.SkipWithError("name not found");
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NameMapLookups)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN);
} // namespace
