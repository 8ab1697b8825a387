#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "vmrEngineMessages.h"
#include "vmrPdfFixture.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIPSOutputDev.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorReferenceObject.h"
#include "zorStream.h"
#include "zpdfTestSupport.h"

namespace {


std::string imageObject(const std::string& dict, const std::string& data)
{
    return "<< /Type /XObject /Subtype /Image " + dict + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
}

uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The device bitmap of an image object, read back from its bytes.
struct Dib {
    int width = 0, height = 0, samples = 0, depth = 0;
    std::vector<unsigned char> table; // blue, green, red, 0 per entry
    std::vector<unsigned char> pixels;
    explicit Dib(const zorImageObject* image)
    {
        const unsigned char* p = image->getImageBuffer();
        const uint64_t n = image->getImageDataLength();
        if (p == nullptr || n < 40)
            return;
        width = static_cast<int>(u32(p + 4));
        height = static_cast<int>(u32(p + 8));
        samples = u16(p + 12);
        depth = u16(p + 14);
        const size_t entries = depth == 1 ? 2 : (depth == 4 ? 16 : (depth == 8 ? 256 : 0));
        table.assign(p + 40, p + 40 + 4 * entries);
        pixels.assign(p + 40 + 4 * entries, p + n);
    }
};

class ImageDeviceTest : public vmrTempDirTest {
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
        ini()->setImmediatePageWrite(false);
    }
    // Every page's objects of a PDF of the bytes, the document kept.
    std::vector<std::vector<zorGraphicObject*>> parse(const std::string& bytes, const char* name = "in.pdf")
    {
        const std::string file = path(name);
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        vmrConsoleCapture console;
        parsers.emplace_back(new zorPDFDocumentParser());
        zorPDFDocumentParser& parser = *parsers.back();
        parser.setStreamType(zorStream::STREAM_FILE);
        parser.setFileName(file.c_str());
        std::vector<std::vector<zorGraphicObject*>> pages;
        try {
            collect(parser, pages);
        } catch (zorException* e) {
            errors += vmrMessageOf(e) + "\n";
        } catch (const char* text) {
            errors += std::string(text) + "\n";
        }
        consoleText += console.text();
        return pages;
    }
    void collect(zorPDFDocumentParser& parser, std::vector<std::vector<zorGraphicObject*>>& pages)
    {
        for (std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr)); doc; doc.reset(parser.parseNext(nullptr))) {
            for (int i = 0; i < doc->getPageCount(); ++i) {
                pages.emplace_back();
                auto* media = dynamic_cast<zorMedia*>(doc->getPage(i));
                if (media != nullptr && media->getObjectList() != nullptr)
                    for (auto* n = media->getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
                        pages.back().push_back(n->getInfo());
            }
            documents.push_back(std::move(doc));
        }
    }
    // A PDF whose pages draw the image (extra object 1) with the matrices.
    static std::string drawing(const std::vector<std::string>& matrices, const std::string& image,
                               const std::string& more = "")
    {
        vmrPdfSpec spec;
        spec.pages.clear();
        for (const std::string& m : matrices)
            spec.pages.push_back("q " + m + " cm /Im1 Do Q " + more);
        spec.page = "/Resources << /XObject << /Im1 " + std::to_string(vmrPdfFirstExtra(matrices.size())) + " 0 R >> >>";
        spec.extra = {image};
        return vmrPdf(spec);
    }
    static zorImageObject* imageOf(zorGraphicObject* object)
    {
        if (auto* image = dynamic_cast<zorImageObject*>(object))
            return image;
        if (auto* reference = dynamic_cast<zorReferenceObject*>(object))
            return dynamic_cast<zorImageObject*>(reference->getObject());
        return nullptr;
    }
    // The last image a page's objects place, null without one.
    static zorImageObject* lastImage(const std::vector<zorGraphicObject*>& page)
    {
        zorImageObject* last = nullptr;
        for (zorGraphicObject* o : page)
            if (zorImageObject* found = imageOf(o))
                last = found;
        return last;
    }
    // The first image of the first page of a one-image PDF.
    zorImageObject* onlyImage(const std::string& image, const std::string& matrix = "100 0 0 50 72 72")
    {
        auto pages = parse(drawing({matrix}, image), ("one" + std::to_string(parsed++) + ".pdf").c_str());
        for (auto& page : pages)
            for (zorGraphicObject* o : page)
                if (zorImageObject* found = imageOf(o))
                    return found;
        return nullptr;
    }
    std::vector<std::unique_ptr<zorPDFDocumentParser>> parsers;
    std::vector<std::unique_ptr<zorDocument>> documents;
    std::string consoleText;
    std::string errors;
    int parsed = 0;
};

} // namespace

// One XObject on three pages: one pooled image, a reference on each page,
// each turned as it is drawn.
TEST_F(ImageDeviceTest, OneXObjectOnThreePagesIsPooledOnce)
{
    const std::string image = imageObject("/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                          std::string("\x00\x20\x40\x60\x80\xA0\xC0\xFF", 8));
    auto pages = parse(drawing({"100 0 0 50 72 72", "0 100 -50 0 300 72", "100 0 0 50 72 72"}, image));
    ASSERT_EQ(pages.size(), 3u);
    std::vector<zorReferenceObject*> references;
    for (auto& page : pages)
        for (zorGraphicObject* o : page)
            if (auto* r = dynamic_cast<zorReferenceObject*>(o))
                references.push_back(r);
    ASSERT_EQ(references.size(), 3u);
    EXPECT_EQ(references[0]->getObject(), references[1]->getObject());
    EXPECT_EQ(references[0]->getObject(), references[2]->getObject());
    auto* pooled = dynamic_cast<zorImageObject*>(references[0]->getObject());
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(zorGlobalDSPool::getSingleton()->getGlobalRes()->getImage(pooled->getUniqueImgName()), pooled);
    EXPECT_FALSE(pooled->isInline());
    EXPECT_EQ(pooled->getObjectId(), vmrPdfFirstExtra(3));
    EXPECT_NE(references[1]->getIAxisRot(), references[0]->getIAxisRot()) << "the turned drawing keeps its turn";
    EXPECT_EQ(references[2]->getIAxisRot(), references[0]->getIAxisRot());
}

// A pooled image lets its pixels go once the page that held it is gone
// and the next page starts; drawn again later, the same object is decoded
// again under its first name. Pages kept in their document keep them.
TEST_F(ImageDeviceTest, PooledPixelsGoWithTheirPagesAndComeBack)
{
    ini()->setOPFileCreationMode(zorIni::FCM_DOC);
    ini()->setImmediatePageWrite(true);
    vmrPdfSpec spec;
    spec.pages = {"q 100 0 0 50 72 72 cm /Im1 Do Q", "0 0 m 10 10 l S", "q 0 100 -50 0 300 72 cm /Im1 Do Q"};
    spec.page = "/Resources << /XObject << /Im1 " + std::to_string(vmrPdfFirstExtra(3)) + " 0 R >> >>";
    spec.extra = {imageObject("/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                              std::string("\x00\x20\x40\x60\x80\xA0\xC0\xFF", 8))};
    const std::string file = path("pooled.pdf");
    const std::string bytes = vmrPdf(spec);
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    vmrConsoleCapture console;
    zorPDFDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_FILE);
    parser.setFileName(file.c_str());
    std::vector<zorImageObject*> drawn;
    std::vector<std::vector<unsigned char>> pixels;
    std::vector<std::string> names;
    zorImageObject* pooled = nullptr;
    bool releasedBetween = false;
    for (std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr)); doc; doc.reset(parser.parseNext(nullptr))) {
        auto* media = dynamic_cast<zorMedia*>(doc->getPage(0));
        ASSERT_NE(media, nullptr);
        zorImageObject* image = nullptr;
        if (media->getObjectList() != nullptr)
            for (auto* n = media->getObjectList()->getFirst(); n != nullptr && image == nullptr;
                 n = n->getNextNodePtr())
                image = imageOf(n->getInfo());
        if (image == nullptr) {
            // The page without the image: the first page is written and gone.
            ASSERT_NE(pooled, nullptr);
            releasedBetween = pooled->getImageBuffer() == nullptr && pooled->getOPImgInfo() == nullptr;
            continue;
        }
        pooled = image;
        drawn.push_back(image);
        pixels.push_back(Dib(image).pixels);
        names.push_back(image->getImgName());
        doc.reset();
    }
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(releasedBetween);
    EXPECT_EQ(drawn[1], drawn[0]) << "one pooled image";
    EXPECT_EQ(pixels[1], pixels[0]);
    EXPECT_EQ(pixels[0], (std::vector<unsigned char>{0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xFF}));
    EXPECT_EQ(names[1], names[0]);
}

