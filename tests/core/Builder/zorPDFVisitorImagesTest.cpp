// The PDF engine's JPEG, TIFF and DIB images: which data passes through,
// where and how large an image lands by its mapping option and rotation, and
// whole placements read back from the uncompressed file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <cstdarg>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "vmrTestSupport.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorPDFVisitor.h"
#include "zorPtocaPage.h"
#include "zorTiffObject.h"
#include "zorTiffParser.h"
#include "zpdfTestSupport.h"
#include "../../deplibs/zor/libimage/General/zorImgTIFFTestSupport.h"

namespace {

// The index under which the ini notes that a user has set the JPEG quality. TearDown clears it, so
// that a quality chosen in one test doesn't make the next test re-encode its JPEG.
const unsigned USER_JPEG_QUALITY = 16;

// Shared ground for the tests: write() runs an engine through a whole document and returns the PDF
// as a string, and imageObject() builds the image to place. The settings live in the ini of the
// global pool, not in the fixture, so a change made by one test would reach the next unless it is
// put back.
class PdfImagesTest : public vmrTempDirTest
{
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    // Memory output lets write() fetch the file from the engine. Compression is off so that
    // operators, dictionaries and image streams can be searched for as plain text.
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini()->setMemoryOutputStream(true);
        ini()->setPDFCompression(false);
        ini()->setAttribute("Color", "on", false);
    }

    // The ini outlives the test, so the quality, the process flags and the user flag go back here
    // even after a failed assertion. PKEY and the threshold limit are not among them: a test that
    // changes those resets them at its own end.
    void TearDown() override
    {
        ini()->setJPEGQuality(50);
        ini()->setImageProcessFlags(uint64_t{7});
        ini()->resetUserDefinedIniAttributeFlag(USER_JPEG_QUALITY);
        vmrTempDirTest::TearDown();
    }

    static std::string image(const char* name) { return std::string(VMR_TEST_DATA_DIR) + "/images/" + name; }

    // One page of 8.5 x 11 inches at 240 units per inch per drawing; the
    // file's bytes.
    std::string write(zorPDFVisitor& engine, int pages, const std::function<void(zorPDFVisitor&)>& draw)
    {
        // The document and each page are locals here, so the engine may use them only until
        // write() returns, and a page only within its own turn of the loop.
        zorDocument document("DOC", zorDocument::DOC_AFP);
        EXPECT_EQ(1, engine.initializeDoc(&document));
        for (int i = 0; i < pages; ++i) {
            zorPtocaPage page;
            page.setWidth(2040);
            page.setHeight(2640);
            page.setResolution(240);
            engine.initializePage(&page);
            // Whatever draw throws leaves write() at once, before the page and the document are
            // finished. A test that still wants the file has to catch the exception inside its
            // callback.
            draw(engine);
            engine.finalizePage();
        }
        // The bytes are fetched after the document is finished and the engine cleaned up. The
        // array then belongs to this function, and its length is passed on explicitly because
        // image streams can hold zero bytes. A null buffer gives an empty string.
        engine.finalizeDoc();
        engine.cleanup();
        long length = engine.getOutputBufferLength();
        std::unique_ptr<char[]> bytes(engine.getOutputBuffer());
        return bytes ? std::string(bytes.get(), static_cast<size_t>(length)) : std::string();
    }

