#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

#include "vmrApiTest.h"
#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"
#include "ResCharacterSet.h"
#include "zorAFPCSBuilder.h"
#include "zorAFPResourceRepresentation.h"
#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorFontMetrics.h"
#include "zorType3FontRepresentation.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIPSFontRepresentation.h"
#include "zorIPSOutputDev.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLinkedList.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorStream.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

struct Shown {
    std::string text;
    float x, y, rotation;
    int height;
    unsigned short iAxis, bAxis;
    bool invisible, rasterized;
    std::vector<int> unicode;
};

class PDFTextTest : public vmrTempDirTest {
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    // Every page of the PDF in one document.
    std::unique_ptr<zorDocument> parse(const std::string& pdf)
    {
        bytes.assign(pdf.begin(), pdf.end());
        ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
        ini()->setImmediatePageWrite(false);
        parser.reset(new zorPDFDocumentParser());
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(bytes.data(), static_cast<long>(bytes.size()));
        return std::unique_ptr<zorDocument>(parser->parseFirst(nullptr));
    }
    static std::vector<Shown> texts(zorDocument* doc, int pageIndex = 0)
    {
        std::vector<Shown> out;
        auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(pageIndex));
        zorLinkedList<zorGraphicObject>* objects = page != nullptr ? page->getObjectList() : nullptr;
        for (zorNode<zorGraphicObject>* n = objects ? objects->getFirst() : nullptr; n; n = n->getNextNodePtr()) {
            auto* t = dynamic_cast<zorTextObject*>(n->getInfo());
            if (t == nullptr)
                continue;
            Shown s{reinterpret_cast<const char*>(t->getText()), t->getAbsoluteXPos(), t->getAbsoluteYPos(),
                    t->getRotation(), t->getCurrentFontHeight(), t->getIAxisRot(), t->getBAxisRot(),
                    t->isInvisible() && !t->isSuppressed(), t->hasTobeRasterized(), {}};
            if (t->getUnicodeText() != nullptr)
                s.unicode.assign(t->getUnicodeText(), t->getUnicodeText() + t->getUnicodeTextLen());
            out.push_back(s);
        }
        return out;
    }
    // A page of content in Helvetica (WinAnsi), the font being object 12.
    static std::string helveticaPage(const std::string& content, const std::string& page = "")
    {
        vmrPdfSpec spec;
        spec.pages = {content};
        spec.page = "/Resources << /Font << /F1 12 0 R >> >> " + page;
        // Objects 5 to 11 fill the numbers up to the font's.
        for (int i = 5; i < 12; ++i)
            spec.extra.push_back("<< >>");
        spec.extra.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        return vmrPdf(spec);
    }
    // The first object of a Helvetica line at 12 points from 72 700 showing
    // "shown" (operators included), as a text object; the document it is
    // read into is kept in doc.
    zorTextObject* firstTextOf(const std::string& shown, std::unique_ptr<zorDocument>* doc)
    {
        *doc = parse(helveticaPage("BT /F1 12 Tf 72 700 Td " + shown + " ET"));
        auto* page = *doc ? dynamic_cast<zorPDFPage*>((*doc)->getPage(0)) : nullptr;
        return page != nullptr ? dynamic_cast<zorTextObject*>(page->getObjectList()->getFirst()->getInfo()) : nullptr;
    }

    std::vector<unsigned char> bytes;
    std::unique_ptr<zorPDFDocumentParser> parser;
};

} // namespace

// One text object per shown string, with its size, position and trace.
TEST_F(PDFTextTest, EveryStringIsOneTextObject)
{
    vmrLogCapture log;
    log.open(dir, "text.log");
    std::unique_ptr<zorDocument> doc = parse(helveticaPage("BT /F1 12 Tf 72 700 Td (Hello World) Tj ET\n"
                                                           "BT /F1 11.6 Tf 72 600 Td (A) Tj ET\n"
                                                           "BT /F1 11.4 Tf 72 500 Td (B) Tj ET\n"
                                                           "BT /F1 10 Tf 72 400 Td [(One) -1000 (Two) (Three)] TJ ET\n"
                                                           "BT 3 Tr /F1 10 Tf 72 300 Td (Hidden\tText) Tj ET"));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(7u, shown.size());
    EXPECT_EQ("Hello World", shown[0].text);
    // 72 points in, 92 points down, at 2880 units an inch.
    EXPECT_FLOAT_EQ(2880, shown[0].x);
    EXPECT_FLOAT_EQ(92 * 40, shown[0].y);
    EXPECT_EQ(120, shown[0].height);
    EXPECT_EQ(std::vector<int>({'H', 'e', 'l', 'l', 'o', ' ', 'W', 'o', 'r', 'l', 'd'}), shown[0].unicode);
    // Sizes keep their tenths of a point: every output draws what the page
    // shows, not the nearest whole point.
    EXPECT_EQ(116, shown[1].height);
    EXPECT_EQ(114, shown[2].height);
    // Each string of the array at its own current point: "One" is 18.9
    // points of Helvetica at 10 points, then a 10-point move.
    EXPECT_EQ("One", shown[3].text);
    EXPECT_EQ("Two", shown[4].text);
    EXPECT_EQ("Three", shown[5].text);
    EXPECT_FLOAT_EQ(shown[3].y, shown[5].y);
    EXPECT_NEAR(2880 + (18.9 + 10) * 40, shown[4].x, 1);
    EXPECT_LT(shown[4].x, shown[5].x);
    // Render mode 3: kept as text that shows nothing, not suppressed.
    EXPECT_TRUE(shown[6].invisible);
    EXPECT_EQ("Hidden Text", shown[6].text);
    for (const Shown& s : shown)
        EXPECT_FALSE(s.rasterized) << s.text;

    // The page's fonts: the object number as key, one entry per size.
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    tagZOR_PDFFONT* font = page->getPDFFont("12", 12.0f);
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, font->afpFont);
    EXPECT_STREQ("12", font->afpFont->getName());
    EXPECT_NE(nullptr, page->getPDFFont("12", 10.0f));
    // The outputs take a PDF font for an outline font (pattern technology 31).
    zorFontRepresentation* representation = font->afpFont->getIPFontRepresentation();
    ASSERT_NE(nullptr, representation);
    ASSERT_EQ(ZOR_REP_PDF, representation->getType());
    EXPECT_EQ(31, static_cast<zorIPSFontRepresentation*>(representation)->getPatTechId());

    // Each text's box: "Hello World" in Helvetica 12 is 62.0 points wide,
    // from the descent (-0.207) to the ascent (0.718) of the font.
    auto* hello = dynamic_cast<zorTextObject*>(page->getObjectList()->getFirst()->getInfo());
    ASSERT_NE(nullptr, hello);
    ASSERT_NE(nullptr, hello->getBBox());
    const _BBox& box = *hello->getBBox();
    EXPECT_NEAR(2880, box.topLeft.x, 1);
    EXPECT_NEAR(2880 + 62.0 * 40, box.bottomRight.x, 4);
    EXPECT_LT(box.topLeft.y, 92 * 40);
    EXPECT_GT(box.bottomRight.y, 92 * 40);
    EXPECT_NEAR(12 * 40 * (0.718 + 0.207), box.bottomRight.y - box.topLeft.y, 12 * 40 * 0.1);

    const std::string lines = log.written();
    EXPECT_NE(std::string::npos, lines.find("fnt> OID=12,Tag: F1, TF=Helvetica, S=120.00, Type 1, Enc=WinAnsi, "
                                            "UnicodeTable=N, NonStdGlyphs=N\r\n"))
        << lines;
    EXPECT_NE(std::string::npos, lines.find(">Hello World<, Rot=0.000000\r\n"));
    EXPECT_NE(std::string::npos, lines.find("tct> R=Inv\r\n"));
}

