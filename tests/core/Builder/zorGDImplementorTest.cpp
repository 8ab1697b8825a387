#include <gtest/gtest.h>

#include <gd.h>

#include <cstring>
#include <memory>
#include <string>

#include "zorGDImplementor.h"

namespace {

gdImagePtr imageOf(zorImageHandle* h)
{
    return static_cast<zorGDImageHandle*>(h)->getImage();
}

std::string rgb(gdImagePtr img, int x, int y)
{
    const int c = gdImageGetPixel(img, x, y);
    char out[8];
    snprintf(out, sizeof out, "%02X%02X%02X", gdImageRed(img, c), gdImageGreen(img, c), gdImageBlue(img, c));
    return out;
}

} // namespace

TEST(zorGDImplementorTest, PackedRowsOfEveryDepth)
{
    zorGDImplementor gd;
    _zorRGBQuad table[16] = {{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}, {0, 0, 0xFF, 0}};
    struct Case {
        int bits;
        bool trueColour;
        unsigned char row[8]; // one row, padded to four bytes
        const char* pels[3];  // colours of x = 0, 1, 2
    } cases[] = {
        {1, false, {0xA0}, {"000000", "FFFFFF", "000000"}},
        {4, false, {0x12, 0x00}, {"000000", "FF0000", "FFFFFF"}},
        {8, true, {2, 1, 0}, {"FF0000", "000000", "FFFFFF"}},
        {24, false, {0x10, 0x20, 0x30, 0, 0, 0, 0xFF, 0xFF}, {"302010", "000000", "00FFFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        unsigned char rows[16] = {0};
        memcpy(rows, c.row, sizeof c.row);
        const unsigned long size = c.bits == 24 ? 12 : 4;
        std::unique_ptr<zorImageHandle> h(gd.createImageHandle(3, 1, c.bits, 16, table, rows, size, -1, c.trueColour));
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(3, h->getWidth());
        EXPECT_EQ(1, h->getHeight());
        EXPECT_EQ(c.trueColour, gdImageTrueColor(imageOf(h.get())) != 0);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(c.pels[x], rgb(imageOf(h.get()), x, 0)) << x;
    }
}

TEST(zorGDImplementorTest, TransparencyMissingRowsAndFailures)
{
    zorGDImplementor gd;
    _zorRGBQuad table[2] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}};
    unsigned char rows[8] = {0x80, 0, 0, 0, 0xFF, 0, 0, 0};
    std::unique_ptr<zorImageHandle> h(gd.createImageHandle(8, 2, 1, 2, table, rows, 4, -1, false));
    gdImagePtr img = imageOf(h.get());
    const int white = gdImageGetTransparent(img);
    ASSERT_GE(white, 0);
    EXPECT_EQ(255, gdImageGreen(img, white));
    EXPECT_NE(white, gdImageGetPixel(img, 0, 0));
    EXPECT_EQ(white, gdImageGetPixel(img, 1, 0));
    EXPECT_EQ(white, gdImageGetPixel(img, 0, 1)); // beyond size: colour 0

    h.reset(gd.createImageHandle(8, 2, 1, 2, table, rows, 8, 1, false));
    EXPECT_EQ(gdImageGetPixel(imageOf(h.get()), 0, 0), gdImageGetTransparent(imageOf(h.get())));

    EXPECT_EQ(nullptr, gd.createImageHandle(8, 2, 1, 2, table, nullptr, 8, -1, false));
    for (int bits : {1, 16}) {
        const char* thrown = nullptr;
        try {
            gd.createImageHandle(bits == 1 ? 0 : 8, 2, bits, 2, table, rows, 8, -1, false);
        } catch (const char* text) {
            thrown = text;
        }
        EXPECT_STREQ("Unable to create GD image with color table.", thrown);
    }
}

namespace {

// A white true-colour page of w x h pixels (page units are pixels).
struct Page {
    zorGDImplementor gd;
    Page(long w = 200, long h = 120) { gd.initializePage(w, h, 240, 240, zorGraphicObject::COLOR_SPACE_NONE, 0, 24, true, 0, 1); }
    bool ink(int x, int y) { return rgb(gd.getPageImage(), x, y) != "FFFFFF"; }
    // '1' for each inked pixel of row y from x0 to x1.
    std::string row(int y, int x0, int x1)
    {
        std::string s;
        for (int x = x0; x <= x1; ++x)
            s += ink(x, y) ? '1' : '0';
        return s;
    }
    std::string column(int x, int y0, int y1)
    {
        std::string s;
        for (int y = y0; y <= y1; ++y)
            s += ink(x, y) ? '1' : '0';
        return s;
    }
};

} // namespace

