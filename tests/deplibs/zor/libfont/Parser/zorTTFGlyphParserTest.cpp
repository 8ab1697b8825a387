// The glyph list and the subset metrics built from it: numbering, growth,
// composite components, the loca format and hmtx count a subset needs, and
// glyph data that does not fit.
#include <gtest/gtest.h>

#include <memory>

#include "vmrTestSupport.h"
#include "zorLogStream.h"
#include "zorTTFGlyphParser.h"
#include "zorTTFTestSupport.h"

namespace {

struct ListRelease
{
    zorTTFGlyphParser* parser;
    void operator()(tt_glyphs* g) const { parser->buildFinish(g); }
};
using List = std::unique_ptr<tt_glyphs, ListRelease>;

// A font of hmtx, loca (long) and glyf only: one glyph per entry of lengths,
// each a simple glyph (numberOfContours 0), with the given advances.
std::string metricsFont(const std::vector<unsigned>& lengths, const std::vector<unsigned>& advances)
{
    std::string hmtx, loca, glyf;
    for (size_t i = 0; i < lengths.size(); i++)
    {
        hmtx += be16(advances[i]) + be16(0);
        loca += be32(glyf.size());
        glyf += std::string(lengths[i], '\0');
    }
    loca += be32(glyf.size());
    return ttfBuild({{"glyf", glyf}, {"hmtx", hmtx}, {"loca", loca}});
}

struct Records
{
    tt_head_table head;
    tt_hhea_table hhea;
    tt_maxp_table maxp;
    tt_os2__table os2;
};

// Lists every glyph of the font under its own index and builds the tables.
zorException* buildAll(const std::string& font, size_t glyphs, Records& r, uint16_t* hMetrics = nullptr)
{
    ttfReader reader(font);
    zorTTFGlyphParser parser(&reader.stream, reader.dir(), nullptr);
    List list(parser.buildInit(), ListRelease{&parser});
    for (size_t g = 1; g < glyphs; g++)
        parser.addGlyph(list.get(), (uint16_t)g, (uint16_t)g);
    r.head.unitsPerEm = 2048;
    r.head.indexToLocFormat = 1;
    r.hhea.numberOfHMetrics = (uint16_t)glyphs;
    r.maxp.numGlyphs = (uint16_t)glyphs;
    zorException* e = vmrThrown([&] { parser.buildTables(list.get(), &r.head, &r.hhea, &r.maxp, &r.os2, nullptr); });
    if (hMetrics != nullptr)
        *hMetrics = r.hhea.numberOfHMetrics;
    return e;
}

} // namespace

TEST(zorTTFGlyphList, NumbersGrowthAndTakenSlots)
{
    zorTTFGlyphParser parser;
    List list(parser.buildInit(), ListRelease{&parser});
    EXPECT_EQ(0, parser.getIndex(list.get(), 0));
    EXPECT_EQ(0, parser.findGlyph(list.get(), 0));
    EXPECT_EQ(1, parser.findEmptySlot(list.get()));
    for (unsigned g = 1; g < 300; g++)
        parser.addGlyph(list.get(), (uint16_t)(1000 + g), (uint16_t)(g * 3));
    ASSERT_EQ(300, list->count);
    for (unsigned g = 1; g < 300; g++)
    {
        ASSERT_EQ(g * 3, parser.findGlyph(list.get(), (uint16_t)(1000 + g)));
        ASSERT_EQ(g, parser.getIndex(list.get(), (uint16_t)(g * 3)));
    }
    EXPECT_EQ(897, list->maxNumber);
    EXPECT_EQ(1, parser.findEmptySlot(list.get()));
    // A taken number adds nothing.
    EXPECT_EQ(6, parser.addGlyph(list.get(), 7, 6));
    EXPECT_EQ(300, list->count);
    EXPECT_EQ(0, parser.findGlyph(list.get(), 7));
    EXPECT_EQ("E120: Error while parsing True Type font file NULL. Reason: Glyph is null.",
              vmrMessageOf(vmrThrown([&] { parser.findGlyph(nullptr, 1); })));
}

