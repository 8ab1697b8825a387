/*
 * Renders text through FreeType into GD images, or measures it without one, and checks pixels,
 * corner boxes, advances and error messages. Most checks compare two routes to the same result:
 * our box against GD's, a repeated drawing against the first, a placed run against single glyphs.
 * The fixture points GDFONTPATH at the DejaVu folder, which lets tests name fonts without a path,
 * and empties the font cache after each test. A null message means success. Strings handed back in
 * the options are copied or parsed first and then released with gdFree.
 */
#include "zor_gdft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <cstring>
#include <memory>
#include <string>

#include "vmrTestSupport.h"

namespace {

const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu";

struct ImageDeleter {
    void operator()(gdImagePtr im) const { gdImageDestroy(im); }
};
using Image = std::unique_ptr<gdImageStruct, ImageDeleter>;

// Sets GDFONTPATH for one test and puts the old value back.
class zor_gdftTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // The value is copied into oldPath before setenv runs, because changing the environment
        // may invalidate the pointer that getenv returned.
        const char* old = std::getenv("GDFONTPATH");
        // Kept apart from oldPath so that TearDown can tell a variable that was unset from one
        // that was set to an empty string.
        hadPath = old != nullptr;
        if (hadPath)
            oldPath = old;
        setenv("GDFONTPATH", DEJAVU, 1);
    }
    void TearDown() override
    {
        // Empties the cache while the test's folder and GDFONTPATH are still in place, so that the
        // next test starts without fonts or glyphs kept from this one.
        zor_gdFontCacheShutdown();
        if (hadPath)
            setenv("GDFONTPATH", oldPath.c_str(), 1);
        else
            unsetenv("GDFONTPATH");
        vmrTempDirTest::TearDown();
    }
    // Gives the path found or, with a leading "!", the error message, so one string comparison
    // covers both outcomes. The path is copied into the result before it is freed; on failure a
    // path left null is harmless to free.
    static std::string found(const char* names)
    {
        char* path = nullptr;
        const char* message = zor_font_path(&path, names);
        std::string result = message != nullptr ? std::string("!") + message : path;
        std::free(path);
        return result;
    }
    static void copyFile(const std::string& from, const std::string& to) { put(to, vmrReadFile(from)); }
    static void put(const std::string& to, const std::string& data)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk when put() returns and can be opened as a font straight away.
        std::ofstream(to, std::ios::binary) << data;
    }

    bool hadPath = false;
    std::string oldPath;
};

// Makes one code point of each byte, which is right for ASCII only; a UTF-8 sequence would be
// split. The cast to unsigned char keeps a byte above 127 from turning into a huge value where
// char is signed.
std::vector<unsigned int> wide(const char* s)
{
    std::vector<unsigned int> v;
    for (; *s != 0; ++s)
        v.push_back(static_cast<unsigned char>(*s));
    return v;
}

} // namespace

TEST_F(zor_gdftTest, FontPathSearch)
{
    EXPECT_EQ(std::string(DEJAVU) + "/DejaVuSans.ttf", found("DejaVuSans"));
    EXPECT_EQ(std::string(DEJAVU) + "/DejaVuSans.ttf", found("NoSuchFont;DejaVuSans"));
    EXPECT_EQ(std::string(DEJAVU) + "/DejaVuSans.ttf", found("DejaVuSans.ttf"));
    // An extension in the name is binding: DejaVuSans.ttf does not stand in for the .pfb asked
    // for.
    EXPECT_EQ("!Could not find/open font", found("DejaVuSans.pfb"));
    EXPECT_EQ("!Could not find/open font", found("NoSuchFont"));

    // Folders in their order, each with .ttf, .pfa, .pfb, .dfont in turn;
    // a name with a folder is tried as it stands.
    put(path("a.pfb"), "x");
    mkdir(path("b").c_str(), 0700);
    put(path("b/a.pfa"), "x");
    // Folder b is searched first, so "a" stops at b/a.pfa. "a.pfb" is not in b and is found in the
    // second folder.
    setenv("GDFONTPATH", (path("b") + ":" + dir).c_str(), 1);
    EXPECT_EQ(path("b/a.pfa"), found("a"));
    EXPECT_EQ(path("a.pfb"), found("a.pfb"));
    EXPECT_EQ(path("a.pfb"), found(path("a.pfb").c_str()));
}

