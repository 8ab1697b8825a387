// The Type 3 font builder: the differences text, widths and records of a
// used range, the exact procedure of one glyph, the failures that abandon a
// font, and the procedures drawn by pdftoppm against the bitmaps they came
// from (hand-made glyphs and real ones from BDF-built character sets).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <memory>
#include <string>
#include <vector>

#include "vmrBdfFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "vmrType3Pdf.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"
#include "zorGlobalDSPool.h"
#include "zorString.h"
#include "zorType3FontBuilder.h"
#include "zorType3FontRepresentation.h"

namespace
{

struct Char
{
    std::string id;
    int width, aSpace, ascender, descender;
    int w, h;     // bitmap size in pels
    vmrBytes bits; // empty: a pattern of alternating rows
};

vmrBytes pattern(int w, int h)
{
    vmrBytes b((size_t)((w + 7) / 8) * (size_t)h);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (unsigned char)(0x5A + 17 * i);
    return b;
}

// An AFP raster font as the parser leaves it and the PDF output prepares
// it: 240 pels, 10 points, increment 100 (not uniform), the used range and
// GCGID array set on it.
struct Font
{
    std::unique_ptr<zorAFPFontRepresentation> rep{new zorAFPFontRepresentation()};
    zorAFPFontMetrics* metrics = new zorAFPFontMetrics();
    std::vector<char*> ids = std::vector<char*>(256, nullptr);
    std::vector<std::string> names = std::vector<std::string>(256);

    explicit Font(const std::vector<Char>& chars, int maxAscender = 10, int maxDescender = 2)
    {
        rep->setCharacterSetName("C0TEST00");
        rep->setShapeResolution(240);
        rep->setMetricResolution(240);
        rep->setHeight(100);
        rep->setFontMetrics(metrics);
        metrics->setCharacterIncrement(0, 100);
        metrics->setMaxAscender(0, (int16_t)maxAscender);
        metrics->setMaxDescender(0, (int16_t)maxDescender);
        metrics->setASpace(0, 0);
        const int n = (int)chars.size();
        zorCharMetrics** cm = new zorCharMetrics*[n];
        zorFontGlyph** glyphs = new zorFontGlyph*[n];
        for (int i = 0; i < n; ++i)
        {
            const Char& c = chars[i];
            glyphs[i] = new zorFontGlyph();
            glyphs[i]->setWidth((uint16_t)c.w);
            glyphs[i]->setHeight((uint16_t)c.h);
            vmrBytes bits = c.bits.empty() ? pattern(c.w, c.h) : c.bits;
            glyphs[i]->setData(bits.data(), (int32_t)bits.size());
            zorAFPCharMetrics* m = new zorAFPCharMetrics();
            m->setId(0, c.id.c_str());
            m->setWidth(0, (uint16_t)c.width);
            m->setASpace(0, (int16_t)c.aSpace);
            m->setCSpace(0, 0);
            m->setAscender(0, (int16_t)c.ascender);
            m->setDescender(0, (int16_t)c.descender);
            m->setGlyphIndex(i);
            m->setFontGlyph(glyphs[i]);
            cm[i] = m;
        }
        metrics->setFontGlyphArr(glyphs, n);
        metrics->setCharMetricsArr(cm, n);
    }
    // Maps code point c to GCGID id; the used range grows to hold it.
    Font& map(int c, const std::string& id)
    {
        names[c] = id;
        ids[c] = &names[c][0];
        int count = 0;
        int first = -1, last = -1;
        for (int i = 0; i < 256; ++i)
            if (ids[i])
            {
                ++count;
                first = first < 0 ? i : first;
                last = i;
            }
        rep->setUsedCharIdArray(ids.data());
        rep->setUsedCharCount(count);
        rep->setFirstUsedChar(first);
        rep->setLastUsedChar(last);
        return *this;
    }
    Font& space(int c)
    {
        rep->setSpaceCharCodePoint(c);
        rep->setSpaceCharGCGID("SP010000");
        return *this;
    }
    zorAFPCharMetrics* at(int i) { return static_cast<zorAFPCharMetrics*>(metrics->getCharMetricsArr()[i]); }

