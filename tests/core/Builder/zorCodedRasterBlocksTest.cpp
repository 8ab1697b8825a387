// Coded raster output of PDF input: what the input marks for rasterising
// (shadings, clipped content) is rendered from the PDF into raster blocks,
// which the raster output places on the page; marked text is drawn once.
// Each page is held against poppler's rendering of the same PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "vmrPdfFixture.h"
#include "vmrPicture.h"
#include "vmrRasterPage.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"
#include "zorControlObjects.h"
#include "zorDocument.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorPageImages.h"
#include "zorPtocaPage.h"
#include "zorRasterImplementor.h"
#include "zorRasterVisitor.h"
#include "zorTextObject.h"

namespace {

class CodedRasterBlocksTest : public vmrApiTest {
protected:
    // The one page written for the input, in the given output format.
    vmrPicture convert(const std::string& pdf, const std::string& stem, const char* format)
    {
        std::string program = path("velmora"), output = format, input = pdf;
        char* argv[] = {&program[0], const_cast<char*>("-pdfin"), &output[0], &input[0], nullptr};
        int rc;
        {
            vmrConsoleCapture console;
            rc = _velmora_m(4, argv);
        }
        EXPECT_EQ(0, rc);
        const bool png = std::string(format) == "-PNG";
        const std::string extension = png ? ".png" : ".tif";
        std::vector<std::string> written;
        for (const std::string& name : filesStartingWith(stem))
            if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
                written.push_back(name);
        if (written.size() != 1) {
            ADD_FAILURE() << written.size() << " outputs for " << stem;
            return vmrPicture();
        }
        const std::string file = path(written[0]);
        vmrPicture page = png ? vmrReadNetpbm(zpdfRun("pngtopnm '" + file + "' 2>/dev/null")) : vmrShownByLibtiff(file);
        std::remove(file.c_str());
        return page;
    }
};

// Grey level of a pixel (the pages are grey: all three channels alike).
int grey(const vmrPicture& p, size_t pixel)
{
    return (p.rgb[pixel * 3] * 30 + p.rgb[pixel * 3 + 1] * 59 + p.rgb[pixel * 3 + 2] * 11) / 100;
}

struct Difference {
    double page = 0;      // mean absolute difference over the page
    double ink = 0;       // over the pixels the reference inks
    double inkMean = 0;   // the reference's mean level there
    double gotMean = 0;   // ours there
    size_t inkPixels = 0;
};

Difference differenceOf(const vmrPicture& want, const vmrPicture& got)
{
    Difference d;
    const size_t pixels = static_cast<size_t>(want.width) * want.height;
    double page = 0, ink = 0, inkMean = 0, gotMean = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const int w = grey(want, i), g = grey(got, i);
        page += std::abs(w - g);
        if (w < 245) {
            ink += std::abs(w - g);
            inkMean += w;
            gotMean += g;
            ++d.inkPixels;
        }
    }
    d.page = page / static_cast<double>(pixels);
    if (d.inkPixels != 0) {
        d.ink = ink / static_cast<double>(d.inkPixels);
        d.inkMean = inkMean / static_cast<double>(d.inkPixels);
        d.gotMean = gotMean / static_cast<double>(d.inkPixels);
    }
    return d;
}

// The mean absolute difference of the mean levels of 8 x 8 cells in the rows
// from first up to end, over the cells either picture inks: thin strokes a
// pixel apart differ wholly pixel by pixel, but not cell by cell, while a
// stroke drawn elsewhere still does. The count of such cells is given back.
double cellDifference(const vmrPicture& want, const vmrPicture& got, size_t first, size_t end, size_t* cells)
{
    const size_t c = 8;
    double sum = 0;
    *cells = 0;
    for (size_t y0 = first; y0 + c <= end && y0 + c <= want.height; y0 += c)
        for (size_t x0 = 0; x0 + c <= want.width; x0 += c) {
            double w = 0, g = 0;
            for (size_t y = y0; y < y0 + c; ++y)
                for (size_t x = x0; x < x0 + c; ++x) {
                    w += grey(want, y * want.width + x);
                    g += grey(got, y * want.width + x);
                }
            w /= c * c;
            g /= c * c;
            if (w < 250 || g < 250) {
                sum += std::abs(w - g);
                ++*cells;
            }
        }
    return *cells != 0 ? sum / static_cast<double>(*cells) : 0;
}