TEST_F(zor_gdftTest, UnicodeBoxAgreesWithTheLibrary)
{
    auto text = wide("Hello");
    // Eight values are the x and y of the four corners, beginning at the lower left.
    int ours[8] = {0}, theirs[8] = {0};
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION;
    options.hdpi = options.vdpi = 96;
    // With a null image the text is measured and not drawn. This call finds the font by name
    // through GDFONTPATH, while GD's own call below gets the full path of the same file.
    ASSERT_EQ(nullptr, gdImageStringFTUnicodeEx(nullptr, ours, 0, "DejaVuSans", 12, 0, 10, 30, text.data(),
                                                static_cast<int>(text.size()), &options, nullptr, 0));
    std::string font = std::string(DEJAVU) + "/DejaVuSans.ttf";
    ASSERT_EQ(nullptr, gdImageStringFTEx(nullptr, theirs, 0, font.c_str(), 12, 0, 10, 30, "Hello", &options));
    // Our box keeps a margin of 300 units (1/64 pixel at 300 dpi: 1.5 pixels
    // at 96 dpi) on every side; within it, a pixel either way.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(theirs[i], ours[i], 2) << "corner value " << i << ": " << ::testing::PrintToString(ours)
                                           << " " << ::testing::PrintToString(theirs);

    // The UTF-8 wrapper measures the same.
    int wrapped[8] = {0};
    ASSERT_EQ(nullptr, zor_gdImageStringFTEx(nullptr, wrapped, 0, "DejaVuSans", 12, 0, 10, 30, "Hello", &options,
                                             nullptr, 0, nullptr, 0, 0));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ours[i], wrapped[i]);
}

