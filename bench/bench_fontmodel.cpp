// What a font builder asks of the font model for every used code point:
// the character metrics of a glyph name, in a font of 65,535 characters (the
// largest a FOCA font index holds); and the glyph strip of a raster font of
// 256 characters for the raster output.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zorFontMetrics.h"
#include "zorGDImplementor.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"

namespace
{
std::string gcgid(int i)
{
    char id[16];
    snprintf(id, sizeof id, "G%07d", i);
    return id;
}

zorFontMetrics* makeMetrics(int count, int glyphSize)
{
    zorFontMetrics* m = new zorAFPFontMetrics();
    zorCharMetrics** chars = new zorCharMetrics*[count];
    zorFontGlyph** glyphs = glyphSize > 0 ? new zorFontGlyph*[count] : nullptr;
    std::vector<unsigned char> ink(glyphSize * glyphSize / 8, 0x5A);
    for (int i = 0; i < count; ++i)
    {
        chars[i] = new zorAFPCharMetrics();
        chars[i]->setId(gcgid(i).c_str());
        if (glyphs)
        {
            glyphs[i] = new zorFontGlyph();
            glyphs[i]->setWidth(glyphSize);
            glyphs[i]->setHeight(glyphSize);
            glyphs[i]->setData(ink.data(), static_cast<int32_t>(ink.size()));
            chars[i]->setFontGlyph(glyphs[i]);
        }
    }
    m->setCharMetricsArr(chars, count);
    if (glyphs)
        m->setFontGlyphArr(glyphs, count);
    m->setMaximumXBoundary(glyphSize);
    m->setMaximumYBoundary(glyphSize);
    return m;
}

void BM_CharMetricsByName(benchmark::State& state)
{
    const int count = 65535;
    zorFontMetrics* m = makeMetrics(count, 0);
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i)
        names.push_back(gcgid(count - 1 - i * 255));
    for (auto _ : state)
    {
        for (const std::string& n : names)
            benchmark::DoNotOptimize(m->getCharMetrics(n.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
    delete m;
}
BENCHMARK(BM_CharMetricsByName);

void BM_GlyphStrip(benchmark::State& state)
{
    zorGDImplementor drawing;
    for (auto _ : state)
    {
        state.PauseTiming();
        zorAFPFontRepresentation rep;
        rep.setFontMetrics(makeMetrics(256, 64));
        state.ResumeTiming();
        rep.createBMP(&drawing);
        benchmark::DoNotOptimize(rep.getImageHandle());
    }
}
BENCHMARK(BM_GlyphStrip)->Unit(benchmark::kMillisecond);
} // namespace
