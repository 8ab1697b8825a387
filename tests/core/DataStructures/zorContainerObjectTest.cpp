// Object containers and the image library: the output picture of a
// container built once, its trimmed part, and containers without data.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrRecordingVisitor.h"
#include "vmrTestSupport.h"
#include "zorContainerObject.h"
#include "zorException.h"
#include "zorImgRecords.h"
#include "zorImgTIFFTestSupport.h"
#include "zorImgTestSupport.h"
#include "zorString.h"
#include "zorLogStream.h"

namespace {
// Gives each test a container that holds its picture in memory, and a compressed TIFF together
// with the raw samples it must decode to. The TIFF is made with the command-line tools pnmtotiff
// and tiffcp, so these must be on the path of the machine that runs the tests.
class zorContainerObjectTest : public vmrTempDirTest {
protected:
    std::unique_ptr<zorContainerObject> containerOf(int type, const std::string& bytes)
    {
        std::unique_ptr<zorContainerObject> c(new zorContainerObject());
        c->setObjectType(type);
        c->setName("OC1");
        // The bytes go into an array of their own because setData is given a plain pointer that
        // this helper does not free afterwards. The memory of the string could not be handed over
        // that way.
        unsigned char* copy = new unsigned char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        c->setData(copy, (int64_t)bytes.size());
        return c;
    }
    // A 40 x 20 RGB picture as a TIFF of two LZW strips; pnm gets the
    // samples.
    std::string twoStripLzwTiff(std::string* pnm)
    {
        // With 20 rows and 10 rows per strip (the -r option below), tiffcp writes exactly two
        // strips, so decoding has to join them.
        imgWritePNM(path("in.ppm"), 40, 20, true);
        // The exit status is not looked at here. The callers check the size of the returned TIFF
        // before they use it.
        std::system(("pnmtotiff " + path("in.ppm") + " > " + path("plain.tif") + " 2>/dev/null && tiffcp -c lzw -r 10 " +
                     path("plain.tif") + " " + path("lzw.tif"))
                        .c_str());
        // The samples are the last 40 * 20 * 3 = 2400 bytes of the PPM. Counting from the end
        // skips the text header whatever its length.
        std::string ppm = vmrReadFile(path("in.ppm"));
        *pnm = ppm.substr(ppm.size() - 40 * 20 * 3);
        return vmrReadFile(path("lzw.tif"));
    }
};
} // namespace

TEST_F(zorContainerObjectTest, JpegOutputIsItsBytes)
{
    std::string jpeg = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg");
    ASSERT_FALSE(jpeg.empty());
    auto c = containerOf(IOB_JPEG, jpeg);
    // A JPEG is passed through without decoding, so the output equals the input byte for byte and
    // its description still names JPEG compression.
    c->createOPImage();
    ASSERT_NE(nullptr, c->getOPImageBuffer());
    EXPECT_EQ(jpeg, std::string(reinterpret_cast<char*>(c->getOPImageBuffer()), c->getOPImageLength()));
    ASSERT_NE(nullptr, c->getOPImgInfo());
    EXPECT_EQ(ZORIMG_COMPRESSION_JPEG, c->getOPImgInfo()->Compression);
    EXPECT_EQ(32, c->getOPImgInfo()->Width);
    EXPECT_EQ(16, c->getOPImgInfo()->Height);
}