// A text's box covers each glyph from where it stands to its own width,
// also where character spacing sets the pen back over the glyph before
// (eqn draws a radical and the pieces of its bar in one string so), and
// the pen's end where spacing carries it further. Raster blocks are cut
// from these boxes: a box of the pen's advance alone cut the sign away.
TEST_F(PDFTextTest, TextBoxesCoverTheirGlyphs)
{
    const struct {
        const char* content;
        double from, to; // points from the text's start (Helvetica at 12: A and B 8.004 wide)
    } cases[] = {
        {"(AB) Tj", 0, 16.008},
        {"4 Tc (AB) Tj", 0, 24.008},
        {"-8 Tc (AB) Tj", 0, 8.008},
        {"-7.5 Tc 5 Tw (A B) Tj", 0, 9.344},
        {"-20 Tc (AB) Tj", -23.992, 8.004},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::unique_ptr<zorDocument> doc;
        zorTextObject* text = firstTextOf(c.content, &doc);
        ASSERT_NE(nullptr, text);
        ASSERT_NE(nullptr, text->getBBox());
        EXPECT_NEAR((72 + c.from) * 40, text->getBBox()->topLeft.x, 2);
        EXPECT_NEAR((72 + c.to) * 40, text->getBBox()->bottomRight.x, 2);
    }
}

