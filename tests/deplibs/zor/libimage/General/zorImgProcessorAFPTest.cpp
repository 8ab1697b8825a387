// Tests of the processor's AFP and IOCA short cuts: overlays from the
// source, Group 3/Group 4 data passed through, IOCA colour planes joined.
#include "zorImgProcessor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "iocaTestSupport.h"
#include "vmrTestSupport.h"
#include "zorImgAFPTestSupport.h"
#include "zorImgDecoder.h"
#include "zorImgErrorHandler.h"
#include "zorImgTIFFTestSupport.h"

namespace {

class ProcessorAFPTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // A TIFF library error an earlier test of this program left pending
        // would otherwise surface at this test's first TIFF call.
        delete imgThrown([] { zorImgErrorHandler::assertLibTIFFCall("ProcessorAFPTest", "SetUp", 0); });
    }

    imgBytes encoded(zorImgProcessor& processor, ZORIMG_ENCODETYPE type)
    {
        unsigned char* data = nullptr;
        unsigned long length = 0;
        processor.encode(&data, &length, type);
        std::unique_ptr<unsigned char[]> owned(data);
        return imgBytes(data, data + (data != nullptr ? length : 0));
    }

    // A Group 4 page whose pixels are black (1 = black, bits beyond the
    // width 0), stored with the photometric given.
    void g4Page(const std::string& file, int width, int height, int photometric, const imgBytes& black)
    {
        int rowBytes = (width + 7) / 8;
        imgBytes stored = black;
        if (photometric == PHOTOMETRIC_MINISBLACK)
            for (unsigned char& b : stored)
                b = static_cast<unsigned char>(~b);
        imgWriteTIFF(
            file, 1,
            [&](TIFF* tif, int) {
                imgPageTags(tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 1, photometric,
                            COMPRESSION_CCITTFAX4);
            },
            [&](int) { return stored; }, rowBytes);
    }
};

imgBytes pattern(int width, int height)
{
    int rowBytes = (width + 7) / 8;
    imgBytes black(static_cast<size_t>(rowBytes) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * (y + 3)) % 11 < 4 || x == width - 1)
                black[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    return black;
}

// Type 13 passes white-is-zero coded data straight from the source without
// decoding it; what cannot pass is decoded and coded again.
TEST_F(ProcessorAFPTest, IOCAPassesCodedDataWithoutDecoding)
{
    struct Case {
        int photometric;
        int width;
        int byteAlign;
        bool decoded;
        const char* encoding;
        int codedWidth;
    } cases[] = {
        {PHOTOMETRIC_MINISWHITE, 1728, 0, false, "95 03 82 01 00", 1728},
        {PHOTOMETRIC_MINISWHITE, 1730, 0, false, "95 03 82 04 00", 1730},
        {PHOTOMETRIC_MINISWHITE, 1730, 1, true, "95 03 82 01 00", 1736},
        {PHOTOMETRIC_MINISBLACK, 1728, 0, true, "95 03 82 01 00", 1728},
    };
    const int height = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photometric) + "/" + std::to_string(c.width) + "/" +
                     std::to_string(c.byteAlign));
        imgBytes black = pattern(c.width, height);
        g4Page(path("g4.tif"), c.width, height, c.photometric, black);
        zorImgProcessor processor(path("g4.tif").c_str());
        processor.setParameter(ZORIMG_PARAM_BYTE_ALIGN_DATA, c.byteAlign);
        imgBytes afp = encoded(processor, ZORIMG_ENCODETYPE_IOCA);
        EXPECT_EQ(c.decoded, processor.getDecoder()->getDIBBuffer() != nullptr);
        iocaParts ioca = iocaOfObject(afpFields(afp));
        EXPECT_TRUE(afpContains(ioca.parameters, afpHex(c.encoding)));
        if (!c.decoded) {
            EXPECT_EQ(imgRawStrips(path("g4.tif")), ioca.imageData);
        }
        int rowBytes = (c.width + 7) / 8, codedBytes = (c.codedWidth + 7) / 8;
        imgBytes expected;
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < codedBytes; ++i)
                expected.push_back(i < rowBytes ? black[static_cast<size_t>(y * rowBytes + i)] : 0);
        EXPECT_EQ(expected, afpDecodeG4(path("check.tif"), ioca.imageData, static_cast<uint32_t>(c.codedWidth),
                                        height));
    }
}

// An IOCA Group 4 source goes out as an IOCA image with its data unchanged.
TEST_F(ProcessorAFPTest, IOCASourcePassesThrough)
{
    unsigned width = 0, height = 0;
    iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    Bytes segment = iocaBilevelSegment(width, height, 0x82, g4, 2400);
    zorImgProcessor processor(segment.data(), segment.size());
    imgBytes afp = encoded(processor, ZORIMG_ENCODETYPE_IOCA);
    EXPECT_EQ(nullptr, processor.getDecoder()->getDIBBuffer());
    EXPECT_EQ(g4, iocaOfObject(afpFields(afp)).imageData);
}

