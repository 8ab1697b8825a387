#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLinkedList.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorXPDFSplashVisitor.h"

// fontconfig's lifelong pattern of the engine's first base-font lookup is
// left out of the leak report by tests/lsan.supp.

namespace {

const char* letterPdf() { return VMR_TEST_DATA_DIR "/pdf/fop-letter.pdf"; }

// A Letter page of PDF input: 2880 units an inch.
struct LetterPage : zorPDFPage {
    LetterPage(PDFDoc* document, unsigned int number)
    {
        setParseId(number);
        setResolution(2880);
        setWidth(8 * 2880 + 1440);
        setHeight(11 * 2880);
        setPDFDocumentRef(document);
    }
};

class PDFRendererTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        document = zorPDFDocumentParser::openEngineDocument(letterPdf());
        ASSERT_NE(nullptr, document);
        ini()->setPageResolution(240);
        ini()->setColor(false);
        useUrwHelvetica();
    }
    // The PDF's Helvetica (not embedded) from the external font folder: the
    // URW fonts the engine's own lookup and pdftoppm take.
    void useUrwHelvetica()
    {
        const std::string fonts = path("fonts");
        mkdir(fonts.c_str(), 0755);
        const std::string urw = "/usr/share/fonts/opentype/urw-base35/NimbusSans-";
        symlink((urw + "Regular.otf").c_str(), (fonts + "/Helvetica.otf").c_str());
        symlink((urw + "Bold.otf").c_str(), (fonts + "/Helvetica-Bold.otf").c_str());
        ini()->setExtFontDir((fonts + "/").c_str());
    }
    void TearDown() override
    {
        zorPDFDocumentParser::closeEngineDocument(document);
        vmrTempDirTest::TearDown();
    }
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    static zorImageObject* only(zorLinkedList<zorGraphicObject>* list)
    {
        return list != nullptr && list->getCount() == 1 ? static_cast<zorImageObject*>(list->getFirst()->getInfo())
                                                        : nullptr;
    }
    // Two raster blocks of the Letter page (page units, 2880 an inch).
    static zorLinkedList<_RBBox>* twoBlocks()
    {
        auto* blocks = new zorLinkedList<_RBBox>(true);
        for (const _BBox& box : {_BBox{{2160, 2160}, {8640, 5760}}, _BBox{{2880, 8640}, {14400, 10800}}}) {
            auto* block = new _RBBox();
            block->bbox = new _BBox(box);
            blocks->add(block);
        }
        return blocks;
    }
    // The images visitor makes of twoBlocks on page.
    static zorLinkedList<zorGraphicObject>* twoBlocksOf(zorXPDFSplashVisitor& visitor, LetterPage& page)
    {
        page.setRasterBlocks(twoBlocks());
        visitor.initializePage(&page);
        return visitor.processAndFetchRasterBlocksAsImage(&page);
    }
    static tagBITMAPINFOHEADER headerOf(zorImageObject* image)
    {
        tagBITMAPINFOHEADER h;
        std::memcpy(&h, image->getImageBuffer(), sizeof h);
        return h;
    }

    PDFDoc* document = nullptr;
    zorDocument doc{"letter", 0};
};

// The grey page of pdftoppm, read from its PGM output.
std::vector<unsigned char> pdftoppmGrey(int page, int* width, int* height)
{
    std::string command = "pdftoppm -r 240 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                          letterPdf() + " 2>/dev/null";
    std::vector<unsigned char> pixels;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return pixels;
    int maxValue = 0;
    if (std::fscanf(p, "P5 %d %d %d", width, height, &maxValue) == 3) {
        std::fgetc(p);
        pixels.resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
        pixels.resize(std::fread(pixels.data(), 1, pixels.size(), p));
    }
    pclose(p);
    return pixels;
}

} // namespace