// The outputs of a run that lets a written page's pooled image go and
// decodes it again for a later page are those of a run that keeps every
// page, and so every image, to the end; only the clock differs.
class PooledOutputTest : public vmrApiTest {
protected:
    std::string convert(const char* output, const char* keepPages, const std::string& pdf, const char* written)
    {
        std::string bytes = run(output, std::string("ImmediatePageWrite=") + keepPages + "\n", pdf, written);
        // Dates and times as digits (ASCII and EBCDIC), the PDF's file id.
        bytes = std::regex_replace(bytes, std::regex("/ID \\[<[0-9A-F]+> <[0-9A-F]+>\\]"), "/ID");
        for (char& c : bytes)
            if ((c >= '0' && c <= '9') || (static_cast<unsigned char>(c) >= 0xF0 && static_cast<unsigned char>(c) <= 0xF9))
                c = '0';
        return bytes;
    }
    // The output file's bytes of one run with the settings.
    std::string run(const char* output, const std::string& settings, const std::string& pdf, const char* written)
    {
        writeIni(settings);
        std::string program = path("velmora"), format = output, input = pdf;
        char* argv[] = {&program[0], const_cast<char*>("-pdfin"), &format[0], &input[0], nullptr};
        int rc;
        {
            vmrConsoleCapture console;
            rc = _velmora_m(4, argv);
        }
        EXPECT_EQ(rc, 0) << output;
        std::ifstream in(path(written), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path(written).c_str());
        return bytes;
    }
};