// A text's ink box holds the font's box at every glyph's origin, through
// the horizontal scaling and the rise: ink reaches past the advances (an
// italic's overhang, a big delimiter's stem, an accent over a capital),
// and the page's raster blocks are cut to this box. Helvetica's box is
// -166 -225 1000 931 thousandths of an em; the page is 792 points high,
// 40 units a point.
TEST_F(PDFTextTest, InkBoxesHoldTheFontsBoxAtEveryGlyph)
{
    const struct {
        const char* content;
        double left, right, top, bottom; // points: x from the page's left, y from its bottom
    } cases[] = {
        {"(AB) Tj", 72 - 1.992, 72 + 8.004 + 12, 700 + 11.172, 700 - 2.7},
        {"50 Tz (AB) Tj", 72 - 0.996, 72 + 4.002 + 6, 700 + 11.172, 700 - 2.7},
        {"5 Ts (AB) Tj", 72 - 1.992, 72 + 8.004 + 12, 705 + 11.172, 705 - 2.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::unique_ptr<zorDocument> doc;
        zorTextObject* text = firstTextOf(c.content, &doc);
        ASSERT_NE(nullptr, text);
        const _BBox* ink = text->getInkBox();
        ASSERT_NE(nullptr, ink);
        EXPECT_NEAR(c.left * 40, ink->topLeft.x, 2);
        EXPECT_NEAR(c.right * 40, ink->bottomRight.x, 2);
        EXPECT_NEAR((792 - c.top) * 40, ink->topLeft.y, 2);
        EXPECT_NEAR((792 - c.bottom) * 40, ink->bottomRight.y, 2);
    }
}

namespace {
// The page's objects in drawing order: the text of a text object, "-" for
// any other.
std::vector<std::string> objectTexts(zorDocument* doc)
{
    std::vector<std::string> out;
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    zorLinkedList<zorGraphicObject>* objects = page != nullptr ? page->getObjectList() : nullptr;
    for (zorNode<zorGraphicObject>* n = objects ? objects->getFirst() : nullptr; n; n = n->getNextNodePtr()) {
        auto* t = dynamic_cast<zorTextObject*>(n->getInfo());
        if (t != nullptr)
            out.push_back(reinterpret_cast<const char*>(t->getText()));
        else if (n->getInfo()->getType() != GOT_BEGINCONTROL && n->getInfo()->getType() != GOT_ENDCONTROL)
            out.push_back("-");
    }
    return out;
}
} // namespace

// Glyphs a page places one string each, every one where the advance of the
// one before ends (as wkhtmltopdf writes them, each move rounded to a 64th
// of a point, its blanks shown as glyphs too), become one text object: at
// the first glyph's point, with each string's place among the page's
// strings and its bytes.
TEST_F(PDFTextTest, GlyphsPlacedOneByOneJoinIntoRuns)
{
    ini()->setOutputFormat(zorIni::OUT_ASCII);
    // Helvetica 12: H 8.664, e and o 6.672, l 2.664, blank 3.336, W 11.328,
    // r 3.996 points.
    std::unique_ptr<zorDocument> doc = parse(helveticaPage(
        "BT /F1 12 Tf 72 700 Td (H) Tj 8.671875 0 Td (e) Tj 6.671875 0 Td (l) Tj 2.671875 0 Td (l) Tj "
        "2.671875 0 Td (o) Tj 6.671875 0 Td ( ) Tj 3.328125 0 Td (W) Tj 11.328125 0 Td (o) Tj 6.671875 0 Td (r) Tj "
        "4 0 Td (l) Tj 2.671875 0 Td (d) Tj ET\n"));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Hello World", shown[0].text);
    EXPECT_EQ(std::vector<int>({'H', 'e', 'l', 'l', 'o', ' ', 'W', 'o', 'r', 'l', 'd'}), shown[0].unicode);
    EXPECT_FLOAT_EQ(2880, shown[0].x);
    EXPECT_FLOAT_EQ(92 * 40, shown[0].y);
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    auto* run = dynamic_cast<zorTextObject*>(page->getObjectList()->getFirst()->getInfo());
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(0, run->getShowOrdinal());
    EXPECT_EQ("H", run->getShownBytes());
    const std::vector<std::pair<int, std::string>> strings = {{1, "e"}, {2, "l"}, {3, "l"}, {4, "o"}, {5, " "},
                                                              {6, "W"}, {7, "o"}, {8, "r"}, {9, "l"}, {10, "d"}};
    EXPECT_EQ(strings, run->getJoinedStrings());
    // Its words where the page placed them, its box from H to the end of d:
    // 62.0 points of Helvetica 12.
    const std::vector<zorTextObject::PlacedWord>& words = run->getPlacedWords();
    ASSERT_EQ(2u, words.size());
    EXPECT_NEAR((8.671875 + 6.671875 + 2.671875 * 2 + 6.671875 + 3.328125) * 40, words[1].from, 2);
    ASSERT_NE(nullptr, run->getBBox());
    EXPECT_NEAR(62.0 * 40, run->getBBox()->bottomRight.x - run->getBBox()->topLeft.x, 4);
}

// Glyphs one string each that do not go on from the one before stay apart,
// and what the page draws between them keeps its place.
TEST_F(PDFTextTest, GlyphsPlacedOneByOneStayApart)
{
    ini()->setOutputFormat(zorIni::OUT_ASCII);
    // A 8.004 points of Helvetica 12.
    const struct {
        const char* what;
        const char* between;
        std::vector<std::string> objects;
    } cases[] = {
        {"letter-spaced", "8.5 0 Td", {"A", "B"}},
        {"another colour", "1 0 0 rg 8.004 0 Td", {"A", "B"}},
        {"another size", "/F1 11 Tf 8.004 0 Td", {"A", "B"}},
        {"another baseline", "8.004 1 Td", {"A", "B"}},
        {"raised", "3 Ts 8.004 0 Td", {"A", "B"}},
        {"character spacing", "1 Tc 8.004 0 Td", {"A", "B"}},
        {"back over the glyph", "0 0 Td", {"A", "B"}},
        {"a justified word gap", "8.004 0 Td ( ) Tj 5 0 Td", {"A ", "B"}},
        {"a string of two glyphs", "8.004 0 Td (B) Tj 8.004 0 Td (CD) Tj 17.34 0 Td", {"AB", "CD", "B"}},
        {"a path between", "ET 0 0 50 20 re f BT /F1 12 Tf 80.004 700 Td", {"A", "-", "B"}},
        {"the state restored", "ET Q q BT /F1 12 Tf 80.004 700 Td", {"A", "B"}},
    };
    // Outputs that draw the glyphs keep each where the page placed it.
    for (const uint64_t format : {zorIni::OUT_PDF, zorIni::OUT_PNG, zorIni::OUT_AFP}) {
        ini()->setOutputFormat(format);
        std::unique_ptr<zorDocument> doc = parse(helveticaPage("BT /F1 12 Tf 72 700 Td (A) Tj 8.004 0 Td (B) Tj ET\n"));
        ASSERT_TRUE(doc);
        EXPECT_EQ(std::vector<std::string>({"A", "B"}), objectTexts(doc.get())) << format;
    }
    ini()->setOutputFormat(zorIni::OUT_ASCII);
    for (const auto& c : cases) {
        std::unique_ptr<zorDocument> doc =
            parse(helveticaPage(std::string("q BT /F1 12 Tf 72 700 Td (A) Tj ") + c.between + " (B) Tj ET Q\n"));
        ASSERT_TRUE(doc) << c.what;
        EXPECT_EQ(c.objects, objectTexts(doc.get())) << c.what;
    }
}

// Glyphs of two fonts placed one by one on a page, the same bytes in each:
// each font's glyphs join by that font's own advances, also when the page
// goes back to the first font, and each run is as wide as its font sets it.
TEST_F(PDFTextTest, GlyphsPlacedOneByOneJoinByTheirOwnFont)
{
    ini()->setOutputFormat(zorIni::OUT_ASCII);
    vmrPdfSpec spec;
    // Helvetica 12: H 8.664, i and l 2.664 points; Courier 12: 7.2 each.
    spec.pages = {"BT /F1 12 Tf 72 700 Td (H) Tj 8.664 0 Td (i) Tj 2.664 0 Td (l) Tj 2.664 0 Td (l) Tj ET\n"
                  "BT /F2 12 Tf 72 600 Td (H) Tj 7.2 0 Td (i) Tj 7.2 0 Td (l) Tj 7.2 0 Td (l) Tj ET\n"
                  "BT /F1 12 Tf 72 500 Td (l) Tj 2.664 0 Td (i) Tj 2.664 0 Td (H) Tj ET\n"};
    spec.page = "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> ";
    spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"};
    std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
    ASSERT_TRUE(doc);
    ASSERT_EQ(std::vector<std::string>({"Hill", "Hill", "liH"}), objectTexts(doc.get()));
    const double points[] = {8.664 + 3 * 2.664, 4 * 7.2, 2 * 2.664 + 8.664};
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    size_t k = 0;
    for (zorNode<zorGraphicObject>* n = page->getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        if (n->getInfo()->getType() != GOT_TEXT)
            continue;
        const _BBox* box = n->getInfo()->getBBox();
        ASSERT_NE(nullptr, box) << k;
        EXPECT_NEAR(points[k] * 40, box->bottomRight.x - box->topLeft.x, 4) << k;
        ++k;
    }
    EXPECT_EQ(3u, k);
}

// A font written inline in the page's resources has no object of its own:
// its text is read like any other, the page is not lost.
TEST_F(PDFTextTest, InlineFontDictionaryKeepsThePage)
{
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 12 Tf 72 700 Td (Inline font) Tj ET"};
    spec.page = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                "/Encoding /WinAnsiEncoding >> >> >> ";
    std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Inline font", shown[0].text);
}


// Rotation of the baseline on the device, from the text matrix (any size)
// and the CTM (whichever turns the text).
TEST(PDFTextRotation, MatricesGiveAngles)
{
    struct Case {
        double tm[4];
        double ctm[4];
        float degrees;
    } cases[] = {
        {{1, 0, 0, 1}, {40, 0, 0, -40}, 0},
        {{0, 1, -1, 0}, {40, 0, 0, -40}, 90},
        {{0, 12, -12, 0}, {40, 0, 0, -40}, 90},
        {{-1, 0, 0, -1}, {40, 0, 0, -40}, 180},
        {{0, -1, 1, 0}, {40, 0, 0, -40}, 270},
        {{0.7071, -0.7071, 0.7071, 0.7071}, {40, 0, 0, -40}, 315},
        {{8.49, 8.49, -8.49, 8.49}, {40, 0, 0, -40}, 45},
        // Flipped text matrix in a block the CTM turns by 90 degrees.
        {{1, 0, 0, -1}, {0, -40, -40, 0}, 90},
    };
    for (const Case& c : cases) {
        const double tm[6] = {c.tm[0], c.tm[1], c.tm[2], c.tm[3], 0, 0};
        const double ctm[6] = {c.ctm[0], c.ctm[1], c.ctm[2], c.ctm[3], 0, 0};
        EXPECT_NEAR(c.degrees, zorIPSOutputDev::textRotation(tm, ctm), 0.05)
            << c.tm[0] << " " << c.tm[1] << " " << c.tm[2] << " " << c.tm[3];
    }
}

// The axes of a text object follow its rotation's quarter.
TEST(PDFTextRotation, AxesByQuarter)
{
    zorIPSOutputDev device;
    const double m[6] = {1, 0, 0, 1, 0, 0};
    struct Case {
        float rotation;
        unsigned short i, b;
    } cases[] = {{0, 0, 90}, {45, 0, 90}, {90, 270, 0}, {180, 180, 270}, {315, 90, 180}};
    for (const Case& c : cases) {
        std::unique_ptr<zorTextObject> text(device.createTextObject("x", 1, 120, 1, nullptr, 0, 0, 2880, c.rotation,
                                                                    zorGraphicObject::COLOR_SPACE_RGB, 0, 0, 0, 12,
                                                                    m, m, m));
        EXPECT_EQ(c.i, text->getIAxisRot()) << c.rotation;
        EXPECT_EQ(c.b, text->getBAxisRot()) << c.rotation;
        EXPECT_FLOAT_EQ(c.rotation, text->getRotation());
    }
}

// Text at an odd angle is drawn from the page; right angles only when the
// font mapping asks for the typeface to be rendered.
TEST_F(PDFTextTest, OddAnglesAreRasterized)
{
    std::unique_ptr<zorDocument> doc = parse(helveticaPage("BT /F1 1 Tf 8.49 8.49 -8.49 8.49 300 300 Tm (Slant) Tj ET\n"
                                                           "BT /F1 12 Tf 0 1 -1 0 100 100 Tm (Up) Tj ET"));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(2u, shown.size());
    EXPECT_NEAR(45, shown[0].rotation, 0.05);
    EXPECT_EQ(120, shown[0].height);
    EXPECT_TRUE(shown[0].rasterized);
    EXPECT_FLOAT_EQ(90, shown[1].rotation);
    EXPECT_EQ(270, shown[1].iAxis);
    EXPECT_EQ(0, shown[1].bAxis);
    EXPECT_FALSE(shown[1].rasterized);

    // The slanted text becomes a raster block of coded output, cut around
    // it: it starts at (300, 300) points and climbs to the upper right; the
    // upright text, apart from it, stays text.
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    page->bindObjects();
    zorLinkedList<_RBBox>* blocks = page->getRasterBlocks();
    ASSERT_NE(nullptr, blocks);
    ASSERT_EQ(1, blocks->getCount());
    const _BBox& box = *blocks->getFirst()->getInfo()->bbox;
    EXPECT_LT(box.topLeft.x, 300 * 40);
    EXPECT_GT(box.bottomRight.x, 310 * 40);
    EXPECT_LT(box.topLeft.y, 492 * 40 - 10 * 40);
    EXPECT_GT(box.bottomRight.y, 492 * 40);
    EXPECT_FALSE(texts(doc.get())[1].rasterized);
}

// Coded output cuts a raster block around the slanted text as its page is
// parsed; text output, which writes letters alone, cuts none and keeps
// both texts.
TEST_F(PDFTextTest, TextOutputCutsNoRasterBlocks)
{
    ini()->setCodedOutput(true);
    for (uint64_t format : {zorIni::OUT_PDF, zorIni::OUT_ASCII}) {
        SCOPED_TRACE(format);
        ini()->setOutputFormat(format);
        std::unique_ptr<zorDocument> doc = parse(helveticaPage(
            "BT /F1 1 Tf 8.49 8.49 -8.49 8.49 300 300 Tm (Slant) Tj ET\nBT /F1 12 Tf 72 100 Td (Flat) Tj ET"));
        ASSERT_TRUE(doc);
        const std::vector<Shown> shown = texts(doc.get());
        ASSERT_EQ(2u, shown.size());
        EXPECT_EQ("Slant", shown[0].text);
        EXPECT_EQ("Flat", shown[1].text);
        auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
        ASSERT_NE(nullptr, page);
        zorLinkedList<_RBBox>* blocks = page->getRasterBlocks();
        EXPECT_EQ(format == zorIni::OUT_PDF ? 1 : 0, blocks != nullptr ? blocks->getCount() : 0);
        doc.reset();
        parser.reset();
    }
}

// A FOP page: an embedded CID font with the Identity-H encoding gives its
// Unicode text and widths; a block turned by 90 degrees gives rotation 90.
TEST_F(PDFTextTest, FopIdentityFontAndTurnedBlock)
{
    std::unique_ptr<zorDocument> doc = parse(vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-dejavu.pdf"));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    std::string all;
    const Shown* turned = nullptr;
    std::vector<int> unicode;
    for (const Shown& s : shown) {
        all += s.text + "|";
        if (s.text.find("Turned") != std::string::npos)
            turned = &s;
        else
            unicode.insert(unicode.end(), s.unicode.begin(), s.unicode.end());
    }
    EXPECT_NE(std::string::npos, all.find("caf\xE9 \x80 stra\xDF" "e")) << all;
    const std::vector<int> cafe = {'c', 'a', 'f', 0xE9, ' ', 0x20AC};
    EXPECT_NE(unicode.end(), std::search(unicode.begin(), unicode.end(), cafe.begin(), cafe.end()));
    ASSERT_NE(nullptr, turned) << all;
    EXPECT_FLOAT_EQ(90, turned->rotation);
    for (const Shown& s : shown)
        EXPECT_FALSE(s.rasterized) << s.text;

    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    zorAFPFont* dejavu = page->getPDFFont("17", 12.0f)->afpFont;
    de::tovi::ips::FontResource* resource = dejavu->getFontResource();
    ASSERT_NE(nullptr, resource);
    EXPECT_EQ(de::tovi::ips::FONT_TYPE_CID, resource->getHeader()->getFontType());
    EXPECT_GT(resource->getHeader()->getWidthExceptCount(), 0);
    EXPECT_TRUE(resource->getHeader()->isWidthArrayExists());
}

namespace {
std::string stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}
} // namespace

// Text of a page turned by 90 degrees runs down the page: 270.
TEST_F(PDFTextTest, TextOfATurnedPage)
{
    std::unique_ptr<zorDocument> doc = parse(helveticaPage("BT /F1 12 Tf 72 700 Td (Down) Tj ET", "/Rotate 90"));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(1u, shown.size());
    EXPECT_FLOAT_EQ(270, shown[0].rotation);
    EXPECT_EQ(90, shown[0].iAxis);
}

// A font that cannot stay text (a CID font of another collection with its
// own CMap) still gives its text object, marked for the page's rendering.
TEST_F(PDFTextTest, UnhandledFontsKeepTheirText)
{
    const std::string system = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>";
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 12 Tf 72 700 Td <00410042> Tj ET"};
    spec.page = "/Resources << /Font << /F1 5 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding 7 0 R /DescendantFonts [6 0 R] "
                  "/ToUnicode 8 0 R >>",
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo " + system + " /FontDescriptor 9 0 R >>",
                  stream("/Type /CMap /CMapName /Custom-H " + system,
                         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom-H def "
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <FFFF> 0 "
                         "endcidrange endcmap CMapName currentdict /CMap defineresource pop end end"),
                  stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
                             "<0000> <FFFF> endcodespacerange 1 beginbfrange <0000> <FFFF> <0000> endbfrange "
                             "endcmap CMapName currentdict /CMap defineresource pop end end"),
                  "<< /Type /FontDescriptor /FontName /Foo /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                  "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"};
    std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(1u, shown.size());
    EXPECT_TRUE(shown[0].rasterized);
    EXPECT_EQ(std::vector<int>({0x41, 0x42}), shown[0].unicode);
    EXPECT_EQ("AB", shown[0].text);
}