// Type 26 writes an overlay from a TIFF or JPEG source, to a file or into
// memory; the image object inside is always wrapped.
TEST_F(ProcessorAFPTest, OverlayFromTheSource)
{
    g4Page(path("g4.tif"), 64, 20, PHOTOMETRIC_MINISWHITE, pattern(64, 20));
    zorImgProcessor processor(path("g4.tif").c_str());
    processor.setParameter(ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS, 0);
    processor.encode(path("out.oly").c_str(), ZORIMG_ENCODETYPE_AFP_OVERLAY);
    EXPECT_EQ(1, processor.getParameterAsInt(ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS));
    imgBytes prefix = afpHex("5A 0010 D3A8DF 00 0000 E9D6D9");
    for (const imgBytes& overlay : {imgReadAll(path("out.oly")), encoded(processor, ZORIMG_ENCODETYPE_AFP_OVERLAY)}) {
        ASSERT_GT(overlay.size(), prefix.size());
        EXPECT_EQ(prefix, imgBytes(overlay.begin(), overlay.begin() + static_cast<long>(prefix.size())));
        std::vector<afpField> fields = afpFields(overlay);
        EXPECT_EQ(imgRawStrips(path("g4.tif")), iocaOfObject(fields).imageData);
        EXPECT_EQ(0xA9DF, fields.back().id);
    }
}

// Sources an overlay cannot carry fail with the system's messages and
// leave no file.
TEST_F(ProcessorAFPTest, OverlayRefusesOtherSources)
{
    imgWritePBM(path("p.pbm"), 40, 10);
    imgRun("cd '" + std::string(dir) + "' && ppm2tiff p.pbm p.tif && tiffcp -c lzw p.tif lzw.tif && pnmtopng p.pbm > p.png",
           true);
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"p.png", "ZIL009: Unsupported image type PNG"},
        {"lzw.tif", "ZIL022: Compression LZW is not supported for AFP Output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        zorImgProcessor processor(path(c.source).c_str());
        EXPECT_EQ(c.message, imgMessageOf(imgThrown(
                                 [&] { processor.encode(path("x.oly").c_str(), ZORIMG_ENCODETYPE_AFP_OVERLAY); })));
        EXPECT_NE(0, access(path("x.oly").c_str(), F_OK));
    }
}

// Four CMYK bands go to the band handler for JPEG output, plain or as an
// IOCA image, and take the ordinary path for TIFF output.
TEST_F(ProcessorAFPTest, CMYKBandsTakeTheBandHandler)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    struct Case {
        ZORIMG_ENCODETYPE type;
        bool handled;
    } cases[] = {{ZORIMG_ENCODETYPE_JPEG, true},
                 {ZORIMG_ENCODETYPE_IOCA_JPEG, true},
                 {ZORIMG_ENCODETYPE_IOCA, true},
                 {ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        imgCaptureLogger log(3);
        zorImgProcessor processor(segment.data(), segment.size());
        processor.setParameter(ZORIMG_PARAM_COLOR_SPACE, 1);
        imgBytes out = encoded(processor, c.type);
        ASSERT_GT(out.size(), 2u);
        EXPECT_EQ(c.handled, log.all().find("chkAndProcessCMYKIOCA") != std::string::npos);
        EXPECT_EQ(c.handled, processor.getDecoder()->getDIBBuffer() == nullptr);
        if (c.type != ZORIMG_ENCODETYPE_IOCA && c.type != ZORIMG_ENCODETYPE_IOCA_JPEG)
            continue;
        // A JPEG (FS11) image object of the tile's size.
        std::vector<afpField> fields = afpFields(out);
        ASSERT_FALSE(fields.empty());
        EXPECT_EQ(0xA8FB, fields.front().id);
        const afpField* idd = afpFirst(fields, 0xA6FB);
        ASSERT_NE(nullptr, idd);
        EXPECT_EQ(0x0B, idd->data.back());
        iocaParts ioca = iocaOfObject(fields);
        EXPECT_TRUE(afpContains(ioca.parameters, afpHex("95 03 83 01 00")));
        imgWriteAll(path("cmyk.jpg"), ioca.imageData);
        std::string head = "P6\n711 497\n255\n";
        EXPECT_EQ(head, imgRun("djpeg -pnm '" + path("cmyk.jpg") + "'").substr(0, head.size()));
    }
}