    // An image object of the given kind over the file's bytes, described by
    // the image library's reading of its header.
    static std::unique_ptr<zorImageObject> imageObject(const std::string& path, int type, const char* name)
    {
        auto object = std::make_unique<zorImageObject>();
        const std::string bytes = vmrReadFile(path);
        object->setImageType(type);
        object->setImgName(name);
        object->setUniqueImgName(name);
        object->setImageBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        std::unique_ptr<_zorImgInfo> info(
            zorImgUtils::readHeaderInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        // A header that can't be read leaves the object without input info; the helper itself
        // reports nothing.
        if (info)
            object->setIPImgInfo(info.get());
        object->setUnitsPerInch(240);
        object->setXUnitsPerInch(240);
        object->setYUnitsPerInch(240);
        // 480 x 240 units at 240 per inch are 2 x 1 inches, or 144 x 72 points. Option 0x60 fills
        // that area whatever the pixel size, so tests can use small images.
        object->setFullImageSize(tagSIZE{480, 240});
        object->setMappingOption(0x60);
        return object;
    }

};

// The error code of what fn throws, or 0.
template <typename Fn> int thrownCode(Fn fn, std::string* message = nullptr)
{
    // The engine throws pointers, so whoever catches one must delete it. The message is copied out
    // first, since its text belongs to the exception. Exceptions of other types pass through and
    // fail the test.
    try {
        fn();
    } catch (zorException* e) {
        int code = e->getErrorCode();
        if (message != nullptr && e->getExceptionMessage() != nullptr)
            *message = e->getExceptionMessage();
        delete e;
        return code;
    }
    return 0;
}

TEST_F(PdfImagesTest, PassThroughFollowsCompressionDepthAndSettings)
{
    // Several rows differ from a neighbour in a single input, to show which one decides.
    // Compression 11 at 8 bits passes with one strip and Color on, but is converted with two
    // strips or with Color off.
    struct Case {
        int compression;
        int bits;
        int strips;
        bool color;
        bool userQuality;
        bool encFlate;
        int expected; // 1 passes, 0 converted, else the error code
        const char* text;
    } cases[] = {
        {9, 24, 1, true, false, false, 1, nullptr},
        {9, 24, 1, true, true, false, 0, nullptr},
        {9, 8, 1, false, false, false, 0, nullptr},
        {9, 16, 1, true, false, false, 19, "16 Bits/Pixel \"TIFF JPEG\""},
        {3, 1, 1, false, false, false, 1, nullptr},
        {0, 1, 1, true, false, false, 0, nullptr},
        {0, 1, 1, true, false, true, 1, nullptr},
        {11, 8, 1, true, false, false, 1, nullptr},
        {11, 8, 2, true, false, false, 0, nullptr},
        {11, 8, 1, false, false, false, 0, nullptr},
        {28, 8, 1, true, false, false, 0, nullptr},
        {29, 8, 1, true, false, false, 1, nullptr},
        {29, 4, 1, true, false, false, 19, "4 Bits/Pixel \"Adobe Flate\""},
        {4, 1, 1, true, false, false, 18, "\"IBM MMR\" compressed TIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.compression << "/" << c.bits << "/" << c.strips);
        ini()->setAttribute("Color", c.color ? "on" : "off", false);
        // Set or cleared for each row, as the flag stays in the shared ini and would otherwise
        // carry over from the row before.
        if (c.userQuality)
            ini()->setUserDefinedIniAttributeFlag(USER_JPEG_QUALITY);
        else
            ini()->resetUserDefinedIniAttributeFlag(USER_JPEG_QUALITY);
        // This setting alone separates the two 0/1/1 colour rows: uncompressed 1-bit data is
        // converted without ENC_FLATE and passes with it.
        ini()->setAttribute("PKEY", c.encFlate ? "ENC_FLATE" : "", false);
        _zorImgInfo info;
        info.Compression = static_cast<ZORIMG_COMPRESSION>(c.compression);
        info.BitsPerPixel = c.bits;
        info.StripCount = c.strips;
        zorPDFVisitor engine;
        bool passes = false;
        std::string message;
        // isProcessable has three outcomes: true, false or an exception. When it throws, passes
        // keeps its false and the code tells the refusal from a plain conversion.
        int code = thrownCode([&] { passes = engine.isProcessable(&info, 3); }, &message);
        if (c.expected > 1) {
            EXPECT_EQ(c.expected, code);
            EXPECT_NE(std::string::npos, message.find(c.text)) << message;
        } else {
            EXPECT_EQ(0, code) << message;
            EXPECT_EQ(c.expected == 1, passes);
        }
    }
    ini()->setAttribute("PKEY", "", false);
}

TEST_F(PdfImagesTest, MappingAndRotationGiveCornerAndSize)
{
    // 240 units per inch on a page at 240: one unit is one device unit.
    struct Case {
        // The expected corner is in page units but the size is in points. In the first row the
        // image takes 100 x 50 units, 25 below the top of the area, so its lower edge lies 25 + 50
        // = 75 below the position: y is -75. Its size is 100 * 72 / 240 = 30 by 15 points. Turned
        // by 90 degrees, the same 75 appears in x while the size stays 30 x 15.
        unsigned char mapping;
        int rotation;
        int width, height, xr, yr; // the image in pixels and pixels per inch
        long areaW, areaH;
        float x, y, w, h; // corner relative to the object's position, points
    } cases[] = {
        // scale to fit keeps the image's shape, centred: 200 x 100 in
        // 100 x 100 units takes 100 x 50 of them, 25 down the area (across
        // it when turned); a square image takes them all
        {0x20, 0, 200, 100, 240, 240, 100, 100, 0, -75, 30, 15},
        {0x20, 0, 100, 100, 240, 240, 100, 100, 0, -100, 30, 30},
        {0x20, 90, 200, 100, 240, 240, 100, 100, -75, 0, 30, 15},
        // position keeps the image's own size: 200 x 100 pels at 240
        {0x00, 0, 200, 100, 240, 240, 100, 100, 0, -100, 60, 30},
        // 204 x 98 pixels per inch keep their aspect
        {0x10, 0, 204, 98, 204, 98, 500, 500, 0, -240, 72, 72},
        // scale to fill takes the area
        {0x60, 0, 200, 100, 240, 240, 120, 480, 0, -480, 36, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mapping) << " at " << c.rotation);
        zorImageObject object;
        object.setImageType(3);
        object.setUnitsPerInch(240);
        object.setXUnitsPerInch(240);
        object.setYUnitsPerInch(240);
        object.setMappingOption(c.mapping);
        object.setIAxisRot(static_cast<unsigned short>(c.rotation));
        object.setFullImageSize(tagSIZE{c.areaW, c.areaH});
        _zorImgInfo info;
        info.Width = c.width;
        info.Height = c.height;
        info.XResolution = c.xr;
        info.YResolution = c.yr;
        // The size and resolution are given as the output info, the description of the image as it
        // will be placed, so no image data is needed to work out the position.
        object.setOPImgInfo(&info);
        float x = 0, y = 0, w = 0, h = 0;
        zorPDFVisitor engine;
        // The position is asked for inside write() because it needs an open page and its
        // coordinate system. The page itself stays empty and the returned file is ignored.
        write(engine, 1, [&](zorPDFVisitor& e) {
            // PDF pages count from their lower left corner.
            e.setCoordinateSystemAxisOrigin();
            // A failed ASSERT returns from the lambda only. The checks below still run then, on
            // corner values that were not made relative to the origin.
            ASSERT_TRUE(e.findImagePosAndSize(&object, &x, &y, &w, &h));
            // The engine stays at the object's own position.
            const _zorFloatPoint origin = e.getCoordinateSystem()->getNativePos();
            // Taking off the engine's own position leaves offsets that don't depend on the page
            // height or on where the object stands.
            x -= origin.x;
            y -= origin.y;
        });
        EXPECT_NEAR(c.x, x, 0.01);
        EXPECT_NEAR(c.y, y, 0.01);
        EXPECT_NEAR(c.w, w, 0.01);
        EXPECT_NEAR(c.h, h, 0.01);
        // Finding the position also sets the object's rotation, counted the other way round: 90
        // becomes 270, and 0 becomes 360 rather than 0.
        EXPECT_FLOAT_EQ(static_cast<float>((360 - c.rotation) % 360 == 0 ? 360 : 360 - c.rotation),
                        object.getRotation());
    }
}

// Both pages draw the same object under the same name, so the file should hold one image and two
// references to it.
TEST_F(PdfImagesTest, AJpegPassesAsReadAndARepeatIsDrawnAgain)
{
    const std::string jpeg = vmrReadFile(image("rgb32x16.jpg"));
    std::unique_ptr<zorImageObject> object = imageObject(image("rgb32x16.jpg"), 2, "JPG00001");
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 2, [&](zorPDFVisitor& e) { e.writeImageObject(object.get()); });
    EXPECT_EQ(1, zpdfCount(pdf, "/Subtype /Image"));
    EXPECT_EQ(1, zpdfCount(pdf, "/DCTDecode"));
    // A search for the whole JPEG file proves more than the filter name does: a re-encoded image
    // would also carry /DCTDecode, but not these exact bytes.
    EXPECT_NE(std::string::npos, pdf.find(jpeg)) << "the stream is the image's own bytes";
    EXPECT_EQ(2, zpdfCount(pdf, " Do"));
    EXPECT_EQ(nullptr, object->getOPImageBuffer()) << "nothing was converted";
    int status = -1;
    // This also leaves the PDF at the given path, where the pdfimages call below reads it, so the
    // two must stay in this order.
    zpdfToolOn("qpdf --check", pdf, path("jpeg.pdf"), &status);
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, zpdfRun("pdfimages -list " + path("jpeg.pdf")).find("jpeg"));
}