// A horizontal scale narrows or widens the glyphs and their advances, not
// their height, as a PDF page's horizontal scaling does.
TEST_F(zor_gdftTest, HorizontalScaleNarrowsGlyphsAndAdvances)
{
    auto text = wide("MWMW");
    // The starting bounds lie outside the 400 by 60 page, so the first inked pixel replaces them
    // all. If nothing is drawn, right stays below left.
    struct Drawn {
        double advance = 0;
        int left = 1000, right = -1, top = 1000, bottom = -1;
    };
    auto draw = [&](double hscale) {
        Image im(gdImageCreateTrueColor(400, 60));
        gdImageFilledRectangle(im.get(), 0, 0, 399, 59, 0xFFFFFF);
        gdFTStringExtra options = {};
        options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
        options.hdpi = options.vdpi = 96;
        Drawn d;
        EXPECT_EQ(nullptr, gdImageStringFTUnicodeEx(im.get(), nullptr, 0, "DejaVuSans", 24, 0, 5, 45,
                                                    text.data(), 4, &options, nullptr, 0, hscale));
        // strtod skips the blanks between the numbers. When it reads no number, end stays at p,
        // and without the break the loop would never finish.
        for (const char* p = options.xshow; p != nullptr && *p != '\0';) {
            char* end = nullptr;
            d.advance += std::strtod(p, &end);
            if (end == p)
                break;
            p = end;
        }
        gdFree(options.xshow);
        // Any pixel that is not pure white counts as ink, so the faint edges of anti-aliased
        // glyphs widen the bounds too. The mask drops the alpha bits before the comparison.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 400; ++x)
                if ((gdImageGetTrueColorPixel(im.get(), x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    d.left = std::min(d.left, x);
                    d.right = std::max(d.right, x);
                    d.top = std::min(d.top, y);
                    d.bottom = std::max(d.bottom, y);
                }
        return d;
    };
    const Drawn plain = draw(1.0);
    // Stops here if the plain text left no ink, since the scaled comparisons below would then
    // compare empty bounds.
    ASSERT_GT(plain.right, plain.left);
    for (double hscale : {0.5, 1.5}) {
        SCOPED_TRACE(hscale);
        const Drawn scaled = draw(hscale);
        EXPECT_NEAR(plain.advance * hscale, scaled.advance, 1.0);
        // Both edges are whole pixels, so their distance can be off by rounding at either end;
        // hence a wider margin than for the advance sum.
        EXPECT_NEAR((plain.right - plain.left) * hscale, scaled.right - scaled.left, 3.0);
        EXPECT_NEAR(plain.bottom - plain.top, scaled.bottom - scaled.top, 1.0);
    }
}

TEST_F(zor_gdftTest, DrawsInkAndReturnsAdvances)
{
    Image im(gdImageCreateTrueColor(120, 40));
    gdImageFilledRectangle(im.get(), 0, 0, 119, 39, 0xFFFFFF);
    auto text = wide("HiH");
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
    options.hdpi = options.vdpi = 96;
    // A negative colour asks GD to draw without anti-aliasing, in the colour of its absolute
    // value. That is why the pixels can be compared with 0x800000 exactly below.
    ASSERT_EQ(nullptr, gdImageStringFTUnicodeEx(im.get(), nullptr, -0x800000, "DejaVuSans", 20, 0, 5, 30,
                                                text.data(), 3, &options, nullptr, 0));
    ASSERT_NE(nullptr, options.xshow);
    std::string advances = options.xshow;
    gdFree(options.xshow);
    // Three numbers, blank separated, none trailing.
    EXPECT_EQ(2, std::count(advances.begin(), advances.end(), ' ')) << advances;
    EXPECT_NE(' ', advances.back());

    // Without anti-aliasing every pixel is ink or page.
    int ink = 0, grey = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            int p = gdImageGetTrueColorPixel(im.get(), x, y) & 0xFFFFFF;
            // Each comparison adds 1 or 0. A pixel that is neither the text colour nor white
            // counts as grey, which is what smoothing would leave behind.
            ink += p == 0x800000;
            grey += p != 0x800000 && p != 0xFFFFFF;
        }
    EXPECT_GT(ink, 50);
    EXPECT_EQ(0, grey);
}

TEST_F(zor_gdftTest, RendererFailures)
{
    auto text = wide("A");
    struct Case {
        const char* font;
        const char* expected;
    } cases[] = {
        {"NoSuchFont", "Could not find/open font"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, gdImageStringFTUnicodeEx(nullptr, nullptr, 0, c.font, 12, 0, 0, 0, text.data(), 1,
                                                          nullptr, nullptr, 0));
    // This file exists, so the path search succeeds and the failure comes from reading it, with a
    // different message from that of a missing font.
    put(path("junk.ttf"), "not a font");
    EXPECT_STREQ("Could not read font", gdImageStringFTUnicodeEx(nullptr, nullptr, 0, path("junk.ttf").c_str(), 12,
                                                                 0, 0, 0, text.data(), 1, nullptr, nullptr, 0));
    // A TrueType face with several character maps and no Adobe custom one.
    unsigned char code = 'A';
    EXPECT_STREQ("Character set found", gdImageStringFTExDefEnc(nullptr, nullptr, 0, "DejaVuSans", 12, 0, 0, 0,
                                                                &code, 1, nullptr, nullptr, 0));

    // A palette image and a colour that is no palette index: measured only.
    Image palette(gdImageCreate(40, 40));
    gdImageColorAllocate(palette.get(), 255, 255, 255);
    int box[8] = {0};
    EXPECT_EQ(nullptr, gdImageStringFTUnicodeEx(palette.get(), box, 300, "DejaVuSans", 20, 0, 5, 30, text.data(), 1,
                                                nullptr, nullptr, 0));
    // The box is still filled in: its lower right corner lies to the right of its lower left one.
    // The colour count then shows that no palette entry was added on the way.
    EXPECT_LT(box[0], box[2]);
    EXPECT_EQ(1, gdImageColorsTotal(palette.get()));
}

TEST_F(zor_gdftTest, Type1FontsOpenWithTheirMetrics)
{
    // Both files get the same stem in the same folder, as the metrics are looked for beside the
    // font.
    copyFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/qhvr.pfb", path("a.pfb"));
    copyFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/qhvr.afm", path("a.afm"));
    unsigned char codes[] = {'A', 'V'};
    int box[8] = {0};
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_RETURNFONTPATHNAME;
    options.hdpi = options.vdpi = 72;
    ASSERT_EQ(nullptr, gdImageStringFTExDefEnc(nullptr, box, 0, path("a.pfb").c_str(), 10, 0, 0, 0, codes, 2,
                                               &options, nullptr, 0));
    ASSERT_NE(nullptr, options.fontpath);
    // The entry's path keeps the extension of the metrics file it attached.
    EXPECT_EQ(path("a.afm"), options.fontpath);
    gdFree(options.fontpath);
    // At 72 dpi a point is one pixel, so size 10 makes an em of 10 pixels, and "A" and "V"
    // together must be wider than that.
    EXPECT_GT(box[2] - box[0], 10);
}

namespace {

// The pixels of an image, palette indices or true colours.
std::vector<int> pixelsOf(gdImagePtr im)
{
    // Pixels are stored row by row, so (x, y) sits at y * width + x. The clip test indexes the
    // vector that way.
    std::vector<int> pixels;
    for (int y = 0; y < gdImageSY(im); ++y)
        for (int x = 0; x < gdImageSX(im); ++x)
            pixels.push_back(gdImageGetPixel(im, x, y));
    return pixels;
}

// Holds all that one drawing yields, so that a glyph with the right pixels but a wrong advance or
// box still shows up in a comparison.
struct Drawn {
    std::vector<int> pixels;
    std::vector<int> box;
    std::string advances;
};

// A white page: a palette one (white, then black) or a true-colour one.
Image whitePage(bool palette, int width = 160, int height = 120)
{
    Image im(palette ? gdImageCreate(width, height) : gdImageCreateTrueColor(width, height));
    // A palette image already shows its first colour everywhere, so allocating white first is
    // enough. A true-colour image starts out black and has to be filled.
    if (palette) {
        gdImageColorAllocate(im.get(), 255, 255, 255);
        gdImageColorAllocate(im.get(), 0, 0, 0);
    } else {
        gdImageFilledRectangle(im.get(), 0, 0, width - 1, height - 1, 0xFFFFFF);
    }
    return im;
}

// The text drawn on a fresh white page of its kind, within clip (x1, y1,
// x2, y2) when given.
Drawn draw(bool palette, int colour, double size, double angle, const std::vector<unsigned int>& text,
           const int* clip = nullptr)
{
    Image im = whitePage(palette);
    // The clip is set after the page has been whitened, so it limits the text and not the
    // background.
    if (clip != nullptr)
        gdImageSetClip(im.get(), clip[0], clip[1], clip[2], clip[3]);
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
    options.hdpi = options.vdpi = 150;
    int box[8] = {0};
    const char* message = gdImageStringFTUnicodeEx(im.get(), box, colour, "DejaVuSans", size, angle, 20, 80,
                                                   text.data(), static_cast<int>(text.size()), &options, nullptr, 0);
    // The advances are copied before gdFree releases them. The message is checked last, so a
    // failed call still frees its string and gives back a result.
    Drawn drawn{pixelsOf(im.get()), std::vector<int>(box, box + 8), options.xshow != nullptr ? options.xshow : ""};
    gdFree(options.xshow);
    EXPECT_EQ(nullptr, message);
    return drawn;
}

} // namespace

TEST_F(zor_gdftTest, GlyphsDrawnAgainMatchTheirFirstDrawing)
{
    // Each glyph is rendered once for a face, size, resolution, turn and
    // way of rendering, and drawn from there afterwards: a text drawn with
    // every kept glyph, between texts of other sizes and turns, is the text
    // drawn first.
    struct Case {
        const char* name;
        bool palette;
        int colour;
        double size;
        double angle;
    } cases[] = {
        {"palette, no anti-aliasing", true, -1, 9, 0},
        {"palette, anti-aliased", true, 1, 9, 0},
        {"true colour, no anti-aliasing", false, -0x203040, 12, 0},
        {"true colour, anti-aliased", false, 0x203040, 12, 0},
        {"turned by 90 degrees", true, -1, 9, 1.5707963267948966},
        {"turned a little", false, -0x203040, 14, 0.3},
    };
    // No character occurs twice, so a first drawing made after the cache is emptied cannot reuse a
    // glyph from earlier in the same text.
    const auto text = wide("Hamburgefonstiv 0123");
    std::vector<Drawn> first;
    for (const Case& c : cases) {
        // Emptied before every case, so each reference drawing is rendered from scratch and owes
        // nothing to the cases before it.
        zor_gdFontCacheShutdown();
        first.push_back(draw(c.palette, c.colour, c.size, c.angle, text));
    }
    // The cache is not emptied here. The first round adds the glyphs of the other cases to those
    // left by the last one; the second can then draw each case from kept glyphs, with the other
    // sizes and turns in between.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            const Case& c = cases[i];
            Drawn again = draw(c.palette, c.colour, c.size, c.angle, text);
            EXPECT_EQ(first[i].pixels, again.pixels) << c.name;
            EXPECT_EQ(first[i].box, again.box) << c.name;
            EXPECT_EQ(first[i].advances, again.advances) << c.name;
        }
}

TEST_F(zor_gdftTest, ClipCutsOneBitGlyphsWhereTheyLie)
{
    const auto text = wide("Clip");
    Drawn whole = draw(true, -1, 20, 0, text);
    const int clip[4] = {30, 50, 60, 75};
    std::vector<int> clipped = draw(true, -1, 20, 0, text, clip).pixels;
    int inside = 0, wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // The clip rectangle includes its edges: the pixel at (60, 75) must match the whole
            // drawing, while (61, 75) must stay at the background index 0.
            const bool kept = x >= 30 && x <= 60 && y >= 50 && y <= 75;
            const int want = kept ? whole.pixels[static_cast<size_t>(y * 160 + x)] : 0;
            wrong += want != clipped[static_cast<size_t>(y * 160 + x)];
            inside += kept && want == 1;
        }
    EXPECT_EQ(0, wrong);
    // Makes sure that ink did fall inside the clip; two blank pages would otherwise pass the
    // comparison.
    EXPECT_GT(inside, 20);
}

