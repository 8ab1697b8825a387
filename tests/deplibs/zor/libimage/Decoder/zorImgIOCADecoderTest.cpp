#include "zorImgIOCADecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "iocaTestSupport.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOCABandHandler.h"
#include "zorImgProcessor.h"
#include "zorImgTestSupport.h"
#include "zorModelRecords.h"

namespace {

class IOCADecoderTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(params, 0, sizeof params); }
    std::unique_ptr<zorImgIOCADecoder> open(Bytes& segment)
    {
        return std::unique_ptr<zorImgIOCADecoder>(new zorImgIOCADecoder(segment.data(), segment.size()));
    }
    std::string failure(Bytes segment)
    {
        return imgMessageOf(imgThrown([&] {
            auto decoder = open(segment);
            decoder->decode(params);
        }));
    }
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
};

// A single-band segment with the given IDE size and unit base.
Bytes segmentOf(unsigned width, unsigned height, unsigned char compression, unsigned char ideSize,
                const Bytes& data, unsigned char unitBase = 0)
{
    Bytes out = iocaBilevelSegment(width, height, compression, data);
    out[7] = unitBase; // Image Size's unit base
    out[22] = ideSize; // IDE Size's value
    return out;
}

// The rows a bitmap holds, byte-aligned, top row first.
Bytes rowsOf(const _zorImgDIB* dib, size_t bytes)
{
    return Bytes(dib->Bits, dib->Bits + bytes);
}

} // namespace

// Every bilevel layout decodes to the page's pixels, with 0 white and 1
// black, at the segment's resolution.
TEST_F(IOCADecoderTest, BilevelTilesDecodeToThePage)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    const struct {
        const char* name;
        unsigned char compression;
        const char* file;
        ZORIMG_COMPRESSION described;
    } cases[] = {
        {"G4", 0x82, "ioca/page-g4.bin", ZORIMG_COMPRESSION_G4},
        {"G3 1D", 0x80, "ioca/page-g3.bin", ZORIMG_COMPRESSION_G3_1D},
        {"IBM MMR", 0x01, "ioca/page-mmr.bin", ZORIMG_COMPRESSION_IBM_MMR},
        {"uncompressed", 0x03, "ioca/page.pbm", ZORIMG_COMPRESSION_UNCOMPRESSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.compression == 0x03 ? page : iocaFileBytes(c.file);
        Bytes segment = iocaBilevelSegment(width, height, c.compression, data, 2400);
        auto decoder = open(segment);
        _zorImgInfo* info = decoder->getInfo();
        EXPECT_EQ(ZORIMG_IMGTYPE_IOCA, info->Type);
        EXPECT_EQ(c.described, info->Compression);
        EXPECT_EQ(320, info->Width);
        EXPECT_EQ(240, info->Height);
        EXPECT_EQ(240, info->XResolution);
        EXPECT_EQ(-1, info->TileHorizontalOffset);
        decoder->decode(params);
        _zorImgDIB* dib = decoder->getDIBBuffer();
        ASSERT_NE(nullptr, dib);
        EXPECT_EQ(1, dib->Header->biBitCount);
        EXPECT_EQ(240, dib->Header->biHeight);
        EXPECT_EQ(0xFF, dib->ColorTable[0].Red);
        EXPECT_EQ(0x00, dib->ColorTable[1].Red);
        EXPECT_EQ(page, rowsOf(dib, page.size()));
    }
}

// Resolutions per ten centimetres become dots per inch, truncated.
TEST_F(IOCADecoderTest, CentimetreResolutionsAndLogicalUnits)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes segment = iocaBilevelSegment(width, height, 0x03, page, 1181);
    segment[7] = 1;
    EXPECT_EQ(299, open(segment)->getInfo()->XResolution);
    segment[7] = 2;
    EXPECT_EQ("ZIL037: IOCA logical resolution unit not handled", imgMessageOf(imgThrown([&] { open(segment); })));
}

TEST_F(IOCADecoderTest, TruncatedG4KeepsRowsOnlyWhenAsked)
{
    unsigned width = 0, height = 0;
    iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    g4.resize(g4.size() / 2);
    Bytes segment = iocaBilevelSegment(width, height, 0x82, g4, 2400);

    std::string failed = failure(segment);
    EXPECT_NE(std::string::npos, failed.find("ZIL020: TIFF Library Error")) << failed;

    imgCaptureLogger log(ZORIMG_LOGLEVEL(2));
    params[ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR].ByteValue = 1;
    auto decoder = open(segment);
    decoder->decode(params);
    _zorDecodeResults* results = decoder->getDecodeResults();
    ASSERT_NE(nullptr, results);
    EXPECT_EQ(1, results->Status);
    EXPECT_GT(results->RowsDecoded, 0);
    EXPECT_LT(results->RowsDecoded, 240);
    EXPECT_EQ(results->RowsDecoded, decoder->getDIBBuffer()->Header->biHeight);
    EXPECT_NE(std::string::npos,
              std::string(results->Message)
                  .find("Warning! Error occurred while decoding IOCA image. Image Height=240"))
        << results->Message;
}