TEST_F(zorContainerObjectTest, TwoStripLzwTiffIsConvertedOnceAndTrimmedByMapping10)
{
    std::string samples;
    std::string tiff = twoStripLzwTiff(&samples);
    ASSERT_FALSE(tiff.empty());
    auto c = containerOf(IOB_TIFF, tiff);
    ASSERT_NE(nullptr, c->getIPImgInfo());
    // The mapping option, trim size and offsets are all set before createOPImage, which builds the
    // full picture and the trimmed part in one call.
    c->setMappingOption(0x10);
    c->setTrimSize(tagSIZE{10, 5});
    c->setLeftTrim(3);
    c->setTopTrim(2);
    c->createOPImage();
    ASSERT_NE(nullptr, c->getOPImgInfo());
    EXPECT_EQ(ZORIMG_COMPRESSION_UNCOMPRESSED, c->getOPImgInfo()->Compression);
    EXPECT_EQ(40, c->getOPImgInfo()->Width);
    EXPECT_EQ(20, c->getOPImgInfo()->Height);
    // The full output is untrimmed even though a trim is set: 2400 bytes of plain RGB, equal to
    // the source samples.
    ASSERT_EQ(samples.size(), c->getOPImageLength());
    EXPECT_EQ(samples, std::string(reinterpret_cast<char*>(c->getOPImageBuffer()), c->getOPImageLength()));

    ASSERT_NE(nullptr, c->getTrimImgInfo());
    EXPECT_EQ(10, c->getTrimImgInfo()->Width);
    EXPECT_EQ(5, c->getTrimImgInfo()->Height);
    // The trimmed part is tightly packed, 10 pixels of 3 bytes per row without padding, which
    // makes 150 bytes for 5 rows.
    ASSERT_EQ(10u * 5 * 3, c->getTrimImageLength());
    // Row y of the trimmed part comes from source row y + 2, starting at pixel 3. For y = 0 that
    // is byte (2 * 40 + 3) * 3 = 249, and 30 bytes are compared.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(samples.substr(((y + 2) * 40 + 3) * 3, 30),
                  std::string(reinterpret_cast<char*>(c->getTrimImageBuffer()) + y * 30, 30))
            << "row " << y;

    // An unchanged buffer address shows that the second call keeps the first result. Pointers
    // obtained earlier therefore stay usable after a repeated call.
    const unsigned char* first = c->getOPImageBuffer();
    c->createOPImage();
    EXPECT_EQ(first, c->getOPImageBuffer());
}