TEST_F(zor_gdftTest, GlyphsAtTheirOwnOriginsDrawAsEachOnItsOwn)
{
    // One call for a run placed glyph by glyph draws what a call for each
    // glyph at its origin draws, kerning, line ends and letters from
    // another font included; the advances come back as the numbers of the
    // advance text.
    struct Case {
        const char* name;
        bool palette;
        int colour;
        double angle;
        double hscale;
    } cases[] = {
        {"palette, no anti-aliasing", true, -1, 0, 1},
        {"palette, anti-aliased", true, 1, 0, 1},
        {"true colour, anti-aliased, narrowed", false, 0x203040, 0, 0.8},
        {"true colour, turned, widened", false, -0x203040, 0.3, 1.25},
    };
    // The 10 is a line feed and 0x4E2D a Chinese character; in a run laid out as usual the line
    // feed would move the following glyphs to a new line.
    const std::vector<unsigned int> text = {'T', 'a', 'V', 'A', 10, 'f', 'i', 0xE9, 0x416, 0x4E2D, 'y'};
    // Holds an x and a y for each glyph: glyph i starts at at[2 * i], at[2 * i + 1]. Glyph 3, for
    // example, lies at (49, 65) and glyph 4 at (62, 58), an uneven baseline that ordinary layout
    // would not produce.
    std::vector<int> at;
    for (size_t i = 0; i < text.size(); ++i) {
        at.push_back(10 + 13 * static_cast<int>(i));
        at.push_back(60 + (i % 3 == 0 ? 5 : -2));
    }
    for (const Case& c : cases) {
        Image one = whitePage(c.palette), each = whitePage(c.palette);
        EXPECT_EQ(nullptr, zor_gdft_draw_unicode_at(one.get(), c.colour, "DejaVuSans", 11, c.angle, at.data(),
                                                    text.data(), static_cast<int>(text.size()), 150, 0, c.hscale));
        // The glyphs are drawn in the order of the run. Size 11 at 150 dpi is about 23 pixels to
        // the em, so glyphs 13 pixels apart can overlap, and another order could blend the
        // overlaps differently.
        for (size_t i = 0; i < text.size(); ++i) {
            gdFTStringExtra options = {};
            options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING;
            options.hdpi = options.vdpi = 150;
            EXPECT_EQ(nullptr, gdImageStringFTUnicodeEx(each.get(), nullptr, c.colour, "DejaVuSans", 11, c.angle,
                                                        at[2 * i], at[2 * i + 1], &text[i], 1, &options, nullptr, 0,
                                                        c.hscale));
        }
        EXPECT_EQ(pixelsOf(each.get()), pixelsOf(one.get())) << c.name;
    }

    for (double size : {9.0, 11.5, 30.0}) {
        gdFTStringExtra options = {};
        options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
        options.hdpi = options.vdpi = 150;
        int box[8] = {0};
        ASSERT_EQ(nullptr, gdImageStringFTUnicodeEx(nullptr, box, 0, "DejaVuSans", size, 0, 0, 0, text.data(),
                                                    static_cast<int>(text.size()), &options, nullptr, 0));
        std::vector<double> read;
        for (const char* p = options.xshow; p != nullptr && *p != '\0';) {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p)
                break;
            read.push_back(v);
            p = end;
        }
        gdFree(options.xshow);
        std::vector<double> numbers;
        EXPECT_EQ(nullptr, zor_gdft_unicode_advances("DejaVuSans", size, text.data(), static_cast<int>(text.size()),
                                                     150, 0, &numbers));
        // The doubles are compared exactly, so the function has to return the values as the
        // advance text gives them; extra digits beyond the text would fail here.
        EXPECT_EQ(read, numbers) << size;
    }
    // Starts with one element, so the check below proves that a failed call empties the vector and
    // does not merely leave it alone.
    std::vector<double> none = {1};
    EXPECT_STREQ("Could not find/open font",
                 zor_gdft_unicode_advances("NoSuchFont", 9, text.data(), 1, 150, 0, &none));
    EXPECT_TRUE(none.empty());
}