// A JPEG of the input goes into PDF output as read when the PDF takes it:
// colour output without a JPEGQuality of the user, and ImagePassThrough
// not refusing it; otherwise it is encoded again, grey with Color off.
TEST_F(PooledOutputTest, AJpegOfTheInputPassesAsRead)
{
    const std::string jpeg = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg");
    ASSERT_FALSE(jpeg.empty());
    vmrPdfSpec spec;
    spec.pages = {"q 200 0 0 100 72 600 cm /Im1 Do Q"};
    spec.page = "/Resources << /XObject << /Im1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
    spec.extra = {
        imageObject("/Width 32 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", jpeg)};
    ASSERT_EQ(mkdir(path("in").c_str(), 0755), 0);
    const std::string pdf = path("in/jpeg.pdf");
    std::ofstream(pdf, std::ios::binary) << vmrPdf(spec);
    const struct {
        const char* settings;
        bool asRead;
    } cases[] = {{"Color=on\n", true},
                 {"Color=on\nImagePassThrough=all\n", true},
                 {"Color=on\nJPEGQuality=50\n", false},
                 {"Color=on\nImagePassThrough=none\n", false},
                 {"Color=on\nImagePassThrough=g4,lzw\n", false},
                 {"Color=off\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string out = run("-PDF", c.settings, pdf, "jpeg.pdf");
        ASSERT_GT(out.size(), 100u);
        EXPECT_NE(out.find("/DCTDecode"), std::string::npos) << "JPEG either way";
        EXPECT_EQ(out.find(jpeg) != std::string::npos, c.asRead);
        std::ofstream(path("jpeg.out.pdf"), std::ios::binary) << out;
        const std::string list = zpdfRun("pdfimages -list '" + path("jpeg.out.pdf") + "'");
        const bool grey = std::string(c.settings).find("Color=off") != std::string::npos;
        EXPECT_NE(list.find(grey ? " gray    1   8  jpeg" : " rgb     3   8  jpeg"), std::string::npos) << list;
    }
}

namespace {

// What the tools show of the images of a page: the resolution each
// image is drawn at (pdfimages' x-ppi and y-ppi), and the boxes of ink of
// a picture of the page, one a band of rows with ink, with their mean colour.
struct InkBand {
    int left, top, right, bottom;
    double red, green, blue;
};

std::vector<std::pair<int, int>> drawnResolutions(const std::string& pdf)
{
    std::vector<std::pair<int, int>> found;
    std::istringstream lines(zpdfRun("pdfimages -list '" + pdf + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::vector<std::string> columns((std::istream_iterator<std::string>(row)), std::istream_iterator<std::string>());
        if (columns.size() >= 14 && columns[2] == "image")
            found.emplace_back(std::atoi(columns[12].c_str()), std::atoi(columns[13].c_str()));
    }
    return found;
}

std::vector<InkBand> inkBands(const vmrPicture& p)
{
    auto ink = [&](uint32_t x, uint32_t y) {
        const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        return c[0] < 245 || c[1] < 245 || c[2] < 245;
    };
    std::vector<InkBand> bands;
    for (uint32_t y = 0; y < p.height; ++y) {
        bool any = false;
        for (uint32_t x = 0; x < p.width && !any; ++x)
            any = ink(x, y);
        if (!any)
            continue;
        if (bands.empty() || bands.back().bottom + 1 < static_cast<int>(y))
            bands.push_back({static_cast<int>(p.width), static_cast<int>(y), -1, static_cast<int>(y), 0, 0, 0});
        InkBand& b = bands.back();
        b.bottom = static_cast<int>(y);
        for (uint32_t x = 0; x < p.width; ++x)
            if (ink(x, y)) {
                b.left = std::min(b.left, static_cast<int>(x));
                b.right = std::max(b.right, static_cast<int>(x));
            }
    }
    for (InkBand& b : bands) {
        double sum[3] = {0, 0, 0};
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c];
        const double n = static_cast<double>(b.right - b.left + 1) * (b.bottom - b.top + 1);
        b.red = sum[0] / n;
        b.green = sum[1] / n;
        b.blue = sum[2] / n;
    }
    return bands;
}

vmrPicture renderedPage(const std::string& pdf, int dpi)
{
    return vmrReadNetpbm(zpdfRun("pdftoppm -singlefile -r " + std::to_string(dpi) + " '" + pdf + "' 2>/dev/null"));
}

// The same images, where they were, as large and in the same colours,
// within px pixels and grey levels.
void expectSameInk(const vmrPicture& expected, const vmrPicture& got, int px, double levels)
{
    ASSERT_EQ(expected.width, got.width);
    ASSERT_EQ(expected.height, got.height);
    const std::vector<InkBand> want = inkBands(expected), have = inkBands(got);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(want.size(), have.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        EXPECT_NEAR(want[i].left, have[i].left, px);
        EXPECT_NEAR(want[i].top, have[i].top, px);
        EXPECT_NEAR(want[i].right, have[i].right, px);
        EXPECT_NEAR(want[i].bottom, have[i].bottom, px);
        EXPECT_NEAR(want[i].red, have[i].red, levels);
        EXPECT_NEAR(want[i].green, have[i].green, levels);
        EXPECT_NEAR(want[i].blue, have[i].blue, levels);
    }
}

} // namespace

// Images of a FOP page (a JPEG, a PNG stretched, the JPEG again turned, a
// grey JPEG) reach PDF output where the input has them, at their size (the
// same pixels an inch), also on a page the PDF turns.
TEST_F(PooledOutputTest, ImagesOfTheInputKeepPlaceAndSizeInPdfOutput)
{
    ASSERT_EQ(mkdir(path("in").c_str(), 0755), 0);
    const std::string upright = path("in/images.pdf"), turned = path("in/turned.pdf");
    std::ofstream(upright, std::ios::binary) << vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-images.pdf");
    ASSERT_EQ(std::system(("qpdf --rotate=+90:1 '" + upright + "' '" + turned + "'").c_str()), 0);
    for (const std::string* input : {&upright, &turned}) {
        SCOPED_TRACE(*input);
        const std::string name = input == &upright ? "images.pdf" : "turned.pdf";
        std::ofstream(path(name + ".out"), std::ios::binary) << run("-PDF", "Color=on\n", *input, name.c_str());
        const auto resolutions = drawnResolutions(*input);
        ASSERT_EQ(resolutions.size(), 4u);
        EXPECT_EQ(drawnResolutions(path(name + ".out")), resolutions);
        expectSameInk(renderedPage(*input, 30), renderedPage(path(name + ".out"), 30), 2, 8);
    }
}

// The same pages through raster output, in colour, at 240 dots an inch; a
// JPEG page blurs the images' edges a little.
TEST_F(PooledOutputTest, ImagesOfTheInputKeepPlaceAndColourInRasterOutput)
{
    ASSERT_EQ(mkdir(path("in").c_str(), 0755), 0);
    const std::string upright = path("in/images.pdf"), turned = path("in/turned.pdf");
    std::ofstream(upright, std::ios::binary) << vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-images.pdf");
    ASSERT_EQ(std::system(("qpdf --rotate=+90:1 '" + upright + "' '" + turned + "'").c_str()), 0);
    writeIni("Color=on\n");
    std::string program = path("velmora");
    const struct {
        const std::string* pdf;
        const char* format;
        int px;
        double levels;
    } cases[] = {{&upright, "-PNG", 2, 6}, {&upright, "-TIFF:JPG", 8, 12}, {&turned, "-PNG", 2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.pdf + " " + c.format);
        std::string output = c.format, input = *c.pdf;
        char* argv[] = {&program[0], const_cast<char*>("-pdfin"), &output[0], &input[0], nullptr};
        {
            vmrConsoleCapture console;
            ASSERT_EQ(_velmora_m(4, argv), 0);
        }
        const bool png = output == "-PNG";
        std::vector<std::string> written = filesStartingWith(c.pdf == &upright ? "images" : "turned");
        ASSERT_EQ(written.size(), 1u);
        const vmrPicture page = png ? vmrReadNetpbm(zpdfRun("pngtopnm '" + path(written[0]) + "' 2>/dev/null"))
                                    : vmrShownByLibtiff(path(written[0]));
        std::remove(path(written[0]).c_str());
        expectSameInk(renderedPage(*c.pdf, 240), page, c.px, c.levels);
    }
}

// A scan that tiff2pdf made a PDF (one page-sized Group 4 image) goes to
// TIFF output as the page: at the output resolution its G4 data as read;
// at another the page is drawn at that one, as large as the scan.
TEST_F(PooledOutputTest, APageSizedScanIsThePage)
{
    // Letter at 300 dots an inch: a block and a bar of ink.
    const int width = 2550, height = 3300, stride = (width + 7) / 8;
    std::string pbm = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    std::string rows(static_cast<size_t>(stride) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x >= 300 && x < 1200 && y >= 300 && y < 900) || (x >= 1500 && x < 1560 && y >= 2000 && y < 3000))
                rows[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    ASSERT_EQ(mkdir(path("in").c_str(), 0755), 0);
    std::ofstream(path("in/scan.pbm"), std::ios::binary) << pbm + rows;
    const std::string pdf = path("in/scan.pdf");
    ASSERT_EQ(std::system(("cd '" + path("in") + "' && pnmtotiff -g4 -xresolution 300 -yresolution 300 scan.pbm " +
                           "> scan.tif 2>/dev/null && tiff2pdf -o scan.pdf scan.tif")
                              .c_str()),
              0);
    // The image's object, from pdfimages' list, and its data as read.
    std::istringstream list(zpdfRun("pdfimages -list '" + pdf + "'"));
    std::string line, object;
    while (std::getline(list, line))
        if (line.find(" ccitt ") != std::string::npos) {
            std::istringstream row(line);
            for (int i = 0; i < 11; ++i)
                row >> object;
        }
    ASSERT_FALSE(object.empty());
    const std::string g4 = zpdfRun("qpdf --show-object=" + object + " --raw-stream-data '" + pdf + "'");
    ASSERT_GT(g4.size(), 100u);
    const vmrPicture drawn = vmrReadNetpbm(zpdfRun("pdftoppm -mono -singlefile -r 240 '" + pdf + "' 2>/dev/null"));
    for (const char* coded : {"on", "off"})
        for (const int resolution : {300, 240}) {
            SCOPED_TRACE(std::string("CodedOutput=") + coded + ", Resolution=" + std::to_string(resolution));
            const std::string page =
                run("-TIFF:G4", std::string("CodedOutput=") + coded + "\nResolution=" + std::to_string(resolution) + "\n",
                    pdf, "scan.tif");
            std::ofstream(path("scan.out.tif"), std::ios::binary) << page;
            const vmrPicture written = vmrShownByLibtiff(path("scan.out.tif"));
            EXPECT_EQ(page.find(g4) != std::string::npos, resolution == 300) << "the G4 data as read";
            EXPECT_EQ(written.width, static_cast<uint32_t>(resolution * 17 / 2));
            EXPECT_EQ(written.height, static_cast<uint32_t>(resolution * 11));
            if (resolution == 240)
                expectSameInk(drawn, written, 2, 8);
        }
}

// A FOP page with a JPEG (ICC-based RGB) goes into PDF output as the
// JPEG it was: pdfimages lists it as jpeg, and its stream is the input's.
TEST_F(PooledOutputTest, AFopJpegReachesPdfOutputAsRead)
{
    const std::string jpeg = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg");
    const std::string fop = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-jpeg.pdf");
    ASSERT_FALSE(jpeg.empty());
    ASSERT_NE(fop.find(jpeg), std::string::npos) << "FOP kept the file as it is";
    ASSERT_EQ(mkdir(path("in").c_str(), 0755), 0);
    std::ofstream(path("in/fop-jpeg.pdf"), std::ios::binary) << fop;
    const std::string out = run("-PDF", "Color=on\n", path("in/fop-jpeg.pdf"), "fop-jpeg.pdf");
    EXPECT_NE(out.find(jpeg), std::string::npos);
    std::ofstream(path("out.pdf"), std::ios::binary) << out;
    const std::string list = zpdfRun("pdfimages -list " + path("out.pdf"));
    EXPECT_NE(list.find(" jpeg "), std::string::npos) << list;
}

TEST_F(PooledOutputTest, ImagesLetGoWriteAsImagesKept)
{
    vmrPdfSpec spec;
    spec.pages = {"q 200 0 0 100 72 600 cm /Im1 Do Q", "0 0 1 rg 72 72 144 144 re f",
                  "q 0 200 -100 0 300 400 cm /Im1 Do Q"};
    spec.page = "/Resources << /XObject << /Im1 " + std::to_string(vmrPdfFirstExtra(3)) + " 0 R >> >>";
    std::string pixels;
    for (int i = 0; i < 64 * 32; ++i)
        pixels += static_cast<char>((i % 64) * 4 + (i / 64) * 8);
    spec.extra = {imageObject("/Width 64 /Height 32 /ColorSpace /DeviceGray /BitsPerComponent 8", pixels)};
    // Beside the outputs' folder: PDF output takes the input's name.
    ASSERT_EQ(mkdir(path("in").c_str(), 0755), 0);
    const std::string pdf = path("in/pooled.pdf");
    std::ofstream(pdf, std::ios::binary) << vmrPdf(spec);
    const struct {
        const char* output;
        const char* written;
    } cases[] = {{"-AFP", "pooled.afp"}, {"-AFP", "pooled.rgp"}, {"-PDF", "pooled.pdf"}, {"-TIFF:G4", "pooled.tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string kept = convert(c.output, "off", pdf, c.written);
        const std::string letGo = convert(c.output, "on", pdf, c.written);
        EXPECT_GT(kept.size(), 100u);
        EXPECT_TRUE(kept == letGo);
    }
}

// Two inputs of one run with the same object number keep their own images.
TEST_F(ImageDeviceTest, TwoInputsKeepTheirOwnImages)
{
    const std::string dict = "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
    zorImageObject* first = onlyImage(imageObject(dict, std::string("\x10\x20", 2)));
    zorImageObject* second = onlyImage(imageObject(dict, std::string("\x30\x40", 2)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Dib(first).pixels, (std::vector<unsigned char>{0x10, 0x20}));
    EXPECT_EQ(Dib(second).pixels, (std::vector<unsigned char>{0x30, 0x40}));
}

// The bitmap by depth and colour space: padded widths, tables, inverted
// data, and converted pixels where the bytes cannot be kept as read.
TEST_F(ImageDeviceTest, BitmapsByDepthAndColourSpace)
{
    struct Case {
        const char* dict;
        std::string data;
        int width, samples, depth;
        std::vector<unsigned char> pixels;
        std::vector<unsigned char> firstTwoEntries; // empty: not checked
    };
    const std::vector<Case> cases = {
        // 1-bit gray, 10 wide (its own width, rows of whole bytes): black is
        // 0, so the table is exchanged to put white first and the data are
        // inverted; pad bits white.
        {"/Width 10 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1", std::string("\x0F\xFF", 2), 10, 1, 1,
         {0xF0, 0x00}, {255, 255, 255, 0, 0, 0, 0, 0}},
        // Decode [1 0]: inverted, table as made (white first), data as read.
        {"/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", std::string("\x0F", 1), 8,
         1, 1, {0x0F}, {255, 255, 255, 0, 0, 0, 0, 0}},
        // 4-bit, 7 wide: rows of 8, the pad pixel index 0.
        {"/Width 7 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4", std::string("\x12\x34\x56\x7F", 4), 7, 1,
         4, {0x12, 0x34, 0x56, 0x70}, {}},
        // 2-bit gray: converted to 8-bit gray.
        {"/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2", std::string("\x1B", 1), 4, 1, 8,
         {0x00, 0x55, 0xAA, 0xFF}, {}},
        // 16-bit gray: 8-bit gray.
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16", std::string("\xFF\xFF\x00\x00", 4), 2, 1,
         8, {0xFF, 0x00}, {}},
        // 2-bit Indexed: 8-bit indices with the palette.
        {"/Width 4 /Height 1 /ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FFFFFFFF>] /BitsPerComponent 2",
         std::string("\x1B", 1), 4, 1, 8, {0, 1, 2, 3}, {0, 0, 255, 0, 0, 255, 0, 0}},
        // RGB as read; with a Decode array converted.
        {"/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", std::string("\x10\x20\x30", 3), 1, 3, 24,
         {0x10, 0x20, 0x30}, {}},
        {"/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 1 0 1 0]",
         std::string("\x10\x20\x30", 3), 1, 3, 24, {0xEF, 0xDF, 0xCF}, {}},
        // CalRGB, which has no table: converted, not black.
        {"/Width 1 /Height 1 /ColorSpace [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] /BitsPerComponent 8",
         std::string("\xFF\xFF\xFF", 3), 1, 3, 24, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        zorImageObject* image = onlyImage(imageObject(c.dict, c.data));
        ASSERT_NE(image, nullptr);
        const Dib dib(image);
        EXPECT_EQ(dib.width, c.width);
        EXPECT_EQ(dib.height, 1);
        EXPECT_EQ(dib.samples, c.samples);
        EXPECT_EQ(dib.depth, c.depth);
        if (!c.pixels.empty())
            EXPECT_EQ(dib.pixels, c.pixels);
        else
            EXPECT_NE(dib.pixels, std::vector<unsigned char>(dib.pixels.size(), 0));
        if (!c.firstTwoEntries.empty())
            EXPECT_EQ(std::vector<unsigned char>(dib.table.begin(), dib.table.begin() + 8), c.firstTwoEntries);
    }
}

// A stencil mask with Decode [1 0] is kept as read under white and the fill
// colour; without it the painted 0 bits are inverted.
TEST_F(ImageDeviceTest, StencilMasksTakeTheFillColour)
{
    for (const bool decode : {true, false}) {
        std::string image = imageObject(std::string("/Width 8 /Height 1 /ImageMask true") +
                                            (decode ? " /Decode [1 0]" : ""),
                                        std::string("\x0F", 1));
        vmrPdfSpec spec;
        spec.pages = {"1 0 0 rg q 100 0 0 50 72 72 cm /Im1 Do Q"};
        spec.page = "/Resources << /XObject << /Im1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
        spec.extra = {image};
        auto red = parse(vmrPdf(spec), decode ? "red1.pdf" : "red0.pdf");
        ASSERT_EQ(red.size(), 1u);
        zorImageObject* mask = lastImage(red[0]);
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->isMask());
        const Dib dib(mask);
        EXPECT_EQ(dib.depth, 1);
        EXPECT_EQ(dib.table, (std::vector<unsigned char>{255, 255, 255, 255, 0, 0, 255, 0}));
        EXPECT_EQ(dib.pixels, (std::vector<unsigned char>{static_cast<unsigned char>(decode ? 0x0F : 0xF0)}));
    }
}

// A single filter over the file's data keeps its bytes and the parameters
// given; chains keep nothing; JBIG2 data needing globals keep the bitmap only.
TEST_F(ImageDeviceTest, CompressedDataAsRead)
{
    const std::string rows = std::string("\x01\x10\x20\x30", 4);
    const std::string packed = vmrDeflate(rows);
    zorImageObject* flate = onlyImage(imageObject(
        "/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
        "/DecodeParms << /Predictor 12 /Columns 3 >>",
        packed));
    ASSERT_NE(flate, nullptr);
    ASSERT_NE(flate->getCompressedData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(flate->getCompressedData()), flate->getCompressedDataLen()), packed);
    _zorImgInfo* info = flate->getCompressedDataInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Compression, ZORIMG_COMPRESSION_ADOBE_DEFLATE);
    ASSERT_NE(info->getDecodeParm(ZORIMG_PARAM_PREDICTOR), nullptr);
    EXPECT_EQ(info->getDecodeParm(ZORIMG_PARAM_PREDICTOR)->IntValue, 12);
    ASSERT_NE(info->getDecodeParm(ZORIMG_PARAM_COLUMNS), nullptr);
    EXPECT_EQ(info->getDecodeParm(ZORIMG_PARAM_COLORS), nullptr);
    EXPECT_EQ(info->getDecodeParm(ZORIMG_PARAM_BITS_PER_COMPONENT), nullptr);
    EXPECT_EQ(Dib(flate).pixels, (std::vector<unsigned char>{0x10, 0x30, 0x60})) << "the Sub predictor undone";

    zorImageObject* chain = onlyImage(imageObject(
        "/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/ASCIIHexDecode /FlateDecode]",
        "00>"));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getCompressedData(), nullptr);

    zorImageObject* jpeg = onlyImage(imageObject(
        "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", "notajpeg"));
    ASSERT_NE(jpeg, nullptr);
    ASSERT_NE(jpeg->getCompressedDataInfo(), nullptr);
    EXPECT_EQ(jpeg->getCompressedDataInfo()->Compression, ZORIMG_COMPRESSION_JPEG);
    EXPECT_EQ(jpeg->getCompressedDataInfo()->getDecodeParm(ZORIMG_PARAM_COLOR_TRANSFORM), nullptr);

    vmrPdfSpec spec;
    spec.pages = {"q 100 0 0 50 72 72 cm /Im1 Do Q"};
    const int image = vmrPdfFirstExtra(1);
    spec.page = "/Resources << /XObject << /Im1 " + std::to_string(image) + " 0 R >> >>";
    spec.extra = {imageObject("/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode "
                              "/DecodeParms << /JBIG2Globals " +
                                  std::to_string(image + 1) + " 0 R >>",
                              "xx"),
                  "<< /Length 2 >>\nstream\nyy\nendstream"};
    auto pages = parse(vmrPdf(spec), "jbig2.pdf");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_FALSE(pages[0].empty());
    zorImageObject* jbig2 = imageOf(pages[0].back());
    ASSERT_NE(jbig2, nullptr);
    EXPECT_EQ(jbig2->getCompressedData(), nullptr);
}