// Color off: a grey rendering at Resolution, 2040 x 2640 for Letter at 240,
// the picture pdftoppm renders of the page.
TEST_F(PDFRendererTest, GreyPageMatchesPdftoppm)
{
    zorXPDFSplashVisitor visitor;
    ASSERT_EQ(0, visitor.initializeDoc(&doc));
    LetterPage page(document, 1);
    visitor.initializePage(&page);
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list(visitor.processAndFetchPageAsImage(&page, true));
    zorImageObject* image = only(list.get());
    ASSERT_NE(nullptr, image);
    EXPECT_STREQ("R0000001", image->getImgName());
    const tagBITMAPINFOHEADER h = headerOf(image);
    EXPECT_EQ(2040, h.biWidth);
    EXPECT_EQ(2640, h.biHeight);
    EXPECT_EQ(8, h.biBitCount);
    EXPECT_EQ(9449, h.biXPelsPerMeter);

    int w = 0, hh = 0;
    std::vector<unsigned char> theirs = pdftoppmGrey(1, &w, &hh);
    ASSERT_EQ(2040, w);
    ASSERT_EQ(2640, hh);
    ASSERT_EQ(theirs.size(), static_cast<size_t>(w) * hh);
    const unsigned char* ours = image->getImageBuffer() + 40 + 4 * 256;
    size_t equal = 0, inked = 0;
    for (size_t i = 0; i < theirs.size(); ++i) {
        equal += ours[i] == theirs[i];
        inked += theirs[i] < 128;
    }
    EXPECT_GT(inked, 1000u) << "the page has content";
    EXPECT_GE(equal * 100, theirs.size() * 99);
}

// An engine error fails the rendering it happens in with error 231 and
// leaves the next page alone.
TEST_F(PDFRendererTest, EngineErrorFailsOnePage)
{
    zorXPDFSplashVisitor visitor;
    ASSERT_EQ(0, visitor.initializeDoc(&doc));
    LetterPage first(document, 1), second(document, 2);
    visitor.initializePage(&first);
    char text[] = "Bad content stream";
    zorXPDFSplashVisitor::pdfrendererErrorHandler(&visitor, 4 /* I/O */, 17, text);
    zorException* e = vmrThrown([&] { (void)visitor.createSplashOutputDevice(&first, 1); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("E231: libXPDF Error (rc=17): Bad content stream at "
              "zorXPDFSplashVisitor::createSplashOutputDevice()->new zorSplashOutputDevice()",
              vmrMessageOf(e));

    visitor.initializePage(&second);
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list(visitor.processAndFetchPageAsImage(&second, true));
    ASSERT_NE(nullptr, only(list.get()));

    // Pages of other inputs are not rendered.
    zorPage afp(zorPage::PAGE_AFP);
    EXPECT_EQ(nullptr, visitor.createSplashOutputDevice(&afp, 1));
}

// Raster blocks are cut from one rendering of their area, named by their
// number and placed at their corner in pixels of the rendering.
TEST_F(PDFRendererTest, RasterBlocksBecomeImages)
{
    zorXPDFSplashVisitor visitor;
    ASSERT_EQ(0, visitor.initializeDoc(&doc));
    LetterPage page(document, 1);
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list(twoBlocksOf(visitor, page));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->getCount());
    struct Expected {
        const char* name;
        float x, y;
        int width, height;
    } expected[] = {{"R0000001", 180, 180, 541, 301}, {"R0000002", 240, 720, 961, 181}};
    zorNode<zorGraphicObject>* node = list->getFirst();
    for (const Expected& x : expected) {
        auto* image = static_cast<zorImageObject*>(node->getInfo());
        SCOPED_TRACE(x.name);
        EXPECT_STREQ(x.name, image->getImgName());
        EXPECT_FLOAT_EQ(x.x, image->getAbsoluteXPos());
        EXPECT_FLOAT_EQ(x.y, image->getAbsoluteYPos());
        EXPECT_EQ(x.width, image->getSize().cx);
        EXPECT_EQ(x.height, image->getSize().cy);
        EXPECT_EQ(5, image->getImageType());
        node = node->getNextNodePtr();
    }
}

// A raster block beyond any bitmap (damaged input: a box of no number or
// of 1e30 units) fails the page's blocks with the renderer's numbered
// message, whole or sliced; the next page's blocks render as ever.
TEST_F(PDFRendererTest, BlocksBeyondAnyBitmapFailWithAMessage)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const char* key : {"", "SLICE"}) {
        ini()->setAttribute("PKEY", key, false);
        // What the second page's blocks give when nothing failed before them
        // (blocks are cut to what they show, and a block of paper alone is
        // left out).
        int asEver = 0;
        {
            zorXPDFSplashVisitor visitor;
            ASSERT_EQ(0, visitor.initializeDoc(&doc));
            LetterPage next(document, 2);
            std::unique_ptr<zorLinkedList<zorGraphicObject>> list(twoBlocksOf(visitor, next));
            ASSERT_NE(nullptr, list);
            asEver = list->getCount();
            ASSERT_GT(asEver, 0);
        }
        for (const _BBox& box : {_BBox{{-inf, 0}, {100, 100}}, _BBox{{0, 0}, {1e30f, 1e30f}}}) {
            SCOPED_TRACE(std::string(key) + " " + std::to_string(box.bottomRight.x));
            ini()->setAttribute("PKEY", key, false);
            zorXPDFSplashVisitor visitor;
            ASSERT_EQ(0, visitor.initializeDoc(&doc));
            LetterPage page(document, 1);
            auto* blocks = new zorLinkedList<_RBBox>(true);
            auto* block = new _RBBox();
            block->bbox = new _BBox(box);
            blocks->add(block);
            page.setRasterBlocks(blocks);
            visitor.initializePage(&page);
            zorException* e = vmrThrown([&] { delete visitor.processAndFetchRasterBlocksAsImage(&page); });
            ASSERT_NE(nullptr, e);
            EXPECT_EQ(231, vmrCodeOf(e)) << vmrMessageOf(e);

            LetterPage next(document, 2);
            std::unique_ptr<zorLinkedList<zorGraphicObject>> list(twoBlocksOf(visitor, next));
            ASSERT_NE(nullptr, list);
            EXPECT_EQ(asEver, list->getCount());
        }
    }
    ini()->setAttribute("PKEY", "", false);
}