    std::unique_ptr<zorType3FontRepresentation> build()
    {
        zorType3FontBuilder builder;
        builder.setQuiet(true);
        return std::unique_ptr<zorType3FontRepresentation>(
            static_cast<zorType3FontRepresentation*>(builder.build(rep.get())));
    }
};

std::string procedureOf(const zorType3FontRepresentation& t3, int i)
{
    const _zorFontCharInfo* info = t3.getCharInfoArr()[i];
    return std::string(reinterpret_cast<const char*>(info->procedure), info->procedureLength);
}

std::vector<Char> threeChars()
{
    return {{"SP010000", 8, 0, 0, 0, 1, 1, {}},
            {"LA010000", 20, 1, 10, 2, 10, 12, {}},
            {"LB010000", 24, 0, 10, 0, 12, 10, {}},
            {"LC010000", 16, 0, 8, 0, 9, 8, {}},
            // Hangs from the baseline: ascender 0 with a descender.
            {"SM150000", 20, 0, 0, 2, 10, 2, {}}};
}

} // namespace

TEST(zorType3FontBuilderTest, DifferencesWidthsAndRecordsOfTheUsedRange)
{
    // 32 is the space, 33 has no GCGID. The space moves by its own
    // increment in the set (8 pels: 240 glyph units at 240 pels and 10
    // points), not by the font's space increment of 10 pels.
    Font f(threeChars());
    f.metrics->setSpaceCharacterIncrement(0, 10);
    f.space(32).map(32, "SP010000").map(34, "LB010000");
    auto t3 = f.build();
    ASSERT_NE(nullptr, t3);
    EXPECT_STREQ(" 32 /ZORSPACE 34 /LB010000", t3->getEncodeStream()->getValue());
    ASSERT_EQ(2, t3->getCharInfoCount());
    EXPECT_EQ(2, t3->getUsedCharCount());
    EXPECT_STREQ("ZORSPACE", t3->getCharInfoArr()[0]->glyphName);
    EXPECT_STREQ("LB010000", t3->getCharInfoArr()[1]->glyphName);
    const int16_t* w = t3->getUsedCharWidthArray();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(240, w[0]);
    EXPECT_EQ(0, w[1]);
    EXPECT_EQ(720, w[2]);
    // The range stays the input font's: the PDF output reads the widths
    // against it.
    EXPECT_EQ(-1, t3->getFirstUsedChar());

    // A run of consecutive codes names only its first code.
    Font g(threeChars());
    g.space(32).map(32, "SP010000").map(33, "LA010000").map(34, "LB010000").map(40, "LC010000");
    t3 = g.build();
    EXPECT_STREQ(" 32 /ZORSPACE /LA010000 /LB010000 40 /LC010000", t3->getEncodeStream()->getValue());
    EXPECT_EQ(4, t3->getCharInfoCount());
    // No space increment in the font: the space's own width (8 pels).
    EXPECT_EQ(240, t3->getUsedCharWidthArray()[0]);
}

TEST(zorType3FontBuilderTest, GlyphNamesAreWrittenAsPdfNames)
{
    // A print file's GCGIDs may hold anything: both the differences text
    // and the procedure's name escape the same bytes.
    std::vector<Char> chars = {{"A/B C#1", 20, 0, 10, 2, 8, 12, {}}, {"(x)\xE9", 20, 0, 10, 2, 8, 12, {}}};
    Font f(chars);
    f.map(65, "A/B C#1").map(66, "(x)\xE9");
    auto t3 = f.build();
    ASSERT_NE(nullptr, t3);
    EXPECT_STREQ(" 65 /A#2FB#20C#231 /#28x#29#E9", t3->getEncodeStream()->getValue());
    EXPECT_STREQ("A#2FB#20C#231", t3->getCharInfoArr()[0]->glyphName);
    EXPECT_STREQ("#28x#29#E9", t3->getCharInfoArr()[1]->glyphName);
}

