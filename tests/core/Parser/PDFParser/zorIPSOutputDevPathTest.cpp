#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"
#include "zorControlObjects.h"
#include "zorDocument.h"
#include "zorGOCAObjects.h"
#include "zorIPSOutputDev.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorStream.h"

namespace {

// One letter a page object: R rule (h or v), A area with its children in
// brackets, G GOCA line, C curve, K clip begin (with its flags), E end
// control; r after an object marked for rasterisation.
std::string shape(zorLinkedList<zorGraphicObject>* objects)
{
    std::string out;
    for (zorNode<zorGraphicObject>* n = objects != nullptr ? objects->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorGraphicObject* o = n->getInfo();
        if (!out.empty())
            out += ' ';
        switch (o->getType()) {
        case GOT_LINE: {
            auto* line = static_cast<zorLineObject*>(o);
            out += line->isGOCALine() ? "G" : (line->isILine() ? "Rh" : "Rv");
            break;
        }
        case GOT_AREA: out += "A[" + shape(static_cast<zorAreaObject*>(o)->getObjectList()) + "]"; break;
        case GOT_CURVE: out += "C"; break;
        case GOT_BEGINCONTROL: {
            auto* begin = static_cast<zorBeginControlObject*>(o);
            if ((begin->getFlags() & CTRL_CLIP_BEGIN) != 0) {
                char text[16];
                std::snprintf(text, sizeof text, "K%X", begin->getFlags());
                out += text;
            } else {
                out += "B";
            }
            break;
        }
        case GOT_ENDCONTROL: out += "E"; break;
        default: out += "?"; break;
        }
        if (o->hasTobeRasterized())
            out += "r";
    }
    return out;
}

class PDFPathTest : public vmrTempDirTest {
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    // The first page of the PDF as coded output keeps it.
    std::unique_ptr<zorDocument> parse(const vmrPdfSpec& spec, zorPDFDocumentParser& parser)
    {
        bytes = vmrPdf(spec);
        buffer.assign(bytes.begin(), bytes.end());
        ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
        ini()->setImmediatePageWrite(false);
        ini()->setCodedOutput(true);
        parser.setStreamType(zorStream::STREAM_BUFFER);
        parser.setParseBuffer(buffer.data(), static_cast<long>(buffer.size()));
        return std::unique_ptr<zorDocument>(parser.parseFirst(nullptr));
    }
    zorPDFPage* first(zorDocument* doc) { return doc != nullptr ? dynamic_cast<zorPDFPage*>(doc->getPage(0)) : nullptr; }
    // The first page of a one-page PDF of the content, parsed afresh (kept
    // until the next).
    zorPDFPage* pageOf(const char* content)
    {
        vmrResetRegistry();
        vmrPdfSpec spec;
        spec.pages = {content};
        pageDocument.reset();
        pageParser = std::make_unique<zorPDFDocumentParser>();
        pageDocument = parse(spec, *pageParser);
        return first(pageDocument.get());
    }
    std::string shapeOf(const std::string& content, std::string* log = nullptr, const std::string& resources = "")
    {
        vmrLogCapture capture;
        capture.open(dir, "path.log");
        vmrPdfSpec spec;
        spec.pages = {content};
        spec.page = resources;
        zorPDFDocumentParser parser;
        std::unique_ptr<zorDocument> doc = parse(spec, parser);
        zorPDFPage* page = first(doc.get());
        std::string result = page != nullptr ? shape(page->getObjectList()) : "no page";
        if (log != nullptr)
            *log = capture.written();
        return result;
    }
    std::string bytes;
    std::vector<unsigned char> buffer;
    std::unique_ptr<zorPDFDocumentParser> pageParser;
    std::unique_ptr<zorDocument> pageDocument;
};

zorGraphicObject* nth(zorPDFPage* page, int i)
{
    zorNode<zorGraphicObject>* n = page->getObjectList()->getFirst();
    while (n != nullptr && i-- > 0)
        n = n->getNextNodePtr();
    return n != nullptr ? n->getInfo() : nullptr;
}

} // namespace