// With SLICE each block is rendered on its own: the same images as cut
// from one rendering. Under DevTest each rendering is dumped as a DIB in
// TempPath, one for the page's rendering or one a block.
TEST_F(PDFRendererTest, SlicedBlocksMatchOneRenderingAndAreDumped)
{
    ini()->setDevTest(true);
    ini()->setTempPath((std::string(dir) + "/").c_str());
    struct Run {
        const char* key;
        std::vector<std::string> dumps;
        std::vector<std::vector<unsigned char>> images;
    } runs[] = {{"", {"letter_p1_r1_sbmp.dib"}, {}},
                {"SLICE", {"letter_p1_r1_sbmp.dib", "letter_p1_r2_sbmp.dib"}, {}}};
    for (Run& run : runs) {
        SCOPED_TRACE(run.key);
        ini()->setAttribute("PKEY", run.key, false);
        for (const char* name : {"letter_p1_r1_sbmp.dib", "letter_p1_r2_sbmp.dib"})
            unlink(path(name).c_str());
        zorXPDFSplashVisitor visitor;
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        LetterPage page(document, 1);
        std::unique_ptr<zorLinkedList<zorGraphicObject>> list(twoBlocksOf(visitor, page));
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(2, list->getCount());
        for (zorNode<zorGraphicObject>* node = list->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
            auto* image = static_cast<zorImageObject*>(node->getInfo());
            run.images.emplace_back(image->getImageBuffer(), image->getImageBuffer() + image->getImageDataLength());
        }
        for (const std::string& name : run.dumps) {
            const std::string dump = vmrReadFile(path(name));
            ASSERT_GT(dump.size(), 40u + 1024u) << name;
            tagBITMAPINFOHEADER h;
            std::memcpy(&h, dump.data(), sizeof h);
            EXPECT_EQ(8, h.biBitCount) << name;
            EXPECT_EQ(1, h.biPlanes) << name;
            EXPECT_EQ(9449, h.biXPelsPerMeter) << name;
            EXPECT_EQ(dump.size(), 40u + 1024u + static_cast<size_t>(h.biSizeImage)) << name;
        }
    }
    ini()->setAttribute("PKEY", "", false);
    ini()->setDevTest(false);
    // The sliced blocks hold the pixels cut from the page's rendering.
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<unsigned char>& whole = runs[0].images[i];
        const std::vector<unsigned char>& sliced = runs[1].images[i];
        ASSERT_EQ(whole.size(), sliced.size()) << i;
        size_t equal = 0;
        for (size_t k = 0; k < whole.size(); ++k)
            equal += whole[k] == sliced[k];
        EXPECT_GE(equal * 100, whole.size() * 99) << i;
    }
}