TEST_F(PdfImagesTest, AJpegContainerPassesAsReadOnEveryPage)
{
    const std::string jpeg = vmrReadFile(image("rgb32x16.jpg"));
    // The container is given a heap array of its own, which the test does not delete after
    // setData. It has to stay valid for both pages, as the container is drawn twice.
    auto* bytes = new unsigned char[jpeg.size()];
    std::copy(jpeg.begin(), jpeg.end(), bytes);
    zorContainerObject box;
    box.setName("OBJ00001");
    box.setObjectType(IOB_JPEG);
    box.setData(bytes, static_cast<int64_t>(jpeg.size()));
    box.setUnitsPerInch(240);
    box.setXUnitsPerInch(240);
    box.setYUnitsPerInch(240);
    box.setSize(480, 240);
    // Option 0x20 keeps the image's shape. At 32 x 16 pixels it has the same 2:1 shape as the 480
    // x 240 area, so it fills the area all the same.
    box.setMappingOption(0x20);
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 2, [&](zorPDFVisitor& e) { e.writeContainerObject(&box); });
    EXPECT_EQ(1, zpdfCount(pdf, "/Subtype /Image"));
    EXPECT_NE(std::string::npos, pdf.find(jpeg));
    EXPECT_EQ(2, zpdfCount(pdf, " Do"));
}