TEST(zorType3FontBuilderTest, ProcedureOfOneGlyph)
{
    // 240 pels, 10 points: 30 glyph units a pel. A 10 x 12 glyph with
    // increment 20, A-space 1, ascender 10, descender 2.
    Font f(threeChars());
    f.map(65, "LA010000");
    auto t3 = f.build();
    ASSERT_NE(nullptr, t3);
    const vmrBytes bits = pattern(10, 12);
    EXPECT_EQ("600 0 30.000000 -60.000000 330.000000 300.000000 d1\nq\n"
              "300.000000 0 0 360.000000 30.000000 -60.000000 cm\n"
              "BI\n/BPC 1\n/IM true\n/D [1 0]\n/W 10\n/H 12\nID " +
                  std::string(bits.begin(), bits.end()) + "\nEI\nQ",
              procedureOf(*t3, 0));
    EXPECT_EQ(600, t3->getUsedCharWidthArray()[0]);

    // Ascender and descender 0 in the character and in the font: the
    // descender operand is a negative zero, sign kept.
    Font z({{"LA010000", 20, 0, 0, 0, 8, 4, {}}}, 0, 0);
    z.map(65, "LA010000");
    t3 = z.build();
    EXPECT_EQ(0u, procedureOf(*t3, 0).find("600 0 0.000000 -0.000000 240.000000 0.000000 d1\n"));

    // Relative metrics (thousandths of the em): widths and side bearings
    // stay as they are, the bitmap's pels are scaled to glyph units.
    Font r({{"LA010000", 600, 1, 300, 60, 10, 12, {}}});
    r.rep->setRelativeMetricUnitBase(true);
    r.metrics->setCharacterIncrement(0, 1000);
    r.map(65, "LA010000");
    t3 = r.build();
    ASSERT_NE(nullptr, t3);
    EXPECT_EQ(0u, procedureOf(*t3, 0).find("600 0 1.000000 -60.000000 301.000000 300.000000 d1\nq\n"
                                           "300.000000 0 0 360.000000 1.000000 -60.000000 cm\n"));

    // A longer bitmap is cut to the expected length.
    Char longer{"LA010000", 20, 0, 10, 2, 8, 2, {0xFF, 0x81, 0x7E}};
    Font l({longer});
    l.map(65, "LA010000");
    t3 = l.build();
    const std::string p = procedureOf(*t3, 0);
    EXPECT_EQ(std::string("ID \xFF\x81\nEI\nQ"), p.substr(p.size() - 10));

    // The space glyph paints one blank pel and only advances, by its own
    // increment.
    Font s(threeChars());
    s.metrics->setSpaceCharacterIncrement(0, 10);
    s.space(32).map(32, "SP010000");
    t3 = s.build();
    EXPECT_EQ(std::string("240 0 1 1 1 1 d1\nq\n1 0 0 1 0 0 cm\nBI\n/BPC 1\n/IM true\n/D [1 0]\n/W 1\n/H 1\nID "
                          "\0\nEI\nQ",
                          81),
              procedureOf(*t3, 0));
}