namespace {
// The names in a folder, "." and ".." left out.
std::vector<std::string> names(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// "file|table|id" of the output font of the page's PDF font key (at 12
// points): its font file, the name of its glyph-id table and the glyph id
// of code 0x41; a missing part stays empty.
std::string fontFileSummary(zorPDFPage* page, const char* key)
{
    tagZOR_PDFFONT* entry = page != nullptr ? page->getPDFFont(key, 12.0f) : nullptr;
    de::tovi::ips::FontResource* resource =
        entry != nullptr && entry->afpFont != nullptr ? entry->afpFont->getFontResource() : nullptr;
    if (resource == nullptr)
        return "||";
    auto* files = dynamic_cast<de::tovi::ips::FileGlyphCollection*>(resource->getGlyphCollection());
    de::tovi::ips::EncodingTableResource* table = resource->getFirstEncodingTableResource();
    std::string out = files != nullptr && files->getFilename() != nullptr ? files->getFilename() : "";
    out += "|" + std::string(table != nullptr && table->getName() != nullptr ? table->getName() : "") + "|";
    if (table != nullptr && table->getEncondingTableLength() > 0x41 && table->getEncondingTable()[0x41] != nullptr)
        out += std::to_string(table->getEncondingTable()[0x41]->glyphId);
    return out;
}
} // namespace

// An embedded program goes to a file of the run's own folder, named from
// the font name's plain characters and the object number, with a table of
// glyph ids; the folder goes with the run unless DevTest keeps it. A
// damaged program gives no table and the text stays.
TEST_F(PDFTextTest, EmbeddedProgramsGoToTheRunsFolder)
{
    const std::string program = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/DejaVuSans-subset.ttf");
    ASSERT_FALSE(program.empty());
    for (bool devTest : {false, true}) {
        vmrResetRegistry();
        const std::string temp = std::string(dir) + (devTest ? "/kept" : "/run");
        ASSERT_EQ(0, zorUtils::makeDirectory(temp.c_str()));
        ini()->setTempPath(temp.c_str());
        ini()->setDevTest(devTest);
        vmrPdfSpec spec;
        spec.pages = {"BT /F1 12 Tf 72 700 Td (AB) Tj /F2 12 Tf (CD) Tj ET"};
        spec.page = "/Resources << /Font << /F1 7 0 R /F2 10 0 R >> >>";
        spec.extra = {"<< >>", "<< >>",
                      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /FontDescriptor 8 0 R >>",
                      "<< /Type /FontDescriptor /FontName /ABCDEF+Arial /Flags 32 /FontBBox [0 0 1000 1000] "
                      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
                      stream("", program),
                      "<< /Type /Font /Subtype /TrueType /BaseFont /..#2FEvil /FontDescriptor 11 0 R >>",
                      "<< /Type /FontDescriptor /FontName /..#2FEvil /Flags 32 /FontBBox [0 0 1000 1000] "
                      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 12 0 R >>",
                      stream("", "not a font program at all")};
        std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
        ASSERT_TRUE(doc);
        const std::vector<Shown> shown = texts(doc.get());
        ASSERT_EQ(2u, shown.size());
        EXPECT_EQ("AB", shown[0].text);
        EXPECT_EQ("CD", shown[1].text);

        const std::vector<std::string> folders = names(temp);
        ASSERT_EQ(1u, folders.size());
        const std::string folder = temp + "/" + folders[0];
        std::vector<std::string> files = names(folder);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(std::vector<std::string>({"Arial_7.fnt", "___Evil_10.fnt"}), files);

        auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
        // The subset's "A" is glyph 34.
        EXPECT_EQ(folder + "/Arial_7.fnt|Built-in|34", fontFileSummary(page, "7"));
        de::tovi::ips::FontResource* resource = page->getPDFFont("7", 12.0f)->afpFont->getFontResource();
        EXPECT_EQ(de::tovi::ips::FONT_TYPE_TRUETYPE, resource->getHeader()->getFontType());
        EXPECT_EQ(256, resource->getFirstEncodingTableResource()->getEncondingTableLength());
        de::tovi::ips::FontResource* damaged = page->getPDFFont("10", 12.0f)->afpFont->getFontResource();
        ASSERT_NE(nullptr, damaged);
        EXPECT_EQ(nullptr, damaged->getFirstEncodingTableResource());

        doc.reset();
        parser.reset();
        EXPECT_EQ(devTest ? 1u : 0u, names(temp).size());
    }
}

namespace {
// A page that shows text in the Type 3 font F1 (object 5), whose glyph
// procedures stand at codes 65, 66, ...; range holds its FirstChar and
// LastChar entries.
std::string type3Page(const std::string& text, const std::vector<std::string>& glyphs, const std::string& range)
{
    std::string procs, names, widths;
    std::vector<std::string> extra(1);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const std::string name = std::string(1, static_cast<char>('a' + i));
        procs += "/" + name + " " + std::to_string(6 + i) + " 0 R ";
        names += "/" + name + " ";
        widths += "1000 ";
        extra.push_back(stream("", glyphs[i]));
    }
    extra[0] = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << " + procs + ">> /Encoding << /Type /Encoding /Differences [65 " + names + "] >> " +
               range + " /Widths [" + widths + "] >>";
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET"};
    spec.page = "/Resources << /Font << /F1 5 0 R >> >>";
    spec.extra = extra;
    return vmrPdf(spec);
}

// An image-mask glyph 10 pels wide and 2 high: row 1 paints all 10 pels,
// row 2 none.
const std::string maskGlyph = "1000 0 0 0 750 750 d1 750 0 0 750 0 0 cm BI /IM true /W 10 /H 2 /BPC 1 ID " +
                              std::string("\x00\x3F\xFF\xFF", 4) + " EI";
} // namespace