// Thick rules grow from their edge, a drawing's thick lines are centred on
// their points (they grew from their edge: a GOCA line ten times the normal
// width stood 12 pels below where PDF output draws it), thin ones stay put,
// type 8 draws nothing; a dashed line is one pixel thick and follows its
// (on, off) pairs.
TEST(zorGDImplementorTest, LinesThicknessAndDashes)
{
    struct Case {
        const char* what;
        _zorFloatPoint from, to;
        float width;
        LineType type;
        int dashes[2];
        int dashCount;
        bool vertical;
        const char* across; // rows 18 to 24 at x = 50 (columns 18 to 24 at y = 50 when vertical)
    } cases[] = {
        {"rule of 3 pixels", {10, 20}, {100, 20}, 3, LT_PTOCA_RULE, {0}, 0, false, "0011100"},
        {"vertical rule", {20, 10}, {20, 100}, 3, LT_PTOCA_RULE, {0}, 0, true, "0011100"},
        {"3 pixels", {10, 20}, {100, 20}, 3, LT_SOLID, {0}, 0, false, "0111000"},
        {"1 pixel", {10, 20}, {100, 20}, 1, LT_SOLID, {0}, 0, false, "0010000"},
        {"width 0", {10, 20}, {100, 20}, 0, LT_SOLID, {0}, 0, false, "0010000"},
        {"vertical", {20, 10}, {20, 100}, 3, LT_SOLID, {0}, 0, true, "0111000"},
        {"invisible", {10, 20}, {100, 20}, 3, LT_INVISIBLE, {0}, 0, false, "0000000"},
        {"dashed", {10, 20}, {100, 20}, 1, LT_SHORT_DASHED, {3, 2}, 2, false, "0010000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page page;
        long used = -1;
        int dashes[2] = {c.dashes[0], c.dashes[1]};
        page.gd.writeLine(c.from, c.to, zorGraphicObject::COLOR_SPACE_RGB, 0x0000FF, &used, c.width, c.type, dashes,
                          c.dashCount);
        EXPECT_EQ(c.across, c.vertical ? page.row(50, 18, 24) : page.column(50, 18, 24));
        if (c.type != LT_INVISIBLE)
            EXPECT_EQ(0x0000FF, used) << "the colour drawn with";
    }

    struct Dash {
        LineType type;
        int dashes[2];
        int count;
        int result;
        const char* pattern; // row 20 from x = 10
    } dashes[] = {
        {LT_SHORT_DASHED, {3, 2}, 2, 1, "1110011100"},
        {LT_DOTTED, {0, 2}, 2, 1, "1100110011"},
        {LT_SOLID, {3, 2}, 2, 0, "1111111111"},
        {LT_SHORT_DASHED, {3, 2}, 1, 0, "1111111111"},
        {LT_SHORT_DASHED, {0, 0}, 2, 0, "1111111111"},
        {LT_SHORT_DASHED, {0}, 0, -1, "1111111111"},
    };
    for (const Dash& d : dashes) {
        SCOPED_TRACE(d.pattern);
        Page page;
        int values[2] = {d.dashes[0], d.dashes[1]};
        EXPECT_EQ(d.result, page.gd.setLinePattern(0, d.type, d.count > 0 ? values : nullptr, d.count));
        page.gd.writeLine({10, 20}, {100, 20}, zorGraphicObject::COLOR_SPACE_RGB, 0, nullptr, 1, d.type,
                          d.count > 0 ? values : nullptr, d.count);
        EXPECT_EQ(d.pattern, page.row(20, 10, 19));
    }

    // Dashed at any width: a single row of pixels, on its points.
    Page page;
    int values[2] = {3, 2};
    page.gd.writeLine({10, 60}, {100, 60}, zorGraphicObject::COLOR_SPACE_RGB, 0, nullptr, 5, LT_SHORT_DASHED, values, 2);
    EXPECT_EQ("00100000", page.column(10, 58, 65));
}

// Arcs run clockwise on the page from their start angle; boxes with corner
// lengths of 0 keep straight corners.
TEST(zorGDImplementorTest, ArcsAndBoxes)
{
    struct Case {
        float start, end;
        bool right, bottom, left, top; // ink at (70, 50), (50, 60), (30, 50), (50, 40)
    } cases[] = {
        {0, 360, true, true, true, true},
        {0, 90, true, true, false, false},
        {300, 30, true, false, false, false},
        {90, 270, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Page page;
        // 2 x (20, 10) across: an ellipse 40 wide and 20 high around (50, 50).
        page.gd.writePartialArc(zorGraphicObject::COLOR_SPACE_RGB, 0, LT_SOLID, {20, 10}, {0, 0}, {50, 50}, c.start,
                                c.end, 1, 1, nullptr, nullptr, 0);
        EXPECT_EQ(c.right, page.ink(70, 50));
        EXPECT_EQ(c.bottom, page.ink(50, 60));
        EXPECT_EQ(c.left, page.ink(30, 50));
        EXPECT_EQ(c.top, page.ink(50, 40));
    }

    struct Box {
        float width, round;
        bool rounded;
        bool corner;
    } boxes[] = {{0, 0, true, true}, {1, 10, true, false}, {1, 10, false, true}};
    for (const Box& b : boxes) {
        Page page;
        page.gd.writeBox(zorGraphicObject::COLOR_SPACE_RGB, 0, {10, 10}, {80, 60}, b.width, LT_SOLID, b.round, b.round,
                         b.rounded, nullptr, nullptr, 0);
        EXPECT_EQ(b.corner, page.ink(10, 10)) << b.round;
        EXPECT_TRUE(page.ink(45, 10)) << "top edge";
        EXPECT_TRUE(page.ink(80, 35)) << "right edge";
    }
}

// Texts measured without drawing: libgd's own box for the plain text, the
// units asked for, glyph ids for identity encodings, and the refusals.
TEST(zorGDImplementorTest, TextBoundingBox)
{
    char font[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    float box[8] = {0};
    ASSERT_EQ(1, zorGDImplementor::getTextBoundingBox(nullptr, "Hello", nullptr, 5, 0, font, 12, box,
                                                      "WinAnsiEncoding", false, 96));
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING;
    options.hdpi = options.vdpi = 96;
    int gd[8] = {0};
    ASSERT_EQ(nullptr, gdImageStringFTEx(nullptr, gd, 0, font, 12, 0, 0, 0, const_cast<char*>("Hello"), &options));
    // FreeType's automatic hinter (the default interpreter) may move the
    // far edge by a pel or two from libgd's hinting.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(gd[i], box[i], 2) << i;

    float units[8] = {0};
    ASSERT_EQ(1, zorGDImplementor::getTextBoundingBox(nullptr, "Hello", nullptr, 5, 0, font, 12, units,
                                                      "WinAnsiEncoding", false, 96, 240));
    EXPECT_FLOAT_EQ(box[2] * 2.5f, units[2]);

    // Identity codes are glyph ids: DejaVu's glyph 0 is the empty box.
    const char ids[] = {0x2B, 0x2B, 0x2B, 0};
    float glyphs[8] = {0};
    EXPECT_EQ(1, zorGDImplementor::getTextBoundingBox(nullptr, ids, nullptr, 3, 0, font, 12, glyphs, "Identity-H",
                                                      false, 96));
    EXPECT_GT(glyphs[2] - glyphs[0], 0);

    struct Case {
        const char* what;
        char* file;
        const char* encoding;
        int count;
        double points;
        float* box;
    } refused[] = {
        {"point size 0", font, "WinAnsiEncoding", 5, 0, box},
        {"no font file", nullptr, "WinAnsiEncoding", 5, 12, box},
        {"empty font file", const_cast<char*>(""), "WinAnsiEncoding", 5, 12, box},
        {"no encoding", font, nullptr, 5, 12, box},
        {"no codes", font, "WinAnsiEncoding", 0, 12, box},
        {"no box", font, "WinAnsiEncoding", 5, 12, nullptr},
    };
    for (const Case& c : refused)
        EXPECT_EQ(-1, zorGDImplementor::getTextBoundingBox(nullptr, "Hello", nullptr, c.count, 0, c.file, c.points,
                                                           c.box, c.encoding, false, 96))
            << c.what;
    char missing[] = "/no/such/font.ttf";
    EXPECT_EQ(-1, zorGDImplementor::getTextBoundingBox(nullptr, "Hello", nullptr, 5, 0, missing, 12, box,
                                                       "WinAnsiEncoding", false, 96));
}
