// The AFP character set builder (Type 3 fonts of PDF input into raster
// character sets) and the AFP code page builder, read back through the AFP
// writer's resource objects the representations carry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ResCharacterSet.h"
#include "ResCodePage.h"
#include "vmrTestSupport.h"
#include "zorAFPCPBuilder.h"
#include "zorAFPCSBuilder.h"
#include "zorAFPResourceRepresentation.h"
#include "zorCodePage.h"
#include "zorType3FontRepresentation.h"

namespace
{

// One character of a test font. The metrics are floats so that rounding can be tested; the bitmap
// size is in whole pels.
struct T3Char
{
    const char* id;
    const char* alias; // null: none
    float width, ascender, descender, aSpace;
    int w, h; // bitmap
};

// A Type 3 font as the PDF input leaves it: 10 points, 240 pels, one
// bitmap per character.
struct T3Font
{
    std::unique_ptr<zorType3FontRepresentation> rep{new zorType3FontRepresentation()};
    // Handed to rep in the constructor. The raw pointer is kept so that a test can still change
    // the metrics before it calls build.
    zorType3FontMetrics* metrics = new zorType3FontMetrics();

    explicit T3Font(const std::vector<T3Char>& chars)
    {
        rep->setName("T3Font");
        rep->setUniqueId("F0000001");
        // The height counts tenths of a point: 100 is 10 points.
        rep->setHeight(100);
        rep->setFontResolution(240);
        rep->setFirstUsedChar(32);
        rep->setLastUsedChar(126);
        rep->setFontMetrics(metrics);
        const int n = (int)chars.size();
        zorCharMetrics** cm = new zorCharMetrics*[n];
        zorFontGlyph** glyphs = new zorFontGlyph*[n];
        for (int i = 0; i < n; ++i)
        {
            const T3Char& c = chars[i];
            glyphs[i] = new zorFontGlyph();
            glyphs[i]->setWidth((uint16_t)c.w);
            glyphs[i]->setHeight((uint16_t)c.h);
            // Rows are padded to whole bytes, so 24 by 30 pels take 3 * 30 = 90 bytes, and so do
            // 20 by 30. Character 0 is filled with 0x11, character 1 with 0x22 and so on, which
            // shows whose bitmap ended up where. The values stay distinct for up to 15 characters.
            std::vector<unsigned char> bits((size_t)((c.w + 7) / 8 * c.h), (unsigned char)(0x11 * (i + 1)));
            glyphs[i]->setData(bits.data(), (int32_t)bits.size());
            zorType3CharMetrics* m = new zorType3CharMetrics();
            m->setId(c.id);
            m->setAliasId(c.alias);
            m->setWidth(c.width);
            m->setAscender(c.ascender);
            m->setDescender(c.descender);
            m->setASpace(c.aSpace);
            m->setBSpace((float)c.w);
            // Chosen so that the A, B and C spaces add up to the character's width: 20.6 with a
            // bitmap of 8 and an A space of 1.5 leaves 11.1.
            m->setCSpace(c.width - c.w - c.aSpace);
            // Ties the metrics to the bitmap of the same position; a test can break this link to
            // get a character without a glyph.
            m->setGlyphIndex(i);
            cm[i] = m;
        }
        metrics->setFontGlyphArr(glyphs, n);
        metrics->setCharMetricsArr(cm, n);
    }

    std::unique_ptr<zorAFPCSRepresentation> build()
    {
        // The builder returns a base class pointer, hence the cast, and the caller owns the
        // result. A null result passes through as null. The source font stays with this struct.
        zorAFPCSBuilder builder;
        return std::unique_ptr<zorAFPCSRepresentation>(static_cast<zorAFPCSRepresentation*>(builder.build(rep.get())));
    }
};

// A representation of another font technology.
struct OtherFont : zorFontRepresentation
{
    // Only the type matters: the builder refuses the font by it and names TrueType in the message.
    ZOR_REP_TYPE getType() override { return ZOR_REP_TRUETYPE; }
};

} // namespace