// The samples go into the file unconverted, so their meaning has to be carried by the way the
// image is declared: photometric 0 is listed as a plain image and photometric 1 as a stencil.
TEST_F(PdfImagesTest, UncompressedOneBitSamplesWithFlateKeepTheirPolarity)
{
    ini()->setAttribute("PKEY", "ENC_FLATE", false);
    ini()->setPDFCompression(true);
    struct Case {
        int photometric;
        const char* type; // pdfimages' image type
    } cases[] = {{0, "image"}, {1, "stencil"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photometric);
        // Two rows of 16 pixels at one bit each, so two bytes a row: F0 0F, then 0F F0.
        const unsigned char rows[] = {0xF0, 0x0F, 0x0F, 0xF0};
        zorImageObject object;
        object.setImageType(3);
        object.setImgName("RAW00001");
        object.setUniqueImgName("RAW00001");
        object.setImageBuffer(rows, sizeof rows);
        object.setUnitsPerInch(240);
        object.setFullImageSize(tagSIZE{16, 2});
        object.setMappingOption(0x60);
        _zorImgInfo info;
        info.Width = 16;
        info.Height = 2;
        info.BitsPerPixel = 1;
        info.BitsPerSample = 1;
        info.SamplesPerPixel = 1;
        info.XResolution = info.YResolution = 240;
        info.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
        info.Photometric = c.photometric;
        object.setIPImgInfo(&info);
        zorPDFVisitor engine;
        const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e) { e.writeImageObject(&object); });
        const std::string list = zpdfToolOn("pdfimages -list", pdf, path("raw.pdf"));
        EXPECT_NE(std::string::npos, list.find(c.type)) << list;
        const size_t image = pdf.find("/Subtype /Image");
        ASSERT_NE(std::string::npos, image);
        // With compression on, other streams may name /FlateDecode too, so only the image's
        // dictionary is searched. The piece runs from its /Subtype to the first closing brackets:
        // keys written before /Subtype are not in it, and a nested dictionary would end it early.
        const std::string dictionary = pdf.substr(image, pdf.find(">>", image) - image);
        EXPECT_NE(std::string::npos, dictionary.find("/FlateDecode")) << dictionary;
        // No output buffer means that the samples were not converted; the Flate filter was put on
        // the data as it came in.
        EXPECT_EQ(nullptr, object.getOPImageBuffer());
    }
    ini()->setAttribute("PKEY", "", false);
    ini()->setPDFCompression(false);
}

// The fields of pdfimages -list's first image: page, num, type, width,
// height, color, comp, bpc, enc...
std::vector<std::string> firstImageRow(const std::string& list)
{
    std::istringstream lines(list);
    std::string line;
    // The first two lines are the column names and a rule, so the third read leaves the first
    // image in line. When the list ends after its heading, line comes back empty and so does the
    // result, which is why callers assert the number of fields before they index them.
    for (int i = 0; i < 3 && std::getline(lines, line); ++i) {
    }
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;)
        fields.push_back(w);
    return fields;
}

TEST_F(PdfImagesTest, ConvertedImagesFollowDepthPhotometricAndColor)
{
    const imgBytes ramp = [] {
        // 768 bytes, enough for the largest case: rgb48 takes 16 * 6 = 96 bytes a row, 576 for six
        // rows. The other cases use a shorter piece from the start.
        imgBytes rows(16 * 8 * 6);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<unsigned char>(i * 7);
        return rows;
    }();
    auto palette = [](TIFF* t) {
        static uint16_t r[256], g[256], b[256];
        for (int i = 0; i < 256; ++i) {
            // TIFF colour maps hold 16-bit values, and a factor of 257 spreads a byte over that
            // range: 255 * 257 = 65535. Red rises while green falls, so the palette isn't a grey
            // one.
            r[i] = static_cast<uint16_t>(i * 257);
            g[i] = static_cast<uint16_t>((255 - i) * 257);
            b[i] = 0x8000;
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, r, g, b);
    };
    // A null space marks a row that must be refused. For such a row, type holds a part of the
    // expected message, and the remaining columns are not read.
    struct Case {
        const char* name;
        int bits, samples, photometric;
        bool color;
        const char* type;  // pdfimages' type, or the message of the error
        const char* space; // its colour space
        const char* comp;
        const char* enc;
        int code; // the error raised instead, if any
    } cases[] = {
        // 1 bit without "ENC_FLATE": CCITT G4, painted as a stencil
        {"bilevel", 1, 1, PHOTOMETRIC_MINISWHITE, true, "stencil", "-", "1", "ccitt", 0},
        // 48 bits cut to 24 and encoded as JPEG
        {"rgb48", 16, 3, PHOTOMETRIC_RGB, true, "image", "rgb", "3", "jpeg", 0},
        // a palette stays indexed with Color on; colour becomes grey JPEG
        // without
        {"palette-color", 8, 1, PHOTOMETRIC_PALETTE, true, "image", "index", "1", "image", 0},
        {"rgb24-gray", 8, 3, PHOTOMETRIC_RGB, false, "image", "gray", "1", "jpeg", 0},
        // depths the table has no row for are refused, not placed empty
        {"gray2", 2, 1, PHOTOMETRIC_MINISBLACK, true, "2 Bits/Pixel \"Uncompressed\"", nullptr, nullptr, nullptr,
         zorException::UNSUPPORTED_BITS_PER_PIXEL},
        {"gray16", 16, 1, PHOTOMETRIC_MINISBLACK, true, "16 Bits/Pixel \"Uncompressed\"", nullptr, nullptr, nullptr,
         zorException::UNSUPPORTED_BITS_PER_PIXEL},
    };
    // The conversion table, not the search for the smallest encoding.
    ini()->setImageProcessFlags(uint64_t{6});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini()->setAttribute("Color", c.color ? "on" : "off", false);
        const std::string file = path(std::string(c.name) + ".tif");
        // Rounded up to whole bytes: bilevel gives (16 + 7) / 8 = 2, gray2 gives (32 + 7) / 8 = 4
        // and rgb48 gives (768 + 7) / 8 = 96.
        const int rowBytes = (16 * c.bits * c.samples + 7) / 8;
        imgWriteTIFF(
            file, 1,
            [&](TIFF* t, int) {
                imgPageTags(t, 16, 6, c.bits, c.samples, c.photometric);
                if (c.photometric == PHOTOMETRIC_PALETTE)
                    palette(t);
            },
            [&](int) { return imgBytes(ramp.begin(), ramp.begin() + rowBytes * 6); }, rowBytes);
        std::unique_ptr<zorImageObject> object = imageObject(file, 3, "TIF00001");
        zorPDFVisitor engine;
        std::string message;
        int code = 0;
        const std::string pdf = write(engine, 2, [&](zorPDFVisitor& e) {
            // Catching here, inside the callback, lets write() finish the file even for a refused
            // image. Both pages assign code, so the value checked below is that of the second
            // page: a refused image must be refused again when it is repeated.
            code = thrownCode([&] { e.writeImageObject(object.get()); }, &message);
        });
        if (c.space == nullptr) {
            EXPECT_EQ(c.code, code);
            EXPECT_NE(std::string::npos, message.find(c.type)) << message;
            continue;
        }
        ASSERT_EQ(0, code) << message;
        int status = -1;
        zpdfToolOn("qpdf --check", pdf, path("converted.pdf"), &status);
        EXPECT_EQ(0, status);
        const std::vector<std::string> row = firstImageRow(zpdfRun("pdfimages -list " + path("converted.pdf")));
        // The encoding is the ninth field, index 8, so a shorter row must stop the test before it
        // is read.
        ASSERT_GE(row.size(), 9u);
        EXPECT_EQ(c.type, row[2]);
        EXPECT_EQ("16", row[3]);
        EXPECT_EQ("6", row[4]);
        EXPECT_EQ(c.space, row[5]);
        EXPECT_EQ(c.comp, row[6]);
        EXPECT_EQ(c.enc, row[8]);
        EXPECT_EQ(1, zpdfCount(pdf, "/Subtype /Image")) << "converted once, drawn on both pages";
        EXPECT_EQ(2, zpdfCount(pdf, " Do"));
    }
}

