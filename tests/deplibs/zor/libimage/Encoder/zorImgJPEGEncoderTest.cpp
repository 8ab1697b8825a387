// Tests of the JPEG encoder: what each colour space accepts, the JPEG it
// writes as file and djpeg read it, the output size and the refusals.
#include "zorImgJPEGEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOStream.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgProcessor.h"
#include "zorImgTestSupport.h"
#include "zorImgUtils.h"

using Bytes = std::vector<unsigned char>;

namespace {

// A full set of parameters at their defaults, so a test sets just the cells it is about.
struct Params {
    Params()
    {
        zorImgUtils::fillDefaultParamValue(cells);
    }
    zorImgParamValue cells[ZORIMG_PARAM_COUNT];
};

// A bitmap whose pixel bytes follow a gradient.
std::unique_ptr<_zorImgDIB> gradient(int width, int height, int bpp)
{
    tagBITMAPINFOHEADER* header = nullptr;
    zorImgDIBUtils::createDIBHeader(width, height, bpp, 300, 300, &header, 48, "test");
    // Frees the header on return, while the bitmap goes on to the caller.
    std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
    std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(header, 0, nullptr, 1));
    size_t row = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, bpp));
    // Whole bytes per pixel: 1, 3 or 4 for the depths used here. A depth below 8 would give 0 and
    // leave the pixels unset.
    int samples = bpp / 8;
    // Smooth in both directions, a little apart per sample.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < samples; ++c)
                dib->Bits[row * static_cast<size_t>(y) + static_cast<size_t>(x * samples + c)] =
                    static_cast<unsigned char>(x * 100 / width + y * 100 / height + c * 15);
    return dib;
}

// Runs the encoder over the whole bitmap and returns the file's bytes. Errors from initialize or
// encode pass through to the caller, which the refusal tests rely on.
Bytes encodeDIB(_zorImgDIB* dib, zorImgParamValue* cells)
{
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgJPEGEncoder encoder(&stream);
    std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(dib->Header));
    encoder.initialize(cells, info.get());
    encoder.encode(dib);
    // The data is fetched after finalize, when the encoder has finished its output.
    encoder.finalize();
    unsigned char* data = nullptr;
    unsigned long length = 0;
    stream.getData(&data, &length, false);
    std::unique_ptr<unsigned char[]> owned(data);
    return Bytes(data, data + length);
}

bool contains(const Bytes& b, const std::string& text)
{
    return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

class JPEGEncoderTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // Set through a static call and not on a decoder, so it holds for decoders the tests
        // create directly.
        zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, static_cast<unsigned char>(1));
    }
    std::string save(const Bytes& b, const char* name)
    {
        std::string file = path(name);
        vmrWriteFile(file, b);
        return file;
    }
};