// Type 3 glyphs: image masks stored a bit a pel, rows padded with 0 bits;
// path glyphs make a vector font drawn at the resolution of its units.
TEST_F(PDFTextTest, Type3GlyphsAreRendered)
{
    vmrLogCapture log;
    log.open(dir, "type3.log");
    std::unique_ptr<zorDocument> doc =
        parse(type3Page("AB", {maskGlyph, "1000 0 d0 0 0 500 500 re f"}, "/FirstChar 65 /LastChar 66"));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(1u, shown.size());
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    zorAFPFont* font = page->getPDFFont("5", 12.0f)->afpFont;
    auto* representation = dynamic_cast<zorType3FontRepresentation*>(font->getIPFontRepresentation());
    ASSERT_NE(nullptr, representation);
    EXPECT_TRUE(representation->hasVectorGlyph());
    EXPECT_EQ(72000, representation->getFontResolution());
    zorFontMetrics* metrics = representation->getFontMetrics();
    ASSERT_EQ(2, metrics->getFontGlyphCount());
    zorFontGlyph* a = metrics->getFontGlyphArr()[0];
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(10, a->getWidth());
    EXPECT_EQ(2, a->getHeight());
    ASSERT_EQ(4, a->getDataLen());
    EXPECT_EQ(std::string("\xFF\xC0\x00\x00", 4), std::string(reinterpret_cast<char*>(a->getData()), 4));
    EXPECT_EQ(nullptr, metrics->getFontGlyphArr()[1]);
    EXPECT_TRUE(shown[0].rasterized);
    EXPECT_NE(std::string::npos, log.written().find("Type3Font: Name=F1 FirstChar=65 LastChar=66\r\n"));
}