// The built font also carries the metrics a reader of its glyph procedures
// takes from them (d1 operands, image matrix, bitmap), so that it converts on
// to an AFP character set.
TEST(zorType3FontBuilderTest, MetricsAsReadBackFromTheProcedures)
{
    Font f(threeChars());
    f.metrics->setSpaceCharacterIncrement(0, 10);
    f.space(32).map(32, "SP010000").map(65, "LA010000");
    auto t3 = f.build();
    ASSERT_NE(nullptr, t3);
    zorType3FontMetrics* m = dynamic_cast<zorType3FontMetrics*>(t3->getFontMetrics());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(32, m->getSpaceCharCodePoint());
    EXPECT_EQ(240.0f, m->getSpaceCharIncrement());
    ASSERT_EQ(2, m->getCharMetricsCount());
    ASSERT_EQ(2, m->getFontGlyphCount());

    // "240 0 1 1 1 1 d1", a 1 x 1 blank image.
    zorType3CharMetrics* space = dynamic_cast<zorType3CharMetrics*>(m->getCharMetrics("ZORSPACE"));
    ASSERT_NE(nullptr, space);
    EXPECT_EQ(240.0f, space->getWidth());
    zorFontGlyph* blank = m->getFontGlyph(space->getGlyphIndex());
    ASSERT_NE(nullptr, blank);
    EXPECT_EQ(1, blank->getWidth());
    EXPECT_EQ(1, blank->getHeight());
    ASSERT_EQ(1, blank->getDataLen());
    EXPECT_EQ(0, blank->getData()[0]);

    // "600 0 30 -60 330 300 d1", image matrix "300 0 0 360 30 -60 cm".
    zorType3CharMetrics* a = dynamic_cast<zorType3CharMetrics*>(m->getCharMetrics("LA010000"));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(600.0f, a->getWidth());
    EXPECT_EQ(30.0f, a->getASpace());
    EXPECT_EQ(300.0f, a->getBSpace());
    EXPECT_EQ(270.0f, a->getCSpace());
    EXPECT_EQ(300.0f, a->getAscender());
    EXPECT_EQ(60.0f, a->getDescender());
    EXPECT_EQ(300.0f, a->getBaselineOffset());
    EXPECT_EQ(300.0f, a->getPresentationWidth());
    EXPECT_EQ(360.0f, a->getPresentationHeight());
    const double d1[6] = {600, 0, 30, -60, 330, 300};
    EXPECT_EQ(std::vector<double>(d1, d1 + 6), std::vector<double>(a->getCharmetrics(), a->getCharmetrics() + 6));
    zorFontGlyph* glyph = m->getFontGlyph(a->getGlyphIndex());
    ASSERT_NE(nullptr, glyph);
    EXPECT_EQ(glyph, a->getFontGlyph());
    EXPECT_EQ(10, glyph->getWidth());
    EXPECT_EQ(12, glyph->getHeight());
    ASSERT_EQ(24, glyph->getDataLen());
    EXPECT_EQ(pattern(10, 12), vmrBytes(glyph->getData(), glyph->getData() + 24));

    // No space code point in the font: none in the metrics either.
    Font n(threeChars());
    n.map(65, "LA010000");
    t3 = n.build();
    m = dynamic_cast<zorType3FontMetrics*>(t3->getFontMetrics());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0.0f, m->getSpaceCharIncrement());
    EXPECT_EQ(1, m->getCharMetricsCount());
}