// A page whose content stream is damaged renders what the engine can read
// with its warnings, never failing the run; the next page renders as ever.
TEST_F(PDFRendererTest, DamagedContentStreamLeavesTheNextPageAlone)
{
    std::string bytes = vmrReadFile(letterPdf());
    const size_t stream = bytes.find("stream", bytes.find("7 0 obj"));
    ASSERT_NE(std::string::npos, stream);
    bytes.replace(stream + 7 + 60, 60, std::string(60, 'X'));
    const std::string damaged = path("damaged.pdf");
    ASSERT_TRUE(vmrWriteFile(damaged, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    PDFDoc* broken = zorPDFDocumentParser::openEngineDocument(damaged.c_str());
    ASSERT_NE(nullptr, broken);
    {
        zorXPDFSplashVisitor visitor;
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        LetterPage first(broken, 1), second(broken, 2);
        visitor.initializePage(&first);
        std::unique_ptr<zorLinkedList<zorGraphicObject>> one(visitor.processAndFetchPageAsImage(&first, true));
        EXPECT_NE(nullptr, only(one.get()));
        visitor.initializePage(&second);
        std::unique_ptr<zorLinkedList<zorGraphicObject>> two(visitor.processAndFetchPageAsImage(&second, true));
        zorImageObject* image = only(two.get());
        ASSERT_NE(nullptr, image);
        int w = 0, h = 0;
        std::vector<unsigned char> theirs = pdftoppmGrey(2, &w, &h);
        ASSERT_EQ(theirs.size(), static_cast<size_t>(headerOf(image).biWidth) * headerOf(image).biHeight);
        const unsigned char* ours = image->getImageBuffer() + 40 + 4 * 256;
        size_t equal = 0;
        for (size_t i = 0; i < theirs.size(); ++i)
            equal += ours[i] == theirs[i];
        EXPECT_GE(equal * 100, theirs.size() * 99);
    }
    zorPDFDocumentParser::closeEngineDocument(broken);
}

// A page that is one page-size image at the rendering resolution passes
// through unrendered: 2480 pixels across 8.27 inches at 300.
TEST_F(PDFRendererTest, PageSizeImagePassesThrough)
{
    ini()->setPageResolution(300);
    zorXPDFSplashVisitor visitor;
    ASSERT_EQ(0, visitor.initializeDoc(&doc));
    zorPDFPage page;
    page.setParseId(1);
    page.setResolution(2880);
    page.setWidth(23818); // 8.27 inches
    page.setHeight(33682);
    auto* image = new zorImageObject();
    image->setImageType(5);
    image->setUnitsPerInch(300);
    image->setXSize(2480);
    image->setYSize(3508);
    image->setSize(2480, 3508); // placed over the whole page
    const unsigned long rows = 2480 / 8 * 3508;
    std::vector<unsigned char> dib(40 + 8 + rows, 0);
    tagBITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof h);
    h.biSize = 40;
    h.biWidth = 2480;
    h.biHeight = 3508;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biSizeImage = rows;
    std::memcpy(dib.data(), &h, sizeof h);
    std::memset(dib.data() + 44, 255, 3);
    image->setImageBuffer(dib.data(), dib.size());
    page.addObject(image);
    visitor.initializePage(&page);
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list(visitor.processAndFetchPageAsImage(&page, false));
    ASSERT_EQ(image, only(list.get()));
    EXPECT_FALSE(list->isInfoDeleteMode()) << "the image stays the page's";
    EXPECT_EQ(11811, headerOf(image).biXPelsPerMeter);
    EXPECT_EQ(11811, headerOf(image).biYPelsPerMeter);
    EXPECT_EQ(300, image->getUnitsPerInch());
}

// Regions of a rendered bitmap: 1-bit rows are taken from the region's
// first bit, regions reaching outside are cut on every side, a colour is
// searched within ColorMapPercentage of its grey level.
TEST_F(PDFRendererTest, RegionsOfABitmap)
{
    zorXPDFSplashVisitor visitor;
    ASSERT_EQ(0, visitor.initializeDoc(&doc));
    zorPDFPage page;
    page.setResolution(240);
    visitor.initializePage(&page);

    // 16 x 2 pixels at 1 bit; a region from x = 3, 8 pixels wide.
    unsigned char mono[4] = {0x1B, 0xC5, 0xF0, 0x0F};
    _RBBox block;
    block.bbox = new _BBox{{3, 0}, {10, 1}};
    std::unique_ptr<zorImageObject> image(visitor.createImageFromPageBMP(&page, 16, 2, 2, mono, 0, {0, 0}, {16, 2},
                                                                          &block, 12, false,
                                                                          zorGraphicObject::COLOR_SPACE_RGB, 0));
    ASSERT_NE(nullptr, image);
    EXPECT_STREQ("R0000012", image->getImgName());
    const unsigned char* bits = image->getImageBuffer() + 40 + 8;
    EXPECT_EQ(0xDE, bits[0]) << "00011011 11000101 from bit 3";
    EXPECT_EQ(0x80, bits[1]);

    // Outside on the left and above: only the part inside is copied.
    delete block.bbox;
    block.bbox = new _BBox{{-4, -1}, {3, 1}};
    image.reset(visitor.createImageFromPageBMP(&page, 16, 2, 2, mono, 0, {0, 0}, {16, 2}, &block, 1, false,
                                               zorGraphicObject::COLOR_SPACE_RGB, 0));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(4, image->getSize().cx);
    EXPECT_EQ(2, image->getSize().cy);

    // Green (255 in green only) in grey is level 150: 90 to 192 match.
    unsigned char grey[5] = {89, 90, 150, 192, 193};
    delete block.bbox;
    block.bbox = new _BBox{{0, 0}, {4, 0}};
    unsigned char* dib = nullptr;
    unsigned long length = 0;
    visitor.getDIBFromPageBMP(&page, 5, 1, 5, grey, 1, {0, 0}, {5, 1}, &block, &dib, &length, 1, true, 0x00FF00);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(0x70, dib[40 + 8]);
    EXPECT_EQ(40u + 8u + 1u, length);
    delete[] dib;
}

// ScaleToSize fits the page into the record's size at the record's own
// resolution, keeping proportions: 4 x 5 inches take a Letter page to
// 5 / 11 of it, 8.5 x 240 x 5 / 11 = 927 pixels across.
TEST_F(PDFRendererTest, ScaleToSizeAtTheRecordsResolution)
{
    struct Case {
        int resolution;
        const char* value;
    } cases[] = {{240, "960,1200,gt,0,on"}, {480, "1920,2400,gt,0,on"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        ini()->setScaleToSize(c.value);
        _ScaleSize* record = ini()->getScaleToSize();
        ASSERT_NE(nullptr, record);
        record->resolution = c.resolution;
        record->widthTolerance = record->heightTolerance = 0;
        zorXPDFSplashVisitor visitor;
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        LetterPage page(document, 1);
        visitor.initializePage(&page);
        std::unique_ptr<zorLinkedList<zorGraphicObject>> list(visitor.processAndFetchPageAsImage(&page, true));
        zorImageObject* image = only(list.get());
        ASSERT_NE(nullptr, image);
        EXPECT_NEAR(927, headerOf(image).biWidth, 1);
        EXPECT_NEAR(1200, headerOf(image).biHeight, 1);
    }
}
