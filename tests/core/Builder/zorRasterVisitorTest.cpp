#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "vmrType3Pdf.h"
#include "zor2DDataMatrixBarcodeImplementor.h"
#include "zorBarcodeObject.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorPtocaPage.h"
#include "zorRasterImplementor.h"
#include "zorRasterVisitor.h"

using ::testing::HasSubstr;

namespace {

// What a program prints for a command.
std::string outputOf(const std::string& command)
{
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            text.append(buffer, n);
        pclose(p);
    }
    return text;
}

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class RasterOutputTest : public vmrApiTest {
protected:
    // Converts one sample into the folder; the names of the outputs.
    int convert(const char* sampleName, const std::string& ini)
    {
        writeIni(ini);
        std::string input = sample(sampleName);
        vmrFilenameList files = {&input[0], nullptr};
        return velmora_File(attributes(), &files);
    }
    // A font folder whose Helvetica (the substitute font) is DejaVu Sans;
    // the setting line that names it.
    std::string fontFolder()
    {
        mkdir(path("fonts").c_str(), 0700);
        std::ofstream font(path("fonts/Helvetica.ttf"), std::ios::binary);
        font << vmrReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return "ExtFontPath=" + path("fonts/") + "\n";
    }
};

class RasterBackEndTest : public vmrTempDirTest {
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
};

} // namespace

// The page image and its bitmap: size by page units and resolutions, kind
// by the colour settings.
TEST_F(RasterBackEndTest, PageBitmapSizeAndKind)
{
    struct Case {
        long width, height, pageRes, outRes;
        bool colourSetting;
        int depth;
        bool colourFlag;
        const char* outputSize;
        int pixelsWide, pixelsHigh, bits;
    } cases[] = {
        {12240, 15840, 1440, 300, false, 1, false, nullptr, 2550, 3300, 8},
        {2040, 2640, 240, 150, true, 24, false, nullptr, 1275, 1650, 24},
        // Colour pages are true colour whatever depth their pictures
        // claim: a palette filled first come, first served lost colours.
        {2040, 2640, 240, 150, true, 8, false, nullptr, 1275, 1650, 24},
        {2040, 2640, 240, 150, false, 1, true, nullptr, 1275, 1650, 24},
        {2040, 2640, 240, 150, false, 1, false, "0,1000", 1275, 1650, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsWide * 100 + c.bits);
        ini()->setColor(c.colourSetting);
        if (c.outputSize != nullptr) // the last case: the setting stays
            ini()->setOutputSize(c.outputSize);
        zorRasterVisitor visitor;
        zorRasterImplementor* gd = visitor.getBackEnd();
        gd->initializePage(c.width, c.height, c.pageRes, c.outRes, zorGraphicObject::COLOR_SPACE_NONE, 0, c.depth,
                           c.colourFlag, 0, 1);
        gd->finalizePage();
        _zorImgDIB* dib = gd->getPageDIB();
        ASSERT_NE(nullptr, dib);
        EXPECT_EQ(c.pixelsWide, dib->Header->biWidth);
        EXPECT_EQ(c.pixelsHigh, dib->Header->biHeight);
        EXPECT_EQ(c.bits, dib->Header->biBitCount);
        if (c.bits == 8) {
            EXPECT_EQ(256u, dib->Header->biClrUsed);
            EXPECT_EQ(255, dib->ColorTable[0].Red) << "entry 0 is white";
            EXPECT_EQ(255, dib->ColorTable[0].Blue);
        } else {
            EXPECT_EQ(255, dib->Bits[0]) << "a white page";
        }
        gd->deletePageObjects();
        EXPECT_EQ(nullptr, gd->getPageDIB());
        EXPECT_EQ(-1, gd->getPageRotation());
    }
}

TEST_F(RasterBackEndTest, BackgroundsTrimAndSaving)
{
    zorRasterVisitor visitor;
    zorRasterImplementor* gd = visitor.getBackEnd();
    // Red (red in the lowest byte) fills a palette page; a CMYK value of
    // no ink is white.
    struct Case {
        zorGraphicObject::zorColorSpace space;
        unsigned long value;
        unsigned char red, green, blue;
    } cases[] = {
        {zorGraphicObject::COLOR_SPACE_RGB, 0x0000FF, 255, 0, 0},
        {zorGraphicObject::COLOR_SPACE_RGB, 0xFF0000, 0, 0, 255},
        {zorGraphicObject::COLOR_SPACE_CMYK, 0, 255, 255, 255},
    };
    for (const Case& c : cases) {
        gd->initializePage(240, 240, 240, 10, c.space, c.value, 1, false, 0, 1);
        gd->finalizePage();
        _zorImgDIB* dib = gd->getPageDIB();
        const _zorRGBQuad& pixel = dib->ColorTable[dib->Bits[0]];
        EXPECT_EQ(c.red, pixel.Red);
        EXPECT_EQ(c.green, pixel.Green);
        EXPECT_EQ(c.blue, pixel.Blue);
        gd->deletePageObjects();
    }

    gd->initializePage(240, 240, 240, 10, zorGraphicObject::COLOR_SPACE_NONE, 0, 1, false, 0, 1);
    EXPECT_NE(0, gd->trimImage(4, 6, 20, 20));
    gd->resize(12, 3);
    gd->finalizePage();
    EXPECT_EQ(12, gd->getPageDIB()->Header->biWidth);
    EXPECT_EQ(3, gd->getPageDIB()->Header->biHeight);
    gd->deletePageObjects();

    unsigned char* buffer = nullptr;
    unsigned long length = 7;
    EXPECT_EQ(-1, gd->saveAsBuf(128, &buffer, &length));
    EXPECT_EQ(0, gd->saveAsBuf(4, &buffer, &length));
    EXPECT_EQ(nullptr, buffer);
    EXPECT_EQ(7ul, length);
    gd->setOutputFilename(path("none/x.jpg").c_str());
    zorException* e = vmrThrown([&] { gd->saveAsFile(16); });
    ASSERT_NE(nullptr, e);
    EXPECT_THAT(vmrMessageOf(e), HasSubstr("E098: Unable to open file (" + path("none/x.jpg") + "). Reason: "));
}

