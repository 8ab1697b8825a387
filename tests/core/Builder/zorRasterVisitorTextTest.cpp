// Raster output of text in AFP raster character sets: every glyph drawn pel
// for pel from the set's own patterns at its resolution, placed and advanced
// by the character's own metrics, upright and turned.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FontResource.h"
#include "GlyphCollection.h"
#include "vmrOutlineFixture.h"
#include "vmrRasterFontText.h"
#include "vmrRasterPage.h"
#include "zorAFPTextMetrics.h"
#include "zorAFPFontRepresentation.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorFontMetrics.h"
#include "zorIPSFontRepresentation.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zorRasterVisitor.h"

namespace {

// Files whose names start with prefix, in the folders of dir whose names
// start with folder; a folder itself when prefix is empty.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    DIR* top = opendir(dir.c_str());
    if (top == nullptr)
        return found;
    while (dirent* d = readdir(top)) {
        const std::string name = d->d_name;
        if (name.compare(0, folder.size(), folder) != 0)
            continue;
        if (prefix.empty()) {
            found.push_back(name);
            continue;
        }
        if (DIR* inner = opendir((dir + "/" + name).c_str())) {
            while (dirent* f = readdir(inner))
                if (std::string(f->d_name).compare(0, prefix.size(), prefix) == 0)
                    found.push_back(f->d_name);
            closedir(inner);
        }
    }
    closedir(top);
    return found;
}

// Text on a raster page at 240 dots an inch, the resolution of the
// character set: a unit, a pel and a pixel are one.
class RasterFontTextTest : public vmrRasterPage<vmrRasterFontText> {
protected:
    // Draws the run and gives the pen's position after it.
    _zorFloatPoint write(zorTextObject* text)
    {
        std::unique_ptr<zorTextObject> owned(text);
        visitor->writeTextObject(text);
        return visitor->getCoordinateSystem()->getNativePos();
    }
    // The pels of the page in the box of a pattern at (x, y), as rows of
    // '1' and '0', beside the pattern's own.
    void expectPattern(const vmrFocaBitmap& pattern, int x, int y, const std::string& what) const
    {
        std::string drawn, expected;
        const int rowBytes = (pattern.width + 7) / 8;
        for (int r = 0; r < pattern.height; ++r) {
            for (int c = 0; c < pattern.width; ++c) {
                drawn += ink(x + c, y + r) ? '1' : '0';
                expected += (pattern.bits[static_cast<size_t>(r * rowBytes + c / 8)] >> (7 - c % 8)) & 1 ? '1' : '0';
            }
            drawn += '\n';
            expected += '\n';
        }
        EXPECT_EQ(expected, drawn) << what << " at " << x << "," << y;
    }
};

} // namespace

// Upright: each glyph's top left is its A-space right of the pen and its
// ascender above the baseline; the pen moves by the character increment.
// Turned by 90 degrees the text runs down the page, each glyph turned
// clockwise with its descender side to the left of the baseline.
TEST_F(RasterFontTextTest, GlyphsAreDrawnPelForPelByTheirOwnMetrics)
{
    const std::string text = "Hgwal";
    const _zorFloatPoint end = write(run(50, 100, text));
    const _zorFloatPoint down = write(run(20, 40, text, 90));
    finish();

    EXPECT_FLOAT_EQ(50 + widthOf(text), end.x);
    EXPECT_FLOAT_EQ(100, end.y);
    float pen = 50;
    for (char c : text) {
        const vmrBdfGlyph& g = glyph(c);
        expectPattern(vmrFocaPattern(g, 0), static_cast<int>(pen) + g.xOffset, 100 - (g.yOffset + g.height),
                      std::string("upright ") + c);
        pen += widthOf(std::string(1, c));
    }
    // Down the page from where the pen stopped, back by the text's width.
    pen = down.y - widthOf(text);
    for (char c : text) {
        const vmrBdfGlyph& g = glyph(c);
        expectPattern(vmrFocaPattern(g, 90), static_cast<int>(down.x) + g.yOffset, static_cast<int>(pen) + g.xOffset,
                      std::string("turned ") + c);
        pen += widthOf(std::string(1, c));
    }
}

// An A-space below the set's minimum is placed at the minimum, an
// increment above its maximum advances by the maximum, and a blank moves by
// the variable space of the text.
TEST_F(RasterFontTextTest, SetLimitsAndVariableSpace)
{
    auto* metrics = dynamic_cast<zorAFPFontMetrics*>(set->getIPFontRepresentation()->getFontMetrics());
    ASSERT_NE(nullptr, metrics);
    auto* h = dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(vmrFocaGcgid(glyphOf('H')).c_str()));
    ASSERT_NE(nullptr, h);
    metrics->setASpace(0, -20);
    metrics->setMaxCharInc(0, 480);
    h->setASpace(0, -30);
    h->setWidth(0, 500);

    EXPECT_FLOAT_EQ(130 + 480, write(run(130, 100, "H")).x);
    zorTextObject* spaced = run(10, 200, "a a");
    spaced->setVariableSpaceIncrement(40);
    EXPECT_FLOAT_EQ(10 + 2 * widthOf("a") + 40, write(spaced).x);
    finish();
    expectPattern(vmrFocaPattern(glyph('H'), 0), 130 - 20, 100 - (glyph('H').yOffset + glyph('H').height),
                  "H at the minimum A-space");
}