TEST(zorAFPCSBuilderTest, UniformBoxAndMaximumBox)
{
    struct
    {
        // Width of the second bitmap. With 24 both boxes are equal and the flag 0x02 is set; with
        // 20 they differ and it is not, while the maximum box stays 24 by 30.
        int secondWidth;
        unsigned char flags;
    } cases[] = {{24, 0x02}, {20, 0x00}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.secondWidth);
        T3Font f({{"LA010000", nullptr, 24, 20, 10, 0, 24, 30}, {"LB010000", nullptr, 24, 20, 10, 0, c.secondWidth, 30}});
        auto cs = f.build();
        ASSERT_NE(nullptr, cs);
        EXPECT_EQ(ZOR_REP_AFP_CHARSET, cs->getType());
        zor::afp::ResCharacterSet* set = cs->getResCharacterSet();
        ASSERT_NE(nullptr, set);
        EXPECT_STREQ("F0000001", set->getName());
        EXPECT_EQ(2, set->getFontType());
        EXPECT_TRUE(set->isInitialized());
        zor::afp::FontControl* control = set->getFontControl();
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(c.flags, control->getFontUseFlags());
        EXPECT_EQ(24, control->getMaxCharBoxWidth());
        EXPECT_EQ(30, control->getMaxCharBoxHeight());
        EXPECT_EQ(240, control->getXUnitsPerUnitBase());
        EXPECT_EQ(240, control->getYShapeResolution());
        EXPECT_EQ(zor::afp::FontControl::UNIT_BASE_TEN_INCHES, control->getXUnitBase());
        // One pattern per glyph, each index entry pointing at its own.
        ASSERT_EQ(2u, set->getPatterns().size());
        EXPECT_EQ(c.secondWidth, set->getPatterns()[1].width);
        // 0x22 is the fill of the second character. The size is 90 in both cases because 20 pels
        // also round up to 3 bytes.
        EXPECT_EQ(std::vector<unsigned char>(90, 0x22), set->getPatterns()[1].data);
        ASSERT_EQ(2u, set->getFontIndex(0).size());
        EXPECT_EQ(1u, set->getFontIndex(0)[1].patternIndex);
        // Only the index of the first orientation is filled.
        EXPECT_TRUE(set->getFontIndex(1).empty());
    }
}

TEST(zorAFPCSBuilderTest, RoundedMetricsAndBaselineOffsets)
{
    // Increment, ascender and descender go to the nearest whole number: 20.6 gives 21, 12.4 gives
    // 12 and 3.6 gives 4. The A space goes down instead: 1.5 gives 1 and -2.5 gives -3.
    T3Font f({{"LA010000", nullptr, 20.6f, 12.4f, 3.6f, 1.5f, 8, 16},
              {"LB010000", nullptr, 20, 0, 5, -2.5f, 8, 5},
              {"LC010000", nullptr, 20, -2, 1, 0, 8, 1}});
    auto cs = f.build();
    ASSERT_NE(nullptr, cs);
    const auto& index = cs->getResCharacterSet()->getFontIndex(0);
    ASSERT_EQ(3u, index.size());
    struct
    {
        const char* id;
        // The offset is the ascender when that is above 0, as with 12 in the first row. Otherwise
        // it is the negated descender: ascender 0 with descender 5 gives -5, and -2 with 1 gives
        // -1.
        int increment, aSpace, ascender, descender, offset;
    } want[] = {{"LA010000", 21, 1, 12, 4, 12}, {"LB010000", 20, -3, 0, 5, -5}, {"LC010000", 20, 0, -2, 1, -1}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(want[i].id);
        const zor::afp::_CharacterDetails& d = index[i].details;
        EXPECT_STREQ(want[i].id, d.gcgid);
        EXPECT_EQ(want[i].increment, d.charIncrement);
        EXPECT_EQ(want[i].aSpace, d.aSpace);
        EXPECT_EQ(want[i].ascender, d.ascender);
        EXPECT_EQ(want[i].descender, d.descender);
        EXPECT_EQ(want[i].offset, d.baselineOffset);
    }
    // The orientation and position carry what the index collected.
    const auto& fno = cs->getResCharacterSet()->getFontOrientations();
    ASSERT_EQ(1u, fno.size());
    EXPECT_EQ(12, fno[0].maxBaselineOffset);
    EXPECT_EQ(21, fno[0].maxCharIncrement);
    // The largest ascender, 12, plus the largest descender, 5. They come from different
    // characters; the first one alone has only 12 + 4 = 16.
    EXPECT_EQ(17, fno[0].maxBaselineExtent);
    // The cast reads the 16 bits as a signed number, since the smallest A space may be negative.
    EXPECT_EQ(-3, (int16_t)fno[0].minASpace);
    const auto& fnp = cs->getResCharacterSet()->getFontPositions();
    ASSERT_EQ(1u, fnp.size());
    EXPECT_EQ(12, fnp[0].maxAscender);
    EXPECT_EQ(5, fnp[0].maxDescender);
}