TEST_F(zorContainerObjectTest, DamagedPictureRaisesException13WithoutOutput)
{
    std::string samples;
    std::string tiff = twoStripLzwTiff(&samples);
    // Makes sure that the range overwritten below lies inside the file.
    ASSERT_GT(tiff.size(), 400u);
    // The strips are cut short; the header and directory stay.
    std::string damaged = tiff;
    // The first 8 bytes are the TIFF header and are kept, so the file can still be recognised. The
    // length of the file does not change, only the picture data.
    for (size_t i = 8; i < 200; ++i)
        damaged[i] = '\xFF';
    auto c = containerOf(IOB_TIFF, damaged);
    // The exception is thrown as a pointer, so whoever catches it has to delete it, as done below.
    zorException* e = vmrThrown([&] { c->createOPImage(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(13, e->getErrorCode());
    delete e;
    EXPECT_EQ(nullptr, c->getOPImageBuffer());

    // A picture the library cannot open at all: its description too.
    auto unreadable = containerOf(IOB_TIFF, tiff.substr(0, 6));
    // Six bytes are fewer than the 8-byte TIFF header, so here the error already comes from asking
    // for the description, before an output picture is requested.
    e = vmrThrown([&] { unreadable->getIPImgInfo(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(13, e->getErrorCode());
    std::string message = vmrMessageOf(e); // deletes e
    EXPECT_EQ(0u, message.find("E013: ")) << message;
}

TEST_F(zorContainerObjectTest, DescriptionIsTheImageLibrarysWithStripsPredictorAndResolution)
{
    imgWritePNM(path("in.ppm"), 40, 20, true);
    // In tiffcp, lzw:2 means LZW with horizontal differencing, the predictor value 2 expected
    // below. The 10-row strips again make two of them.
    std::system(("pnmtotiff -xresolution 150 -yresolution 150 " + path("in.ppm") + " > " + path("plain.tif") +
                 " 2>/dev/null && tiffcp -c lzw:2 -r 10 " + path("plain.tif") + " " + path("pred.tif"))
                    .c_str());
    std::string tiff = vmrReadFile(path("pred.tif"));
    ASSERT_FALSE(tiff.empty());
    std::string info = imgRun("tiffinfo " + path("pred.tif"));
    // Confirms with a separate tool that the predictor really is in the file, so a failure further
    // down points at the container and not at the test picture.
    ASSERT_NE(std::string::npos, info.find("Predictor: horizontal differencing")) << info;

    struct Case {
        bool inFile;
    };
    // The same picture is described once from memory and once from a file, and both ways must give
    // equal values.
    for (Case k : {Case{false}, Case{true}}) {
        std::unique_ptr<zorContainerObject> c;
        if (k.inFile) {
            c.reset(new zorContainerObject());
            c->setObjectType(IOB_TIFF);
            c->setName("OC1");
            c->moveDataToFile(path("pred.tif").c_str());
        } else {
            c = containerOf(IOB_TIFF, tiff);
        }
        _zorImgInfo* d = c->getIPImgInfo();
        ASSERT_NE(nullptr, d) << k.inFile;
        EXPECT_EQ(40, d->Width);
        EXPECT_EQ(20, d->Height);
        EXPECT_EQ(24, d->BitsPerPixel);
        EXPECT_EQ(ZORIMG_COMPRESSION_LZW, d->Compression);
        EXPECT_EQ(2, d->StripCount);
        EXPECT_EQ(2, d->Predictor);
        EXPECT_EQ(150, d->XResolution);
        EXPECT_EQ(150, d->YResolution);
        EXPECT_EQ(d, c->getIPImgInfo()); // read once

        const tagBITMAPINFOHEADER* h = c->getBitmapInfoHdr();
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(40, h->biWidth);
        EXPECT_EQ(20, h->biHeight);
        EXPECT_EQ(24, h->biBitCount);
        // 150 dots per inch are 150 / 0.0254 = 5905.5 dots per metre, rounded up to 5906.
        EXPECT_EQ(5906, h->biXPelsPerMeter); // 150 per inch
        EXPECT_EQ(5906, h->biYPelsPerMeter);
    }

    // The origin says that the data is in a file, but no file was ever given. This yields null
    // descriptions and not an exception.
    zorContainerObject unnamed;
    unnamed.setObjectType(IOB_TIFF);
    unnamed.setOCDOrigin(OCD_FILE);
    EXPECT_EQ(nullptr, unnamed.getIPImgInfo());
    EXPECT_EQ(nullptr, unnamed.getBitmapInfoHdr());
}

TEST_F(zorContainerObjectTest, CompressPutsThePlacedPictureIntoAFileOfItsOwn)
{
    imgWritePBM(path("in.pbm"), 50, 30);
    std::system(("pnmtotiff -none " + path("in.pbm") + " > " + path("given.tif") + " 2>/dev/null").c_str());
    std::string given = vmrReadFile(path("given.tif"));
    ASSERT_FALSE(given.empty());

    // The expected width and height are those of the placed picture: all of the 50 x 30 source, or
    // the 16 x 9 part cut out of it.
    struct Case {
        bool trim;
        int width, height;
    };
    for (Case k : {Case{false, 50, 30}, Case{true, 16, 9}}) {
        std::string ownFile;
        {
            // The container lives in an inner block so that its destructor has run before the
            // check that its file is gone. The name is copied to ownFile for the same reason.
            zorContainerObject c;
            c.setObjectType(IOB_TIFF);
            c.setName("OC1");
            c.moveDataToFile(path("given.tif").c_str());
            if (k.trim) {
                c.setMappingOption(0x10);
                c.setTrimSize(tagSIZE{16, 9});
                c.setLeftTrim(5);
                c.setTopTrim(3);
            }
            vmrRecordingVisitor visitor(false);
            c.compress(&visitor);
            // The given file stays as it was; the container's own file holds
            // what is placed, as Group 4.
            EXPECT_EQ(given, vmrReadFile(path("given.tif")));
            ASSERT_NE(nullptr, c.getFileName());
            ownFile = c.getFileName()->getValue();
            EXPECT_NE(path("given.tif"), ownFile);
            // The compressed result replaces the picture that is placed: the trimmed one when a
            // trim is set, the full output otherwise.
            _zorImgInfo* info = k.trim ? c.getTrimImgInfo() : c.getOPImgInfo();
            ASSERT_NE(nullptr, info);
            EXPECT_EQ(ZORIMG_COMPRESSION_G4, info->Compression);
            EXPECT_EQ(k.width, info->Width);
            EXPECT_EQ(k.height, info->Height);
            std::string held = k.trim ? std::string(reinterpret_cast<char*>(c.getTrimImageBuffer()), c.getTrimImageLength())
                                      : std::string(reinterpret_cast<char*>(c.getOPImageBuffer()), c.getOPImageLength());
            // The file holds the bare Group 4 data, the same bytes as the buffer in memory. It has
            // no TIFF header, so it must be wrapped before a TIFF tool can read it.
            std::string g4 = vmrReadFile(ownFile);
            EXPECT_EQ(held, g4);

            // Read back by the TIFF library as the strip of a Group 4 TIFF.
            imgBytes strip(g4.begin(), g4.end());
            // The tags give width, height, one bit per sample, compression 4 (Group 4),
            // photometric meaning, strip offset, samples per pixel, rows per strip and strip
            // length. The photometric value is taken from the container, since a wrong one would
            // swap black and white when read back.
            imgBytes wrapped = imgTIFFFromFields({{256, 3, {(uint32_t)k.width}},
                                                  {257, 3, {(uint32_t)k.height}},
                                                  {258, 3, {1}},
                                                  {259, 3, {4}},
                                                  {262, 3, {(uint32_t)info->Photometric}},
                                                  {273, 4, {0}, true},
                                                  {277, 3, {1}},
                                                  {278, 3, {(uint32_t)k.height}},
                                                  {279, 4, {(uint32_t)strip.size()}}},
                                                 strip);
            imgWriteAll(path("back.tif"), wrapped);
            imgRun("tifftopnm " + path("back.tif") + " > " + path("back.pbm") + " 2>/dev/null");
            std::string pbm = vmrReadFile(path("back.pbm"));
            std::string source = vmrReadFile(path("in.pbm"));
            // PBM rows are padded to whole bytes: 50 pixels take 7 bytes and 16 pixels take 2.
            int row = (k.width + 7) / 8, sourceRow = (50 + 7) / 8;
            ASSERT_GE(pbm.size(), (size_t)(row * k.height));
            std::string rows = pbm.substr(pbm.size() - row * k.height);
            std::string sourceRows = source.substr(source.size() - sourceRow * 30);
            // Offsets of the trimmed part within the source, equal to the left and top trim set
            // above.
            int x0 = k.trim ? 5 : 0, y0 = k.trim ? 3 : 0;
            for (int y = 0; y < k.height; ++y)
                for (int x = 0; x < k.width; ++x) {
                    // The leftmost pixel is the highest bit of its byte. Pixel 10, for example, is
                    // in byte 1 and is shifted down by 7 - 2 = 5.
                    auto bit = [](const std::string& r, int w, int px, int py) {
                        return (r[py * w + px / 8] >> (7 - px % 8)) & 1;
                    };
                    ASSERT_EQ(bit(sourceRows, sourceRow, x + x0, y + y0), bit(rows, row, x, y)) << x << "," << y;
                }
        }
        // The container's own file goes with it.
        EXPECT_FALSE(std::ifstream(ownFile).good());
    }
}

TEST_F(zorContainerObjectTest, ContainerWithoutDataWarnsAndIsReadOnTheNextCall)
{
    std::string log = vmrOpenLog(path("run.log"), "2");
    zorContainerObject c;
    c.setObjectType(IOB_JPEG);
    c.setName("NODATA");
    EXPECT_EQ(nullptr, c.getIPImgInfo());
    // Without data this call returns normally and makes no output buffer; the missing data is only
    // reported in the log.
    c.createOPImage();
    EXPECT_EQ(nullptr, c.getOPImageBuffer());
    std::string jpeg = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg");
    unsigned char* copy = new unsigned char[jpeg.size()];
    std::memcpy(copy, jpeg.data(), jpeg.size());
    c.setData(copy, (int64_t)jpeg.size());
    // The earlier null result is not remembered, so the container can be filled late and still be
    // described.
    ASSERT_NE(nullptr, c.getIPImgInfo());
    EXPECT_EQ(32, c.getIPImgInfo()->Width);
    // The log is closed before it is read, so that buffered text has reached the file.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_NE(std::string::npos, vmrReadFile(log).find("Warning! Container Object <NODATA> data is null"));
}