// A font of image glyphs takes its resolution and height from the text
// that shows it: 2 pels for 750 units of a 0.001 matrix at 12 points.
TEST_F(PDFTextTest, Type3ImageFontsTakeResolutionAndHeight)
{
    std::unique_ptr<zorDocument> doc = parse(type3Page("A", {maskGlyph}, "/FirstChar 65 /LastChar 65"));
    ASSERT_TRUE(doc);
    ASSERT_EQ(1u, texts(doc.get()).size());
    zorAFPFont* font = dynamic_cast<zorPDFPage*>(doc->getPage(0))->getPDFFont("5", 12.0f)->afpFont;
    auto* representation = dynamic_cast<zorType3FontRepresentation*>(font->getIPFontRepresentation());
    ASSERT_NE(nullptr, representation);
    EXPECT_FALSE(representation->hasVectorGlyph());
    EXPECT_EQ(16, representation->getFontResolution()); // 72000 * 2 / (750 * 12)
    EXPECT_EQ(120, font->getHeight());
}

// Such a font converts to an AFP raster character set: the glyph's pattern
// as the page drew it, at the font's resolution and height.
TEST_F(PDFTextTest, Type3FontsConvertToAFPCharacterSets)
{
    std::unique_ptr<zorDocument> doc = parse(type3Page("A", {maskGlyph}, "/FirstChar 65 /LastChar 65"));
    ASSERT_TRUE(doc);
    zorAFPFont* font = dynamic_cast<zorPDFPage*>(doc->getPage(0))->getPDFFont("5", 12.0f)->afpFont;
    auto* representation = dynamic_cast<zorType3FontRepresentation*>(font->getIPFontRepresentation());
    ASSERT_NE(nullptr, representation);
    zorAFPCSBuilder builder;
    std::unique_ptr<zorAFPCSRepresentation> converted(
        static_cast<zorAFPCSRepresentation*>(builder.build(representation)));
    ASSERT_NE(nullptr, converted);
    zor::afp::ResCharacterSet* set = converted->getResCharacterSet();
    ASSERT_NE(nullptr, set);
    ASSERT_NE(nullptr, set->getFontControl());
    EXPECT_EQ(16, set->getFontControl()->getYShapeResolution());
    ASSERT_NE(nullptr, set->getFontDescriptor());
    EXPECT_EQ(120, set->getFontDescriptor()->nominalVerticalSize);
    ASSERT_EQ(1u, set->getPatterns().size());
    EXPECT_EQ(10, set->getPatterns()[0].width);
    EXPECT_EQ(2, set->getPatterns()[0].height);
    EXPECT_EQ(std::vector<unsigned char>({0xFF, 0xC0, 0x00, 0x00}), set->getPatterns()[0].data);
}