TEST(zorTTFGlyphList, CompositeComponentsJoinTheList)
{
    // Glyph order: .notdef A E Aacute Eacute Acute; Aacute = A + Acute.
    const std::string good = vmrReadFile(ttfFixture("DejaVuSans-composite.ttf"));
    struct Case
    {
        const char* what;
        std::string font;
        std::vector<std::pair<uint16_t, uint16_t>> listed; // (font index, number)
        uint16_t count, numGlyphs;
    };
    // The first component of Aacute, at byte 12 of its data.
    auto aacute = [&](unsigned gid) {
        std::string f = good;
        const size_t loca = ttfTable(f, "loca");
        const size_t at = ttfTable(f, "glyf") + 2 * (((unsigned char)f[loca + 6] << 8) | (unsigned char)f[loca + 7]);
        f.replace(at + 12, 2, be16(gid));
        return f;
    };
    const Case cases[] = {
        {"accent unlisted: smallest free number", good, {{3, 10}, {1, 11}}, 4, 12},
        {"both components listed", good, {{2, 20}, {5, 21}, {4, 22}}, 4, 23},
        {"a component naming glyph 0 lists it again", aacute(0), {{3, 40}}, 4, 41},
    };
    for (const Case& c : cases)
    {
        ttfReader reader(c.font);
        zorTTFParser& p = reader.parser;
        std::unique_ptr<tt_head_table> head(p.readHeadTable());
        std::unique_ptr<tt_hhea_table> hhea(p.readHheaTable());
        std::unique_ptr<tt_maxp_table> maxp(p.readMaxpTable());
        zorTTFGlyphParser parser(&reader.stream, reader.dir(), nullptr);
        List list(parser.buildInit(), ListRelease{&parser});
        for (auto [g, n] : c.listed)
            parser.addGlyph(list.get(), g, n);
        ASSERT_EQ(0, parser.buildTables(list.get(), head.get(), hhea.get(), maxp.get(), nullptr, nullptr)) << c.what;
        EXPECT_EQ(c.count, list->count) << c.what;
        EXPECT_EQ(c.numGlyphs, maxp->numGlyphs) << c.what;
        if (c.listed.size() == 2 && c.font == good)
        {
            EXPECT_EQ(1, parser.findGlyph(list.get(), 5)) << c.what;
        }
        // Sorted by number: positions follow the numbers.
        for (uint16_t i = 1; i < list->count; i++)
            EXPECT_LT(list->entries[i - 1].newNumber, list->entries[i].newNumber) << c.what;
        EXPECT_EQ(list->count - 1, parser.getIndex(list.get(), list->maxNumber)) << c.what;
    }
    ttfReader reader(aacute(200));
    std::unique_ptr<tt_head_table> head(reader.parser.readHeadTable());
    std::unique_ptr<tt_hhea_table> hhea(reader.parser.readHheaTable());
    std::unique_ptr<tt_maxp_table> maxp(reader.parser.readMaxpTable());
    zorTTFGlyphParser parser(&reader.stream, reader.dir(), nullptr);
    List list(parser.buildInit(), ListRelease{&parser});
    parser.addGlyph(list.get(), 3, 5);
    EXPECT_EQ("Invalid gid (200 > 6) in composite glyph 3..",
              ttfReason(vmrThrown([&] {
                  parser.buildTables(list.get(), head.get(), hhea.get(), maxp.get(), nullptr, nullptr);
              })));
    EXPECT_EQ(6, maxp->numGlyphs); // records keep their values after a failure
}

TEST(zorTTFGlyphList, SubsetLocaFormatAndMetricCount)
{
    struct Case
    {
        std::vector<unsigned> lengths, advances;
        int locaFormat, hMetrics;
    } cases[] = {
        // 131,024 + 12 + 12 + 20: 131,068 bytes padded, a short loca suffices.
        {{0, 131024, 10, 11, 20}, {500, 500, 500, 500, 500}, 0, 1},
        // 131,028 + 44 = 131,072 padded (131,069 as stored).
        {{0, 131028, 10, 11, 20}, {500, 600, 500, 500, 500}, 1, 3},
        {{0, 12, 12}, {500, 500, 700}, 0, 3},
    };
    for (const Case& c : cases)
    {
        Records r;
        uint16_t hMetrics = 0;
        ASSERT_EQ(nullptr, buildAll(metricsFont(c.lengths, c.advances), c.lengths.size(), r, &hMetrics));
        EXPECT_EQ(c.locaFormat, r.head.indexToLocFormat) << c.lengths[1];
        EXPECT_EQ(c.hMetrics, hMetrics) << c.lengths[1];
        EXPECT_EQ(c.lengths.size(), r.maxp.numGlyphs);
    }
}