TEST_F(JPEGEncoderTest, ColourSpaceAcceptsOnlyItsDepths)
{
    // Colour spaces are 0 for grey, 1 for RGB, 2 for CMYK and 3 for YCbCr. One-bit input passes
    // for RGB once its palette is to be decoded as RGB; 8-bit input passes for YCbCr but not for
    // RGB.
    struct Case {
        int bits, colorSpace, paletteAsRGB;
        const char* refusal; // null: accepted
    } cases[] = {
        {1, 1, 0, "ZIL025: JPEG compression failed: One bit per pixel image can not be compressed using jpeg "},
        {1, 1, 1, nullptr},
        {8, 1, 0, "ZIL025: JPEG compression failed: Invalid bits per pixel (8) given for RGB colorSpace"},
        {24, 2, 0, "ZIL025: JPEG compression failed: Invalid bits per pixel (24) given for CMYK colorSpace"},
        {32, 2, 0, nullptr},
        {24, 0, 0, nullptr},
        {4, 0, 0, "ZIL025: JPEG compression failed: Invalid bits per pixel (4) given for Gray Scale colorSpace"},
        {8, 3, 0, nullptr},
    };
    for (const Case& c : cases) {
        Params p;
        p.cells[ZORIMG_PARAM_COLOR_SPACE].IntValue = c.colorSpace;
        p.cells[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = c.paletteAsRGB;
        zorImgJPEGEncoder encoder; // no stream: stays uninitialized after the check
        _zorImgInfo info;
        info.Width = 4;
        info.Height = 4;
        info.BitsPerPixel = c.bits;
        std::string text = imgMessageOf(imgThrown([&] { encoder.initialize(p.cells, &info); }));
        // An accepted case throws nothing, which imgMessageOf reports as an empty text.
        EXPECT_EQ(c.refusal != nullptr ? c.refusal : "", text) << c.bits << " " << c.colorSpace;
    }
}

TEST_F(JPEGEncoderTest, YCbCrWritesDensityAndDecodesNearTheSource)
{
    Params p;
    p.cells[ZORIMG_PARAM_COLOR_SPACE].IntValue = 3;
    p.cells[ZORIMG_PARAM_X_RESOLUTION].IntValue = 300;
    // Differs from the horizontal value so that exchanged axes would be seen.
    p.cells[ZORIMG_PARAM_Y_RESOLUTION].IntValue = 200;
    p.cells[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 95;
    std::unique_ptr<_zorImgDIB> dib = gradient(40, 24, 24);
    std::string path = save(encodeDIB(dib.get(), p.cells), "ycc.jpg");
    EXPECT_NE(std::string::npos, imgRun("file '" + path + "'").find("density 300x200")) << imgRun("file '" + path + "'");
    std::string pnm = imgRun("djpeg -pnm '" + path + "'");
    ASSERT_EQ(0u, pnm.find("P6\n40 24\n255\n"));
    // Skips the header just checked: 3 + 6 + 4 = 13 bytes.
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(pnm.data()) + 13;
    int worst = 0;
    // Both sides can be walked with one index, because a source row of 40 * 3 = 120 bytes is a
    // multiple of four and has no padding.
    for (size_t i = 0; i < 40 * 24 * 3; ++i)
        worst = std::max(worst, std::abs(pixels[i] - dib->Bits[i]));
    // JPEG is lossy even at quality 95, so samples may be off by up to 12.
    EXPECT_LE(worst, 12);
}

TEST_F(JPEGEncoderTest, RGBWritesAdobeMarkerAndGreyOneComponent)
{
    Params p;
    std::unique_ptr<_zorImgDIB> dib = gradient(16, 8, 24);
    // With the colour space left at its default the file carries the Adobe marker and no JFIF one.
    Bytes rgb = encodeDIB(dib.get(), p.cells);
    EXPECT_TRUE(contains(rgb, "Adobe"));
    EXPECT_FALSE(contains(rgb, "JFIF"));
    // Grey turns the same 24-bit source into a single component, which the decoder reports as 8
    // bits per pixel.
    p.cells[ZORIMG_PARAM_COLOR_SPACE].IntValue = 0;
    Bytes grey = encodeDIB(dib.get(), p.cells);
    zorImgJPEGDecoder decoder(grey.data(), grey.size());
    EXPECT_EQ(8, decoder.getInfo()->BitsPerPixel);
}

TEST_F(JPEGEncoderTest, CMYKPhotometricFollowsTheAdobeMarker)
{
    Params p;
    p.cells[ZORIMG_PARAM_COLOR_SPACE].IntValue = 2;
    std::unique_ptr<_zorImgDIB> dib = gradient(16, 8, 32);
    Bytes cmyk = encodeDIB(dib.get(), p.cells);
    {
        zorImgJPEGDecoder decoder(cmyk.data(), cmyk.size());
        EXPECT_EQ(32, decoder.getInfo()->BitsPerPixel);
        // CMYK data with the Adobe marker reads as photometric 1; the same data without it, at the
        // end of this test, as 0.
        EXPECT_EQ(1, decoder.getInfo()->Photometric);
    }
    // The Adobe segment renamed into an application segment nobody reads.
    for (size_t i = 2; i + 1 < cmyk.size(); ++i)
        if (cmyk[i] == 0xFF && cmyk[i + 1] == 0xEE) {
            // 0xFFEE is APP14, where the Adobe data lives, and 0xFFEF is APP15. Changing the
            // marker alone keeps the segment's length right, so the rest of the file still parses.
            cmyk[i + 1] = 0xEF;
            break;
        }
    zorImgJPEGDecoder decoder(cmyk.data(), cmyk.size());
    EXPECT_EQ(0, decoder.getInfo()->Photometric);
}

TEST_F(JPEGEncoderTest, OutputSizeTakesTheTopLeftPart)
{
    Params p;
    p.cells[ZORIMG_PARAM_COLOR_SPACE].IntValue = 0;
    p.cells[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 100;
    // Half the source in both directions, which tells cutting from scaling: the last output pixel
    // is 49 + 49 = 98 when cut from (99, 49), but would be near 197 if the whole picture were
    // shrunk.
    p.cells[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue = 100;
    p.cells[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue = 50;
    std::unique_ptr<_zorImgDIB> dib = gradient(200, 100, 8);
    std::string path = save(encodeDIB(dib.get(), p.cells), "part.jpg");
    std::string pgm = imgRun("djpeg -pnm '" + path + "'");
    ASSERT_EQ(0u, pgm.find("P5\n100 50\n255\n"));
    // The header is one byte longer than for two-digit sizes: 3 + 7 + 4 = 14.
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(pgm.data()) + 14;
    int worst = 0;
    // The output advances 100 bytes a row and the source 200, so the two need separate indexes.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            worst = std::max(worst, std::abs(pixels[y * 100 + x] - dib->Bits[y * 200 + x]));
    EXPECT_LE(worst, 4);
}

TEST_F(JPEGEncoderTest, RefusesCutOutputsPadsWideOnesAndMissingStream)
{
    Params p;
    p.cells[ZORIMG_PARAM_COLOR_SPACE].IntValue = 0;
    std::unique_ptr<_zorImgDIB> dib = gradient(20, 10, 8);
    p.cells[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue = 30; // more rows than the source has
    // The encoder can't fill 30 lines from 10, and reports this as an error instead of delivering
    // a shorter picture.
    std::string text = imgMessageOf(imgThrown([&] { encodeDIB(dib.get(), p.cells); }));
    EXPECT_EQ("ZIL060: JPEG Encoding failed. Image height=>30. Only 10 lines are process and written to output.",
              text);

    // A wider output reads no further than the source's rows: the columns
    // beyond them are white.
    p.cells[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue = 0;
    // The height of 0 stands for the source's own, so the result is 28 by 10 with 8 columns added
    // on the right.
    p.cells[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue = 28;
    std::string pgm = imgRun("djpeg -pnm '" + save(encodeDIB(dib.get(), p.cells), "wide.jpg") + "'");
    ASSERT_EQ(0u, pgm.find("P5\n28 10\n255\n"));
    const unsigned char* grey = reinterpret_cast<const unsigned char*>(pgm.data()) + 13;
    // Checks the last column. The source's brightest pixel is 95 + 90 = 185, so 240 or more can't
    // come from a stretched picture or a repeated edge, and the gap to 255 allows for JPEG loss.
    for (int y = 0; y < 10; ++y)
        EXPECT_GE(grey[y * 28 + 27], 240) << y;

    zorImgJPEGEncoder noStream;
    std::unique_ptr<_zorImgDIB> rgb = gradient(20, 10, 24);
    EXPECT_EQ("ZIL064: JPEG Encoder is not initialized.", imgMessageOf(imgThrown([&] { noStream.encode(rgb.get()); })));
    // The null decoder is reported with its own error, ahead of the missing initialization. The
    // cast picks the overload that takes a decoder instead of a bitmap.
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] { noStream.encode(static_cast<zorImgDecoder*>(nullptr)); })).find("ZIL024"));
}

TEST_F(JPEGEncoderTest, FactoryAndOutputProcessorMakeIt)
{
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    // The caller owns the encoder the factory returns, while the stream stays a local and outlives
    // it.
    std::unique_ptr<zorImgEncoder> encoder(zorImgUtils::getEncoder(ZORIMG_ENCODETYPE_JPEG, &stream));
    EXPECT_EQ(zorImgEncoder::KIND_JPEG, encoder->getType());

    zorImgBufferIOStream out("out", ZORIMG_SRM_OPRN_WRITE);
    // A processor built on an output stream writes there instead of returning an array, and takes
    // the same steps as an encoder: initialize, encode, finalize.
    zorImgProcessor processor(&out, ZORIMG_ENCODETYPE_JPEG);
    std::unique_ptr<_zorImgDIB> dib = gradient(16, 8, 24);
    std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(dib->Header));
    processor.initialize(info.get());
    processor.encode(dib.get());
    processor.finalize();
    unsigned char* data = nullptr;
    unsigned long length = 0;
    out.getData(&data, &length, false);
    std::unique_ptr<unsigned char[]> owned(data);
    // Decoding the stream's bytes shows that the processor wrote a complete JPEG of the source's
    // size.
    zorImgJPEGDecoder decoder(data, length);
    EXPECT_EQ(16, decoder.getInfo()->Width);
    EXPECT_EQ(8, decoder.getInfo()->Height);
}

} // namespace