// Inline images (BI ... ID ... EI) with abbreviated keys and filters go
// through our own decoders when the run selects them: the bitmaps are the
// engine decoders', the page's content goes on after each image, and the
// Flate data go by the page's first content stream x 100000 plus the
// image's count on the page in the developer trace.
TEST_F(ImageDeviceTest, InlineImagesThroughOwnDecoders)
{
    std::string predicted, rgb;
    for (int row = 0; row < 3; ++row) {
        predicted += static_cast<char>(row == 0 ? 0 : 2); // None, then Up
        for (int i = 0; i < 12; ++i) {
            predicted += static_cast<char>(row == 0 ? i * 20 : 1);
            rgb += static_cast<char>(i * 20 + row);
        }
    }
    const std::string g4pdf = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/tiff2pdf-g4.pdf");
    const size_t g4start = g4pdf.find("stream", g4pdf.find("/Name /Im1")) + 7;
    const std::string g4 = g4pdf.substr(g4start, 264);
    vmrPdfSpec spec;
    spec.pages = {"q 100 0 0 50 72 600 cm BI /W 4 /H 3 /CS /RGB /BPC 8 /F /Fl /DP << /Predictor 12 /Columns 4 "
                  "/Colors 3 >> ID " +
                  vmrDeflate(predicted) +
                  "\nEI Q q 140 0 0 40 72 400 cm BI /W 70 /H 20 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 70 "
                  "/Rows 20 >> ID " +
                  g4 +
                  "\nEI Q q 1 0 0 rg 70 0 0 20 72 300 cm BI /W 70 /H 20 /IM true /F /CCF /DP << /K -1 /Columns 70 >> "
                  "ID " +
                  g4 + "\nEI Q 0 0 1 rg 72 72 144 144 re f"};
    // The count starts again on the next page, under its content stream (6).
    spec.pages.push_back(spec.pages[0].substr(0, spec.pages[0].find("\nEI Q") + 5));
    const std::string pdf = vmrPdf(spec);
    // The Group 4 image as an XObject, decoded by the engine.
    ini()->setPDFCustomFilterStream(static_cast<unsigned short>(0));
    auto g4pages = parse(g4pdf, "g4.pdf");
    ASSERT_EQ(g4pages.size(), 1u);
    zorImageObject* xobject = lastImage(g4pages[0]);
    ASSERT_NE(xobject, nullptr);
    const std::vector<unsigned char> g4pixels = Dib(xobject).pixels;
    ASSERT_EQ(g4pixels.size(), 9u * 20u);

    const std::string trace = path("trace") + "/";
    ASSERT_EQ(mkdir(trace.c_str(), 0755), 0);
    for (const unsigned short filters : {0, 3}) {
        SCOPED_TRACE(filters);
        ini()->setPDFCustomFilterStream(filters);
        ini()->setDevTest(filters != 0);
        ini()->setTempPath(trace.c_str());
        ini()->setOutputFilePath(trace.c_str());
        auto pages = parse(pdf, filters == 0 ? "inline0.pdf" : "inline3.pdf");
        ASSERT_EQ(pages.size(), 2u) << errors;
        std::vector<zorImageObject*> images;
        size_t last = 0;
        for (size_t i = 0; i < pages[0].size(); ++i)
            if (auto* image = dynamic_cast<zorImageObject*>(pages[0][i])) {
                images.push_back(image);
                last = i;
            }
        ASSERT_EQ(images.size(), 3u);
        EXPECT_TRUE(images[0]->isInline());
        EXPECT_GT(pages[0].size(), last + 1) << "the rectangle after the images";
        EXPECT_EQ(Dib(images[0]).pixels, std::vector<unsigned char>(rgb.begin(), rgb.end()));
        EXPECT_EQ(Dib(images[1]).pixels, g4pixels);
        // The stencil mask paints the 0 bits: inverted like the grey image.
        EXPECT_TRUE(images[2]->isMask());
        EXPECT_EQ(Dib(images[2]).pixels, g4pixels);
        EXPECT_EQ(vmrReadFile(trace + "400001_1.dat"), filters == 0 ? "" : predicted);
        EXPECT_EQ(vmrReadFile(trace + "600001_1.dat"), filters == 0 ? "" : predicted);
        ASSERT_EQ(pages[1].size(), 1u);
        EXPECT_EQ(Dib(imageOf(pages[1][0])).pixels, std::vector<unsigned char>(rgb.begin(), rgb.end()));
    }
    ini()->setDevTest(false);
}