// A grey tile keeps its bytes, under the ascending grey table.
TEST_F(IOCADecoderTest, UncompressedGreyIsCopied)
{
    Bytes pixels = {0, 50, 100, 150, 200, 250, 255, 1};
    Bytes segment = segmentOf(4, 2, 0x03, 8, pixels);
    auto decoder = open(segment);
    decoder->decode(params);
    _zorImgDIB* dib = decoder->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(8, dib->Header->biBitCount);
    EXPECT_EQ(pixels, rowsOf(dib, pixels.size()));
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(i, dib->ColorTable[i].Red);
        EXPECT_EQ(i, dib->ColorTable[i].Blue);
    }
    imgCaptureLogger log(ZORIMG_LOGLEVEL(3));
    decoder->decode(params);
    EXPECT_NE(std::string::npos, log.all().find("Image is already decoded"));
    EXPECT_EQ(dib, decoder->getDIBBuffer());
}

// Layouts that cannot be turned into pixels fail with their message rather
// than leaving no bitmap.
TEST_F(IOCADecoderTest, RefusedLayouts)
{
    const struct {
        const char* name;
        Bytes segment;
        const char* message;
    } cases[] = {
        {"8-bit RL4", segmentOf(8, 1, 0x06, 8, Bytes(8, 0)),
         "ZIL010: Decompression of 8 Bits/Pixel \"RL4 (Run Length 4) IOCA\" images is not supported"},
        {"ABIC", segmentOf(8, 1, 0x08, 1, Bytes(1, 0)),
         "ZIL038: Decompression of \"IOCA\" \"ABIC (Bilevel Q-Coder)\" images is not supported"},
        {"4-bit uncompressed", segmentOf(2, 1, 0x03, 4, Bytes(1, 0)),
         "ZIL038: Decompression of \"IOCA\" \"Uncompressed\" images is not supported"},
        {"4-bit LZW", segmentOf(2, 1, 0x0D, 4, Bytes(3, 0)),
         "ZIL038: Decompression of \"IOCA\" \"TIFF LZW\" images is not supported"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, failure(c.segment)) << c.name;
}

TEST_F(IOCADecoderTest, DamagedAndUnusualSegments)
{
    Bytes cut = iocaBilevelSegment(8, 8, 0x03, Bytes(8, 0));
    cut.resize(12);
    std::string damaged = imgMessageOf(imgThrown([&] { open(cut); }));
    EXPECT_EQ(0u, damaged.find("ZIL015: IOCA Library Error: Rc:-")) << damaged;

    Bytes two = iocaHex("70 00 91 01 FF 94 09 00 0B B8 0B B8 00 08 00 01 FE 92 00 01 00 93 00"
                        "91 01 FF 94 09 00 0B B8 0B B8 00 08 00 01 FE 92 00 01 00 93 00 71 00");
    imgCaptureLogger log(ZORIMG_LOGLEVEL(2));
    auto decoder = open(two);
    EXPECT_NE(std::string::npos, log.all().find("Warning! IOCA with Multiple Image Contents not yet supported"));
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] { decoder->getInfo(); })).find("ZIL005"));

    EXPECT_EQ("ZIL012", imgMessageOf(imgThrown([] { zorImgIOCADecoder(nullptr, 0); })).substr(0, 6));
}