TEST(zorTTFGlyphList, GlyphDataThatDoesNotFit)
{
    std::string backwards = metricsFont({0, 12, 12}, {1, 1, 1});
    backwards.replace(ttfTable(backwards, "loca") + 8, 4, be32(4)); // glyph 1 ends before it starts
    std::string past = metricsFont({0, 12, 12}, {1, 1, 1});
    past.replace(ttfTable(past, "loca") + 12, 4, be32(0x7FFFFFF0));
    std::string composite = metricsFont({0, 12}, {1, 1});
    composite.replace(ttfTable(composite, "glyf"), 2, be16(0xFFFF)); // components start past its 12 bytes
    std::string hmtx = metricsFont({0, 12}, {1, 1});
    hmtx.replace(ttfRecord(hmtx, "hmtx") + 12, 4, be32(4));
    struct Case
    {
        std::string font;
        size_t glyphs;
        std::string reason;
    } cases[] = {
        {metricsFont({0, 12, 8}, {1, 1, 1}), 3, "Invalid TrueType glyph data (gid 2)."},
        {backwards, 3, "Invalid TrueType glyph data (gid 1)."},
        {past, 3, "Invalid TrueType glyph data (gid 2)."},
        {composite, 2, "Invalid TrueType glyph data (gid 1): 12 bytes"},
        {hmtx, 2, "Read past the end of table hmtx"},
    };
    for (const Case& c : cases)
    {
        Records r;
        EXPECT_EQ(c.reason + ".", ttfReason(buildAll(c.font, c.glyphs, r))) << c.reason;
        EXPECT_EQ(1, r.head.indexToLocFormat);
    }
}

TEST(zorTTFGlyphList, ComponentsNamingGlyphZero)
{
    // A composite glyph: numberOfContours -1, the box, then the components
    // given (flags with 0x0020 on all but the last, byte arguments).
    auto composite = [](std::vector<unsigned> gids) {
        std::string g = be16(0xFFFF) + std::string(8, '\0');
        for (size_t i = 0; i < gids.size(); i++)
            g += be16(i + 1 < gids.size() ? 0x0020 : 0) + be16(gids[i]) + be16(0);
        return g;
    };
    auto font = [](const std::vector<std::string>& glyphs) {
        std::string hmtx, loca, glyf;
        for (const std::string& g : glyphs)
        {
            hmtx += be16(500) + be16(0);
            loca += be32(glyf.size());
            glyf += g;
        }
        loca += be32(glyf.size());
        return ttfBuild({{"glyf", glyf}, {"hmtx", hmtx}, {"loca", loca}});
    };
    // Glyph 1 (listed twice) names glyph 0, glyph 2 and glyph 0: every walk
    // of it lists glyph 0 twice more, glyph 2 once.
    {
        std::string f = font({"", composite({0, 2, 0}), std::string(12, '\0')});
        ttfReader reader(f);
        zorTTFGlyphParser parser(&reader.stream, reader.dir(), nullptr);
        List list(parser.buildInit(), ListRelease{&parser});
        parser.addGlyph(list.get(), 1, 1);
        parser.addGlyph(list.get(), 1, 2);
        Records r;
        r.head.unitsPerEm = 2048;
        r.head.indexToLocFormat = 1;
        r.hhea.numberOfHMetrics = 3;
        r.maxp.numGlyphs = 3;
        ASSERT_EQ(0, parser.buildTables(list.get(), &r.head, &r.hhea, &r.maxp, &r.os2, nullptr));
        const uint16_t fontIndexes[] = {0, 1, 1, 0, 2, 0, 0, 0};
        ASSERT_EQ(8, list->count);
        for (uint16_t n = 0; n < 8; n++)
            EXPECT_EQ(fontIndexes[n], list->entries[parser.getIndex(list.get(), n)].fontIndex) << n;
    }
    // Glyph 0 naming itself lists itself until the list is full: refused at
    // once, not after a read of the glyph for each of 65,533 entries.
    Records r;
    EXPECT_EQ("Too many glyphs..", ttfReason(buildAll(font({composite({0})}), 1, r)));
}