// Rules for what forms and tables draw, areas for the rest. Device units
// are 2880 an inch, 40 a point.
TEST_F(PDFPathTest, PathsBecomeRulesOrAreas)
{
    struct Case {
        const char* content;
        const char* shape;
    } cases[] = {
        {"2 w 72 72 144 144 re S", "Rh Rv Rh Rv"},             // stroked box: bottom, right, top, left
        {"72 72 300 10 re f", "Rh"},                          // thin filled bar
        {"72 72 10 300 re f", "Rv"},
        {"72 72 400 400 re f", "A[B G G G G E]"},             // more than a fifth of the page high
        {"72 72 m 300 72 l S", "Rh"},
        {"72 72 m 72 300 l S", "Rv"},
        {"[6 4] 0 d 72 72 m 300 72 l S", "A[B G E]"},         // dashed: a GOCA line
        {"72 72 m 300 300 l S", "A[B G E]"},                  // slanted: drawn, not dropped
        {"72 72 m 100 200 200 200 300 72 c S", "A[B C E]"},
        {"72 72 m 300 72 l 72 100 m 300 100 l S", "A[B G E B G E]"},
        // A thin bar turned 45 degrees is no axis-parallel rule.
        {"q 0.7071 0.7071 -0.7071 0.7071 300 300 cm 0 0 200 5 re f Q", "A[B G G G G E]"},
        {"n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        vmrResetRegistry();
        EXPECT_EQ(c.shape, shapeOf(c.content));
    }
}

// The outline of a box: each rule centred on its side and longer by the
// pen at both ends; a stroke of width 0 still shows one output pel.
TEST_F(PDFPathTest, BoxRulesCoverTheCorners)
{
    struct Case {
        const char* content;
        float pen;
    } cases[] = {{"2 w 72 72 144 144 re S", 80}, {"0 w 72 72 144 144 re S", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        zorPDFPage* page = pageOf(c.content);
        ASSERT_NE(nullptr, page);
        ASSERT_EQ(4, page->getObjectList()->getCount());
        // Bottom side: y of 72 points from the bottom of a 792-point page.
        auto* bottom = static_cast<zorLineObject*>(nth(page, 0));
        EXPECT_FLOAT_EQ(c.pen, bottom->getLineWidth());
        EXPECT_FLOAT_EQ(5760 + c.pen, bottom->getLineLength());
        EXPECT_FLOAT_EQ(2880 - c.pen / 2, bottom->getAbsoluteXPos());
        EXPECT_FLOAT_EQ(28800 - c.pen / 2, bottom->getAbsoluteYPos());
        EXPECT_EQ(2880, bottom->getUnitsPerInch());
    }
}

// A filled bar becomes a rule that covers the bar and no more, whatever
// pen the page has set (pdfTeX's rules are filled rectangles under the
// default pen of a point): across it the bar's own thickness.
TEST_F(PDFPathTest, FilledBarRulesCoverTheBarAlone)
{
    struct Case {
        const char* content;
        // The bar's device box: 2880 x 28800 is 72 points in and up.
        float left, top, right, bottom;
    } cases[] = {
        {"72 72 300 4 re f", 2880, 28640, 14880, 28800},
        {"5 w 72 72 300 4 re f", 2880, 28640, 14880, 28800},
        {"0 w 72 72 300 4 re f", 2880, 28640, 14880, 28800},
        {"72 72 4 300 re f", 2880, 16800, 3040, 28800},
        {"3 w 72 72 4 300 re f", 2880, 16800, 3040, 28800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        zorPDFPage* page = pageOf(c.content);
        ASSERT_NE(nullptr, page);
        ASSERT_EQ(1, page->getObjectList()->getCount());
        auto* rule = static_cast<zorLineObject*>(nth(page, 0));
        const _BBox* box = rule->getBBox();
        ASSERT_NE(nullptr, box);
        EXPECT_FLOAT_EQ(c.left, box->topLeft.x);
        EXPECT_FLOAT_EQ(c.top, box->topLeft.y);
        EXPECT_FLOAT_EQ(c.right, box->bottomRight.x);
        EXPECT_FLOAT_EQ(c.bottom, box->bottomRight.y);
        EXPECT_FLOAT_EQ(c.right - c.left < c.bottom - c.top ? c.right - c.left : c.bottom - c.top,
                        std::fabs(rule->getLineWidth()));
    }
}

// An area knows its device box from the flattened path, and its subpaths
// are marked first, last, open or closed.
TEST_F(PDFPathTest, AreasCarryBoxAndSubpathFlags)
{
    vmrPdfSpec spec;
    spec.pages = {"1 0 0 RG 72 72 m 100 200 200 200 300 72 c S 72 72 m 172 72 l 172 172 l f"};
    zorPDFDocumentParser parser;
    std::unique_ptr<zorDocument> doc = parse(spec, parser);
    zorPDFPage* page = first(doc.get());
    ASSERT_NE(nullptr, page);
    // The filled one is rendered from the PDF in coded output.
    ASSERT_EQ("A[B C E] A[B G G E]r", shape(page->getObjectList()));
    auto* curve = static_cast<zorAreaObject*>(nth(page, 0));
    EXPECT_EQ(FILL_NONE, curve->getFillType());
    EXPECT_EQ(PS_NO_SHADING, curve->getPatternSymbol());
    EXPECT_EQ(zorGraphicObject::COLOR_SPACE_RGB, curve->getFGColorSpace());
    EXPECT_EQ(0xFF, curve->getForeColor());
    // The curve peaks at 3/4 of its control height: 72 + 0.75 * 128 = 168 points.
    const _BBox* box = curve->getBBox();
    ASSERT_NE(nullptr, box);
    EXPECT_FLOAT_EQ(2880, box->topLeft.x);
    EXPECT_NEAR(31680 - 168 * 40, box->topLeft.y, 2);
    EXPECT_FLOAT_EQ(12000, box->bottomRight.x);
    EXPECT_FLOAT_EQ(28800, box->bottomRight.y);
    auto* begin = static_cast<zorBeginControlObject*>(curve->getObjectList()->getFirst()->getInfo());
    EXPECT_EQ(CTRL_FIRST_SUBPATH | CTRL_LAST_SUBPATH | CTRL_OPEN_SUBPATH | CTRL_BOUNDARY, begin->getFlags());
    auto* filled = static_cast<zorAreaObject*>(nth(page, 1));
    EXPECT_EQ(FILL_NON_ZERO, filled->getFillType());
    auto* fillBegin = static_cast<zorBeginControlObject*>(filled->getObjectList()->getFirst()->getInfo());
    // Not closed in the PDF, closed as a fill.
    EXPECT_EQ(CTRL_FIRST_SUBPATH | CTRL_LAST_SUBPATH | CTRL_CLOSED_SUBPATH, fillBegin->getFlags());
}

// Clip blocks follow one another; inside one, paths are areas and clear
// both content markers; a block that holds nothing is left out. The end
// of a block that the next one follows at once says so.
TEST_F(PDFPathTest, ClipsOpenAndCloseBlocks)
{
    std::string log;
    EXPECT_EQ("K100 A[B G G G G E] E K100 A[B G G G G E] E",
              shapeOf("72 72 300 300 re W n 80 80 20 20 re f 100 100 300 300 re W n 110 110 10 10 re f", &log));
    EXPECT_NE(std::string::npos, log.find("Begin clip: FT=NZW\r\n")) << log;
    EXPECT_NE(std::string::npos, log.find("End clip\r\n"));

    const struct {
        const char* content;
        const char* shape;
    } empty[] = {
        {"72 72 300 300 re W n 100 100 400 400 re W* n", ""},
        {"q 72 72 300 300 re W n q 80 80 200 200 re W n Q Q 72 72 400 400 re f", "A[B G G G G E]"},
        {"80 80 20 20 re f q 72 72 300 300 re W n Q 72 72 400 400 re f", "Rh A[B G G G G E]"},
    };
    for (const auto& e : empty) {
        vmrResetRegistry();
        EXPECT_EQ(e.shape, shapeOf(e.content)) << e.content;
    }

    vmrResetRegistry();
    // Only the second block's box is the intersection the engine keeps.
    vmrPdfSpec spec;
    spec.pages = {"72 72 300 300 re W n 80 80 20 20 re f 100 100 400 400 re W* n 110 110 10 10 re f "
                  "q 120 120 10 10 re W n Q 150 150 100 100 re f"};
    zorPDFDocumentParser parser;
    std::unique_ptr<zorDocument> doc = parse(spec, parser);
    zorPDFPage* page = first(doc.get());
    ASSERT_NE(nullptr, page);
    ASSERT_EQ("K100 A[B G G G G E] E K100 A[B G G G G E] E K100 A[B G G G G E] E", shape(page->getObjectList()));
    // The first block's end is followed by the second at once; the second
    // block's end by the same clip again, its empty block gone between.
    EXPECT_NE(0, static_cast<zorEndControlObject*>(nth(page, 2))->getFlags() & CTRL_CLIP_FOLLOWED);
    EXPECT_NE(0, static_cast<zorEndControlObject*>(nth(page, 5))->getFlags() & CTRL_CLIP_FOLLOWED);
    EXPECT_EQ(0, static_cast<zorEndControlObject*>(nth(page, 8))->getFlags() & CTRL_CLIP_FOLLOWED);
    auto* second = static_cast<zorBeginControlObject*>(nth(page, 3));
    ASSERT_NE(nullptr, second->getClipObject());
    EXPECT_EQ(FILL_EVEN_ODD, second->getClipObject()->getFillType());
    EXPECT_EQ(0xFFFFFF, second->getClipObject()->getForeColor());
    EXPECT_FLOAT_EQ(4000, second->getBBox()->topLeft.x);
    EXPECT_FLOAT_EQ(31680 - 372 * 40, second->getBBox()->topLeft.y);
    EXPECT_FLOAT_EQ(372 * 40, second->getBBox()->bottomRight.x);
    EXPECT_FLOAT_EQ(31680 - 100 * 40, second->getBBox()->bottomRight.y);

    vmrResetRegistry();
    ini()->setPrivateKey("NoClipping");
    // No block: the bar is a rule again.
    EXPECT_EQ("Rh", shapeOf("72 72 300 300 re W n 80 80 20 20 re f", &log));
    EXPECT_NE(std::string::npos, log.find("End clip\r\n"));

    vmrResetRegistry();
    // A restore that brings the clip back ends the block.
    EXPECT_EQ("K100 A[B G G G G E] E A[B G G G G E]",
              shapeOf("q 72 72 300 300 re W n 80 80 20 20 re f Q 72 72 400 400 re f"));
}

// A clip block's begin control tells what was drawn inside it: 0x800
// stays while only images are drawn, 0x400 while only text is; a path
// clears both marks; a block of nothing is not kept.
TEST_F(PDFPathTest, ClipMarksWhatItHolds)
{
    const std::string clip = "72 72 300 300 re W n ";
    const std::string image = "q 10 0 0 10 100 200 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q ";
    const struct {
        std::string content;
        const char* marks;
    } cases[] = {
        {clip + "BT ET ", ""},
        {clip + image, "K900"},
        {clip + "80 80 20 20 re f " + image, "K100"},
    };
    for (const auto& c : cases) {
        vmrResetRegistry();
        std::string shown = shapeOf(c.content);
        // A block that holds nothing is left out.
        if (*c.marks == '\0')
            EXPECT_EQ("", shown) << c.content;
        else
            EXPECT_EQ(0u, shown.find(std::string(c.marks) + " ")) << c.content << " -> " << shown;
    }
    // Only text inside: 0x400 stays.
    vmrResetRegistry();
    const std::string text = clip + "BT /F1 12 Tf 100 100 Td (Hi) Tj ET ";
    const std::string shown =
        shapeOf(text, nullptr, "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    EXPECT_EQ("K500 ? E", shown);
}

// Images are placed by the pixel cells their matrix covers; a place beyond
// the page or before it is kept (each output draws what lies on the page:
// one held at the edge was shifted onto it).
TEST(PDFImagePlacement, CellsRotationFlipAndEdges)
{
    zorPDFPage page;
    page.setWidth(1000);
    page.setHeight(2000);
    zorIPSOutputDev device;
    device.setPageReference(&page);
    const struct {
        double m[6];
        int rotation;
        double x, y;
        float w, h;
    } cases[] = {
        {{100, 0, 0, 50, 10, 20}, 0, 10, 20, 102, 52},
        {{100, 0, 0, 50, 10, 20}, 90, 62, 20, 102, 52},
        {{100, 0, 0, 50, 10, 20}, 270, -42, 20, 102, 52},
        {{-100, 0, 0, -50, 500, 300}, 0, 398, 248, 102, 52},
        {{100, 0, 0, 50, 5000, 3000}, 0, 5000, 3000, 102, 52},
        {{100, 0, 0, 50, -30, 20}, 0, -30, 20, 102, 52},
    };
    for (const auto& c : cases) {
        double x = 0, y = 0;
        float w = 0, h = 0;
        device.getPosAndPresentationSize(c.m, c.rotation, &x, &y, &w, &h);
        EXPECT_EQ(c.x, x) << c.m[4] << " " << c.rotation;
        EXPECT_EQ(c.y, y) << c.m[4] << " " << c.rotation;
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }
    device.setPageReference(nullptr);
}

// A shading is one area to rasterise over the clip box met with its own
// box (for AFP output, which renders it; PDF output takes a picture of it);
// nothing of it is drawn as vectors. Its clip is the page's to render: the
// area goes before the clip block, which, left empty, is dropped.
TEST_F(PDFPathTest, ShadingsBecomeRasterisedAreas)
{
    zorGlobalDSPool::getSingleton()->getIni()->setOutputFormat(zorIni::OUT_AFP);
    const int extra = vmrPdfFirstExtra(1);
    vmrPdfSpec spec;
    spec.pages = {"q 72 72 200 100 re W n /Sh0 sh Q"};
    spec.page = "/Resources << /Shading << /Sh0 " + std::to_string(extra) + " 0 R >> >>";
    spec.extra = {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 272 0] /Function << /FunctionType 2 "
                  "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"};
    vmrLogCapture capture;
    capture.open(dir, "shading.log");
    zorPDFDocumentParser parser;
    std::unique_ptr<zorDocument> doc = parse(spec, parser);
    zorPDFPage* page = first(doc.get());
    ASSERT_NE(nullptr, page);
    ASSERT_EQ("A[]r", shape(page->getObjectList()));
    const _BBox* box = nth(page, 0)->getBBox();
    ASSERT_NE(nullptr, box);
    EXPECT_FLOAT_EQ(2880, box->topLeft.x);
    EXPECT_FLOAT_EQ(31680 - 172 * 40, box->topLeft.y);
    EXPECT_FLOAT_EQ(272 * 40, box->bottomRight.x);
    EXPECT_FLOAT_EQ(28800, box->bottomRight.y);
    // Many colours: no colour space, so its raster block is never cut from
    // the rendering as one standard colour.
    EXPECT_EQ(zorGraphicObject::COLOR_SPACE_NONE, nth(page, 0)->getFGColorSpace());
    EXPECT_FALSE(zorPDFPage::isSOCAColor(nth(page, 0)));
    EXPECT_NE(std::string::npos, capture.written().find("Shading Path>BBOX:TL=(2880.00,24800.00), BR=(10880.00,28800.00)"));
}

// Shadings one after another, with nothing but clips between them, share
// one area while each comes within the raster blocks' tolerance (20 pels
// at 240 an inch, 6 points) of the box so far; one far off starts another,
// and anything else drawn ends it. Past the page's first 256 areas every
// shading joins the last: a page of many shadings holds a bounded number
// of areas, not one (and its clip block) each.
TEST_F(PDFPathTest, ShadingsOneAfterAnotherShareAnArea)
{
    ini()->setOutputFormat(zorIni::OUT_AFP);
    auto cell = [](int x, int y) {
        return "q " + std::to_string(x) + " " + std::to_string(y) + " 10 10 re W n /Sh0 sh Q ";
    };
    std::string apart;
    for (int i = 0; i < 600; ++i)
        apart += i % 2 != 0 ? cell(20, 20) : cell(500, 700);
    const struct {
        std::string content;
        const char* shape; // null: only the count of areas is bounded
        float left, top, right, bottom;
    } cases[] = {
        {cell(72, 72) + cell(82, 72) + cell(72, 82), "A[]r", 72, 92, 92, 72},
        {cell(72, 72) + cell(300, 500), "A[]r A[]r", 72, 82, 82, 72},
        {cell(72, 72) + "0 0 1 rg 100 100 30 30 re f " + cell(82, 72), "A[]r Rh A[]r", 72, 82, 82, 72},
        {apart, nullptr, 500, 710, 510, 700},
    };
    const int extra = vmrPdfFirstExtra(1);
    for (const auto& c : cases) {
        vmrResetRegistry();
        ini()->setOutputFormat(zorIni::OUT_AFP);
        vmrPdfSpec spec;
        spec.pages = {c.content};
        spec.page = "/Resources << /Shading << /Sh0 " + std::to_string(extra) + " 0 R >> >>";
        spec.extra = {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Function << /FunctionType 2 "
                      "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"};
        zorPDFDocumentParser parser;
        std::unique_ptr<zorDocument> doc = parse(spec, parser);
        zorPDFPage* page = first(doc.get());
        ASSERT_NE(nullptr, page);
        const std::string s = shape(page->getObjectList());
        if (c.shape != nullptr) {
            EXPECT_EQ(c.shape, s) << c.content;
        } else {
            size_t areas = 0;
            for (size_t at = s.find("A[]r"); at != std::string::npos; at = s.find("A[]r", at + 1))
                ++areas;
            EXPECT_LE(areas, 257u);
            EXPECT_EQ(std::string::npos, s.find('K')) << "no clip block kept";
        }
        // The first area's box, in device units (40 a point, down from the
        // page's top at 31680).
        const _BBox* box = nth(page, 0)->getBBox();
        ASSERT_NE(nullptr, box);
        EXPECT_FLOAT_EQ(c.left * 40, box->topLeft.x) << c.content.substr(0, 80);
        EXPECT_FLOAT_EQ(31680 - c.top * 40, box->topLeft.y) << c.content.substr(0, 80);
        EXPECT_FLOAT_EQ(c.right * 40, box->bottomRight.x) << c.content.substr(0, 80);
        EXPECT_FLOAT_EQ(31680 - c.bottom * 40, box->bottomRight.y) << c.content.substr(0, 80);
    }
}

// A tiling pattern is one rasterised area over the tiled region in AFP
// output, unless its cell is larger than a million device pixels: then its
// tiles are drawn as page content. A cell without width paints nothing.
TEST_F(PDFPathTest, PatternsBecomeOneAreaOrTheirTiles)
{
    struct Case {
        const char* cell;
        const char* step;
        bool area;
        bool nothing;
    } cases[] = {
        {"[0 0 25 25]", "25", true, false},          // 1000 x 1000 device pixels
        {"[0 0 25.025 25]", "25.025", false, false}, // 1001 x 1000
        {"[0 0 0 25]", "25", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        vmrResetRegistry();
        // PDF output draws the cells as a picture instead.
        zorGlobalDSPool::getSingleton()->getIni()->setOutputFormat(zorIni::OUT_AFP);
        const int extra = vmrPdfFirstExtra(1);
        const std::string cell = "0 0 10 10 re f";
        vmrPdfSpec spec;
        spec.pages = {"/Pattern cs /P0 scn 72 72 100 100 re f"};
        spec.page = "/Resources << /Pattern << /P0 " + std::to_string(extra) + " 0 R >> >>";
        spec.extra = {std::string("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox ") + c.cell + " /XStep " +
                      c.step + " /YStep " + c.step + " /Resources << >> /Length " + std::to_string(cell.size()) +
                      " >>\nstream\n" + cell + "\nendstream"};
        zorPDFDocumentParser parser;
        std::unique_ptr<zorDocument> doc = parse(spec, parser);
        zorPDFPage* page = first(doc.get());
        ASSERT_NE(nullptr, page);
        const std::string s = shape(page->getObjectList());
        EXPECT_EQ(c.area, s.find("A[]r") != std::string::npos) << s;
        if (c.nothing)
            EXPECT_EQ(std::string::npos, s.find('A')) << s;
        if (!c.area && !c.nothing)
            EXPECT_NE(std::string::npos, s.find("A[B G G G G E]")) << s;
    }
}

// FOP draws each border and its SVG inside a clip of its own: the borders
// are GOCA lines of areas in clip blocks, the filled circle an area of
// curves rendered from the PDF.
TEST_F(PDFPathTest, FopBordersAndDrawing)
{
    ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
    ini()->setImmediatePageWrite(false);
    ini()->setCodedOutput(true);
    zorPDFDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_FILE);
    const std::string name = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-letter.pdf";
    parser.setFileName(name.c_str());
    std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
    zorPDFPage* page = first(doc.get());
    ASSERT_NE(nullptr, page);
    const std::string s = shape(page->getObjectList());
    size_t borders = 0;
    for (size_t at = s.find("K100 A[B G E] E"); at != std::string::npos; at = s.find("K100 A[B G E] E", at + 1))
        ++borders;
    EXPECT_GE(borders, 5u) << s;
    EXPECT_NE(std::string::npos, s.find("A[B C C C C E]r")) << s;
    ASSERT_NE(nullptr, page->getRasterBlocks()) << s;
    EXPECT_EQ(1, page->getRasterBlocks()->getCount());
}
