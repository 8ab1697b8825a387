/*
 * Exercises character, font and glyph metrics: the values kept per rotation, the lookups among a
 * font's characters, and who deletes what. Numeric values fall back on slot 0, which answers for
 * unknown rotations and takes the first value set for another rotation while it is unset itself.
 * The lookup and glyph tests hand arrays made with new[] to a zorFontMetrics, which then deletes
 * them with their elements. Pointers a test keeps into such an array are usable only until it is
 * replaced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "zorFontMetrics.h"

namespace {

const int kORN7 = 7; // outside the four rotations

// Counts destructions, to see what the metrics delete.
struct CountedChar : zorAFPCharMetrics {
    // Shared by all instances, so a test has to reset it before it counts.
    static int deaths;
    ~CountedChar() override { ++deaths; }
};
int CountedChar::deaths = 0;

// The metrics delete the result once it is in their array. A null id makes an unnamed character.
zorCharMetrics* character(const char* id, int glyphIndex = -1)
{
    zorCharMetrics* c = new CountedChar();
    c->setId(id);
    c->setGlyphIndex(glyphIndex);
    return c;
}

} // namespace

TEST(zorFontMetricsTest, NewCharacterIsUnsetAndSlotZeroTakesTheFirstRotation)
{
    zorAFPCharMetrics c;
    EXPECT_EQ(0xFFFF, c.getWidth(ZOR_FONTLIB_ORN_0));
    EXPECT_EQ(-32768, c.getAscender(ZOR_FONTLIB_ORN_0));

    // Slot 0 is still unset, so it takes the 500 as well, while 180 keeps its unset value.
    c.setWidth(ZOR_FONTLIB_ORN_90, 500);
    EXPECT_EQ(500, c.getWidth(ZOR_FONTLIB_ORN_0));
    EXPECT_EQ(500, c.getWidth(ZOR_FONTLIB_ORN_90));
    EXPECT_EQ(0xFFFF, c.getWidth(ZOR_FONTLIB_ORN_180));
    // Setting rotation 0 itself overwrites the 500 that slot 0 had taken over; the slot for 90
    // keeps its own.
    c.setWidth(ZOR_FONTLIB_ORN_0, 480);
    c.setWidth(ZOR_FONTLIB_ORN_180, 470); // slot 0 is set: stays
    EXPECT_EQ(480, c.getWidth(ZOR_FONTLIB_ORN_0));
    EXPECT_EQ(500, c.getWidth(ZOR_FONTLIB_ORN_90));
    // Rotations outside the range, above or below it, read slot 0.
    EXPECT_EQ(480, c.getWidth(kORN7));
    EXPECT_EQ(480, c.getWidth(-1));

    // An unknown rotation stands for slot 0 only.
    c.setAscender(ZOR_FONTLIB_ORN_NONE, 700);
    EXPECT_EQ(700, c.getAscender(ZOR_FONTLIB_ORN_0));
    for (int o = 1; o <= 3; ++o)
        EXPECT_EQ(-32768, c.getAscender(o));
}

// Every per-rotation value of the AFP metrics: its unset value and the
// three slot rules, each through its own setter and getter.
TEST(zorFontMetricsTest, EveryRotationSlotFollowsTheRules)
{
    // Both objects serve all rows without a reset, so the unset check that opens a row also
    // notices a setter of an earlier row that wrote into the wrong value.
    zorAFPCharMetrics c;
    zorAFPFontMetrics m;
// Builds one row: the name for the trace, the unset value, and two lambdas that call the setter
// and getter of that name. They hold obj by reference, so c and m must live as long as the table.
// The cast to int lets 0xFFFF and -32768 be compared in one type.
#define SLOT(obj, name, unset) \
    {#name, unset, [&](int o, int v) { obj.set##name(o, v); }, [&](int o) { return int(obj.get##name(o)); }}
    struct Slot {
        const char* name;
        int unset;
        std::function<void(int, int)> set;
        std::function<int(int)> get;
    } slots[] = {
        SLOT(c, Width, 0xFFFF),          SLOT(c, Ascender, -32768),      SLOT(c, Descender, -32768),
        SLOT(c, ASpace, -32768),         SLOT(c, BSpace, 0xFFFF),        SLOT(c, CSpace, -32768),
        SLOT(c, BaselineOffset, -32768), SLOT(m, CapHeight, -32768),     SLOT(m, XHeight, -32768),
        SLOT(m, UnderscoreWidth, -32768), SLOT(m, UnderscorePosition, -32768),
        SLOT(m, CharacterIncrement, 0xFFFF), SLOT(m, MaxAscender, -32768), SLOT(m, MaxDescender, -32768),
        SLOT(m, MaxCharInc, 0xFFFF),     SLOT(m, SpaceCharacterIncrement, 0), SLOT(m, ASpace, -32768),
    };
#undef SLOT
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.name);
        for (int o = 0; o <= 4; ++o)
            EXPECT_EQ(s.unset, s.get(o));
        s.set(ZOR_FONTLIB_ORN_90, 500);
        EXPECT_EQ(500, s.get(ZOR_FONTLIB_ORN_0));
        EXPECT_EQ(500, s.get(ZOR_FONTLIB_ORN_90));
        EXPECT_EQ(s.unset, s.get(ZOR_FONTLIB_ORN_180));
        s.set(ZOR_FONTLIB_ORN_0, 480);
        s.set(ZOR_FONTLIB_ORN_270, 470); // slot 0 is set: it stays
        EXPECT_EQ(480, s.get(ZOR_FONTLIB_ORN_0));
        EXPECT_EQ(470, s.get(ZOR_FONTLIB_ORN_270));
        EXPECT_EQ(500, s.get(ZOR_FONTLIB_ORN_90));
        EXPECT_EQ(480, s.get(7));
    }
}

TEST(zorFontMetricsTest, FontWideValuesAndFlags)
{
    zorAFPFontMetrics m;
    // Unlike setAscender, which stores a value for ORN_NONE in slot 0, this setter ignores it, so
    // the slots still read 0xFFFF.
    m.setMaxCharInc(ZOR_FONTLIB_ORN_NONE, 700);
    for (int o = 0; o <= 4; ++o)
        EXPECT_EQ(0xFFFF, m.getMaxCharInc(o));
    // -70000 lies below -32768, the least value of 16 bits, and must come back whole from slot 0,
    // which takes it because it is unset.
    m.setASpace(ZOR_FONTLIB_ORN_180, -70000); // 32 bits wide
    EXPECT_EQ(-70000, m.getASpace(ZOR_FONTLIB_ORN_0));

    // Flags never stand in for rotation 0, and ignore unknown rotations.
    m.setUniformCharIncrement(ZOR_FONTLIB_ORN_90, true);
    m.setKern(ZOR_FONTLIB_ORN_NONE, true);
    m.setUniformASpace(kORN7, true);
    EXPECT_TRUE(m.isUniformCharIncrement(ZOR_FONTLIB_ORN_90));
    EXPECT_FALSE(m.isUniformCharIncrement(ZOR_FONTLIB_ORN_0));
    EXPECT_FALSE(m.isKerned(ZOR_FONTLIB_ORN_NONE));
    EXPECT_FALSE(m.isUniformASpace(ZOR_FONTLIB_ORN_0));
    // Writing with an unknown rotation is ignored, but reading with one answers from rotation 0,
    // so 7 reports true as soon as this flag is set.
    m.setKern(ZOR_FONTLIB_ORN_0, true);
    EXPECT_TRUE(m.isKerned(kORN7));
}

TEST(zorFontMetricsTest, OrientationSequenceKeepsFour)
{
    zorAFPFontMetrics m;
    // True for ORN_NONE before anything has been added.
    EXPECT_TRUE(m.isOrnExists(ZOR_FONTLIB_ORN_NONE));
    // ORN_NONE takes up a place like the others, so the first four fill the sequence and 180, the
    // fifth, is dropped.
    const ZOR_FONTLIB_ORIENTATION added[] = {ZOR_FONTLIB_ORN_90, ZOR_FONTLIB_ORN_0, ZOR_FONTLIB_ORN_270,
                                             ZOR_FONTLIB_ORN_NONE, ZOR_FONTLIB_ORN_180};
    for (ZOR_FONTLIB_ORIENTATION o : added)
        m.addOrnSequence(o);
    EXPECT_EQ(4, m.getOrientationCount());
    EXPECT_EQ(0, memcmp(added, m.getOrnSequence(), 4 * sizeof added[0]));
    EXPECT_FALSE(m.isOrnExists(ZOR_FONTLIB_ORN_180));
    EXPECT_TRUE(m.isOrnExists(ZOR_FONTLIB_ORN_270));
}

TEST(zorFontMetricsTest, IdentifierOfALaterRotationOnlyFillsAGap)
{
    zorAFPCharMetrics c;
    c.setId(ZOR_FONTLIB_ORN_180, nullptr);
    EXPECT_EQ(nullptr, c.getId());
    // Nothing is set yet, so 180 fills the gap, and 90 then finds it taken. Rotation 0 replaces
    // whatever is there, and its null clears the identifier.
    c.setId(ZOR_FONTLIB_ORN_180, "LA010000");
    c.setId(ZOR_FONTLIB_ORN_90, "LB010000");
    EXPECT_STREQ("LA010000", c.getId());
    c.setId(ZOR_FONTLIB_ORN_0, "LC010000");
    EXPECT_STREQ("LC010000", c.getId());
    c.setId(ZOR_FONTLIB_ORN_0, nullptr);
    EXPECT_EQ(nullptr, c.getId());
}

TEST(zorFontMetricsTest, LookupsFirstMatchCaseSensitive)
{
    CountedChar::deaths = 0;
    {
        zorFontMetrics m;
        EXPECT_EQ(nullptr, m.getCharMetrics("LA010000"));
        // Chosen for ties and gaps: LA010000 stands at positions 0 and 3, glyph index 7 at 2 and
        // 3, a null entry at 1 and an unnamed character at 4. The metrics own the array after the
        // next call, but the test goes on reading and renaming through chars.
        zorCharMetrics** chars = new zorCharMetrics*[5]{character("LA010000", 3), nullptr, character("LB010000", 7),
                                                       character("LA010000", 7), character(nullptr, 9)};
        m.setCharMetricsArr(chars, 5);
        EXPECT_EQ(chars[0], m.getCharMetrics("LA010000"));
        EXPECT_EQ(chars[2], m.getCharMetrics("LB010000"));
        EXPECT_EQ(nullptr, m.getCharMetrics("la010000"));
        // A null identifier matches nothing, not even the unnamed character at position 4.
        EXPECT_EQ(nullptr, m.getCharMetrics(static_cast<const char*>(nullptr)));
        // Ignoring case (the name map's lookup): the first holder, whether
        // the lookup scans or asks the index, and exact lookups between stay
        // exact.
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(chars[0], m.getCharMetrics("la010000", true));
            EXPECT_EQ(chars[2], m.getCharMetrics("Lb010000", true));
            EXPECT_EQ(nullptr, m.getCharMetrics("lb010000"));
        }
        // Identifiers set after lookups are seen by the next ones.
        for (int round = 0; round < 2; ++round) {
            // Round 0 renames LB010000 to LZ010000 and round 1 turns it back, so the lookups must
            // forget the old name in both directions. Asking twice covers a repeated lookup as
            // well as the first one after the change.
            chars[2]->setId(round ? "LB010000" : "LZ010000");
            for (int again = 0; again < 2; ++again) {
                EXPECT_EQ(round ? chars[2] : nullptr, m.getCharMetrics("LB010000"));
                EXPECT_EQ(round ? nullptr : chars[2], m.getCharMetrics("LZ010000"));
                EXPECT_EQ(chars[0], m.getCharMetrics("LA010000"));
            }
        }
        // The number is a glyph index, not a position: 7 belongs to positions 2 and 3 and the
        // first wins, while 4 gives null although the array has a position 4.
        EXPECT_EQ(chars[2], m.getCharMetrics(7));
        EXPECT_EQ(nullptr, m.getCharMetrics(-1));
        EXPECT_EQ(nullptr, m.getCharMetrics(4));

        // Replacing the array: the old characters go, lookups see the new ones.
        zorCharMetrics** next = new zorCharMetrics*[1]{character("LB010000")};
        // Deletes the array behind chars and its characters, so chars must not be used from here
        // on.
        m.setCharMetricsArr(next, 1);
        EXPECT_EQ(4, CountedChar::deaths); // the null entry is skipped
        EXPECT_EQ(nullptr, m.getCharMetrics("LA010000"));
        EXPECT_EQ(next[0], m.getCharMetrics("LB010000"));
        // With a null array the given count of 3 is stored as 0. The character in next is deleted,
        // the fifth death.
        m.setCharMetricsArr(nullptr, 3);
        EXPECT_EQ(nullptr, m.getCharMetricsArr());
        EXPECT_EQ(0, m.getCharMetricsCount());
        // Deleted with m at the closing brace, which makes 4 + 1 + 1 = 6; the last check stands
        // outside the block for that reason.
        m.setCharMetricsArr(new zorCharMetrics*[2]{character("X"), nullptr}, 2);
    }
    EXPECT_EQ(6, CountedChar::deaths);
}

TEST(zorFontMetricsTest, GlyphsAndTheirArray)
{
    zorFontGlyph g;
    const unsigned char bits[] = {0xF0, 0x0F};
    g.setData(bits, 2);
    EXPECT_EQ(2, g.getDataLen());
    EXPECT_EQ(0, memcmp(bits, g.getData(), 2));
    g.setData(nullptr, 9); // no bitmap, length unchanged
    EXPECT_EQ(nullptr, g.getData());
    EXPECT_EQ(2, g.getDataLen());

    zorFontMetrics m;
    m.setFontGlyphArr(new zorFontGlyph*[2]{new zorFontGlyph(), nullptr}, 2);
    // Position 1 gives null because its entry is null, 2 and -1 because they lie outside the
    // array.
    EXPECT_NE(nullptr, m.getFontGlyph(0));
    EXPECT_EQ(nullptr, m.getFontGlyph(1));
    EXPECT_EQ(nullptr, m.getFontGlyph(2));
    EXPECT_EQ(nullptr, m.getFontGlyph(-1));
    m.setFontGlyphArr(nullptr, 0);
    EXPECT_EQ(nullptr, m.getFontGlyphArr());
    EXPECT_EQ(0, m.getFontGlyphCount());
}

TEST(zorFontMetricsTest, CharactersFollowTheirGlyphWhenTheArrayIsReplaced)
{
    // A pattern map read again after the index replaces the glyphs the
    // characters borrowed: each takes the new glyph at its index, or none.
    zorFontMetrics m;
    zorFontGlyph* old0 = new zorFontGlyph();
    m.setFontGlyphArr(new zorFontGlyph*[2]{old0, new zorFontGlyph()}, 2);
    zorCharMetrics* a = new zorCharMetrics();
    zorCharMetrics* b = new zorCharMetrics();
    zorCharMetrics* own = new zorCharMetrics();
    zorFontGlyph elsewhere;
    a->setGlyphIndex(0);
    a->setFontGlyph(old0);
    b->setGlyphIndex(1);
    b->setFontGlyph(m.getFontGlyph(1));
    own->setGlyphIndex(0);
    own->setFontGlyph(&elsewhere); // not one of the array's: left alone
    // The characters must be in the metrics before the glyph array is replaced, since that is when
    // their glyph pointers are updated.
    m.setCharMetricsArr(new zorCharMetrics*[3]{a, b, own}, 3);

    zorFontGlyph* new0 = new zorFontGlyph();
    // old0 is deleted here. a has index 0 and gets new0; b has index 1, beyond the new array of
    // one, and gets null.
    m.setFontGlyphArr(new zorFontGlyph*[1]{new0}, 1);
    EXPECT_EQ(new0, a->getFontGlyph());
    EXPECT_EQ(nullptr, b->getFontGlyph());
    EXPECT_EQ(&elsewhere, own->getFontGlyph());
    // Deleting the array also clears the pointers borrowed from it.
    m.deleteFontGlyphArr();
    EXPECT_EQ(nullptr, a->getFontGlyph());
    // elsewhere is declared after m and so destroyed before it. Clearing the pointer keeps m from
    // holding a glyph that is gone when its own destructor runs.
    own->setFontGlyph(nullptr);
}