// The same image and calls as in the pass-through test, with only the quality set beforehand. That
// is enough to turn a JPEG copied as it is into one that is decoded and encoded again.
TEST_F(PdfImagesTest, AUserJpegQualityReencodesOnceForEveryPage)
{
    const std::string jpeg = vmrReadFile(image("rgb32x16.jpg"));
    ini()->setJPEGQuality(20);
    std::unique_ptr<zorImageObject> object = imageObject(image("rgb32x16.jpg"), 2, "JPG00001");
    const unsigned char* converted = nullptr;
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 2, [&](zorPDFVisitor& e) {
        e.writeImageObject(object.get());
        // The first page stores the address of the converted data. On the second page an equal
        // address shows that the object kept its result and was not converted again.
        if (converted == nullptr)
            converted = object->getOPImageBuffer();
        EXPECT_EQ(converted, object->getOPImageBuffer()) << "the second page converts nothing";
    });
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(std::string::npos, pdf.find(jpeg)) << "re-encoded, not passed through";
    EXPECT_EQ(1, zpdfCount(pdf, "/DCTDecode"));
    EXPECT_EQ(2, zpdfCount(pdf, " Do"));
    const std::vector<std::string> row = firstImageRow(zpdfToolOn("pdfimages -list", pdf, path("q.pdf")));
    ASSERT_GE(row.size(), 9u);
    EXPECT_EQ("rgb", row[5]);
    EXPECT_EQ("jpeg", row[8]);
}

namespace tiff {
// The handlers have the form libtiff calls, with a va_list in place of the arguments, so this
// turns an ordinary argument list into one. The list must be ended after the handler has used it.
void report(void (*handler)(const char*, const char*, va_list), const char* module, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    handler(module, format, args);
    va_end(args);
}
} // namespace tiff

TEST_F(PdfImagesTest, TiffLibraryErrorsEndTheLibraryCallWithE087)
{
    zorPDFVisitor engine;
    std::string message;
    int code = 0;
    write(engine, 1, [&](zorPDFVisitor&) {
        // Neither handler call is wrapped in thrownCode, as both are expected to return: libtiff
        // is a C library, and its callbacks should not throw through it. The error is kept until
        // checkLibraryCall raises it.
        tiff::report(zorPDFVisitor::zorTiff2PdfWarningHandler, "TIFFReadDirectory", "Unknown tag %d", 700);
        tiff::report(zorPDFVisitor::zorTiff2PdfErrorHandler, "TIFFFillStrip", "Read error on strip %d", 3);
        code = thrownCode([] { zorPDFVisitor::checkLibraryCall("placeImage"); }, &message);
    });
    EXPECT_EQ(zorException::LIBTIFF_ERROR, code);
    // The text must be the formatted one, with %d replaced by 3, and must name the module that
    // reported the error.
    EXPECT_NE(std::string::npos, message.find("\nModule Name: TIFFFillStrip\nLibTiffMsg: Read error on strip 3.\n"))
        << message;
}

