// The resource pool and font widths: lookups among 10,000 pooled page
// segments (exact names, names found by the second-character rule among as
// many fonts, and misses that end in the pooled placeholder), and building
// the width arrays of a character set of 1,024 glyphs for a code page of
// 1,024 code points 100 times.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorResPSEG.h"
#include "zorToviFontMetric.h"

namespace
{
// Times name lookups in the resource pool and the building of character width arrays. The lookup
// benchmarks share one filling routine, run before the timed loop, and differ in the names they
// ask for. The pool is a process-wide singleton, so each benchmark deletes it at its end.
const int kCount = 10000;

std::string segmentName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "S1%06d", i);
    return name;
}

// The number is hexadecimal here, unlike the segment names: 42 gives C000002A, and the last, 9999,
// gives C000270F.
std::string fontName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "C0%06X", i);
    return name;
}

zorGlobalRes* fillPool()
{
    // Dropping the old singleton first keeps entries of earlier work out of the measured pool.
    delete zorGlobalDSPool::getSingleton();
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    for (int i = 0; i < kCount; ++i) {
        zorResPSEG* seg = new zorResPSEG(segmentName(i).c_str());
        seg->setFound(true);
        pool->add(seg);
        zorAFPFont* font = new zorAFPFont(fontName(i).c_str(), "T1V10500");
        font->setFound(true);
        pool->add(font);
    }
    return pool;
}

void BM_PoolLookupExact(benchmark::State& state)
{
    zorGlobalRes* pool = fillPool();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool->get(segmentName(i).c_str(), zorRes::RES_PAGESEGMENT));
        // 7919 shares no factor with 10,000, so the index runs 0, 7919, 5838 and so on, reaching
        // every entry once before it repeats.
        i = (i + 7919) % kCount;
    }
    delete zorGlobalDSPool::getSingleton();
}
BENCHMARK(BM_PoolLookupExact);

void BM_PoolLookupSecondCharacter(benchmark::State& state)
{
    zorGlobalRes* pool = fillPool();
    int i = 0;
    for (auto _ : state) {
        std::string name = fontName(i);
        // C000002A becomes C100002A, a name that was never pooled, so an exact match cannot
        // answer.
        name[1] = '1';
        benchmark::DoNotOptimize(pool->getResource(name.c_str(), zorRes::RES_FONT, nullptr));
        i = (i + 7919) % kCount;
    }
    delete zorGlobalDSPool::getSingleton();
}
BENCHMARK(BM_PoolLookupSecondCharacter);

void BM_PoolLookupPlaceholder(benchmark::State& state)
{
    zorGlobalRes* pool = fillPool();
    int i = 0;
    for (auto _ : state) {
        // The names cycle from S20 to S263; pooled segments all start with S1, so none matches.
        benchmark::DoNotOptimize(pool->get(("S2" + std::to_string(i % 64)).c_str(), zorRes::RES_PAGESEGMENT));
        ++i;
    }
    delete zorGlobalDSPool::getSingleton();
}
BENCHMARK(BM_PoolLookupPlaceholder);

void BM_WidthArrays(benchmark::State& state)
{
    std::unique_ptr<_zorCharacterMap[]> glyphs(new _zorCharacterMap[1024]);
    std::unique_ptr<_zorCharacterMap[]> points(new _zorCharacterMap[1024]);
    for (int i = 0; i < 1024; ++i) {
        std::snprintf(glyphs[i].gcgid, sizeof glyphs[i].gcgid, "LA%06d", i);
        glyphs[i].value = static_cast<int16_t>(i);
        // The code points list the glyph names in lower case and backwards: points[0] is la001023
        // while glyphs[0] is LA000000, so equal positions do not match.
        std::snprintf(points[i].gcgid, sizeof points[i].gcgid, "la%06d", 1023 - i);
    }
    zorCodePage cp;
    cp.setName("T1V10500");
    cp.setCharacterMap(points.get());
    zorAFPFont font("C0H200A0", "T1V10500");
    // The four rotations, 0, 90, 180 and 270, share one glyph map.
    for (int r = 0; r < 4; ++r)
        font.setCharacterMap(glyphs.get(), r * 90);
    for (auto _ : state) {
        for (int n = 0; n < 100; ++n) {
            std::unique_ptr<_zorCharWidthArray> w(font.buildCharWidthArray(&cp));
            benchmark::DoNotOptimize(w->widths[0][5]);
        }
    }
    delete zorGlobalDSPool::getSingleton();
}
BENCHMARK(BM_WidthArrays)->Unit(benchmark::kMillisecond);
} // namespace