// A set that cannot be drawn as itself (here an outline set without its
// outline data) is drawn in the substitute font, one character at a time at
// the set's own positions, so the text keeps its AFP length.
TEST_F(RasterFontTextTest, SubstituteGlyphsKeepTheSetsPositions)
{
    mkdir(path("fonts").c_str(), 0700);
    std::ofstream(path("fonts/Helvetica.ttf"), std::ios::binary)
        << vmrReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ini()->setExtFontDir(path("fonts/").c_str());
    static_cast<zorIPSFontRepresentation*>(set->getIPFontRepresentation())
        ->setPatTechId(zorIPSFontRepresentation::PATTECH_OUTLINE);
    const std::string text = "Hgwal";
    EXPECT_FLOAT_EQ(50 + widthOf(text), write(run(50, 100, text)).x);
    finish();
    int inked = 0;
    for (int y = 80; y < 110; ++y)
        for (int x = 50; x < 50 + widthOf(text); ++x)
            inked += ink(x, y) ? 1 : 0;
    EXPECT_GT(inked, 20);
}

// An AFP Type 1 outline set is converted into a font file pair once for its
// code page, in a folder of the run's own under TempPath that goes with the
// run; its glyphs are drawn at the set's own positions.
TEST_F(RasterFontTextTest, OutlineSetIsConvertedOnceAndDrawnAtItsPositions)
{
    feed(vmrOutline::type1Set(vmrOutline::texGyreProgram()));
    std::unique_ptr<zorAFPFont> outline(static_cast<zorAFPFont*>(
        zorGlobalDSPool::getSingleton()->getCharSetParser()->parse("CZHR0000", zorResParser::SPOOL_LEVEL, nullptr)));
    ASSERT_NE(nullptr, outline);
    outline->setCharSetFound(true);
    outline->setHeight(120);
    zorCodePage page;
    page.setCodePageName("T1USER02");
    page.setFound(true);
    page.createAndInitMappingTable(256);
    page.setCharName(0x81, "LA010000");
    page.setCharName(0x82, "LB010000");
    page.setCharName(0x40, "SP010000");
    zorMappedRes font;
    font.setMappedRes(outline.get());
    font.setMappedCodePage(&page);
    mkdir(path("temp").c_str(), 0700);
    ini()->setTempPath((path("temp") + "/").c_str());

    auto text = [&](float x, float y, const char* chars) {
        zorTextObject* t = run(x, y, chars);
        t->setMappedFont(&font);
        t->setAfpFont(outline.get());
        t->fillCodePageUsedChar();
        return t;
    };
    const double scale = zorAFPTextMetrics(outline.get(), &page).getMetricScale(240);
    EXPECT_NEAR(50 + 2 * 556 * scale, write(text(50, 100, "ab")).x, 0.01);
    // A blank moves by its own increment in the set, 278, not by the set's
    // space increment, 300.
    EXPECT_NEAR(50 + (556 + 278 + 556) * scale, write(text(50, 200, "a b")).x, 0.01);
    EXPECT_EQ(1, visitor->getOutlineConversions());
    EXPECT_EQ(2u, filesStartingWith(path("temp"), "vmrfonts_", "CZHR0000-T1USER02.pf").size());
    finish();
    int inked = 0;
    for (int y = 60; y < 105; ++y)
        for (int x = 50; x < 400; ++x)
            inked += ink(x, y) ? 1 : 0;
    EXPECT_GT(inked, 30);
    visitor.reset();
    EXPECT_TRUE(filesStartingWith(path("temp"), "vmrfonts_", "").empty()) << "the folder goes with the run";
}

// Text in a font file of its own (here TrueType with an identity encoding)
// is drawn by glyph ids and moves the pen by the glyphs' advances; a blank
// text of a standard encoding draws nothing, and a font the document names
// without its file is drawn in the system's font of that name.
TEST_F(RasterFontTextTest, FontFileTextsDrawnByGlyphIds)
{
    zorAFPFont font;
    font.setFontType(6);
    font.setHeight(120);
    font.setAfpFontName("DejaVuSans");
    auto* resource = new de::tovi::ips::FontResource();
    auto* files = new de::tovi::ips::FileGlyphCollection();
    files->setFilename("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    resource->setGlyphCollection(files);
    font.setFontResource(resource);

    auto text = [&](float x, float y, const std::string& bytes, const char* encoding) {
        font.setEncoding(encoding);
        auto* t = new zorTextObject(_zorFloatPoint{x, y}, nullptr, bytes.data(),
                                    reinterpret_cast<const unsigned char*>(bytes.c_str()),
                                    static_cast<unsigned short>(bytes.size()), 0, 90, 0, 0);
        t->setIAbsolute(true);
        t->setBAbsolute(true);
        t->setUnitsPerInch(240);
        t->setAfpFont(&font);
        return t;
    };
    // Glyphs 0x2B ("H" in DejaVu Sans) three times, two bytes each.
    const std::string ids("\x00\x2B\x00\x2B\x00\x2B", 6);
    const float end = write(text(20, 100, ids, "Identity-H")).x;
    EXPECT_GT(end, 20 + 3 * 20) << "three glyphs of 12 points at 240 dots an inch";
    EXPECT_LT(end, 20 + 3 * 40);
    EXPECT_FLOAT_EQ(30, write(text(30, 200, "   ", "WinAnsiEncoding")).x) << "a blank text is skipped";

    font.setFontResource(nullptr);
    const float after = write(text(30, 250, "abc", "WinAnsiEncoding")).x;
    EXPECT_EQ(std::string::npos, console.text().find("Font filename is null")) << console.text();
    EXPECT_GT(after, 30 + 20) << "the text advances by its own characters";
    finish();
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        int inked = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                inked += ink(x, y) ? 1 : 0;
        return inked;
    };
    EXPECT_GT(inkIn(20, static_cast<int>(end), 60, 105), 30);
    EXPECT_GT(inkIn(30, static_cast<int>(after), 210, 255), 30);
}