TEST_F(PdfImagesTest, AnImageWithoutDataFailsWithE045)
{
    zorImageObject object;
    object.setImageType(2);
    zorPDFVisitor engine;
    int code = 0;
    // The object has a type but no buffer. The exception is caught within the callback so that the
    // page and the document are still finished.
    write(engine, 1, [&](zorPDFVisitor& e) { code = thrownCode([&] { e.writeImageObject(&object); }); });
    EXPECT_EQ(zorException::EMPTY_IMAGE_BUFFER, code);
}

} // namespace

namespace {

// The fields of every image row of pdfimages -list.
std::vector<std::vector<std::string>> imageRows(const std::string& list)
{
    std::istringstream lines(list);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Counts lines to skip the column names and the rule below them. Blank lines yield no fields
    // and are dropped, so the number of rows is the number of images listed.
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i < 2)
            continue;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;)
            fields.push_back(w);
        if (!fields.empty())
            rows.push_back(fields);
    }
    return rows;
}

} // namespace

// Runs the whole way from the file to the PDF: the parser makes a document of the TIFF, and the
// document drives the engine. The three directories differ in size, unit, resolution and
// orientation, so a page that took another's values would show.
TEST_F(PdfImagesTest, TiffInputPagesComeStraightFromTheFile)
{
    struct Directory {
        uint32_t width, height;
        int unit;
        float xResolution, yResolution;
        int orientation;
    } directories[] = {
        {2480, 3508, RESUNIT_CENTIMETER, 118, 118, ORIENTATION_TOPLEFT},
        {1728, 1100, RESUNIT_INCH, 204, 98, ORIENTATION_TOPLEFT}, // a fine fax page keeps its aspect
        {64, 32, RESUNIT_INCH, 72, 72, ORIENTATION_LEFTBOT},
    };
    const std::string file = path("pages.tif");
    imgWriteTIFF(
        file, 3,
        [&](TIFF* tif, int p) {
            const Directory& d = directories[p];
            imgPageTags(tif, d.width, d.height, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
            // Set after the common tags, so that these values stand in the directory whatever
            // imgPageTags wrote before.
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, d.unit);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, d.xResolution);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, d.yResolution);
            TIFFSetField(tif, TIFFTAG_ORIENTATION, d.orientation);
        },
        // Rows as long as the widest page's; each page reads its own part.
        [&](int p) { return imgBytes(2480 / 8 * directories[p].height, 0x0F); }, 2480 / 8);
    // The parser belongs to the pool and is not deleted here, while the document it returns is
    // owned by the test. The file name has to be set before parsing starts.
    zorTiffParser* parser = zorGlobalDSPool::getSingleton()->getTiffParser();
    parser->setFileName(file.c_str());
    std::unique_ptr<zorDocument> document(parser->parseFirst(nullptr));
    ASSERT_NE(nullptr, document);

    zorPDFVisitor engine;
    ASSERT_EQ(1, engine.initializeDoc(document.get()));
    // The document opens and closes its own pages on the engine, so there are no page calls here
    // as there are in write().
    document->write(&engine);
    engine.finalizeDoc();
    engine.cleanup();
    const long length = engine.getOutputBufferLength();
    std::unique_ptr<char[]> bytes(engine.getOutputBuffer());
    ASSERT_NE(nullptr, bytes);
    const std::string pdf(bytes.get(), static_cast<size_t>(length));

    int status = -1;
    zpdfToolOn("qpdf --check", pdf, path("pages.pdf"), &status);
    EXPECT_EQ(0, status);
    // Given a page range, pdfinfo prints a size and a rotation line for each page, in the form the
    // patterns below expect.
    const std::string info = zpdfRun("pdfinfo -f 1 -l 3 " + path("pages.pdf"));
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
    // Media boxes in points: A4 at 118 pixels per centimetre, the fax page
    // by its two resolutions, the turned page by its orientation.
    const double sizes[][2] = {{595.76, 842.71}, {609.88, 808.16}, {64, 32}};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        std::smatch size;
        ASSERT_TRUE(std::regex_search(
            info, size, std::regex("Page +" + std::to_string(page) + " size: +([0-9.]+) x ([0-9.]+) pts")));
        // The first width is 2480 / 118 / 2.54 * 72 = 595.76 points. The fax page is 1728 / 204 *
        // 72 = 609.88 wide and 1100 / 98 * 72 = 808.16 high.
        EXPECT_NEAR(sizes[page - 1][0], std::stod(size[1]), 0.01);
        EXPECT_NEAR(sizes[page - 1][1], std::stod(size[2]), 0.01);
        // The turned page keeps its 64 x 32 box and gets its turn from the page's rotation entry,
        // not from swapped sides or changed pixels.
        EXPECT_TRUE(std::regex_search(info, std::regex("Page +" + std::to_string(page) + " rot: +" +
                                                       (page == 3 ? "270" : "0") + "\n")));
    }

    // Each page shows its own directory, passed through, over the whole page:
    // the image's pixels per inch are the file's.
    const auto rows = imageRows(zpdfRun("pdfimages -list " + path("pages.pdf")));
    ASSERT_EQ(3u, rows.size());
    // Width, height, encoding and the two resolutions. For the first page 118 pixels per
    // centimetre are 118 * 2.54 = 299.7 per inch, which is listed as 300.
    const char* expected[][5] = {
        {"2480", "3508", "ccitt", "300", "300"},
        {"1728", "1100", "ccitt", "204", "98"},
        {"64", "32", "ccitt", "72", "72"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The object ID takes two fields, number and generation, which puts the resolutions at 12
        // and 13.
        ASSERT_GE(rows[i].size(), 14u);
        EXPECT_EQ(std::to_string(i + 1), rows[i][0]);
        EXPECT_EQ(expected[i][0], rows[i][3]);
        EXPECT_EQ(expected[i][1], rows[i][4]);
        EXPECT_EQ(expected[i][2], rows[i][8]);
        EXPECT_EQ(expected[i][3], rows[i][12]);
        EXPECT_EQ(expected[i][4], rows[i][13]);
    }
}