// A glyph FreeType refuses to load (the "l" of the DejaVu subset that
// broken-glyph.pdf embeds) is left out of its run and named, the glyphs
// after it drawn: every call that draws a run inks "Hello" as "He" and "o"
// drawn on their own, the run's advances counting the "l"s.
TEST_F(zor_gdftTest, AGlyphThatFailsLeavesTheRestOfItsRunDrawn)
{
    const std::string pdf = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/broken-glyph.pdf");
    // If "/Length1 " is missing, the second search starts at npos and fails as well, so the one
    // assertion on data covers both.
    const size_t length = pdf.find("/Length1 "), data = pdf.find("stream\n", length);
    ASSERT_NE(std::string::npos, data);
    // Skips the 7 characters of "stream\n" and the 9 of "/Length1 ". Length1 is the size of the
    // decoded font, so taking that many bytes directly relies on the stream being stored
    // unfiltered.
    put(path("broken.ttf"), pdf.substr(data + 7, std::strtoul(pdf.c_str() + length + 9, nullptr, 10)));
    const std::string font = path("broken.ttf");
    // Glyph ids of the subset: H 2, e 5, l 6, o 7.
    const std::vector<unsigned int> text = {'H', 'e', 'l', 'l', 'o'};
    const std::vector<unsigned short> ids = {2, 5, 6, 6, 7};
    // Counts the pixels that differ from the background, which is white in a true-colour image and
    // index 0 in a palette one.
    auto inkOf = [](gdImagePtr im) {
        int ink = 0;
        for (int y = 0; y < gdImageSY(im); ++y)
            for (int x = 0; x < gdImageSX(im); ++x)
                ink += (gdImageTrueColor(im) ? gdImageGetTrueColorPixel(im, x, y) & 0xFFFFFF : gdImageGetPixel(im, x, y)) !=
                       (gdImageTrueColor(im) ? 0xFFFFFF : 0);
        return ink;
    };
    const struct {
        const char* name;
        bool palette;
        int colour;
    } cases[] = {{"one bit", true, -1}, {"anti-aliased", false, 0x203040}};
    // The origins are 50 pixels apart, and size 20 at 150 dpi is about 42 pixels to the em, so the
    // good letters stay clear of each other.
    const int at[] = {10, 60, 60, 60, 110, 60, 160, 60, 210, 60};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed glyph by glyph: as the three good glyphs drawn alone.
        Image placed = whitePage(c.palette, 300, 80), alone = whitePage(c.palette, 300, 80);
        EXPECT_STREQ("Problem loading glyph", zor_gdft_draw_unicode_at(placed.get(), c.colour, font.c_str(), 20, 0, at,
                                                                      text.data(), 5, 150, -1, 1.0));
        // Glyph i takes its own pair from the shared array: for the "o", i is 4 and at + 8 points
        // to (210, 60).
        for (int i : {0, 1, 4})
            EXPECT_EQ(nullptr, zor_gdft_draw_unicode_at(alone.get(), c.colour, font.c_str(), 20, 0, at + 2 * i,
                                                        &text[static_cast<size_t>(i)], 1, 150, -1, 1.0));
        EXPECT_EQ(pixelsOf(alone.get()), pixelsOf(placed.get()));
        const int ink = inkOf(alone.get());
        // An inkless reference would make the comparisons below meaningless, so it ends the test.
        ASSERT_GT(ink, 100);
        // A run by characters and by glyph ids: the same ink, and an
        // advance for each glyph, the "l"s' too.
        for (bool identity : {false, true}) {
            Image run = whitePage(c.palette, 300, 80);
            gdFTStringExtra options = {};
            options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
            options.hdpi = options.vdpi = 150;
            const char* message =
                identity ? gdImageStringFTIdentityEx(run.get(), nullptr, c.colour, font.c_str(), 20, 0, 10, 60,
                                                     ids.data(), 5, &options, nullptr, -1, 1.0)
                         : gdImageStringFTUnicodeEx(run.get(), nullptr, c.colour, font.c_str(), 20, 0, 10, 60,
                                                    text.data(), 5, &options, nullptr, -1, 1.0);
            EXPECT_STREQ("Problem loading glyph", message) << identity;
            // Only the amount of ink can be compared: this run places its letters by their
            // advances from x 10, not at the origins used above.
            EXPECT_EQ(ink, inkOf(run.get())) << identity;
            std::vector<double> advances;
            // Text that is no number adds a 0 and ends the loop, so a malformed string shows up as
            // a wrong count.
            for (const char* p = options.xshow; p != nullptr && *p != '\0';) {
                char* end = nullptr;
                advances.push_back(std::strtod(p, &end));
                p = end == p ? "" : end;
            }
            gdFree(options.xshow);
            // Must stop the test on a wrong count, because elements 2 and 3 are read next.
            ASSERT_EQ(5u, advances.size()) << identity;
            EXPECT_GT(advances[2], 0) << identity;
            EXPECT_EQ(advances[2], advances[3]) << identity;
        }
    }
    // A bad glyph reports an error but still leaves all five advances, whereas a font that cannot
    // be found leaves the vector empty.
    std::vector<double> measured;
    EXPECT_STREQ("Problem loading glyph",
                 zor_gdft_unicode_advances(font.c_str(), 20, text.data(), 5, 150, -1, &measured));
    EXPECT_EQ(5u, measured.size());
}