// An image drawn past the page's left edge (x -100 device units, 400 wide
// as the device counts the pels it covers, 800 pixels) keeps its place,
// inline on the image and pooled on its reference: each output draws what
// of it lies on the page. It was moved onto the page, its first 200
// pixels said to be trimmed, which no output drew.
TEST_F(ImageDeviceTest, ImageLeftOfThePageKeepsItsPlace)
{
    // 2880 units per inch: 40 a point; 398 units from -100 cover 400 pels.
    ini()->setIPSPageResolution(2880);
    const std::string pixels(800, '\x80');
    vmrPdfSpec spec;
    spec.pages = {"q 9.95 0 0 5 -2.5 600 cm BI /W 800 /H 1 /CS /G /BPC 8 ID " + pixels + "\nEI Q",
                  "q 9.95 0 0 5 -2.5 600 cm /Im1 Do Q"};
    spec.page = "/Resources << /XObject << /Im1 " + std::to_string(vmrPdfFirstExtra(2)) + " 0 R >> >>";
    spec.extra = {imageObject("/Width 800 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", pixels)};
    auto pages = parse(vmrPdf(spec), "left.pdf");
    ASSERT_EQ(pages.size(), 2u) << errors;
    ASSERT_EQ(pages[0].size(), 1u);
    auto* inlined = dynamic_cast<zorImageObject*>(pages[0][0]);
    ASSERT_NE(inlined, nullptr);
    EXPECT_EQ(inlined->getAbsoluteXPos(), -100.0f);
    EXPECT_EQ(inlined->getSize().cx, 400);
    EXPECT_EQ(inlined->getLeftTrim(), 0);
    EXPECT_EQ(inlined->getTopTrim(), 0);
    ASSERT_EQ(pages[1].size(), 1u);
    auto* reference = dynamic_cast<zorReferenceObject*>(pages[1][0]);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->getIncludePos().x, -100.0f);
    EXPECT_EQ(reference->getObjectSize().x, 400.0f);
    EXPECT_EQ(reference->getLeftTrim(), 0);
    EXPECT_EQ(reference->getTopTrim(), 0);
}