// What the Type 3 fonts of one input hold for PDF output to carry is
// bounded as a whole, 64 MB: of three fonts of 24 MB procedures each, the
// third is left to its glyph images.
TEST_F(PDFTextTest, Type3FontsOfAnInputHold64MegabytesTogether)
{
    const std::string procedure = "1000 0 d0 0 0 500 500 re f %" + std::string(24u << 20, ' ') + "\n";
    uLongf size = compressBound(static_cast<uLong>(procedure.size()));
    std::string packed(size, '\0');
    const auto* plain = reinterpret_cast<const Bytef*>(procedure.data());
    ASSERT_EQ(Z_OK,
              compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, plain, static_cast<uLong>(procedure.size()), 9));
    packed.resize(size);
    vmrPdfSpec spec;
    std::string fonts;
    for (int i = 0; i < 3; ++i) {
        const int font = vmrPdfFirstExtra(1) + 2 * i;
        fonts += "/F" + std::to_string(i + 1) + " " + std::to_string(font) + " 0 R ";
        spec.extra.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 "
                             "0 0] /CharProcs << /a " + std::to_string(font + 1) + " 0 R >> /Encoding << /Differences "
                             "[65 /a] >> /FirstChar 65 /LastChar 65 /Widths [1000] >>");
        spec.extra.push_back(stream("/Filter /FlateDecode", packed));
    }
    spec.pages = {"BT /F1 12 Tf 72 700 Td (A) Tj /F2 12 Tf (A) Tj /F3 12 Tf (A) Tj ET"};
    spec.page = "/Resources << /Font << " + fonts + ">> >>";
    std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
    ASSERT_TRUE(doc);
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    ASSERT_NE(nullptr, page);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string name = std::to_string(vmrPdfFirstExtra(1) + 2 * i);
        ASSERT_NE(nullptr, page->getPDFFont(name.c_str(), 12.0f));
        zorAFPFont* font = page->getPDFFont(name.c_str(), 12.0f)->afpFont;
        auto* representation = dynamic_cast<zorType3FontRepresentation*>(font->getIPFontRepresentation());
        ASSERT_NE(nullptr, representation);
        EXPECT_EQ(i < 2, representation->getProcedures() != nullptr);
    }
}

// Out-of-range FirstChar and LastChar take the whole code range.
TEST_F(PDFTextTest, Type3RangeIsCorrected)
{
    vmrLogCapture log;
    log.open(dir, "range.log");
    std::unique_ptr<zorDocument> doc =
        parse(type3Page("A", {"1000 0 d0 0 0 500 500 re f"}, "/FirstChar 300 /LastChar -1"));
    ASSERT_TRUE(doc);
    EXPECT_NE(std::string::npos, log.written().find("Type3Font: Name=F1 FirstChar=0 LastChar=255\r\n"));
}

TEST(PDFType3Resolution, NearPrinterResolutionsSnap)
{
    EXPECT_EQ(240, zorIPSOutputDev::snapType3Resolution(236));
    EXPECT_EQ(300, zorIPSOutputDev::snapType3Resolution(305));
    EXPECT_EQ(150, zorIPSOutputDev::snapType3Resolution(150));
    EXPECT_EQ(600, zorIPSOutputDev::snapType3Resolution(604.4));
}

namespace {
// The words of each page: pdftotext ends a page with a form feed, the text
// output with "- Page n - ".
std::vector<std::vector<std::string>> pageWords(const std::string& text, bool formFeeds)
{
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream in(text);
    std::string word;
    if (formFeeds) {
        size_t from = 0;
        for (size_t at = text.find('\f'); at != std::string::npos; from = at + 1, at = text.find('\f', from)) {
            std::istringstream page(text.substr(from, at - from));
            while (page >> word)
                pages.back().push_back(word);
            pages.emplace_back();
        }
    } else {
        while (in >> word) {
            if (word == "Page" && !pages.back().empty() && pages.back().back() == "-") {
                pages.back().pop_back();
                std::string number, dash;
                in >> number >> dash;
                pages.emplace_back();
            } else {
                pages.back().push_back(word);
            }
        }
    }
    if (pages.back().empty())
        pages.pop_back();
    for (auto& p : pages)
        std::sort(p.begin(), p.end());
    return pages;
}

class PDFTextOutputTest : public vmrApiTest {};
} // namespace

// The text output of a FOP statement holds each page's words as pdftotext
// reads them.
TEST_F(PDFTextOutputTest, PagesHoldThePdfsWords)
{
    const std::string pdf = path("statement.pdf");
    const std::string sample = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(sample.begin(), sample.end())));
    std::vector<std::string> args = {path("velmora"), "-pdfin", "-ASCII", pdf};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ASSERT_EQ(0, _velmora_m(static_cast<int>(args.size()), argv.data()));
    const std::string ours = vmrReadFile(path("statement.txt"));
    FILE* p = popen(("pdftotext '" + pdf + "' - 2>/dev/null").c_str(), "r");
    ASSERT_NE(nullptr, p);
    std::string theirs;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        theirs.append(buffer, n);
    pclose(p);
    const auto expected = pageWords(theirs, true);
    ASSERT_EQ(5u, expected.size());
    EXPECT_EQ(expected, pageWords(ours, false)) << ours;
}