// In a non-coded composite the visitor keeps the page and hands it over once
// as an image named after the page.
TEST_F(RasterBackEndTest, PageImageForTheComposite)
{
    ini()->setPageResolution(100);
    zorRasterVisitor visitor;
    visitor.setOperationMode(zorVisitor::OPMODE_RASTER);
    zorDocument document("doc", 0);
    ASSERT_EQ(1, visitor.initializeDoc(&document));
    visitor.setCurrentPageNo(6);
    zorPtocaPage page;
    page.setWidth(2480);
    page.setHeight(3508);
    page.setResolution(240);
    visitor.initializePage(&page);
    {
        // Bar codes are not drawn: said once a document.
        vmrConsoleCapture console;
        zorBarcodeObject barcode;
        visitor.writeBarcodeObject(&barcode);
        visitor.writeBarcodeObject(&barcode);
        EXPECT_EQ("Warning! Bar codes are not drawn in raster output.\n", console.text());
    }
    visitor.finalizePage();
    ASSERT_NE(nullptr, visitor.getKeptPageDIB());
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list(visitor.processAndFetchPageAsImage(&page, true));
    ASSERT_NE(nullptr, list);
    auto* image = static_cast<zorImageObject*>(list->getFirst()->getInfo());
    EXPECT_STREQ("R0000007", image->getImgName());
    EXPECT_EQ(5, image->getImageType());
    EXPECT_EQ(1033, image->getSize().cx);
    EXPECT_EQ(1462, image->getSize().cy);
    EXPECT_EQ(1000, image->getXResol());
    EXPECT_EQ(nullptr, visitor.getKeptPageDIB());
    EXPECT_EQ(nullptr, visitor.processAndFetchPageAsImage(&page, true)) << "handed over once";
    visitor.finalizeDoc();
    visitor.cleanup();
}

// A rule without length and width only carries a position: it leaves no
// dot, where a rule of some length is drawn.
TEST_F(RasterBackEndTest, AnEmptyRuleLeavesNoDot)
{
    ini()->setPageResolution(240);
    struct Case {
        float length;
        int darkAtLeast, darkAtMost;
    } cases[] = {{0, 0, 0}, {100, 90, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        zorRasterVisitor visitor;
        visitor.setOperationMode(zorVisitor::OPMODE_RASTER);
        zorDocument document("doc", 0);
        ASSERT_EQ(1, visitor.initializeDoc(&document));
        zorPtocaPage page;
        page.setWidth(240);
        page.setHeight(240);
        page.setResolution(240);
        visitor.initializePage(&page);
        zorLineObject rule;
        rule.setLineType(LT_PTOCA_RULE);
        rule.setILine(true);
        rule.setUnitsPerInch(240);
        rule.setLineLength(c.length);
        rule.setLineWidth(0);
        rule.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
        rule.setForeColor(0);
        visitor.writeLineObject(&rule);
        visitor.finalizePage();
        _zorImgDIB* dib = visitor.getKeptPageDIB();
        ASSERT_NE(nullptr, dib);
        const int w = dib->Header->biWidth, h = std::abs(dib->Header->biHeight);
        const int bytes = dib->Header->biBitCount / 8;
        int dark = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* px = dib->Bits + (static_cast<size_t>(y) * w + x) * bytes;
                dark += (bytes == 1 ? dib->ColorTable[*px].Green : px[1]) < 128;
            }
        EXPECT_GE(dark, c.darkAtLeast);
        EXPECT_LE(dark, c.darkAtMost);
        visitor.finalizeDoc();
        visitor.cleanup();
    }
}