TEST_F(PdfImagesTest, ATiffObjectJoinsTheResourcePathAndItsName)
{
    const std::string file = path("obj.tif");
    imgWriteTIFF(
        file, 1, [](TIFF* tif, int) { imgPageTags(tif, 16, 8, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4); },
        [](int) { return imgBytes(2 * 8, 0x55); }, 2);
    zorTiffObject object;
    object.setFilename("obj.tif");
    // The position is in page units, but the size is in points.
    object.setAbsolutePos(240, 480);
    object.setSize(tagSIZE{144, 72});
    // The name follows the resource path as it stands: without a closing
    // separator it names no file, and the page fails rather than leaving a gap.
    ini()->setAttribute("ResPath", dir, false);
    zorPDFVisitor failing;
    // The exception is let out of write() here, so the whole placement is seen to fail.
    EXPECT_EQ(87, vmrCodeOf(vmrThrown([&] {
                  write(failing, 1, [&](zorPDFVisitor& e) { e.writeTiffObject(&object); });
              })));
    // The exception skipped the end of the page, the end of the document and the normal cleanup,
    // so the engine is told to drop what it had begun.
    failing.cleanupOnError();

    ini()->setAttribute("ResPath", (std::string(dir) + "/").c_str(), false);
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 2, [&](zorPDFVisitor& e) { e.writeTiffObject(&object); });
    EXPECT_EQ(1, zpdfCount(pdf, "/Subtype /Image"));
    EXPECT_EQ(2, zpdfCount(pdf, " Do"));
    // At (240, 480) units of 240 per inch, 144 x 72 points large.
    EXPECT_EQ(2, zpdfCount(pdf, "72.0000 144.0000 cm\n144.0000 0.0000 0.0000 72.0000 0.0000 0.0000 cm"));
    // A 1-bit image is painted as a stencil.
    EXPECT_NE(std::string::npos, pdf.find("/ImageMask true"));
}

TEST_F(PdfImagesTest, AMaskedImageNamesItsMaskAndAnEmptyOneIsASolidArea)
{
    std::unique_ptr<zorImageObject> object = imageObject(image("rgb32x16.jpg"), 2, "JPGMASK1");
    _zorImgInfo maskInfo;
    maskInfo.Width = 32;
    maskInfo.Height = 16;
    maskInfo.BitsPerPixel = 1;
    maskInfo.SamplesPerPixel = 1;
    maskInfo.Compression = ZORIMG_COMPRESSION(0);
    maskInfo.Photometric = 1;
    // 32 pixels at one bit are 4 bytes a row; 16 rows make the 64 bytes that are also passed as
    // the length below.
    const std::vector<unsigned char> bits(4 * 16, 0xF0);
    object->setMaskInfo(&maskInfo);
    object->setMaskBuffer(bits.data(), bits.size());
    object->setTransparent(true);
    object->setTransparencyType(zorImageObject::TRANSPARENCY_MASK);
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e) { e.writeImageObject(object.get()); });
    // The picture and its mask are separate image objects. The picture refers to the mask through
    // /Mask, and only the mask is declared with /ImageMask true.
    EXPECT_EQ(2, zpdfCount(pdf, "/Subtype /Image"));
    EXPECT_EQ(1, zpdfCount(pdf, "/Mask "));
    EXPECT_EQ(1, zpdfCount(pdf, "/ImageMask true"));
    int status = -1;
    zpdfToolOn("qpdf --check", pdf, path("mask.pdf"), &status);
    EXPECT_EQ(0, status);

    // A mask of a byte a pel is a soft mask; one of other bits is no mask:
    // the image goes alone.
    maskInfo.BitsPerPixel = 8;
    // The caller owns the returned mask description; null means that the image is placed without a
    // mask.
    std::unique_ptr<_zpdf_image_mask> soft(
        engine.createImageMaskInfo(object->getIPImgInfo(), &maskInfo, object->getMaskBuffer(), 64));
    ASSERT_NE(nullptr, soft);
    EXPECT_EQ(8, soft->bitsPerComponent);
    maskInfo.BitsPerPixel = 16;
    EXPECT_EQ(nullptr, engine.createImageMaskInfo(object->getIPImgInfo(), &maskInfo, object->getMaskBuffer(), 64));

    // Without data: a rectangle of the full image size (480 x 240 units at
    // 240 per inch: 144 x 72 points) filled and stroked.
    zorImageObject empty;
    empty.setUnitsPerInch(240);
    empty.setFullImageSize(tagSIZE{480, 240});
    zorPDFVisitor other;
    const std::string solid = write(other, 1, [&](zorPDFVisitor& e) { e.displaySolidRect(&empty); });
    EXPECT_EQ(0, zpdfCount(solid, "/Subtype /Image"));
    // The pattern takes 144 and 144.0000 alike, so it doesn't depend on how many decimals are
    // written. B is the operator that fills and strokes the path.
    EXPECT_TRUE(std::regex_search(solid, std::regex(" 144(\\.0+)? 72(\\.0+)? re\\s+B\\s"))) << solid;
}