// A Letter page whose content is clipped by two squares 100 points apart;
// what fills the clip is given, with the page's resources.
std::string twoSquares(const std::string& fill, const std::string& resources, const std::string& object)
{
    vmrPdfSpec spec;
    spec.pages = {"q 72 500 100 100 re 272 500 100 100 re W n " + fill + " Q"};
    spec.page = "/Resources << " + resources + " " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
    spec.extra = {object};
    return vmrPdf(spec);
}

} // namespace

// A shading (two boxes far apart), text over a shading beside plain text,
// a clip of two squares filled by a shading or by an image, and a disc of
// one colour: at 60 dots an inch in grey, the coded PNG or TIFF page is the
// page pdftoppm draws, the shaded parts neither blank nor black, the text
// not doubled.
TEST_F(CodedRasterBlocksTest, WhatPdfInputRasterisesReachesCodedRasterOutput)
{
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    const std::string shading =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 372 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>";
    // Three stripes: red, green, blue.
    const std::string stripes("\xff\x00\x00\x00\xc0\x00\x00\x00\xff", 9);
    const std::string image = "<< /Type /XObject /Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Length 9 >>\nstream\n" + stripes + "\nendstream";
    std::ofstream(path("in/clip-shading.pdf"), std::ios::binary)
        << twoSquares("/Sh0 sh", "/Shading << /Sh0", shading);
    std::ofstream(path("in/clip-image.pdf"), std::ios::binary)
        << twoSquares("q 300 0 0 100 72 500 cm /Im0 Do Q", "/XObject << /Im0", image);
    // A blue disc of four curves: rendered as a block of one standard
    // colour, one bit a pel, painted in its colour over the page.
    vmrPdfSpec disc;
    disc.pages = {"0 0 1 rg 350 325 m 350 352.6 327.6 375 300 375 c 272.4 375 250 352.6 250 325 c "
                  "250 297.4 272.4 275 300 275 c 327.6 275 350 297.4 350 325 c f"};
    std::ofstream(path("in/disc.pdf"), std::ios::binary) << vmrPdf(disc);
    const std::string data = std::string(VMR_TEST_DATA_DIR) + "/pdf/";

    const struct {
        std::string pdf;
        const char* stem;
        const char* format;
        size_t bandFrom = 0, bandTo = 0; // rows to compare cell by cell
        // Over the inked pixels: thin text a pixel apart from the reference
        // counts wholly there.
        double inkLimit = 8.0;
    } cases[] = {
        {data + "fop-shadings.pdf", "fop-shadings", "-PNG"},
        {data + "fop-shadings.pdf", "fop-shadings", "-TIFF"},
        // The text turned by 20 degrees, in rows 300 to 420, is drawn as the
        // PDF draws it.
        {data + "fop-shading-text.pdf", "fop-shading-text", "-PNG", 300, 420, 10.0},
        {path("in/clip-shading.pdf"), "clip-shading", "-PNG"},
        {path("in/clip-image.pdf"), "clip-image", "-PNG"},
        {path("in/disc.pdf"), "disc", "-PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdf + " " + c.format);
        // TIFF in grey levels: LZW (the default is bilevel Group 4).
        writeIni(std::string("CodedOutput=on\nColor=off\nResolution=60\n") +
                 (std::string(c.format) == "-TIFF" ? "FormatType=LZW\n" : ""));
        const vmrPicture want = vmrReadNetpbm(zpdfRun("pdftoppm -gray -r 60 -singlefile '" + c.pdf + "' 2>/dev/null"));
        const vmrPicture got = convert(c.pdf, c.stem, c.format);
        ASSERT_EQ(510u, want.width);
        ASSERT_EQ(want.width, got.width);
        ASSERT_EQ(want.height, got.height);
        const Difference d = differenceOf(want, got);
        ASSERT_GT(d.inkPixels, 2000u);
        EXPECT_LT(d.page, 1.0);
        EXPECT_LT(d.ink, c.inkLimit);
        // Not blank, not black: the shaded parts have the reference's tone.
        EXPECT_NEAR(d.inkMean, d.gotMean, 4.0);
        std::printf("[ measured ] %s %s: mean difference %.3f per pixel, %.3f over %zu inked pixels (levels %.1f "
                    "and %.1f)\n",
                    c.stem, c.format, d.page, d.ink, d.inkPixels, d.inkMean, d.gotMean);
        if (c.bandTo != 0) {
            size_t cells = 0;
            const double band = cellDifference(want, got, c.bandFrom, c.bandTo, &cells);
            ASSERT_GT(cells, 30u);
            EXPECT_LT(band, 15.0);
            std::printf("[ measured ] %s rows %zu to %zu: %.3f over %zu inked cells\n", c.stem, c.bandFrom, c.bandTo,
                        band, cells);
        }
    }
}

namespace {

// A raster visitor on a page of 400 x 300 units at 240 units an inch drawn
// at 240 dots an inch (a unit is a pixel), grey all over, kept as a bitmap.
// The page's objects and raster blocks are set before the page begins, as
// PDF input sets them.
class RasterBlockPageTest : public vmrRasterPage<vmrTempDirTest> {
protected:
    RasterBlockPageTest() { beginPageAtSetUp = false; }
    void SetUp() override
    {
        vmrRasterPage<vmrTempDirTest>::SetUp();
        page.setRasterBlocks(new zorLinkedList<_RBBox>(true));
    }
    void begin()
    {
        visitor->initializePage(&page);
        visitor->getBackEnd()->writeRectangle({0, 0}, {399, 299}, zorGraphicObject::COLOR_SPACE_RGB, 0x808080, true);
    }
    // A raster block of the page over the box.
    void block(float x0, float y0, float x1, float y1)
    {
        auto* b = new _RBBox();
        b->bbox = new _BBox{{x0, y0}, {x1, y1}};
        page.getRasterBlocks()->add(b);
    }
    // An object of the page, marked for rasterising, over the box.
    template <class T> T* marked(T* object, float x0, float y0, float x1, float y1)
    {
        object->setUnitsPerInch(240);
        object->setRasterize(true);
        object->setBBox({x0, y0}, {x1, y1});
        page.addObject(object);
        return object;
    }
    // A filled black box; box() keeps it, newBox() leaves it to the page.
    zorBoxObject* box(float x0, float y0, float x1, float y1)
    {
        zorBoxObject* b = newBox(x0, y0, x1, y1);
        figures.emplace_back(b);
        return b;
    }
    static zorBoxObject* newBox(float x0, float y0, float x1, float y1)
    {
        auto* b = new zorBoxObject();
        b->setUnitsPerInch(240);
        b->setIAbsolute(true);
        b->setBAbsolute(true);
        b->setCorners({x0, y0}, {x1, y1});
        b->setFill(true);
        b->setBoundary(false);
        b->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
        b->setForeColor(0);
        return b;
    }
    // A block's image as the PDF renderer hands it over: a packed DIB of
    // w x h pels at (x, y), 24 bits of one colour (RGB bytes), or one bit
    // with the left half set.
    std::unique_ptr<zorImageObject> blockImage(float x, float y, int w, int h, int bits, const unsigned char rgb[3])
    {
        const int entries = bits == 1 ? 2 : 0;
        const int row = (w * bits + 7) / 8;
        std::vector<unsigned char> dib(40 + 4 * entries + static_cast<size_t>(row) * h, 0);
        tagBITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = static_cast<uint16_t>(bits);
        header.biSizeImage = static_cast<uint32_t>(row * h);
        std::memcpy(dib.data(), &header, sizeof header);
        unsigned char* rows = dib.data() + 40 + 4 * entries;
        if (bits == 1) {
            const unsigned char table[8] = {255, 255, 255, 0, 0, 0, 0, 0};
            std::memcpy(dib.data() + 40, table, sizeof table);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (bits == 24)
                    std::memcpy(rows + y * row + x * 3, rgb, 3);
                else if (x < w / 2)
                    rows[y * row + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        auto* data = new unsigned char[dib.size()];
        std::memcpy(data, dib.data(), dib.size());
        std::unique_ptr<zorImageObject> image(zorPageImages::newPageImage(data, dib.size(), 1, 240));
        image->setAbsolutePos(x, y);
        image->setRasterizedBlock(true);
        if (bits == 1) {
            image->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
            image->setForeColor(static_cast<long>(rgb[0] | rgb[1] << 8 | rgb[2] << 16));
        }
        return image;
    }
    std::string pixel(int x, int y) const
    {
        const _zorImgDIB* dib = visitor->getKeptPageDIB();
        const unsigned char* p = dib->Bits + (static_cast<size_t>(y) * dib->Header->biWidth + x) * 3;
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
        return text;
    }

    std::vector<std::unique_ptr<zorBoxObject>> figures;
};

} // namespace

// What the page marks is passed over (a box, the figures of an area, the
// content of a clip up to its end); each raster block's image is placed
// where its pels say, a one-bit block painting its set pels in its colour
// over the page; a block of marked text alone is drawn as well, since the
// rendering shows text as the PDF draws it, turned or slanted.
TEST_F(RasterBlockPageTest, MarkedObjectsGiveWayToTheirBlocks)
{
    block(10, 10, 50, 40);    // a marked box
    block(100, 10, 140, 40);  // a marked clip
    block(200, 10, 240, 40);  // marked text alone
    block(300, 10, 340, 40);  // a marked area of one colour
    zorBoxObject* markedBox = marked(newBox(10, 10, 50, 40), 10, 10, 50, 40);
    auto* clip = marked(new zorBeginControlObject(), 100, 10, 140, 40);
    clip->setFlags(CTRL_CLIP_BEGIN);
    auto* clipEnd = new zorEndControlObject();
    clipEnd->setFlags(CTRL_CLIP_END);
    page.addObject(clipEnd);
    marked(new zorTextObject(), 205, 15, 235, 35);
    auto* area = marked(new zorAreaObject(), 300, 10, 340, 40);
    begin();

    zorBoxObject* unmarked = box(60, 60, 80, 80);
    visitor->writeBoxObject(markedBox);
    visitor->beginControlObject(clip);
    visitor->writeBoxObject(box(110, 60, 130, 80));
    visitor->endControlObject(clipEnd);
    visitor->writeBoxObject(box(150, 60, 170, 80));
    visitor->beginAreaObject(area);
    visitor->writeBoxObject(box(300, 60, 320, 80));
    visitor->endAreaObject(area);
    visitor->writeBoxObject(unmarked);

    const unsigned char red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    for (const float x : {10.0f, 100.0f, 200.0f})
        visitor->writeImageObject(blockImage(x, 10, 41, 31, 24, red).get());
    visitor->writeImageObject(blockImage(300, 10, 40, 31, 1, blue).get());
    visitor->finalizePage();
    ASSERT_NE(nullptr, visitor->getKeptPageDIB());

    EXPECT_EQ("000000", pixel(70, 70)) << "an unmarked box";
    EXPECT_EQ("000000", pixel(160, 70)) << "a box after the clip's end";
    EXPECT_EQ("808080", pixel(120, 70)) << "a box inside a marked clip";
    EXPECT_EQ("808080", pixel(310, 70)) << "a figure of a marked area";
    EXPECT_EQ("FF0000", pixel(10, 10)) << "the marked box's block, first pel";
    EXPECT_EQ("FF0000", pixel(50, 40)) << "its last pel";
    EXPECT_EQ("808080", pixel(51, 41));
    EXPECT_EQ("808080", pixel(9, 9));
    EXPECT_EQ("FF0000", pixel(120, 25)) << "the clip's block";
    EXPECT_EQ("FF0000", pixel(220, 25)) << "the block of text alone";
    EXPECT_EQ("0000FF", pixel(305, 25)) << "a set pel of the one-bit block";
    EXPECT_EQ("808080", pixel(335, 25)) << "a clear one leaves the page";
}

// On a grey page (a palette of greys, as fax and grey output draw it) a
// one-bit block paints its set pels in its colour's grey straight from its
// rows; its clear pels leave the page, and a block across an edge of the
// page paints only what lies on it.
TEST_F(RasterBlockPageTest, OneBitBlocksOnAGreyPageAtAndAcrossItsEdges)
{
    ini()->setColor(false);
    begin();
    const unsigned char black[3] = {0, 0, 0};
    const struct {
        float x, y;
        int w;
    } blocks[] = {{100, 100, 41}, {-20, -10, 40}, {380, 280, 45}, {-30, 150, 33}};
    for (const auto& b : blocks)
        visitor->writeImageObject(blockImage(b.x, b.y, b.w, 31, 1, black).get());
    visitor->finalizePage();
    const _zorImgDIB* dib = visitor->getKeptPageDIB();
    ASSERT_NE(nullptr, dib);
    ASSERT_EQ(8, dib->Header->biBitCount);
    ASSERT_EQ(400, dib->Header->biWidth);
    const size_t stride = (static_cast<size_t>(dib->Header->biWidth) + 3) / 4 * 4;
    auto grey = [&](int x, int y) {
        const _zorRGBQuad& c = dib->ColorTable[dib->Bits[static_cast<size_t>(y) * stride + x]];
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", c.Red, c.Green, c.Blue);
        return std::string(text);
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(std::to_string(b.x) + "," + std::to_string(b.y));
        // The left half of each block's pels is set.
        for (int y = 0; y < 31; ++y)
            for (int x = -1; x <= b.w; ++x) {
                const int px = static_cast<int>(b.x) + x, py = static_cast<int>(b.y) + y;
                if (px < 0 || py < 0 || px >= 400 || py >= 300)
                    continue;
                const bool set = x >= 0 && x < b.w / 2;
                ASSERT_EQ(set ? "000000" : "808080", grey(px, py)) << x << "," << y;
            }
    }
}