// A Data Matrix symbol is drawn as PDF output draws it: a reader finds its
// text on the page; other bar codes are still only reported.
TEST_F(RasterBackEndTest, DataMatrixSymbolsAreDrawn)
{
    ini()->setPageResolution(300);
    zorRasterVisitor visitor;
    visitor.setOperationMode(zorVisitor::OPMODE_RASTER);
    zorDocument document("doc", 0);
    ASSERT_EQ(1, visitor.initializeDoc(&document));
    zorPtocaPage page;
    page.setWidth(960);
    page.setHeight(960);
    page.setResolution(240);
    visitor.initializePage(&page);
    zorBarcodeObject barcode;
    barcode.setBarcodeType(28);
    barcode.setUnitsPerInch(240);
    barcode.setBarWidth(10);
    barcode.setAbsoluteXPos(240);
    barcode.setAbsoluteYPos(240);
    auto* symbol = new zor2DDataMatrixBarcodeSymbol();
    symbol->setPresentSymbol(true);
    symbol->setData("Velmora statement 42", 20);
    zorGlobalDSPool::getSingleton()->get2DDataMatrixBarcodeImplementor()->encodeSymbol(&barcode, symbol);
    ASSERT_NE(nullptr, symbol->getPrintData());
    barcode.addBarcodeSymbol(symbol);
    {
        vmrConsoleCapture console;
        visitor.writeBarcodeObject(&barcode);
        EXPECT_EQ("", console.text());
    }
    visitor.finalizePage();
    _zorImgDIB* dib = visitor.getKeptPageDIB();
    ASSERT_NE(nullptr, dib);
    // The page as a grey picture for the reader.
    const int w = dib->Header->biWidth, h = std::abs(dib->Header->biHeight);
    const int bytes = dib->Header->biBitCount / 8;
    std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* px = dib->Bits + (static_cast<size_t>(y) * w + x) * bytes;
            pgm += static_cast<char>(bytes == 1 ? dib->ColorTable[*px].Green : px[1]);
        }
    ASSERT_TRUE(vmrWriteFile(path("dm.pgm"), std::vector<unsigned char>(pgm.begin(), pgm.end())));
    EXPECT_THAT(outputOf("pnmtopng " + path("dm.pgm") + " > " + path("dm.png") + " && dmtxread " + path("dm.png")),
                HasSubstr("Velmora statement 42"));
    visitor.finalizeDoc();
    visitor.cleanup();
}