TEST_F(PdfImagesTest, ADeepBitmapOnAThresholdPageIsPlacedAsItsThreshold)
{
    // A packed 8-bit grey DIB of 16 x 8 pixels: header, 256 grey entries,
    // rows of a ramp.
    const int width = 16, height = 8;
    // 40 bytes of header, 256 entries of 4 bytes and 128 pixels: 1192 in all. DIB rows are padded
    // to a multiple of 4 bytes, and rows of 16 need no padding.
    std::vector<unsigned char> dib(40 + 256 * 4 + width * height);
    tagBITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biSizeImage = width * height;
    std::memcpy(dib.data(), &header, sizeof header);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            dib[40 + i * 4 + c] = static_cast<unsigned char>(i);
    // Each row climbs from 0 to 240 in steps of 16, so there are dark and light pixels on both
    // sides of a threshold.
    for (int i = 0; i < width * height; ++i)
        dib[40 + 1024 + i] = static_cast<unsigned char>((i % width) * 16);

    ini()->setBWSamplerThresholdLimit(50);
    // Stands in for write() because the page must be marked for the threshold before it is opened.
    // It also hands the exception back, which the caller must delete, and still finishes the file.
    auto draw = [&](zorImageObject* object, std::string* pdf) {
        zorPDFVisitor engine;
        zorDocument document("DOC", zorDocument::DOC_AFP);
        engine.initializeDoc(&document);
        zorPtocaPage page;
        page.setWidth(2040);
        page.setHeight(2640);
        page.setResolution(240);
        page.setThreshold(true);
        engine.initializePage(&page);
        zorException* e = vmrThrown([&] { engine.writeImageObject(object); });
        engine.finalizePage();
        engine.finalizeDoc();
        engine.cleanup();
        std::unique_ptr<char[]> bytes(engine.getOutputBuffer());
        if (bytes && pdf != nullptr)
            *pdf = std::string(bytes.get(), static_cast<size_t>(engine.getOutputBufferLength()));
        return e;
    };
    struct Case {
        // The cuts leave 1191 bytes, one pixel short; 140, which ends after 25 of the 256 colours;
        // and 20, half a header.
        size_t keep; // bytes of the DIB the object holds
        const char* error;
    } cases[] = {
        {dib.size(), nullptr},
        {dib.size() - 1, "Could not apply threshold on DIB00001 image"}, // rows cut short
        {40 + 100, "Could not apply threshold on DIB00001 image"},       // colour table cut short
        {20, "Could not apply threshold on DIB00001 image"},             // header cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        zorImageObject object;
        object.setImageType(5);
        object.setImgName("DIB00001");
        object.setUniqueImgName("DIB00001");
        object.setImageBuffer(dib.data(), c.keep);
        _zorImgInfo info;
        info.Width = width;
        info.Height = height;
        // The info goes on describing a full 8-bit image however little data is held, so a cut can
        // be noticed only by measuring the buffer.
        info.BitsPerPixel = 8;
        info.SamplesPerPixel = 1;
        info.Compression = ZORIMG_COMPRESSION(17);
        object.setIPImgInfo(&info);
        object.setUnitsPerInch(240);
        object.setXUnitsPerInch(240);
        object.setYUnitsPerInch(240);
        object.setFullImageSize(tagSIZE{width * 10, height * 10});
        object.setMappingOption(0x60);
        std::string pdf;
        zorException* e = draw(&object, &pdf);
        // The object keeps its own data whatever happened.
        EXPECT_EQ(c.keep, object.getImageDataLength());
        // Still 8 bits here, though the file gets one bit per component: the threshold result is
        // kept apart from the object.
        EXPECT_EQ(8, object.getIPImgInfo()->BitsPerPixel);
        if (c.error != nullptr) {
            ASSERT_NE(nullptr, e);
            EXPECT_EQ(90, e->getErrorCode());
            EXPECT_NE(std::string::npos, std::string(e->getExceptionMessage()).find(c.error));
            delete e;
            continue;
        }
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        const std::vector<std::string> row = firstImageRow(zpdfToolOn("pdfimages -list", pdf, path("t.pdf")));
        ASSERT_GE(row.size(), 8u);
        EXPECT_EQ("16", row[3]);
        EXPECT_EQ("8", row[4]);
        EXPECT_EQ("1", row[7]) << "one bit per component after the threshold";
    }
    // Put back by hand, as the limit sits in the shared ini and TearDown doesn't reset it.
    ini()->setBWSamplerThresholdLimit(0);
}