// A singular matrix gives an image no area, a huge one a place beyond any
// page: nothing is drawn, inline or not, and the page goes on to the next
// image.
TEST_F(ImageDeviceTest, SingularMatrixDrawsNothing)
{
    vmrPdfSpec spec;
    spec.pages = {"q 0 0 50 72 6 0 cm /Im1 Do Q q 0 0 50 72 6 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID x\nEI Q "
                  "q 100000000000000000000000 0 0 100000000000000000000000 0 0 cm /Im1 Do Q "
                  "q 100 0 0 50 -30000000000 72 cm /Im1 Do Q "
                  "q 100 0 0 50 72 72 cm /Im1 Do Q"};
    spec.page = "/Resources << /XObject << /Im1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
    spec.extra = {imageObject("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "y")};
    auto pages = parse(vmrPdf(spec), "singular.pdf");
    ASSERT_EQ(pages.size(), 1u) << errors;
    int images = 0;
    for (zorGraphicObject* o : pages[0])
        images += imageOf(o) != nullptr ? 1 : 0;
    EXPECT_EQ(images, 1) << errors << consoleText;
}

// Left of the page: the image's own pixels cut off; position 0.
TEST(ImageTrimTest, TrimsOfAnImageLeftOfThePage)
{
    int left = -1, top = -1;
    zorIPSOutputDev::findImageTrimValues(800, 100, -100.0f, 10.0f, 400.0f, 50.0f, &left, &top);
    EXPECT_EQ(left, 200);
    EXPECT_EQ(top, 0);
    left = top = -1;
    zorIPSOutputDev::findImageTrimValues(800, 100, 10.0f, 10.0f, 400.0f, 50.0f, &left, &top);
    EXPECT_EQ(left, -1) << "nothing to trim leaves the caller's values";
}

// Counter keys run out after 1048575 images without object numbers.
TEST_F(ImageDeviceTest, InlineImageCounterLimit)
{
    zorIPSOutputDev device;
    EXPECT_EQ(device.imagePoolKey(nullptr).substr(0, 8), "ILM    0");
    for (int i = 1; i <= 1048574; ++i)
        device.imagePoolKey(nullptr);
    try {
        device.imagePoolKey(nullptr);
        FAIL() << "no limit";
    } catch (zorException* e) {
        EXPECT_NE(vmrMessageOf(e).find("E022: Maximum Inline image count exceeds the limit(1048575)"),
                  std::string::npos);
    }
}

// A bitmap beyond the library's size cap is not made: left out with a
// warning, never an error the run goes past.
TEST_F(ImageDeviceTest, BitmapBeyondTheCapIsRefused)
{
    const unsigned long cap = zorImgDIBUtils::getMaxDIBSize();
    zorImgDIBUtils::setMaxDIBSize(1000);
    vmrLogCapture log;
    log.open(dir, "log.txt");
    zorImageObject* image = onlyImage(
        imageObject("/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8", std::string(10000, 'x')));
    zorImgDIBUtils::setMaxDIBSize(cap);
    EXPECT_EQ(image, nullptr);
    EXPECT_NE((log.written() + errors).find("W029"), std::string::npos) << errors;
    EXPECT_EQ((log.written() + errors).find("E013"), std::string::npos) << errors;
}

// A soft-masked image is composed onto white for an output without
// transparency: gray stays gray, RGB stays RGB, 4-bit palettes come as RGB.
TEST_F(ImageDeviceTest, SoftMaskedImagesComposeOntoWhite)
{
    ini()->setOutputFormat(zorIni::OUT_AFP);
    struct Case {
        const char* dict;
        std::string data;
        int samples, depth, photometric;
        std::vector<unsigned char> pixels; // empty: not checked
    };
    const std::vector<Case> cases = {
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", std::string("\x00\x00", 2), 1, 8, 0,
         {0xFF, 0x00}},
        {"/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", std::string("\x00\x00\x00\x10\x20\x30", 6),
         3, 24, 1, {0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30}},
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4", std::string("\x0F", 1), 3, 24, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        vmrPdfSpec spec;
        spec.pages = {"q 100 0 0 50 72 72 cm /Im1 Do Q"};
        const int image = vmrPdfFirstExtra(1);
        spec.page = "/Resources << /XObject << /Im1 " + std::to_string(image) + " 0 R >> >>";
        spec.extra = {imageObject(std::string(c.dict) + " /SMask " + std::to_string(image + 1) + " 0 R", c.data),
                      imageObject("/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                  std::string("\x00\xFF", 2))};
        auto pages = parse(vmrPdf(spec), ("soft" + std::to_string(parsed++) + ".pdf").c_str());
        ASSERT_EQ(pages.size(), 1u);
        zorImageObject* found = lastImage(pages[0]);
        ASSERT_NE(found, nullptr) << errors;
        EXPECT_EQ(found->getMaskType(), MASK_SOFT);
        const Dib dib(found);
        EXPECT_EQ(dib.width, 2);
        EXPECT_EQ(dib.samples, c.samples);
        EXPECT_EQ(dib.depth, c.depth);
        EXPECT_EQ(found->getPhotometric(), c.photometric);
        if (!c.pixels.empty())
            EXPECT_EQ(dib.pixels, c.pixels);
    }
}

// Our own decoders (PDFCustomFilterStream) give the bitmaps the engine's
// give: a Group 4 image of tiff2pdf and a Flate image with a PNG predictor.
TEST_F(ImageDeviceTest, OwnDecodersGiveTheEnginesBitmaps)
{
    std::string rows;
    for (int row = 0; row < 3; ++row) {
        rows += static_cast<char>(row + 1); // Sub, Up, Average
        for (int i = 0; i < 12; ++i)
            rows += static_cast<char>(row * 31 + i * 7);
    }
    const std::string flate = drawing(
        {"100 0 0 50 72 72"},
        imageObject("/Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
                    "/DecodeParms << /Predictor 12 /Columns 4 /Colors 3 >>",
                    vmrDeflate(rows)));
    const std::string g4 = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/tiff2pdf-g4.pdf");
    for (const std::string* input : {&flate, &g4}) {
        std::vector<std::vector<unsigned char>> bitmaps;
        for (const unsigned short filters : {0, 3}) {
            ini()->setPDFCustomFilterStream(filters);
            auto pages = parse(*input, ("own" + std::to_string(parsed++) + ".pdf").c_str());
            ASSERT_EQ(pages.size(), 1u) << errors;
            zorImageObject* image = lastImage(pages[0]);
            ASSERT_NE(image, nullptr);
            bitmaps.push_back(Dib(image).pixels);
        }
        EXPECT_FALSE(bitmaps[0].empty());
        EXPECT_EQ(bitmaps[0], bitmaps[1]);
    }
}

// Text output writes no pictures: each kind is placed where the page draws
// it, as a drawing output places it, turned as it is drawn, but its data
// are never read (the image has no pixels).
TEST_F(ImageDeviceTest, TextOutputPlacesPicturesUnread)
{
    const int extra = vmrPdfFirstExtra(1);
    const std::string gray = "/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
    const std::string softMask = " /SMask " + std::to_string(extra + 1) + " 0 R";
    const struct {
        const char* kind;
        std::string content, image;
    } cases[] = {
        {"picture", "q 100 0 0 50 72 72 cm /Im1 Do Q", imageObject(gray, std::string(8, 'x'))},
        {"turned mask", "q 0 50 -100 0 300 72 cm /Im1 Do Q",
         imageObject("/Width 8 /Height 1 /ImageMask true", std::string("\x0F", 1))},
        {"soft-masked", "q 100 0 0 50 72 400 cm /Im1 Do Q", imageObject(gray + softMask, std::string(8, 'x'))},
        {"inline", "q 100 0 0 50 72 72 cm BI /W 8 /H 1 /CS /G /BPC 8 ID xxxxxxxx EI Q",
         imageObject(gray, std::string(8, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        vmrPdfSpec spec;
        spec.pages = {c.content};
        spec.page = "/Resources << /XObject << /Im1 " + std::to_string(extra) + " 0 R >> >>";
        spec.extra = {c.image, imageObject(gray, std::string(8, '\x80'))};
        std::vector<zorGraphicObject*> placed;
        for (const uint64_t format : {zorIni::OUT_PDF, zorIni::OUT_ASCII}) {
            ini()->setOutputFormat(format);
            auto pages = parse(vmrPdf(spec), (std::string(c.kind) + std::to_string(format) + ".pdf").c_str());
            ASSERT_EQ(pages.size(), 1u);
            ASSERT_EQ(pages[0].size(), 1u);
            placed.push_back(pages[0][0]);
        }
        zorImageObject* drawn = imageOf(placed[0]);
        zorImageObject* unread = imageOf(placed[1]);
        ASSERT_NE(drawn, nullptr);
        ASSERT_NE(unread, nullptr);
        EXPECT_NE(drawn->getImageBuffer(), nullptr);
        EXPECT_EQ(unread->getImageBuffer(), nullptr);
        EXPECT_EQ(unread->getImageDataLength(), 0u);
        EXPECT_EQ(unread->isMask(), drawn->isMask());
        EXPECT_EQ(unread->getIAxisRot(), drawn->getIAxisRot());
        ASSERT_NE(placed[0]->getBBox(), nullptr);
        ASSERT_NE(placed[1]->getBBox(), nullptr);
        EXPECT_EQ(std::memcmp(placed[0]->getBBox(), placed[1]->getBBox(), sizeof(*placed[0]->getBBox())), 0);
    }
    EXPECT_EQ(errors, "");
}

// A mask whose bitmap the conversion could not hold (ConversionMemoryMB) is
// left out with W029 before any row is read, whatever little data it has;
// the rest of the page is kept.
TEST_F(ImageDeviceTest, MaskBeyondTheConversionMemoryIsRefusedAtOnce)
{
    ini()->setOutputFormat(zorIni::OUT_PDF);
    ini()->setConversionMemoryMB(64);
    vmrLogCapture log;
    log.open(dir, "log.txt");
    const auto start = std::chrono::steady_clock::now();
    // 30000 x 30000 pels: some 108 MB of bitmap, 100 bytes of data.
    auto pages = parse(drawing({"100 0 0 100 72 72"}, imageObject("/Width 30000 /Height 30000 /ImageMask true",
                                                                   std::string(100, '\x55')),
                               "0 0 1 rg 10 10 50 50 re f"));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(lastImage(pages[0]), nullptr);
    EXPECT_FALSE(pages[0].empty()) << "the rest of the page";
    EXPECT_NE((log.written() + errors).find("W029: A picture of 30000 x 30000 pixels is more than a page may hold "
                                            "in memory (108 MB, over the 64 MB the conversion may hold)"),
              std::string::npos)
        << log.written() << errors;
    EXPECT_LT(seconds, 5.0);
}

namespace {
class PictureCostTest : public vmrApiTest {};
} // namespace

// Text output of a page whose pictures could not be decoded within any
// bound (a Flate picture and a mask each declaring 100000 x 100000 pels, a
// soft mask as large, an inline picture as large) reads the page's text
// and nothing of the pictures: no picture is left out, for none is made.
TEST_F(PictureCostTest, TextOutputReadsNoPictureData)
{
    const int extra = vmrPdfFirstExtra(1);
    const std::string huge = "/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8";
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 12 Tf 72 720 Td (Before the pictures) Tj ET "
                  "q 400 0 0 400 100 200 cm /Im1 Do /Im2 Do /Im3 Do "
                  "BI /W 100000 /H 100000 /CS /G /BPC 8 /F /Fl ID xxxxxxxx EI Q "
                  "BT /F1 12 Tf 72 100 Td (After the pictures) Tj ET"};
    const auto ref = [&](int n) { return std::to_string(extra + n) + " 0 R"; };
    spec.page = "/Resources << /Font << /F1 " + ref(0) + " >> /XObject << /Im1 " + ref(1) + " /Im2 " + ref(2) +
                " /Im3 " + ref(3) + " >> >>";
    spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  imageObject(huge + " /Filter /FlateDecode", std::string(100, 'x')),
                  imageObject("/Width 100000 /Height 100000 /ImageMask true", std::string(100, '\x55')),
                  imageObject(huge + " /SMask " + ref(4), std::string(100, 'x')),
                  imageObject(huge, std::string(100, 'x'))};
    const std::string pdf = path("pictures.pdf");
    std::ofstream(pdf, std::ios::binary) << vmrPdf(spec);
    std::string program = path("velmora"), input = pdf;
    char* argv[] = {&program[0], const_cast<char*>("-pdfin"), const_cast<char*>("-ASCII"), &input[0], nullptr};
    int rc;
    std::string console;
    const auto start = std::chrono::steady_clock::now();
    {
        vmrConsoleCapture capture;
        rc = _velmora_m(4, argv);
        console = capture.text();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(rc, 0) << console;
    EXPECT_FALSE(std::regex_search(console, std::regex("[EW][0-9]{3}:"))) << console;
    const std::string text = vmrReadFile(path("pictures.txt"));
    EXPECT_NE(text.find("Before the pictures"), std::string::npos) << text;
    EXPECT_NE(text.find("After the pictures"), std::string::npos) << text;
    EXPECT_LT(seconds, 10.0);
}

// A library caller converts one document after another in one process:
// what an earlier document freed, and the allocator kept, is not what the
// next one holds. A picture that fits the memory a conversion may hold
// (4000 x 4000, 46 MB of bitmap, 200 MB) is kept in each of four documents;
// the third was left out with W029, the memory of the first two counted.
TEST_F(PictureCostTest, APictureThatFitsIsKeptInEachDocumentOfALibraryProcess)
{
    writeIni("OutputFormat=PDF\nInputFormat=PDF\nConversionMemoryMB=200\n");
    const int side = 4000;
    std::string row = std::string(side / 2, '\xE0') + std::string(side / 2, '\x10');
    std::string rgb;
    for (char c : row)
        rgb += std::string(1, c) + "\x10" + (c == '\xE0' ? "\x10" : "\xE0");
    std::string pels;
    pels.reserve(rgb.size() * side);
    for (int y = 0; y < side; ++y)
        pels += rgb;
    vmrPdfSpec spec;
    const int extra = vmrPdfFirstExtra(1);
    spec.pages = {"q 216 0 0 216 72 360 cm /Im1 Do Q"};
    spec.page = "/Resources << /XObject << /Im1 " + std::to_string(extra) + " 0 R >> >>";
    spec.extra = {imageObject("/Width 4000 /Height 4000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                              "/FlateDecode",
                              vmrDeflate(pels))};
    std::string().swap(pels);
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    std::string input = path("in/photo.pdf");
    std::ofstream(input, std::ios::binary) << vmrPdf(spec);
    for (int document = 0; document < 4; ++document) {
        SCOPED_TRACE(document);
        vmrFilenameList files = {&input[0], nullptr};
        std::string console;
        {
            vmrConsoleCapture capture;
            EXPECT_EQ(0, velmora_File(attributes(), &files));
            console = capture.text();
        }
        EXPECT_FALSE(std::regex_search(console, std::regex("[EW][0-9]{3}:"))) << console;
    }
}

// Raster output draws a mask of several pels to each drawn pel from its
// blocks, read a row at a time: a drawn pel is painted where more than half
// of its block is. Rows past the data's end are read as the missing bytes
// give them (all unpainted, all painted with Decode [1 0]) without a read.
TEST_F(ImageDeviceTest, MasksAreDrawnInBlocksInRasterOutput)
{
    ini()->setOutputFormat(zorIni::OUT_PNG);
    // 1400 x 700 pels drawn 100 x 50 points at 240 pels an inch (333 x
    // 167): blocks of 4 x 4, 350 pels a row in 44 bytes. Columns of the
    // bytes 00, FF, 11 and 55 (the last 344 pels); 348 of the 700 rows have
    // data.
    std::string row = std::string(44, '\x00') + std::string(44, '\xFF') + std::string(44, '\x11') +
                      std::string(43, '\x55');
    std::string data;
    for (int i = 0; i < 348; ++i)
        data += row;
    for (const bool decoded : {false, true}) {
        SCOPED_TRACE(decoded ? "Decode [1 0]" : "no Decode");
        zorImageObject* mask = onlyImage(imageObject(std::string("/Width 1400 /Height 700 /ImageMask true") +
                                                         (decoded ? " /Decode [1 0]" : ""),
                                                     data));
        ASSERT_NE(mask, nullptr);
        const Dib dib(mask);
        ASSERT_EQ(dib.depth, 1);
        ASSERT_EQ(dib.width, 350);
        ASSERT_EQ(dib.height, 175);
        ASSERT_EQ(dib.pixels.size(), 44u * 175u);
        // Blocks of 88 columns, 11 bytes each, bits 1 painted: painted are
        // the 0 bits, else the 1 bits; the 11 bytes have three quarters of
        // their pels painted or one, 55 half (not more). The last two
        // columns are the row's padding, never painted.
        const unsigned char on = 0xFF, off = 0x00;
        const std::string withData = decoded ? std::string(11, off) + std::string(11, on) + std::string(22, off)
                                             : std::string(11, on) + std::string(11, off) + std::string(11, on) +
                                                   std::string(11, off);
        const std::string past = decoded ? std::string(43, on) + "\xFC" : std::string(44, off);
        for (int r = 0; r < 175; ++r) {
            const std::string got(dib.pixels.begin() + r * 44, dib.pixels.begin() + (r + 1) * 44);
            ASSERT_EQ(got, r < 87 ? withData : past) << "block row " << r;
        }
    }
}