TEST(zorAFPCSBuilderTest, DescriptorSizesAndBaselineIncrement)
{
    T3Font f({{"LA010000", nullptr, 24, 20, 10, 0, 24, 30}});
    // Has to be set before build. The fraction is dropped, not rounded: 7.9 becomes 7 below.
    f.metrics->setSpaceCharIncrement(7.9f);
    auto cs = f.build();
    ASSERT_NE(nullptr, cs);
    const zor::afp::FontDescriptor* d = cs->getResCharacterSet()->getFontDescriptor();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(100, d->nominalVerticalSize);
    EXPECT_EQ(100, d->maxVerticalSize);
    // Not uniform: two thirds of the height, rounded.
    EXPECT_EQ(67, d->nominalHorizontalSize);
    EXPECT_FALSE(d->hasFamilyName);
    const auto& fno = cs->getResCharacterSet()->getFontOrientations();
    ASSERT_EQ(1u, fno.size());
    // 240 / (72 / 15): one and a half times the point size in pels.
    EXPECT_EQ(50, fno[0].defaultBaselineIncrement);
    EXPECT_EQ(7, fno[0].spaceCharIncrement);

    // Uniform: the width of the character with glyph index 0.
    T3Font u({{"LA010000", nullptr, 24.4f, 20, 10, 0, 24, 30}});
    u.rep->setUniformCharIncrement(true);
    // The assignment deletes the first representation, and d and fno refer into it, so neither may
    // be used from here on.
    cs = u.build();
    EXPECT_EQ(24, cs->getResCharacterSet()->getFontDescriptor()->nominalHorizontalSize);
}

TEST(zorAFPCSBuilderTest, IdentifiersInOrderAndOnceIgnoringCase)
{
    // Aliases rule when both have one; identifiers differing in case only
    // are written once (the first in byte order), even with others sorting
    // between them.
    T3Font f({{"g3", nullptr, 20, 10, 0, 0, 8, 10},
              {"G3", nullptr, 20, 10, 0, 0, 8, 10},
              {"a1", nullptr, 20, 10, 0, 0, 8, 10},
              {"z9", "AA000000", 20, 10, 0, 0, 8, 10},
              {"b2", "AB000000", 20, 10, 0, 0, 8, 10}});
    auto cs = f.build();
    ASSERT_NE(nullptr, cs);
    std::vector<std::string> ids;
    for (const auto& e : cs->getResCharacterSet()->getFontIndex(0))
        ids.push_back(e.gcgid);
    // Names are compared byte by byte, so upper case comes first: G3 stands before a1, and g3 is
    // dropped as its repetition. z9 and b2 are compared and written by their aliases, which puts
    // AA000000 before AB000000 although b2 sorts before z9. a1 has no alias and is compared by its
    // identifier.
    EXPECT_EQ((std::vector<std::string>{"G3", "a1", "AA000000", "AB000000"}), ids);
}