TEST_F(RasterOutputTest, TiffG4PagesAtTheResolution)
{
    ASSERT_EQ(0, convert("fop-twopages.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=300\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages");
    ASSERT_EQ(1u, outputs.size());
    std::string info = outputOf("tiffinfo " + path(outputs[0]) + " 2>&1");
    EXPECT_EQ(2, countOf(info, "TIFF Directory")) << info;
    EXPECT_EQ(2, countOf(info, "Image Width: 2480 Image Length: 3507")) << info;
    EXPECT_EQ(2, countOf(info, "Bits/Sample: 1")) << info;
    EXPECT_EQ(2, countOf(info, "CCITT Group 4")) << info;
    EXPECT_EQ(2, countOf(info, "Resolution: 300, 300 pixels/inch")) << info;
}

TEST_F(RasterOutputTest, PageOutputWritesAFilePerPage)
{
    ASSERT_EQ(0, convert("fop-twopages.afp",
                         "OutputFormat=TIFF\nFormatType=G4\nResolution=100\nPageOutput=on\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages");
    ASSERT_EQ(2u, outputs.size());
    for (const std::string& name : outputs) {
        std::string info = outputOf("tiffinfo " + path(name) + " 2>&1");
        EXPECT_EQ(1, countOf(info, "TIFF Directory")) << info;
    }
}

TEST_F(RasterOutputTest, OutputSizeFollowsTheOrientation)
{
    ASSERT_EQ(0, convert("fop-landscape.afp",
                         "OutputFormat=TIFF\nFormatType=LZW\nResolution=100\nOutputSize=1700,2200\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-landscape");
    ASSERT_EQ(1u, outputs.size());
    std::string info = outputOf("tiffinfo " + path(outputs[0]) + " 2>&1");
    EXPECT_THAT(info, HasSubstr("Image Width: 2200 Image Length: 1700"));
}

// A P4 picture's size and where its rows begin; width 0 when the text is
// not a whole P4 picture.
struct P4 {
    int width = 0, height = 0;
    size_t start = 0, rowBytes = 0;
    explicit P4(const std::string& pbm)
    {
        int w = 0, h = 0, used = 0;
        if (std::sscanf(pbm.c_str(), "P4 %d %d%n", &w, &h, &used) != 2 || w <= 0 || h <= 0)
            return;
        rowBytes = static_cast<size_t>(w + 7) / 8;
        start = static_cast<size_t>(used) + 1;
        if (pbm.size() >= start + rowBytes * h) {
            width = w;
            height = h;
        }
    }
};

// Which rows of a PBM picture hold ink; width and height go to w and h.
std::vector<bool> inkRows(const std::string& pbm, int* w, int* h)
{
    std::vector<bool> rows;
    const P4 picture(pbm);
    if (picture.width == 0)
        return rows;
    for (int y = 0; y < picture.height; ++y) {
        bool ink = false;
        for (size_t i = 0; i < picture.rowBytes && !ink; ++i)
            ink = pbm[picture.start + y * picture.rowBytes + i] != 0;
        rows.push_back(ink);
    }
    *w = picture.width;
    *h = picture.height;
    return rows;
}

bool anyInk(const std::vector<bool>& rows, int from, int to)
{
    for (int y = std::max(0, from); y <= to && y < static_cast<int>(rows.size()); ++y)
        if (rows[y])
            return true;
    return false;
}

// Where the ink of a P4 bitmap below a row reaches: its leftmost and
// rightmost columns, its top and bottom rows, and the mean row of the ink
// near the leftmost and the rightmost column; the mean height of the ink in the
// columns near both ends, where only the thick slanted line is (four
// columns taken together, so that the dither of its colour leaves no gap).
struct InkExtent {
    int left = -1, right = -1, top = -1, bottom = -1;
    double leftRow = 0, rightRow = 0;
    double endHeight = 0;
};

InkExtent inkBelow(const std::string& pbm, int fromRow)
{
    InkExtent e;
    const P4 picture(pbm);
    const int width = picture.width, height = picture.height;
    if (width == 0)
        return e;
    auto ink = [&](int x, int y) {
        return (static_cast<unsigned char>(pbm[picture.start + y * picture.rowBytes + x / 8]) >> (7 - x % 8)) & 1;
    };
    for (int y = fromRow; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y)) {
                e.left = e.left < 0 ? x : std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = e.top < 0 ? y : e.top;
                e.bottom = y;
            }
    if (e.left < 0)
        return e;
    // Six columns in from each end: a thick slanted stroke with square ends
    // (PDF) covers its whole width there, as GD's vertical ends do at once.
    int leftCount = 0, rightCount = 0;
    for (int y = fromRow; y < height; ++y) {
        if (ink(e.left + 6, y)) {
            e.leftRow += y;
            ++leftCount;
        }
        if (ink(e.right - 6, y)) {
            e.rightRow += y;
            ++rightCount;
        }
    }
    e.leftRow /= std::max(leftCount, 1);
    e.rightRow /= std::max(rightCount, 1);
    int columns = 0;
    for (int x0 : {e.left + 2, e.right - 14})
        for (int x = x0; x < x0 + 10; ++x) {
            int top = -1, bottom = -1;
            for (int y = fromRow; y < height; ++y)
                for (int k = 0; k < 4 && x + k < width; ++k)
                    if (ink(x + k, y)) {
                        top = top < 0 ? y : top;
                        bottom = y;
                    }
            if (top >= 0) {
                e.endHeight += bottom - top + 1;
                ++columns;
            }
        }
    if (columns > 0)
        e.endHeight /= columns;
    return e;
}

// The slanted lines of FOP's SVG page, drawn inside a graphics area placed
// on the page, sit in the raster output where pdftoppm draws them from our
// own PDF output: below the box, their ends are the ink's left, right, top
// and bottom.
TEST_F(RasterOutputTest, GocaLinesLandWhereThePdfOutputPutsThem)
{
    ASSERT_EQ(0, convert("fop-svg.afp", "OutputFormat=PDF\n"));
    std::vector<std::string> pdfs = filesStartingWith("fop-svg");
    ASSERT_EQ(1u, pdfs.size());
    const std::string pdf = path("ours.pdf");
    ASSERT_EQ(0, std::rename(path(pdfs[0]).c_str(), pdf.c_str()));
    ASSERT_EQ(0, convert("fop-svg.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=100\n"));
    std::vector<std::string> tiffs = filesStartingWith("fop-svg");
    ASSERT_EQ(1u, tiffs.size());
    // At 100 dots an inch the box ends above row 185 and the lines begin
    // below it.
    const InkExtent ours = inkBelow(outputOf("tifftopnm " + path(tiffs[0]) + " 2>/dev/null"), 185);
    const InkExtent theirs = inkBelow(outputOf("pdftoppm -r 100 -mono " + pdf + " 2>/dev/null"), 185);
    ASSERT_GE(theirs.left, 0);
    ASSERT_GE(ours.left, 0);
    EXPECT_NEAR(theirs.left, ours.left, 3);
    EXPECT_NEAR(theirs.right, ours.right, 3);
    EXPECT_NEAR(theirs.top, ours.top, 5);
    EXPECT_NEAR(theirs.bottom, ours.bottom, 5);
    EXPECT_NEAR(theirs.leftRow, ours.leftRow, 3);
    EXPECT_NEAR(theirs.rightRow, ours.rightRow, 3);
    // The thick line is as wide in both outputs: 9 points in the PDF, 12.5
    // pixels at 100 an inch, drawn 12 wide here (whole pixels). pdftoppm
    // inks every pixel the stroke touches: about a pixel more.
    EXPECT_GT(ours.endHeight, 10);
    EXPECT_NEAR(theirs.endHeight, ours.endHeight, 2.5) << "ours " << ours.endHeight << ", pdf " << theirs.endHeight;
}

// Text drawn in the substitute font lands on the rows where FOP's own PDF
// of the document, rendered by pdftoppm, has it.
TEST_F(RasterOutputTest, StatementTextLandsWherePdftoppmDrawsIt)
{
    ASSERT_EQ(0, convert("fop-statement5.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=150\n" + fontFolder()));
    std::vector<std::string> outputs = filesStartingWith("fop-statement5");
    ASSERT_EQ(1u, outputs.size());
    int ow = 0, oh = 0, rw = 0, rh = 0;
    std::vector<bool> ours = inkRows(outputOf("tifftopnm " + path(outputs[0]) + " 2>/dev/null"), &ow, &oh);
    std::string pdf = std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.pdf";
    std::vector<bool> theirs = inkRows(outputOf("pdftoppm -r 150 -mono -f 1 -l 1 " + pdf + " 2>/dev/null"), &rw, &rh);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    EXPECT_NEAR(rw, ow, 1);
    EXPECT_NEAR(rh, oh, 1);
    int bands = 0;
    for (int y = 0; y < rh; ++y) {
        if (!theirs[y] || (y > 0 && theirs[y - 1]))
            continue;
        int end = y;
        while (end + 1 < rh && theirs[end + 1])
            ++end;
        ++bands;
        EXPECT_TRUE(anyInk(ours, y - 3, end + 3)) << "rows " << y << " to " << end;
    }
    EXPECT_GT(bands, 2);
    for (int y = 0; y < oh; ++y)
        if (ours[y])
            EXPECT_TRUE(anyInk(theirs, y - 3, y + 3)) << "row " << y;
}

// With no font of the user's anywhere (no font folder, nothing in the
// run's folder), the fonts the pages name are the system's: FOP's statement
// as AFP and FOP's own PDF of it (whose fonts are not embedded) give every
// page, in PNG and multi-page TIFF, ink in the rows and amount where
// pdftoppm draws FOP's PDF.
TEST_F(RasterOutputTest, EveryPageHasItsTextWithTheSystemsFontsOnly)
{
    const std::string reference = sample("fop-statement5.pdf");
    const struct {
        const char* input;
        const char* settings;
    } cases[] = {
        {"fop-statement5.afp", "OutputFormat=PNG\n"},
        {"fop-statement5.afp", "OutputFormat=TIFF\nFormatType=G4\n"},
        {"fop-statement5.pdf", "OutputFormat=PNG\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.settings);
        for (const std::string& f : filesStartingWith("fop-statement5"))
            std::remove(path(f).c_str());
        ASSERT_EQ(0, convert(c.input, std::string(c.settings) + "Resolution=150\n"));
        std::vector<std::string> outputs = filesStartingWith("fop-statement5");
        std::sort(outputs.begin(), outputs.end());
        std::vector<std::string> pages;
        if (outputs.size() == 1 && outputs[0].find(".tif") != std::string::npos) {
            for (int p = 0; p < 5; ++p)
                pages.push_back(outputOf("tiffcp '" + path(outputs[0]) + "," + std::to_string(p) + "' '" +
                                         path("page.tif") + "' 2>/dev/null && tifftopnm '" + path("page.tif") +
                                         "' 2>/dev/null; rm -f '" + path("page.tif") + "'"));
        } else {
            for (const std::string& f : outputs)
                pages.push_back(outputOf("pngtopnm '" + path(f) + "' 2>/dev/null | ppmtopgm | pamthreshold 2>/dev/null"
                                         " | pamtopnm"));
        }
        ASSERT_EQ(5u, pages.size());
        for (int p = 0; p < 5; ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            int ow = 0, oh = 0, rw = 0, rh = 0;
            const std::vector<bool> ours = inkRows(pages[p], &ow, &oh);
            const std::string page = std::to_string(p + 1);
            const std::string theirsPbm =
                outputOf("pdftoppm -r 150 -mono -f " + page + " -l " + page + " '" + reference + "' 2>/dev/null");
            const std::vector<bool> theirs = inkRows(theirsPbm, &rw, &rh);
            ASSERT_FALSE(ours.empty());
            ASSERT_FALSE(theirs.empty());
            int oursRows = 0, theirRows = 0;
            for (int y = 0; y < rh; ++y) {
                theirRows += theirs[y] ? 1 : 0;
                if (theirs[y] && (y == 0 || !theirs[y - 1])) {
                    int end = y;
                    while (end + 1 < rh && theirs[end + 1])
                        ++end;
                    EXPECT_TRUE(anyInk(ours, y - 3, end + 3)) << "rows " << y << " to " << end;
                }
            }
            for (int y = 0; y < oh; ++y) {
                oursRows += ours[y] ? 1 : 0;
                if (ours[y])
                    EXPECT_TRUE(anyInk(theirs, y - 3, y + 3)) << "row " << y;
            }
            // Rules alone would leave most text rows blank.
            EXPECT_NEAR(theirRows, oursRows, theirRows / 5 + 2);
        }
    }
}

// FOP's TrueType fonts travel in the print file: the text is drawn with
// them, no font folder needed, the 14-point heading taller than the
// 12-point line below it.
TEST_F(RasterOutputTest, TrueTypeFontOfThePrintFileDrawsTheText)
{
    ASSERT_EQ(0, convert("fop-twopages-ttf.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=150\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages-ttf");
    ASSERT_EQ(1u, outputs.size());
    int w = 0, h = 0;
    std::vector<bool> rows = inkRows(outputOf("tifftopnm " + path(outputs[0]) + " 2>/dev/null"), &w, &h);
    ASSERT_FALSE(rows.empty());
    std::vector<int> bands;
    for (int y = 0; y < h; ++y) {
        if (!rows[y] || (y > 0 && rows[y - 1]))
            continue;
        int end = y;
        while (end + 1 < h && rows[end + 1])
            ++end;
        bands.push_back(end - y + 1);
    }
    ASSERT_EQ(2u, bands.size());
    EXPECT_GT(bands[0], bands[1]);
}

// Every format gives the same picture.
TEST_F(RasterOutputTest, FormatsAgree)
{
    struct Case {
        const char* ini;
        const char* decoder;
    } cases[] = {
        {"OutputFormat=PNG\n", "pngtopnm"},
        {"OutputFormat=GIF\n", "giftopnm"},
        {"OutputFormat=PCX\n", "pcxtoppm"},
        {"OutputFormat=TIFF\nFormatType=LZW\n", "tifftopnm"},
    };
    std::string reference;
    const std::string fonts = fontFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder);
        for (const std::string& name : filesStartingWith("fop-twopages"))
            unlink(path(name).c_str());
        ASSERT_EQ(0, convert("fop-twopages.afp", std::string(c.ini) + "Resolution=50\nPageOutput=on\n" + fonts));
        std::vector<std::string> outputs = filesStartingWith("fop-twopages");
        ASSERT_EQ(2u, outputs.size());
        std::sort(outputs.begin(), outputs.end());
        if (std::string(c.decoder) == "pngtopnm") {
            EXPECT_THAT(outputOf("pngcheck " + path(outputs[0]) + " 2>&1"), HasSubstr("OK"));
        }
        // One grey or colour picture, compared as pixel values.
        std::string grey = outputOf(std::string(c.decoder) + " " + path(outputs[0]) +
                                    " 2>/dev/null | ppmtopgm 2>/dev/null | pnmtoplainpnm 2>/dev/null");
        ASSERT_FALSE(grey.empty());
        if (reference.empty()) {
            reference = grey;
            EXPECT_NE(std::string::npos, grey.find(" 0 ")) << "the page holds ink";
            outputOf("pngtopnm " + path(outputs[0]) + " > " + path("reference.pnm") + " 2>/dev/null");
        }
        else
            EXPECT_TRUE(grey == reference);
    }
}

TEST_F(RasterOutputTest, JpegDecodesAtTheSameSizeCloseToThePng)
{
    const std::string fonts = fontFolder();
    ASSERT_EQ(0, convert("fop-twopages.afp", "OutputFormat=PNG\nResolution=50\nPageOutput=on\n" + fonts));
    std::vector<std::string> png = filesStartingWith("fop-twopages");
    ASSERT_EQ(2u, png.size());
    std::sort(png.begin(), png.end());
    outputOf("pngtopnm " + path(png[0]) + " | ppmtopgm > " + path("png.pgm") + " 2>/dev/null");
    for (const std::string& name : png)
        unlink(path(name).c_str());
    ASSERT_EQ(0, convert("fop-twopages.afp", "OutputFormat=JPEG\nResolution=50\nPageOutput=on\n" + fonts));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages");
    ASSERT_EQ(2u, outputs.size());
    std::sort(outputs.begin(), outputs.end());
    outputOf("djpeg -pnm " + path(outputs[0]) + " | ppmtopgm > " + path("jpeg.pgm") + " 2>/dev/null");
    EXPECT_THAT(vmrReadFile(path("jpeg.pgm")).substr(0, 16), HasSubstr("413 585"));
    std::string psnr = outputOf("pnmpsnr " + path("png.pgm") + " " + path("jpeg.pgm") + " 2>&1");
    double db = 0;
    size_t at = psnr.find("lumina");
    if (at != std::string::npos)
        db = std::atof(psnr.c_str() + at + 6);
    if (psnr.find("doesn't differ") != std::string::npos || psnr.find("no difference") != std::string::npos)
        db = 100;
    EXPECT_GT(db, 30) << psnr;
}

// An output that does not open, and a run that breaks off after its first
// page, leave no file behind.
TEST_F(RasterOutputTest, FailuresLeaveNoFile)
{
    velmora_setErrorHandler(recordError);
    ASSERT_EQ(0, mkdir(path("fop-twopages.tif").c_str(), 0700));
    EXPECT_NE(0, convert("fop-twopages.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=50\n"));
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ("E098: Unable to open file (" + path("fop-twopages.tif") + "). Reason: Is a directory",
              calls()[0].message);
    rmdir(path("fop-twopages.tif").c_str());

    std::string afp = vmrReadFile(sample("fop-twopages.afp"));
    {
        std::ofstream cut(path("cut.afp"), std::ios::binary);
        // Cut inside the second page.
        cut << afp.substr(0, afp.size() - 40);
    }
    calls().clear();
    writeIni("OutputFormat=TIFF\nFormatType=G4\nResolution=50\n");
    std::string input = path("cut.afp");
    vmrFilenameList files = {&input[0], nullptr};
    EXPECT_NE(0, velmora_File(attributes(), &files));
    EXPECT_TRUE(filesStartingWith("cut.tif").empty());
}

// The IOCA images of a FOP page (grey PNG, JPEG, Group 4) are drawn at
// their place: (94, 100), (94, 199) and (94, 315) at 240 dots an inch.
TEST_F(RasterOutputTest, IocaImagesAppearAtTheirPlace)
{
    ASSERT_EQ(0, convert("fop-images.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=240\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-images");
    ASSERT_FALSE(outputs.empty());
    int w = 0, h = 0;
    std::vector<bool> rows = inkRows(outputOf("tifftopnm " + path(outputs[0]) + " 2>/dev/null"), &w, &h);
    ASSERT_GT(h, 400);
    EXPECT_FALSE(anyInk(rows, 0, 95)) << "nothing above the first image";
    for (int y : {104, 150, 203, 318})
        EXPECT_TRUE(anyInk(rows, y - 2, y + 2)) << "row " << y;
}

namespace {

// The ink pels of a P4 picture.
std::vector<std::pair<int, int>> inkOf(const std::string& pbm, int* w, int* h)
{
    std::vector<std::pair<int, int>> ink;
    const P4 picture(pbm);
    *w = picture.width;
    *h = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((static_cast<unsigned char>(pbm[picture.start + y * picture.rowBytes + x / 8]) >> (7 - x % 8)) & 1)
                ink.emplace_back(x, y);
    return ink;
}

// How many pels of a have no pel of b within two pels.
size_t strays(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b)
{
    std::set<std::pair<int, int>> near;
    for (const auto& p : b)
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                near.insert({p.first + dx, p.second + dy});
    size_t n = 0;
    for (const auto& p : a)
        n += near.count(p) == 0;
    return n;
}

} // namespace

// Text in a Type 3 font of PDF input is drawn from the font's glyph images
// where pdftoppm draws the PDF (the two round a glyph's top edge apart by
// up to a pel or two), at the font's own resolution pel for pel, scaled at
// another resolution and for another size of the text.
TEST_F(RasterOutputTest, Type3TextOfPdfInputLandsWherePdftoppmDrawsIt)
{
    {
        std::ofstream pdf(path("type3.pdf"), std::ios::binary);
        pdf << vmrType3ImagePdf();
    }
    for (int resolution : {240, 300}) {
        SCOPED_TRACE(resolution);
        for (const std::string& name : filesStartingWith("type3.tif"))
            unlink(path(name).c_str());
        writeIni("InputFormat=PDF\nOutputFormat=TIFF\nFormatType=G4\nResolution=" + std::to_string(resolution) +
                 "\n");
        std::string input = path("type3.pdf");
        vmrFilenameList files = {&input[0], nullptr};
        ASSERT_EQ(0, velmora_File(attributes(), &files));
        ASSERT_EQ(1u, filesStartingWith("type3.tif").size());
        int ow = 0, oh = 0, rw = 0, rh = 0;
        const auto ours = inkOf(outputOf("tifftopnm " + path("type3.tif") + " 2>/dev/null"), &ow, &oh);
        const auto theirs = inkOf(outputOf("pdftoppm -mono -r " + std::to_string(resolution) + " " + input +
                                           " 2>/dev/null"),
                                  &rw, &rh);
        EXPECT_EQ(rw, ow);
        EXPECT_EQ(rh, oh);
        ASSERT_GT(theirs.size(), 2000u);
        EXPECT_NEAR(static_cast<double>(theirs.size()), static_cast<double>(ours.size()), theirs.size() * 0.05);
        EXPECT_EQ(0u, strays(ours, theirs));
        EXPECT_EQ(0u, strays(theirs, ours));
    }
}

namespace {

// A page of one line of six image glyphs in a Type 3 font whose glyph
// procedures paint a 60 x 60 mask over units x units of glyph space with
// the font matrix fm, shown by the content; the glyphs leave their cm
// behind (no q and Q), as some makers write them.
std::string type3SizePdf(double fm, int units, const std::string& content)
{
    std::string procs = "<<";
    std::vector<std::string> glyphs;
    for (int code = 65; code <= 70; ++code) {
        std::string rows;
        for (int y = 0; y < 60; ++y)
            for (int byte = 0; byte < 8; ++byte) {
                unsigned char bits = 0xFF;
                for (int b = 0; b < 8; ++b) {
                    const int x = byte * 8 + b;
                    const bool ink = x < 60 && (x < 8 || y > 51 || (((code >> (y / 10)) & 1) && std::abs(x - y) < 5));
                    if (ink)
                        bits = static_cast<unsigned char>(bits & ~(0x80 >> b)); // 0 paints
                }
                rows += static_cast<char>(bits);
            }
        const std::string u = std::to_string(units), w = std::to_string(units * 4 / 3);
        glyphs.push_back(vmrPdfStream(w + " 0 0 0 " + u + " " + u + " d1 " + u + " 0 0 " + u +
                                      " 0 0 cm BI /IM true /W 60 /H 60 /BPC 1 ID " + rows + " EI"));
        procs += " /g" + std::to_string(code) + " " + std::to_string(7 + code - 65) + " 0 R";
    }
    char matrix[64];
    std::snprintf(matrix, sizeof matrix, "%.6f 0 0 %.6f 0 0", fm, fm);
    const std::string u = std::to_string(units), w = std::to_string(units * 4 / 3);
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        vmrPdfStream(content),
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + u + " " + u + "] /FontMatrix [" + matrix +
            "] /CharProcs 6 0 R /Encoding << /Type /Encoding /Differences [65 /g65 /g66 /g67 /g68 /g69 /g70] >> "
            "/FirstChar 65 /LastChar 70 /Widths [" + w + " " + w + " " + w + " " + w + " " + w + " " + w + "] >>",
        procs + " >>"};
    objects.insert(objects.end(), glyphs.begin(), glyphs.end());
    return vmrPdfFile(objects);
}

} // namespace

// A bitmap Type 3 font is drawn at the size the page shows it (font size
// through the text matrix, the CTM and the font matrix), however the size
// is split between them: pdfTeX's fonts shown at size 1 with their size in
// the font matrix, Ghostscript's rewrites with it in the text matrix, and
// glyph units that are the bitmap's pels. Each page inks as pdftoppm's
// does at the same resolution, in PNG and in TIFF.
TEST_F(RasterOutputTest, Type3GlyphsAreDrawnAtTheirSizeHoweverItIsSplit)
{
    const std::string line = "(ABCDEF) Tj";
    const struct {
        const char* name;
        double fontMatrix;
        int units; // glyph space units the 60-pel glyph covers
        std::string content;
    } splits[] = {
        {"tf12", 0.001, 750, "BT /F1 12 Tf 72 700 Td " + line + " ET BT /F1 24 Tf 72 600 Td " + line + " ET"},
        {"tm12", 0.001, 750,
         "BT /F1 1 Tf 12 0 0 12 72 700 Tm " + line + " ET BT /F1 1 Tf 24 0 0 24 72 600 Tm " + line + " ET"},
        {"fm012", 0.012, 750, "BT /F1 1 Tf 72 700 Td " + line + " ET BT /F1 2 Tf 72 600 Td " + line + " ET"},
        {"pels", 0.3, 60, "BT /F1 1 Tf 72 700 Td " + line + " ET BT /F1 2 Tf 72 600 Td " + line + " ET"},
        {"pelstm", 0.025, 60,
         "BT /F1 1 Tf 12 0 0 12 72 700 Tm " + line + " ET BT /F1 1 Tf 24 0 0 24 72 600 Tm " + line + " ET"},
        {"cm", 0.001, 750, "2 0 0 2 0 0 cm BT /F1 6 Tf 36 350 Td " + line + " ET BT /F1 12 Tf 36 300 Td " + line + " ET"},
    };
    for (const auto& s : splits) {
        SCOPED_TRACE(s.name);
        const std::string input = path(std::string(s.name) + ".pdf");
        {
            std::ofstream pdf(input, std::ios::binary);
            pdf << type3SizePdf(s.fontMatrix, s.units, s.content);
        }
        int rw = 0, rh = 0;
        const auto theirs = inkOf(outputOf("pdftoppm -mono -r 240 " + input + " 2>/dev/null"), &rw, &rh);
        ASSERT_GT(theirs.size(), 5000u);
        const struct {
            const char* ini;
            const char* file;
            const char* decoder;
        } outputs[] = {{"OutputFormat=TIFF\nFormatType=G4\n", ".tif", "tifftopnm"},
                       {"OutputFormat=PNG\n", ".1.1.png", "pngtopnm"}};
        for (const auto& o : outputs) {
            SCOPED_TRACE(o.decoder);
            writeIni(std::string("InputFormat=PDF\n") + o.ini + "Resolution=240\n");
            std::string in = input;
            vmrFilenameList files = {&in[0], nullptr};
            ASSERT_EQ(0, velmora_File(attributes(), &files));
            const std::string out = path(std::string(s.name) + o.file);
            int ow = 0, oh = 0;
            const auto ours = inkOf(outputOf(std::string(o.decoder) + " " + out + " 2>/dev/null | ppmtopgm 2>/dev/null"
                                             " | pamthreshold -simple 2>/dev/null | pamtopnm 2>/dev/null"),
                                    &ow, &oh);
            unlink(out.c_str());
            EXPECT_EQ(rw, ow);
            EXPECT_EQ(rh, oh);
            const double ratio = static_cast<double>(ours.size()) / static_cast<double>(theirs.size());
            EXPECT_GT(ratio, 0.85);
            EXPECT_LT(ratio, 1.15);
            EXPECT_LT(strays(ours, theirs), theirs.size() / 200);
            EXPECT_LT(strays(theirs, ours), theirs.size() / 200);
        }
    }
}