// A TrueType font on its built-in encoding names its codes from its own font
// file: through its character map to the glyph and the glyph's name. A file
// without glyph names (post table 3.0) or none at all gives no names.
TEST(PDFTextGlyphNames, TrueTypeBuiltInNamesFromTheFontFile)
{
    const std::string fonts = std::string(VMR_TEST_DATA_DIR) + "/fonts/";
    std::vector<std::string> names;
    ASSERT_TRUE(zorIPSOutputDev::charNamesFromFreeType((fonts + "DejaVuSans-names.ttf").c_str(), names));
    ASSERT_EQ(256u, names.size());
    EXPECT_EQ("space", names[' ']);
    EXPECT_EQ("A", names['A']);
    EXPECT_EQ("asciitilde", names['~']);
    EXPECT_EQ("", names[0xE9]); // no glyph
    EXPECT_FALSE(zorIPSOutputDev::charNamesFromFreeType((fonts + "DejaVuSans-win.ttf").c_str(), names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(zorIPSOutputDev::charNamesFromFreeType((fonts + "missing.ttf").c_str(), names));
    EXPECT_FALSE(zorIPSOutputDev::charNamesFromFreeType(nullptr, names));
}

// Inline fonts are set up at page start as fonts given by reference are: a
// Type 3 font's glyphs are drawn, a simple font's dictionary gives its
// flags (here its Differences).
TEST_F(PDFTextTest, InlineFontsAreSetUpAtPageStart)
{
    vmrLogCapture log;
    log.open(dir, "inline.log");
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 12 Tf 72 700 Td (A) Tj /F2 12 Tf 72 600 Td (AB) Tj ET"};
    spec.page = "/Resources << /Font << "
                "/F1 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /a 5 0 R >> /Encoding << /Type /Encoding /Differences [65 /a] >> /FirstChar 65 "
                "/LastChar 65 /Widths [1000] >> "
                "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
                "/WinAnsiEncoding /Differences [66 /C] >> >> >> >> ";
    spec.extra = {stream("", "1000 0 d0 0 0 500 500 re f")};
    std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
    ASSERT_TRUE(doc);
    const std::string lines = log.written();
    EXPECT_NE(std::string::npos, lines.find("Type3Font: Name=F1 FirstChar=65 LastChar=65\r\n")) << lines;
    EXPECT_NE(std::string::npos, lines.find("TF=Helvetica, S=120.00, Type 1, Enc=WinAnsi, (custom encoding),"))
        << lines;
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("AC", shown[1].text);
}

// A font the PDF does not embed, whose text may have to be drawn from the
// page, gets its program from the external font folder at page start: a
// TrueType font on its built-in encoding takes the file of its name, with
// glyph ids and glyph names from it. A font without a file of its own
// there takes the system's font of its family; its text stays.
TEST_F(PDFTextTest, ExternalFontFilesAtPageStart)
{
    vmrLogCapture log;
    log.open(dir, "external.log");
    const std::string fonts = std::string(dir) + "/extfont";
    ASSERT_EQ(0, zorUtils::makeDirectory(fonts.c_str()));
    {
        std::ofstream out(fonts + "/Frobnitz.ttf", std::ios::binary);
        out << vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/DejaVuSans-names.ttf");
    }
    ini()->setExtFontDir((fonts + "/").c_str());
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 12 Tf 72 700 Td (AB) Tj /F2 12 Tf (CD) Tj ET"};
    spec.page = "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /TrueType /BaseFont /Frobnitz >>",
                  "<< /Type /Font /Subtype /TrueType /BaseFont /Nowhere >>"};
    std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
    ASSERT_TRUE(doc);
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("AB", shown[0].text);
    EXPECT_EQ("CD", shown[1].text);

    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    EXPECT_EQ(fonts + "/Frobnitz.ttf|Built-in|34", fontFileSummary(page, "5"));
    std::vector<std::string> names;
    ASSERT_TRUE(zorIPSOutputDev::charNamesFromFreeType(
        zorIPSOutputDev::fontFileOf(page->getPDFFont("5", 12.0f)->afpFont), names));
    EXPECT_EQ("B", names['B']);

    zorAFPFont* missing = page->getPDFFont("6", 12.0f)->afpFont;
    const char* system = zorIPSOutputDev::fontFileOf(missing);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(std::string::npos, std::string(system).find(dir)) << system;
    EXPECT_EQ(std::string::npos, log.written().find("TF=Nowhere Warning! External font file not found"))
        << log.written();
}

// Text output draws no glyph: it writes no embedded program to a folder
// and looks for no font file, in the external font folder or among the
// system's fonts (whose set is costly to load), where the other outputs
// give each font its file at page start. Every font's text stays.
TEST_F(PDFTextTest, TextOutputLooksForNoFontFile)
{
    const std::string fonts = std::string(dir) + "/extfont", temp = std::string(dir) + "/run";
    ASSERT_EQ(0, zorUtils::makeDirectory(fonts.c_str()));
    ASSERT_EQ(0, zorUtils::makeDirectory(temp.c_str()));
    {
        std::ofstream out(fonts + "/Frobnitz.ttf", std::ios::binary);
        out << vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/DejaVuSans-names.ttf");
    }
    ini()->setExtFontDir((fonts + "/").c_str());
    ini()->setTempPath(temp.c_str());
    const std::string program = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/DejaVuSans-subset.ttf");
    ASSERT_FALSE(program.empty());
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 12 Tf 72 700 Td (AB) Tj /F2 12 Tf (CD) Tj /F3 12 Tf (EF) Tj ET"};
    spec.page = "/Resources << /Font << /F1 5 0 R /F2 8 0 R /F3 9 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /Encoding /WinAnsiEncoding "
                  "/FontDescriptor 6 0 R >>",
                  "<< /Type /FontDescriptor /FontName /ABCDEF+Arial /Flags 32 /FontBBox [0 0 1000 1000] "
                  "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
                  stream("", program),
                  "<< /Type /Font /Subtype /TrueType /BaseFont /Frobnitz >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
                  "/WinAnsiEncoding /Differences [70 /F] >> >>"};
    for (uint64_t format : {zorIni::OUT_ASCII, zorIni::OUT_PDF}) {
        SCOPED_TRACE(format);
        vmrResetRegistry();
        ini()->setExtFontDir((fonts + "/").c_str());
        ini()->setTempPath(temp.c_str());
        ini()->setOutputFormat(format);
        const bool text = format == zorIni::OUT_ASCII;
        std::unique_ptr<zorDocument> doc = parse(vmrPdf(spec));
        ASSERT_TRUE(doc);
        const std::vector<Shown> shown = texts(doc.get());
        ASSERT_EQ(3u, shown.size());
        EXPECT_EQ("AB", shown[0].text);
        EXPECT_EQ("CD", shown[1].text);
        EXPECT_EQ("EF", shown[2].text);
        auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
        EXPECT_EQ(text ? 0u : 1u, names(temp).size());
        const std::string embedded = fontFileSummary(page, "5");
        EXPECT_EQ(text, embedded.rfind("||", 0) == 0) << embedded;
        EXPECT_EQ(text ? "||" : fonts + "/Frobnitz.ttf|Built-in|34", fontFileSummary(page, "8"));
        EXPECT_EQ(text, zorIPSOutputDev::fontFileOf(page->getPDFFont("9", 12.0f)->afpFont) == nullptr);
        doc.reset();
        parser.reset();
    }
}

// Numbers no page can hold (a damaged page box of 1e50 points, a font of
// 1e60 points) end neither the page nor the run: the page keeps the largest
// size a 32-bit count holds and the giant string is left out, while the
// string beside it stays.
TEST_F(PDFTextTest, NumbersBeyondAnyPageKeepThePage)
{
    const std::string huge(51, '9');
    const std::string content = "BT /F1 1" + std::string(60, '0') + " Tf 72 700 Td (Giant) Tj ET\n"
                                "BT /F1 12 Tf 72 600 Td (Small) Tj ET";
    std::unique_ptr<zorDocument> doc = parse(vmrPdfFile(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + huge + " " + huge +
             "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
         vmrPdfStream(content),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
    ASSERT_TRUE(doc);
    ASSERT_EQ(1, doc->getPageCount());
    auto* page = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(INT32_MAX, page->getWidth());
    EXPECT_EQ(INT32_MAX, page->getHeight());
    const std::vector<Shown> shown = texts(doc.get());
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Small", shown[0].text);
}