TEST(zorAFPCSBuilderTest, NoCharacterAddedLeavesTheCollectorsUnset)
{
    T3Font f({{"LA010000", nullptr, 20, 10, 0, 0, 8, 10}});
    // The glyph index points past the glyph array: skipped.
    f.metrics->getCharMetricsArr()[0]->setGlyphIndex(5);
    auto cs = f.build();
    ASSERT_NE(nullptr, cs);
    EXPECT_TRUE(cs->getResCharacterSet()->getFontIndex(0).empty());
    const auto& fno = cs->getResCharacterSet()->getFontOrientations()[0];
    // The collectors still hold their starting values. The minimum starts at the highest value and
    // the maxima at the lowest, so that the first real character replaces them; with none added
    // they reach the result as they are.
    EXPECT_EQ(32767, fno.minASpace);
    EXPECT_EQ(0, fno.maxBaselineExtent);
    const auto& fnp = cs->getResCharacterSet()->getFontPositions()[0];
    EXPECT_EQ(-32767, (int16_t)fnp.maxAscender);
    EXPECT_EQ(-32767, (int16_t)fnp.maxDescender);
}

// There are three outcomes: a null font gives null without an error, another font technology gives
// E039, and a Type 3 font lacking needed data gives E040 with the font name and a reason.
TEST(zorAFPCSBuilderTest, FontsItCannotConvert)
{
    // One builder serves all the cases, so the E040 rows run on a builder that has already thrown.
    zorAFPCSBuilder builder;
    EXPECT_EQ(nullptr, builder.build(nullptr));
    OtherFont other;
    EXPECT_EQ("E039: Conversion of TrueType font to AFP Characterset font not yet supported",
              vmrMessageOf(vmrThrown([&] { builder.build(&other); })));

    const std::string prefix = "E040: Conversion of TYPE3 font to AFP Characterset font failed. FontName: T3Font Reason: ";
    struct
    {
        const char* what;
        // Spoils one thing in an otherwise complete font, so the reason in the message can come
        // from that change alone.
        void (*change)(T3Font&);
        std::string reason;
    } cases[] = {
        {"no metrics", [](T3Font& f) { f.rep->setFontMetrics(nullptr); }, "Font metrics is null"},
        {"inverted range",
         [](T3Font& f) {
             f.rep->setFirstUsedChar(65);
             f.rep->setLastUsedChar(32);
         },
         "Code point of last character (32) is less than the code point of first character (65)"},
        {"no character metrics", [](T3Font& f) { f.metrics->setCharMetricsArr(nullptr, 0); },
         "Character Metrics information not available"},
        {"no glyphs", [](T3Font& f) { f.metrics->setFontGlyphArr(nullptr, 0); },
         "Character Glyphs information not available"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        T3Font f({{"LA010000", nullptr, 20, 10, 0, 0, 8, 10}});
        c.change(f);
        // The delete releases the representation in case build returns one instead of throwing;
        // the assertion below then reports the missing exception.
        zorException* e = vmrThrown([&] { delete builder.build(f.rep.get()); });
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(40, e->getErrorCode());
        EXPECT_EQ(prefix + c.reason, vmrMessageOf(e));
    }
}

namespace
{

// A code page named CP000001 with the space at 0x40.
std::unique_ptr<zorCodePage> codePage(std::initializer_list<std::pair<int, const char*>> names)
{
    // The table is created for 256 code points before names are entered into it. A pair may carry
    // a null name, which leaves its code point without one.
    std::unique_ptr<zorCodePage> page(new zorCodePage());
    page->setCodePageName("CP000001");
    page->setSpaceCharCodePoint(0x40);
    page->createAndInitMappingTable(256);
    for (const auto& n : names)
        page->setCharName(n.first, n.second);
    return page;
}

std::vector<std::string> entries(const zor::afp::ResCodePage& cp)
{
    // Gives each entry as code point and name, such as "C1=ZZ000000", in the order the code page
    // holds them, so one comparison checks both order and names.
    std::vector<std::string> out;
    for (const auto& e : cp.getCodePoints())
    {
        char b[32];
        std::snprintf(b, sizeof b, "%02X=%s", e.codePoint, e.gcgid.c_str());
        out.push_back(b);
    }
    return out;
}

} // namespace

TEST(zorAFPCPBuilderTest, OrderOfTheCodePointsAndTheDefaultCharacter)
{
    // C1 is written under its different name but, as the others have none,
    // sorts by its character name; F0 has no name at all and is skipped.
    const std::vector<std::string> byName = {"C2=LA010000", "C1=ZZ000000", "81=LB010000", "40=SP010000"};
    const std::vector<std::string> byCode = {"40=SP010000", "81=LB010000", "C1=ZZ000000", "C2=LA010000"};
    struct
    {
        unsigned char flags;
        bool forced;
        const std::vector<std::string>& order;
    } cases[] = {{0x08, true, byName}, {0x88, true, byCode}, {0x08, false, byCode}, {0x00, false, byCode}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.flags) + (c.forced ? " forced" : ""));
        // Five code points go in and four come out, because 0xF0 has no name.
        auto page = codePage({{0x40, "SP010000"}, {0x81, "LB010000"}, {0xC1, "LA020000"}, {0xC2, "LA010000"},
                              {0xF0, nullptr}});
        page->setDifferentName(0xC1, "ZZ000000");
        page->setUseFlags(c.flags);
        page->setForceUseFlags(c.forced);
        zorAFPCPBuilder builder;
        std::unique_ptr<zorAFPCPRepresentation> rep(static_cast<zorAFPCPRepresentation*>(builder.build(page.get())));
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ(ZOR_REP_AFP_CODEPAGE, rep->getType());
        const zor::afp::ResCodePage* cp = rep->getResCodePage();
        ASSERT_NE(nullptr, cp);
        EXPECT_EQ(c.order, entries(*cp));
        ASSERT_NE(nullptr, cp->getControl());
        // The default character is the first entry written, so it changes with the order: LA010000
        // by name and SP010000 by code point. substr(3) cuts off the code, as in "C2=".
        EXPECT_EQ(c.order[0].substr(3), cp->getControl()->getDefaultGCGID());
        EXPECT_EQ(c.flags, cp->getControl()->getCodePageUseFlags());
        EXPECT_EQ(0x40, cp->getControl()->getSpaceCharSection());
        EXPECT_EQ(0x40, cp->getControl()->getSpaceCharCodePoint());
        EXPECT_EQ(10, cp->getControl()->getRepeatingGroupLength());
        ASSERT_NE(nullptr, cp->getDescriptor());
        EXPECT_EQ("CP000001", cp->getDescriptor()->getDescription());
        EXPECT_EQ(0x6100, cp->getDescriptor()->getEncodingScheme());
        EXPECT_STREQ("CP000001", cp->getName());
        EXPECT_TRUE(cp->isInitialized());
    }
}