TEST(IOCADecoder, RecognisesSegments)
{
    const struct {
        Bytes data;
        bool ioca;
    } cases[] = {
        {iocaHex("70 00 91 01 FF"), true},
        {iocaHex("70 02 C1 C2 91 01 FF"), true},
        {iocaHex("70 05 91 01 FF 00 00 00 00 00 00"), false},
        {iocaHex("70 00 91 01"), false},
        {iocaHex("70 03 91 01 FF"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ioca, zorImgIOCADecoder::isIOCA(c.data.data(), c.data.size()));
}

// bim.afp holds one tile of four JPEG bands: its description and band data.
TEST_F(IOCADecoderTest, TiledBandsAreDescribedAndHandedOut)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    auto decoder = open(segment);
    _zorImgInfo* info = decoder->getInfo();
    EXPECT_EQ(ZORIMG_COMPRESSION_JPEG, info->Compression);
    EXPECT_EQ(4, info->BandCount);
    EXPECT_EQ(711, info->Width);
    EXPECT_EQ(497, info->Height);
    EXPECT_NE(-1, info->TileHorizontalOffset);
    EXPECT_TRUE(decoder->hasMoreSegments());
    decoder->readNextSegment();
    EXPECT_FALSE(decoder->hasMoreSegments());

    _zorImgBandData bands;
    decoder->getEncodedBandData(&bands);
    ASSERT_EQ(4, bands.bandCount);
    for (int i = 0; i < 4; ++i) {
        ASSERT_GT(bands.bandLengths[i], 2);
        EXPECT_EQ(0xFF, bands.bands[i][0]);
        EXPECT_EQ(0xD8, bands.bands[i][1]);
    }
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder->getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(static_cast<unsigned long>(bands.bandLengths[0]), length);
}

// The tile of four JPEG bands joins into one RGB bitmap of the tile's size.
TEST_F(IOCADecoderTest, CMYKBandsJoinIntoRGB)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    auto decoder = open(segment);
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = 1;
    decoder->decode(params);
    _zorImgDIB* dib = decoder->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(24, dib->Header->biBitCount);
    EXPECT_EQ(711, dib->Header->biWidth);
    EXPECT_EQ(497, std::abs(dib->Header->biHeight));

    // djpeg's pictures of the four bands, joined by the CMYK to RGB rule.
    _zorImgBandData bands;
    decoder->getEncodedBandData(&bands);
    ASSERT_EQ(4, bands.bandCount);
    std::vector<Bytes> grey;
    for (int i = 0; i < 4; ++i) {
        std::string band = ::testing::TempDir() + "iocaband" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(vmrWriteFile(band, Bytes(bands.bands[i], bands.bands[i] + bands.bandLengths[i])));
        std::string pgm = imgRun("djpeg -pnm '" + band + "'");
        std::remove(band.c_str());
        std::string head = "P5\n711 497\n255\n";
        ASSERT_EQ(head, pgm.substr(0, head.size()));
        grey.emplace_back(pgm.begin() + static_cast<long>(head.size()), pgm.end());
        ASSERT_EQ(711u * 497u, grey.back().size());
    }
    int worst = 0;
    for (size_t p = 0; p < 711u * 497u; ++p)
        for (int colour = 0; colour < 3; ++colour) {
            int expected = (255 - grey[static_cast<size_t>(colour)][p]) * (255 - grey[3][p]) * 2 / 255;
            expected = (expected + 1) / 2;
            int got = dib->Bits[3 * p + static_cast<size_t>(colour)];
            worst = std::max(worst, std::abs(expected - got));
        }
    EXPECT_LE(worst, 1);

    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = 4;
    EXPECT_EQ(0u, failure(segment).find("ZIL029: Cannot convert IOCA CMYK image planes to color space"));
}

TEST(IOCABandHandler, PixelsOfJoinedPlanes)
{
    zorImgIOCACMYKHandler cmyk(nullptr);
    const struct {
        Bytes planes; // c, m, y, k
        ZORIMG_COLORSPACE space;
        Bytes pixel;
    } cases[] = {
        {{255, 0, 0, 0}, ZORIMG_COLORSPACE_RGB, {0, 255, 255}},
        {{255, 0, 0, 0}, ZORIMG_COLORSPACE_GRAYSCALE, {179}},
        {{0, 0, 0, 0}, ZORIMG_COLORSPACE_GRAYSCALE, {255}},
        {{0, 0, 0, 255}, ZORIMG_COLORSPACE_RGB, {0, 0, 0}},
        {{1, 2, 3, 4}, ZORIMG_COLORSPACE_CMYK, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, static_cast<ZORIMG_COLORSPACE>(3), {250, 249, 248}},
    };
    for (auto c : cases) {
        Bytes out(4, 0);
        cmyk.convertLine(1, 32, c.space, &c.planes[0], &c.planes[1], &c.planes[2], &c.planes[3], out.data());
        out.resize(c.pixel.size());
        EXPECT_EQ(c.pixel, out) << c.space;
    }
    // One-bit planes pack into a four-bit index: cyan 8, magenta 4, yellow
    // 2, black 1.
    unsigned char c = 0x80, m = 0x00, y = 0x80, k = 0x80, out = 0;
    cmyk.convertLine(1, 4, ZORIMG_COLORSPACE_RGB, &c, &m, &y, &k, &out);
    EXPECT_EQ(0xB0, out);
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] {
                      cmyk.convertLine(1, 4, ZORIMG_COLORSPACE_RGB, &c, nullptr, &y, &k, &out);
                  })).find("ZIL030"));

    zorImgIOCARGBHandler rgb(nullptr);
    unsigned char r = 200, g = 100, b = 50, grey = 0;
    rgb.convertLine(1, ZORIMG_COLORSPACE_GRAYSCALE, &r, &g, &b, &grey);
    EXPECT_EQ(124, grey);
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] {
                      rgb.convertLine(1, ZORIMG_COLORSPACE_CMYK, &r, &g, &b, &grey);
                  })).find("ZIL029: Cannot convert IOCA RGB image planes to color space"));
}

// The processor recognises IOCA data and decodes it through this decoder.
TEST(IOCADecoder, ThroughTheProcessor)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes segment = iocaBilevelSegment(width, height, 0x82, iocaFileBytes("ioca/page-g4.bin"), 2400);
    zorImgProcessor processor(segment.data(), segment.size());
    ASSERT_NE(nullptr, processor.getDecoder());
    EXPECT_STREQ("IOCA Decoder", processor.getDecoder()->getTypeString());
    EXPECT_EQ(ZORIMG_IMGTYPE_IOCA, processor.getInfo()->Type);
    processor.decode();
    _zorImgDIB* dib = processor.getDecoder()->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(page, rowsOf(dib, page.size()));
}