// Three JPEG colour bands (red, green, blue) go to the band handler for
// JPEG output, which joins them into one picture of the planes' colours,
// or into their grey; TIFF output takes the ordinary path.
TEST_F(ProcessorAFPTest, RGBBandsTakeTheBandHandler)
{
    // Left half one colour, right half another, each plane a grey JPEG.
    const int width = 32, height = 16;
    const unsigned char left[3] = {200, 100, 50}, right[3] = {30, 220, 90};
    Bytes segment = iocaHex("70 00 91 01 FF 94 09 00 0B B8 0B B8");
    for (int v : {width, height}) {
        segment.push_back(static_cast<unsigned char>(v >> 8));
        segment.push_back(static_cast<unsigned char>(v));
    }
    iocaAppend(segment, iocaHex("95 02 83 01 96 01 18 98 04 03 08 08 08 9B 08 00 01 00 00 00 08 08 08"));
    for (int band = 0; band < 3; ++band) {
        std::string head = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        imgBytes pgm(head.begin(), head.end());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pgm.push_back(x < width / 2 ? left[band] : right[band]);
        imgWriteAll(path("plane.pgm"), pgm);
        imgRun("cd '" + std::string(dir) + "' && cjpeg -grayscale -quality 100 plane.pgm > plane.jpg", true);
        imgBytes jpeg = imgReadAll(path("plane.jpg"));
        ASSERT_LT(jpeg.size(), 60000u);
        size_t length = jpeg.size() + 3;
        iocaAppend(segment, {0xFE, 0x9C, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
                             static_cast<unsigned char>(band + 1), 0x00, 0x00});
        iocaAppend(segment, jpeg);
    }
    iocaAppend(segment, iocaHex("93 00 71 00"));

    struct Case {
        ZORIMG_ENCODETYPE type;
        int colorSpace;
        bool handled;
        const char* pnm; // djpeg's header of the JPEG output
    } cases[] = {
        {ZORIMG_ENCODETYPE_JPEG, ZORIMG_COLORSPACE_RGB, true, "P6\n32 16\n255\n"},
        {ZORIMG_ENCODETYPE_JPEG, ZORIMG_COLORSPACE_GRAYSCALE, true, "P5\n32 16\n255\n"},
        // As an IOCA JPEG image: the JPEG inside its Image Data.
        {ZORIMG_ENCODETYPE_IOCA_JPEG, ZORIMG_COLORSPACE_RGB, true, "P6\n32 16\n255\n"},
        {ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED, ZORIMG_COLORSPACE_RGB, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.colorSpace));
        imgCaptureLogger log(3);
        zorImgProcessor processor(segment.data(), segment.size());
        processor.setParameter(ZORIMG_PARAM_COLOR_SPACE, c.colorSpace);
        processor.setParameter(ZORIMG_PARAM_JPEG_QUALITY, 100);
        imgBytes out = encoded(processor, c.type);
        ASSERT_GT(out.size(), 2u);
        EXPECT_EQ(c.handled, log.all().find("chkAndProcessRGBIOCA") != std::string::npos);
        EXPECT_EQ(c.handled, processor.getDecoder()->getDIBBuffer() == nullptr);
        if (c.pnm == nullptr) {
            // The ordinary path decodes the same colours.
            const _zorImgDIB* dib = processor.getDecoder()->getDIBBuffer();
            ASSERT_NE(nullptr, dib);
            ASSERT_EQ(24, dib->Header->biBitCount);
            for (int y = 0; y < height; ++y)
                for (int x : {2, width - 2}) {
                    const unsigned char* colour = x < width / 2 ? left : right;
                    int rgb[3];
                    imgPixelRGB(dib, x, y, rgb);
                    for (int s = 0; s < 3; ++s)
                        EXPECT_NEAR(colour[s], rgb[s], 4) << x << "," << y << ":" << s;
                }
            continue;
        }
        if (c.type == ZORIMG_ENCODETYPE_IOCA_JPEG) {
            std::vector<afpField> fields = afpFields(out);
            const afpField* idd = afpFirst(fields, 0xA6FB);
            ASSERT_NE(nullptr, idd);
            EXPECT_EQ(0x0B, idd->data.back());
            out = iocaOfObject(fields).imageData;
        }
        imgWriteAll(path("out.jpg"), out);
        std::string pnm = imgRun("djpeg -pnm '" + path("out.jpg") + "'");
        size_t headSize = std::strlen(c.pnm);
        ASSERT_EQ(c.pnm, pnm.substr(0, headSize));
        int samples = c.colorSpace == ZORIMG_COLORSPACE_RGB ? 3 : 1;
        ASSERT_EQ(headSize + static_cast<size_t>(width * height * samples), pnm.size());
        const unsigned char* px = reinterpret_cast<const unsigned char*>(pnm.data()) + headSize;
        // Away from the edge between the halves, within JPEG tolerance.
        for (int y = 0; y < height; ++y)
            for (int x : {2, width / 2 - 4, width / 2 + 4, width - 2}) {
                const unsigned char* colour = x < width / 2 ? left : right;
                int expected[3] = {colour[0], colour[1], colour[2]};
                if (samples == 1)
                    expected[0] = (299 * colour[0] + 587 * colour[1] + 114 * colour[2] + 500) / 1000;
                for (int s = 0; s < samples; ++s)
                    EXPECT_NEAR(expected[s], px[(y * width + x) * samples + s], 4) << x << "," << y << ":" << s;
            }
    }
}

} // namespace
