/*
 * Tests a raster visitor at two levels. The fixture tests hand it page images directly, in the
 * order initializeDoc, then initializePage, writeImageObject and finalizePage for a page, then
 * finalizeDoc and cleanup. The last test starts from a PDF and an ini file and goes through
 * velmora_File. Settings reach the visitor through the ini object of the global pool, so they are
 * set before a document is begun. The TIFF files are judged from outside, by counting phrases in
 * the output of tiffinfo and by looking at decoded pixels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "vmrApiTest.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorPageImages.h"
#include "zorPtocaPage.h"
#include "zorSimpleRasterVisitor.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace {

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class SimpleRasterTest : public vmrTempDirTest {
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    // A grey page image of w x h pixels as a raster engine hands it over.
    static zorImageObject* pageImage(unsigned long w, unsigned long h, int number)
    {
        std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(w, h, 8, 300, 300, 256, nullptr, 1));
        const unsigned long length = zorImgDIBUtils::getDIBDataLength(dib.get());
        // The block is handed on to newPageImage and not released here; convert checks later that
        // the image no longer holds it.
        unsigned char* block = new unsigned char[length];
        std::memcpy(block, dib->Buffer, length);
        return zorPageImages::newPageImage(block, length, number, 300);
    }
    // One document of the given page images (width, height) into name.tif
    // (a run names each of its files once).
    void convert(const char* name, std::initializer_list<std::pair<unsigned long, unsigned long>> sizes)
    {
        ini()->setOutputFilePath((std::string(dir) + "/").c_str());
        zorSimpleRasterVisitor visitor;
        zorDocument document(name, 0);
        ASSERT_EQ(1, visitor.initializeDoc(&document));
        int number = 0;
        for (const auto& size : sizes) {
            zorPtocaPage page;
            // Page and image get the same pixel size at the same 300 per inch, so a different size
            // in the file can only come from OutputSize.
            page.setWidth(static_cast<long>(size.first));
            page.setHeight(static_cast<long>(size.second));
            page.setResolution(300);
            visitor.initializePage(&page);
            // The image object stays owned here, while its pixel buffer is given up during
            // writeImageObject.
            std::unique_ptr<zorImageObject> image(pageImage(size.first, size.second, ++number));
            visitor.writeImageObject(image.get());
            EXPECT_EQ(nullptr, image->getImageBuffer()) << "the page image's data went with the page";
            visitor.finalizePage();
        }
        visitor.finalizeDoc();
        visitor.cleanup();
    }
};

} // namespace

TEST(SimpleRasterVisitor, BitsPerPixelOfTheEncodingsAndNothingProcessable)
{
    // Encoding 8 is the one tried with both flags: 24 bits with true, 8 with false. Encoding 11
    // gives 0, so a caller must be ready for a depth of zero.
    EXPECT_EQ(8, zorSimpleRasterVisitor::getOutputBPP(28, true));
    EXPECT_EQ(1, zorSimpleRasterVisitor::getOutputBPP(4, true));
    EXPECT_EQ(24, zorSimpleRasterVisitor::getOutputBPP(8, true));
    EXPECT_EQ(8, zorSimpleRasterVisitor::getOutputBPP(8, false));
    EXPECT_EQ(0, zorSimpleRasterVisitor::getOutputBPP(11, true));
    zorSimpleRasterVisitor visitor;
    EXPECT_STREQ("SimpleRaster", visitor.getVisitorType());
    _zorImgInfo info;
    EXPECT_FALSE(visitor.isProcessable(&info));
    EXPECT_FALSE(visitor.isInitialized());
}

// OutputSize in the page image's orientation: shrunk, stretched, or left
// as it is; every page of the document in one TIFF.
TEST_F(SimpleRasterTest, PageImagesTakeTheOutputSize)
{
    ini()->setOutputFormat(zorIni::OUT_TIFF);
    ini()->setFormatType(ZORIMG_ENCODETYPE_TIFF_LZW);
    ini()->setPageResolution(300);
    // OutputSize is written in portrait order. For the 3508 x 2480 image the two numbers change
    // places and give 1754 x 1240, 620 x 877 is doubled to 1240 x 1754, and "0,0" keeps the
    // image's own size.
    struct Case {
        const char* outputSize;
        unsigned long w, h;
        const char* expected;
    } cases[] = {
        {"1240,1754", 2480, 3508, "Image Width: 1240 Image Length: 1754"},
        {"2480,3508", 2480, 3508, "Image Width: 2480 Image Length: 3508"},
        {"1240,1754", 3508, 2480, "Image Width: 1754 Image Length: 1240"},
        {"1240,1754", 620, 877, "Image Width: 1240 Image Length: 1754"},
        {"0,0", 620, 877, "Image Width: 620 Image Length: 877"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outputSize) + " " + std::to_string(c.w));
        ini()->setOutputSize(c.outputSize);
        // The counter gives each case a file of its own, doc1 to doc5, so no case can count the
        // pages of another.
        const std::string name = "doc" + std::to_string(++n);
        const std::string file = path(name + ".tif");
        convert(name.c_str(), {{c.w, c.h}, {c.w, c.h}});
        const std::string info = zpdfRun("tiffinfo " + file);
        // Two directories mean two pages in the one file, and the expected size must then appear
        // once for each of them.
        EXPECT_EQ(2, countOf(info, "TIFF Directory")) << info;
        EXPECT_EQ(2, countOf(info, c.expected)) << info;
    }
}

// An image without data cannot be a page: error 45.
TEST_F(SimpleRasterTest, ImageWithoutDataIsError45)
{
    ini()->setOutputFormat(zorIni::OUT_TIFF);
    ini()->setFormatType(ZORIMG_ENCODETYPE_TIFF_LZW);
    ini()->setOutputFilePath((std::string(dir) + "/").c_str());
    zorSimpleRasterVisitor visitor;
    zorDocument document("empty", 0);
    ASSERT_EQ(1, visitor.initializeDoc(&document));
    zorPtocaPage page;
    visitor.initializePage(&page);
    zorImageObject image;
    zorException* e = vmrThrown([&] { visitor.writeImageObject(&image); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(45, vmrCodeOf(e));
    // The flag goes up before cleanup, and finalizePage and finalizeDoc are left out, so the
    // document is abandoned instead of completed.
    visitor.setExceptionProcess(true);
    visitor.cleanup();
    EXPECT_NE(0, access(path("empty.tif").c_str(), F_OK)) << "an aborted run leaves no file";
}

namespace {
class NonCodedOutputTest : public vmrApiTest {};
} // namespace

// Non-coded output of PDF input: each page rendered by the PDF engine and
// encoded by the simple raster visitor, into one file or, in memory, a
// buffer equal to it.
TEST_F(NonCodedOutputTest, PdfPagesBecomeTiffPages)
{
    // The PDF's Helvetica is not embedded: DejaVu Sans stands in.
    mkdir(path("fonts").c_str(), 0700);
    {
        // The inner block closes the stream at its end, so the whole font is on disk before the
        // conversion looks for it.
        std::ofstream font(path("fonts/Helvetica.ttf"), std::ios::binary);
        font << vmrReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    // The resolution fixes the sizes checked below: a page of 8.5 x 11 inches at 150 per inch is
    // 1275 x 1650 pixels.
    writeIni("InputFormat=PDF\nOutputFormat=TIFF\nFormatType=G4\nResolution=150\nCodedOutput=off\nExtFontPath=" +
             path("fonts/") + "\n");
    std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-three.pdf";
    // The list holds writable char pointers into input and ends with a null, so input has to
    // outlive the call.
    vmrFilenameList files = {&input[0], nullptr};
    ASSERT_EQ(0, velmora_File(attributes(), &files));
    // The search goes by prefix, so pages split into several files of similar names would fail
    // here.
    ASSERT_EQ(1u, filesStartingWith("fop-three.tif").size());
    const std::string info = zpdfRun("tiffinfo " + path("fop-three.tif"));
    EXPECT_EQ(3, countOf(info, "Image Width: 1275 Image Length: 1650")) << info;
    EXPECT_EQ(3, countOf(info, "CCITT Group 4")) << info;
    EXPECT_EQ(3, countOf(info, "Resolution: 150, 150 pixels/inch")) << info;
    // pdftoppm's size for the first page, and text drawn on it.
    EXPECT_THAT(zpdfRun("pdftoppm -r 150 -mono -f 1 -l 1 " + input + " | head -c 16"), HasSubstr("1275 1650"));
    const vmrPicture ours = vmrShownByLibtiff(path("fop-three.tif"));
    ASSERT_EQ(1275u, ours.width);
    ASSERT_EQ(1650u, ours.height);
    // Counts zero bytes in the decoded page. A blank white page has none, so more than 1000 of
    // them show that something was drawn.
    size_t ink = 0;
    for (unsigned char v : ours.rgb)
        ink += v == 0;
    EXPECT_GT(ink, 1000u);
}