TEST(zorAFPCPBuilderTest, DifferentNamesCompareWhenBothHaveOne)
{
    // The character names alone would put 0x82 first, LA010000 before LB010000. Both code points
    // have a different name, so those decide, and AA000000 puts 0x81 first.
    auto page = codePage({{0x81, "LB010000"}, {0x82, "LA010000"}});
    page->setDifferentName(0x81, "AA000000");
    page->setDifferentName(0x82, "ZZ000000");
    page->setUseFlags(0x08);
    page->setForceUseFlags(true);
    zorAFPCPBuilder builder;
    std::unique_ptr<zorAFPCPRepresentation> rep(static_cast<zorAFPCPRepresentation*>(builder.build(page.get())));
    EXPECT_EQ((std::vector<std::string>{"81=AA000000", "82=ZZ000000"}), entries(*rep->getResCodePage()));
}

TEST(zorAFPCPBuilderTest, CodePageWithoutMapping)
{
    zorCodePage page;
    zorAFPCPBuilder builder;
    // The casts select the overload, one for a code page and one for a general representation;
    // both return null for a null argument.
    EXPECT_EQ(nullptr, builder.build((zorCodePage*)nullptr));
    EXPECT_EQ(nullptr, builder.build((zorRepresentation*)nullptr));
    // A page without a mapping table is not refused: the result is a code page with no entries and
    // an empty default character.
    std::unique_ptr<zorAFPCPRepresentation> rep(static_cast<zorAFPCPRepresentation*>(builder.build(&page)));
    ASSERT_NE(nullptr, rep);
    EXPECT_TRUE(rep->getResCodePage()->getCodePoints().empty());
    EXPECT_EQ("", rep->getResCodePage()->getControl()->getDefaultGCGID());
    // No name was set on the page, and the resource then carries the text "(null)" rather than a
    // null pointer.
    EXPECT_STREQ("(null)", rep->getResCodePage()->getName());
}