TEST(zorType3FontBuilderTest, WidthsAndSideBearingsFromTheFontOrientation)
{
    struct
    {
        const char* what;
        int width, increment;
        bool uniformIncrement;
        int aSpace, fontASpace;
        bool kerned, uniformASpace;
        int wantWidth; // glyph units
        const char* wantA;
    } cases[] = {
        {"own width", 20, 100, false, 1, 0, false, false, 600, " 30.000000 "},
        {"width above the increment", 120, 100, false, 1, 0, false, false, 3000, " 30.000000 "},
        {"uniform increment", 20, 25, true, 1, 0, false, false, 750, " 30.000000 "},
        {"uniform A-space", 20, 100, false, 1, 3, false, true, 600, " 90.000000 "},
        {"kerned, A-space beyond the minimum", 20, 100, false, -5, 2, true, false, 600, " 60.000000 "},
        {"kerned, A-space within the minimum", 20, 100, false, -2, 2, true, false, 600, " -60.000000 "},
        {"not kerned, below a negative minimum", 20, 100, false, -5, -3, false, false, 600, " -90.000000 "},
        {"not kerned, positive minimum", 20, 100, false, -5, 3, false, false, 600, " -150.000000 "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Font f({{"LA010000", c.width, c.aSpace, 10, 2, 10, 12, {}}});
        f.metrics->setCharacterIncrement(0, (uint16_t)c.increment);
        f.metrics->setUniformCharIncrement(0, c.uniformIncrement);
        f.metrics->setASpace(0, c.fontASpace);
        f.metrics->setKern(0, c.kerned);
        f.metrics->setUniformASpace(0, c.uniformASpace);
        f.map(65, "LA010000");
        auto t3 = f.build();
        ASSERT_NE(nullptr, t3);
        EXPECT_EQ(c.wantWidth, t3->getUsedCharWidthArray()[0]);
        const std::string p = procedureOf(*t3, 0);
        EXPECT_EQ(std::to_string(c.wantWidth) + " 0" + c.wantA, p.substr(0, p.find('.') + 8));
    }
}

TEST(zorType3FontBuilderTest, MissingMetricsFallBackToSpaceThenDefault)
{
    // LZ010000 has no metrics: the space GCGID's are taken, and the glyph is
    // listed under their identifier.
    Font f(threeChars());
    f.map(65, "LZ010000");
    f.rep->setSpaceCharGCGID("LB010000");
    auto t3 = f.build();
    ASSERT_NE(nullptr, t3);
    EXPECT_STREQ(" 65 /LB010000", t3->getEncodeStream()->getValue());

    Font d(threeChars());
    d.map(65, "LZ010000");
    d.rep->setDefCharGCGID("LC010000");
    t3 = d.build();
    EXPECT_STREQ(" 65 /LC010000", t3->getEncodeStream()->getValue());
}

TEST(zorType3FontBuilderTest, CharactersWithoutAPatternAreEmptyGlyphsOfTheirWidth)
{
    // A character with metrics and no pattern, and a blank the set has no
    // character for (its width is the set's space increment, 10 pels): each
    // moves the pen by its width (30 glyph units a pel) and marks nothing.
    struct {
        const char* what;
        std::function<void(Font&)> change;
        const char* encoding;
        int width;
    } cases[] = {
        {"no glyph", [](Font& f) { f.map(65, "LA010000").at(1)->setFontGlyph(nullptr); }, " 65 /LA010000", 600},
        {"glyph without data", [](Font& f) { f.map(65, "LA010000").at(1)->getFontGlyph()->setData(nullptr, 0); },
         " 65 /LA010000", 600},
        {"blank not in the set",
         [](Font& f) {
             f.map(65, "SP990000");
             f.rep->setSpaceCharGCGID("SP990000");
             f.metrics->setSpaceCharacterIncrement(0, 10);
         },
         " 65 /SP990000", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Font f(threeChars());
        c.change(f);
        auto t3 = f.build();
        ASSERT_NE(nullptr, t3);
        EXPECT_STREQ(c.encoding, t3->getEncodeStream()->getValue());
        ASSERT_EQ(1, t3->getCharInfoCount());
        EXPECT_EQ(c.width, t3->getUsedCharWidthArray()[0]);
        EXPECT_EQ(std::to_string(c.width) + " 0 1 1 1 1 d1", procedureOf(*t3, 0).substr(0, procedureOf(*t3, 0).find('\n')));
    }
}

TEST(zorType3FontBuilderTest, FailuresAbandonTheFont)
{
    const std::string prefix = "E114: Error while setting font. CharsetName: C0TEST00 Reason: ";
    struct
    {
        const char* what;
        std::function<void(Font&)> change;
        std::string reason;
    } cases[] = {
        {"no GCGID array", [](Font& f) { f.rep->setUsedCharIdArray(nullptr); }, "GCGID array is empty"},
        {"count below 1", [](Font& f) { f.rep->setUsedCharCount(0); }, "GCGID array count is zero or negative"},
        {"no metrics", [](Font& f) { f.rep->setFontMetrics(nullptr); }, "Font metrics is null"},
        {"inverted range", [](Font& f) { f.rep->setLastUsedChar(40); },
         "Code point of last character (40) is less than the code point of first character (65)"},
        {"resolution below 1",
         [](Font& f) {
             f.rep->setShapeResolution(0);
             f.rep->setMetricResolution(0);
         },
         "Invalid resolution (0)"},
        {"no nominal height", [](Font& f) { f.rep->setHeight(0); }, "Invalid nominal height (0)"},
        {"pattern data short",
         [](Font& f) {
             vmrBytes b(23, 0xFF);
             f.at(1)->getFontGlyph()->setData(b.data(), 23);
         },
         "Type3 font creation failed. Pattern data length (23) for GCCID LA010000 is less than expected data "
         "length (24)"},
        {"metrics missing even for space and default",
         [](Font& f) {
             f.map(66, "LZ010000");
             f.rep->setSpaceCharGCGID("LY010000");
             f.rep->setDefCharGCGID("LX010000");
         },
         "Type3 generation: CS=C0TEST00, Metrics not found for character (GCCID=LZ010000). Also for space "
         "(GCGID=LY010000) and default (GCGID=LX010000) characters"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Font f(threeChars());
        f.map(65, "LA010000");
        c.change(f);
        zorType3FontBuilder builder;
        builder.setQuiet(true);
        zorException* e = vmrThrown([&] { delete builder.build(f.rep.get()); });
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(114, e->getErrorCode());
        EXPECT_EQ(prefix + c.reason, vmrMessageOf(e));
    }

    // Not an AFP font.
    zorType3FontRepresentation other;
    other.setName("F1");
    zorType3FontBuilder builder;
    EXPECT_EQ("E114: Error while setting font. CharsetName: F1 Reason: Invalid input font representation",
              vmrMessageOf(vmrThrown([&] { builder.build(&other); })));
    // The record makers without a representation.
    zorAFPCharMetrics m;
    EXPECT_EQ(8, vmrCodeOf(vmrThrown([&] { builder.getCharInfo(nullptr, &m, false, 0, 0, 10); })));
    EXPECT_EQ(8, vmrCodeOf(vmrThrown([&] { builder.getSpaceCharInfo(nullptr, 0); })));
    Font f(threeChars());
    EXPECT_EQ("E114: Error while setting font. CharsetName: C0TEST00 Reason: Type3 font creation failed. Space "
              "character increment is less then zero (-1)",
              vmrMessageOf(vmrThrown([&] { builder.getSpaceCharInfo(f.rep.get(), -1); })));
}

namespace
{

class zorType3FontDrawnTest : public vmrSharedStreamTest
{
protected:
    // Places each code of codes on one line, draws the page and compares it
    // pel for pel with the bitmaps placed where their metrics say (A-space
    // right of the origin, top row ascender above the baseline).
    void drawAndCompare(zorAFPFontRepresentation& font, const std::vector<int>& codes)
    {
        zorType3FontBuilder builder;
        builder.setQuiet(true);
        std::unique_ptr<zorType3FontRepresentation> t3(
            static_cast<zorType3FontRepresentation*>(builder.build(&font)));
        ASSERT_NE(nullptr, t3);
        const int res = font.getShapeResolution();
        zorAFPFontMetrics* metrics = static_cast<zorAFPFontMetrics*>(font.getFontMetrics());

        vmrType3Page page{res, 0, 0, font.getHeight() / 10.0, {}};
        // Origins on whole points (pels that are a multiple of step): a
        // position a hair off a pel boundary may move a row in the renderer.
        const int step = res / std::gcd(res, 72);
        const int cell = (48 + step - 1) / step * step, lineHeight = (64 + step - 1) / step * step;
        const int margin = step, perLine = 24;
        int maxX = 0;
        for (size_t i = 0; i < codes.size(); ++i)
        {
            const int x = margin + (int)(i % perLine) * cell,
                      baseline = margin + lineHeight / 2 + (int)(i / perLine) * lineHeight;
            page.glyphs.push_back({codes[i], x, baseline});
            maxX = std::max(maxX, x + cell);
        }
        page.width = maxX + margin;
        page.height = page.glyphs.back().baseline + lineHeight / 2 + margin;
        const std::string pdf = vmrWriteType3Pdf(path("t3.pdf"), *t3, font.getFirstUsedChar(),
                                                 font.getLastUsedChar(), page);
        EXPECT_TRUE(vmrQpdfCheck(pdf));
        const vmrPbm drawn = vmrRenderMono(pdf, res);
        ASSERT_EQ(page.width, drawn.width);
        ASSERT_EQ(page.height, drawn.height);

        std::vector<unsigned char> want((size_t)page.width * (size_t)page.height, 0);
        char** ids = font.getUsedCharIdArray();
        for (const auto& g : page.glyphs)
        {
            auto* m = static_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(ids[g.code]));
            ASSERT_NE(nullptr, m);
            zorFontGlyph* bitmap = m->getFontGlyph();
            const int left = g.x + m->getASpace(0), top = g.baseline - m->getAscender(0);
            const int rowBytes = (bitmap->getWidth() + 7) / 8;
            for (int y = 0; y < bitmap->getHeight(); ++y)
                for (int x = 0; x < bitmap->getWidth(); ++x)
                    if ((bitmap->getData()[y * rowBytes + x / 8] >> (7 - x % 8)) & 1)
                        want[(size_t)(top + y) * (size_t)page.width + (size_t)(left + x)] = 1;
        }
        int differ = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                differ += drawn.ink(x, y) != (want[(size_t)y * (size_t)page.width + (size_t)x] != 0);
        EXPECT_EQ(0, differ);
    }
};

} // namespace

TEST_F(zorType3FontDrawnTest, HandMadeGlyphsDrawPelForPel)
{
    Font f(threeChars());
    f.map(65, "LA010000").map(66, "LB010000").map(67, "LC010000").map(68, "SM150000");
    drawAndCompare(*f.rep, {65, 66, 67, 65, 68});
}

TEST_F(zorType3FontDrawnTest, BdfBuiltCharacterSetsDrawPelForPel)
{
    for (const char* file : {"courR08.bdf", "helvB12.bdf"})
    {
        SCOPED_TRACE(file);
        const vmrBdfFont bdf = vmrReadBdf(vmrBdfPath(file));
        vmrFocaOptions o;
        o.names = false;
        feed(vmrFocaFromBdf(bdf, o));
        zorAFPFontParser parser;
        parser.setName("C0BDF000");
        parser.setQuietMode(true);
        std::unique_ptr<zorAFPFontRepresentation> font(
            static_cast<zorAFPFontRepresentation*>(parser.parse(&in)));
        ASSERT_NE(nullptr, font);
        // The first 190 characters at codes 33 onwards (no space code
        // point: every glyph is drawn).
        std::vector<std::string> names(256);
        std::vector<char*> ids(256, nullptr);
        std::vector<int> codes;
        for (int c = 33; c < 223 && (size_t)(c - 33) < bdf.glyphs.size(); ++c)
        {
            names[c] = vmrFocaGcgid((size_t)(c - 33));
            ids[c] = &names[c][0];
            codes.push_back(c);
        }
        font->setUsedCharIdArray(ids.data());
        font->setUsedCharCount((int)codes.size());
        font->setFirstUsedChar(codes.front());
        font->setLastUsedChar(codes.back());
        font->setSpaceCharCodePoint(-1);

        drawAndCompare(*font, codes);
    }
}
