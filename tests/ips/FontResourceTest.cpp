/*
 * Checks the font header, its width lookup and the font resource that owns header, glyphs and
 * encoding tables. Width arrays are built on the heap and handed to the header, which frees them;
 * what an id finds in them then depends on the font type at the time of the call. The resource
 * owns its members in the same way, so deleting it reaches down to the extracted font file on
 * disk. Several tests have few visible checks on memory and rely on a leak or use-after-free
 * detector to see ownership mistakes.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "vmrTestSupport.h"

using namespace de::tovi::ips;

namespace {

// Largest int32_t, which the getters return for a rotation that has no value.
const int32_t kNotSet = 2147483647;

// Member pointers let one test body run over every setter and getter pair, so a new per-rotation
// value only needs a row in the table below.
struct PerRotation {
    const char* name;
    void (FontHeader::*set)(ORIENTATION, int32_t);
    int32_t (FontHeader::*get)(ORIENTATION) const;
};
const PerRotation kPerRotation[] = {
    {"MaxAscender", &FontHeader::setMaxAscender, &FontHeader::getMaxAscender},
    {"MaxDescender", &FontHeader::setMaxDescender, &FontHeader::getMaxDescender},
    {"MaxCharInc", &FontHeader::setMaxCharInc, &FontHeader::getMaxCharInc},
    {"CapHeight", &FontHeader::setCapHeight, &FontHeader::getCapHeight},
    {"XHeight", &FontHeader::setXHeight, &FontHeader::getXHeight},
    {"UnderscoreWidth", &FontHeader::setUnderscoreWidth, &FontHeader::getUnderscoreWidth},
    {"UnderscorePosition", &FontHeader::setUnderscorePosition, &FontHeader::getUnderscorePosition},
};

// Takes any int on purpose: the tests also need orientations outside the enum, such as 7 and -1.
ORIENTATION rot(int r)
{
    return static_cast<ORIENTATION>(r);
}

TEST(FontResourceTest, PerRotationValuesFallBackToRotationZero)
{
    for (const PerRotation& p : kPerRotation) {
        SCOPED_TRACE(p.name);
        FontHeader h;
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(kNotSet, (h.*p.get)(rot(r)));

        (h.*p.set)(rot(2), 500);
        // The first value set, here for rotation 2, also fills the still empty rotation 0.
        EXPECT_EQ(500, (h.*p.get)(rot(0)));
        EXPECT_EQ(500, (h.*p.get)(rot(2)));
        (h.*p.set)(rot(1), 400);
        // Rotation 0 already holds 500, so setting rotation 1 to 400 no longer changes it.
        EXPECT_EQ(500, (h.*p.get)(rot(0)));
        EXPECT_EQ(400, (h.*p.get)(rot(1)));
        // Rotation 3 is valid but was never set, so it reports that and does not borrow from
        // rotation 0. Only numbers outside 0 to 3, such as 7 and -1 below, are read as rotation 0.
        EXPECT_EQ(kNotSet, (h.*p.get)(rot(3)));
        EXPECT_EQ(500, (h.*p.get)(rot(7)));
        EXPECT_EQ(500, (h.*p.get)(rot(-1)));

        // Rotations outside 0 to 3 store nothing; rotation 0 touches no other.
        (h.*p.set)(rot(4), 1);
        (h.*p.set)(rot(-1), 1);
        (h.*p.set)(rot(0), 300);
        EXPECT_EQ(300, (h.*p.get)(rot(0)));
        EXPECT_EQ(400, (h.*p.get)(rot(1)));
        EXPECT_EQ(500, (h.*p.get)(rot(2)));
        EXPECT_EQ(kNotSet, (h.*p.get)(rot(3)));
    }
}

TEST(FontResourceTest, ANewHeaderIsUndetermined)
{
    FontHeader h;
    EXPECT_EQ(FONT_TYPE_UNDETERMINED, h.getFontType());
    // Pins the number as well as the name, since a test below passes font types as plain numbers.
    EXPECT_EQ(14, h.getFontType());
    EXPECT_EQ(nullptr, h.getName());
    EXPECT_EQ(nullptr, h.getWidthExcept());
    EXPECT_EQ(0, h.getWidthExceptCount());
    EXPECT_FALSE(h.isWidthArrayExists());
    h.setFontTypeFaceName("Helvetica");
    h.setFontTypeFaceName("Arial");
    EXPECT_STREQ("Arial", h.getFontTypeFaceName());
}

// Width arrays as the builder hands them over.
_WidthExcept** ranges(std::initializer_list<_WidthExcept> list)
{
    // The array and each entry come from new, and the header that receives them frees both. A
    // caller must not keep or delete them after handing them over.
    _WidthExcept** entries = new _WidthExcept*[list.size()];
    int i = 0;
    for (const _WidthExcept& e : list)
        entries[i++] = new _WidthExcept(e);
    return entries;
}

TEST(FontResourceTest, CompositeFontsFindWidthsByRange)
{
    FontHeader h;
    h.setFontType(FONT_TYPE_CID);
    // With no array set the lookup answers 0.0 and must not touch the null pointer.
    EXPECT_EQ(0.0, h.getWidthExcept(15));
    h.setWidthExcept(ranges({{10, 20, 0.5}, {30, 30, 0.7}, {100, 4294967295u, 0.9}}), 3);
    // Both ends of a range belong to it: 10 and 20 find 0.5, while 9, 25 and 31 fall outside or
    // between ranges and give 0.0. An id is compared as unsigned, so -1 becomes 4294967295 and
    // lands in the last range with width 0.9.
    struct Case {
        int id;
        double width;
    } cases[] = {{9, 0.0},  {10, 0.5}, {15, 0.5},  {20, 0.5}, {25, 0.0},
                 {30, 0.7}, {31, 0.0}, {100, 0.9}, {-1, 0.9}, {0, 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.width, h.getWidthExcept(c.id)) << c.id;

    // Many ranges: every one is found.
    const int n = 1000;
    // Range i covers 3i and 3i+1 and leaves 3i+2 as a gap. For i = 2 that is 6 to 7 with width
    // 2.0, and id 8 must find nothing. The ranges are in ascending order.
    _WidthExcept** many = new _WidthExcept*[n];
    for (int i = 0; i < n; ++i)
        many[i] = new _WidthExcept{static_cast<uint32_t>(3 * i), static_cast<uint32_t>(3 * i + 1),
                                   static_cast<double>(i)};
    h.setWidthExcept(many, n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(i, h.getWidthExcept(3 * i + 1));
        ASSERT_EQ(0.0, h.getWidthExcept(3 * i + 2));
    }
}

TEST(FontResourceTest, SimpleFontsFindWidthsByCode)
{
    for (FONT_TYPE type : {FONT_TYPE_TYPE1, FONT_TYPE_TRUETYPE}) {
        FontHeader h;
        h.setFontType(type);
        // The empty parentheses set all 256 pointers to null. Codes without a width are recognised
        // by that null, so an uninitialised array would be read through stray pointers.
        _WidthExcept** codes = new _WidthExcept*[256]();
        codes[66] = new _WidthExcept{66, 66, 0.25};
        h.setWidthExcept(codes, 256);
        // For these types the id is the index into the array. Code 65 is inside it but has a null
        // slot and gives -1.0, whereas 256 and -1 lie outside and give 0.0, so callers can tell
        // the two apart.
        struct Case {
            int id;
            double width;
        } cases[] = {{66, 0.25}, {65, -1.0}, {256, 0.0}, {-1, 0.0}};
        for (const Case& c : cases)
            EXPECT_EQ(c.width, h.getWidthExcept(c.id)) << c.id;
        EXPECT_EQ(0.25, h.getWidthExceptAt(66));
    }

    // Other kinds look nothing up, whatever the array holds.
    for (int type : {4, 5, 9, 10, 11, 12, 13, 14}) {
        // The one range, 0 to 300, would match id 0 if it were searched, so a result of 0.0 shows
        // that the type alone decides.
        FontHeader h;
        h.setWidthExcept(ranges({{0, 300, 1.0}}), 1);
        h.setFontType(static_cast<FONT_TYPE>(type));
        EXPECT_EQ(0.0, h.getWidthExcept(0)) << type;
    }
}

TEST(FontResourceTest, WidthArraysAreFreedWhenReplacedOrEmpty)
{
    FontHeader h;
    h.setWidthExcept(ranges({{1, 2, 1.0}, {3, 4, 2.0}}), 2);
    // Replacing the array has to free both old entries as well as the array that held them.
    h.setWidthExcept(ranges({{5, 6, 3.0}}), 1);
    h.setWidthExcept(h.getWidthExcept(), 1); // the held array again
    EXPECT_EQ(1, h.getWidthExceptCount());
    // The type may come after the array because the lookup method is chosen on each call. Reading
    // 3.0 here also proves that passing the held array again did not free it.
    h.setFontType(FONT_TYPE_CID);
    EXPECT_EQ(3.0, h.getWidthExcept(5));
    // An array with no entries is freed too (ASan reports a leak otherwise).
    h.setWidthExcept(new _WidthExcept*[4](), 0);
    h.deleteWidthExcept();
    EXPECT_EQ(nullptr, h.getWidthExcept());
    // Nothing replaces this array later, so the header has to free it without help from the test.
    h.setWidthExcept(new _WidthExcept*[4](), 0);
}

TEST(FontResourceTest, EncodingTablesIterateThroughOneCursor)
{
    FontResource font;
    // A null table is ignored and does not even create the collection.
    font.addEncodingTableResource(nullptr);
    EXPECT_EQ(nullptr, font.getEncodingCollection());
    EXPECT_EQ(nullptr, font.getFirstEncodingTableResource());
    EXPECT_EQ(nullptr, font.getNextEncodingTableResource());

    EncodingTableResource* first = new EncodingTableResource(256);
    EncodingTableResource* second = new EncodingTableResource(10);
    font.addEncodingTableResource(first);
    font.addEncodingTableResource(second);
    EXPECT_EQ(first, font.getFirstEncodingTableResource());
    EXPECT_EQ(second, font.getNextEncodingTableResource());
    // At the end the cursor stays there and keeps answering null until
    // getFirstEncodingTableResource puts it back to the start.
    EXPECT_EQ(nullptr, font.getNextEncodingTableResource());
    EXPECT_EQ(nullptr, font.getNextEncodingTableResource());
    EXPECT_EQ(first, font.getFirstEncodingTableResource());

    // A new collection replaces (and frees) the old one with its tables.
    font.setEncodingCollection(new EncodingCollection());
    EXPECT_EQ(nullptr, font.getFirstEncodingTableResource());
}

class FontResourceFileTest : public vmrTempDirTest {};

TEST_F(FontResourceFileTest, MembersAreOwnedAndReplaced)
{
    const std::string file = path("extracted.ttf");
    ASSERT_TRUE(vmrWriteFile(file, {0, 1, 0, 0}));
    FontResource* font = new FontResource();
    font->setHeader(new FontHeader());
    // The second header replaces the first, which the font must free.
    font->setHeader(new FontHeader());
    FileGlyphCollection* glyphs = new FileGlyphCollection();
    glyphs->setFilename(file.c_str());
    glyphs->setDeleteFile(true);
    font->setGlyphCollection(glyphs);
    font->setGlyphCollection(glyphs); // the held one again: kept
    EXPECT_EQ(glyphs, font->getGlyphCollection());
    EXPECT_EQ(0, access(file.c_str(), F_OK));
    font->addEncodingTableResource(new EncodingTableResource(1));
    // The font deletes its glyph collection, and that collection removes the file because its
    // delete flag is set. The file was still there just before, so setting the same collection
    // twice did not delete it early.
    delete font;
    EXPECT_NE(0, access(file.c_str(), F_OK));
}

} // namespace
