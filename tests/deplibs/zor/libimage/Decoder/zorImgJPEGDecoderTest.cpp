// Tests of the JPEG decoder: the record and its resolution chain, rows and
// bitmaps against djpeg, truncated and corrupt data, pass-through.
#include "zorImgJPEGDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgDIBUtils.h"
#include "zorImgProcessor.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {

// Checks the JPEG decoder by feeding it sample images, as they are or with header bytes patched in
// memory, and comparing its record, rows, bitmap, log text and exceptions with expected values.
// For intact images the reference pixels come from running djpeg on the same file, so the two
// sides share no decoding call in this code. Decoders are built straight from a byte buffer or a
// path, and global settings of zorImgProcessor steer them. Those settings outlive a test, so the
// fixture resets them before and after, and a test that changes one does so before building its
// decoder.
Bytes readImage(const std::string& name)
{
    std::string text = vmrReadFile(imgDataPath(name));
    return Bytes(text.begin(), text.end());
}

// The JFIF segment of cjpeg's output follows the start of image.
void setDensity(Bytes& jpeg, int unit, int x, int y)
{
    // Start of image takes bytes 0 and 1, so the APP0 marker's second byte is at 3, the unit at 13
    // and the two densities at 14 to 17, high byte first: 300 becomes 1, 44. A mismatch is
    // recorded but doesn't stop the writes, so the buffer must hold at least 18 bytes.
    EXPECT_EQ(0xE0, jpeg[3]);
    jpeg[13] = static_cast<unsigned char>(unit);
    jpeg[14] = static_cast<unsigned char>(x >> 8);
    jpeg[15] = static_cast<unsigned char>(x);
    jpeg[16] = static_cast<unsigned char>(y >> 8);
    jpeg[17] = static_cast<unsigned char>(y);
}

// The frame's size in the baseline start-of-frame segment.
void setFrameSize(Bytes& jpeg, int width, int height)
{
    // The bound keeps i + 8, the last byte written, inside the buffer. Length and precision lie
    // between marker and size, and height comes before width. A progressive file has another frame
    // marker and ends in the failure below.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            return;
        }
    }
    ADD_FAILURE() << "no baseline frame";
}

// djpeg's rows of the file, as PNM pixels.
Bytes djpegPixels(const std::string& path)
{
    std::string text = imgRun("djpeg -pnm '" + path + "'");
    Bytes out(text.begin(), text.end());
    // Header: magic, width, height, maximum, each ended by white space.
    size_t at = 0;
    // Exactly one white-space byte is skipped after each field, since a pixel byte may itself look
    // like white space. For "P6\n32 16\n255\n" the pixels start at 13.
    for (int field = 0; field < 4; ++field) {
        while (at < out.size() && !std::isspace(out[at]))
            ++at;
        ++at;
    }
    // With empty output the loop still moves on once per field, leaving at = 4; the clamp then
    // gives an empty result instead of a range starting past the end.
    return Bytes(out.begin() + static_cast<long>(std::min(at, out.size())), out.end());
}

// The result can equal djpeg's packed rows only if the bitmap is stored top row first, in the same
// channel order and without padding: 23 pixels of 24 bits must take 69 bytes, not 72. The height
// has to be positive, as it is cast to an unsigned size.
Bytes bitmapPixels(const _zorImgDIB* dib)
{
    const tagBITMAPINFOHEADER* h = dib->Header;
    size_t row = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(h->biWidth, h->biBitCount));
    return Bytes(dib->Bits, dib->Bits + row * static_cast<size_t>(h->biHeight));
}

class JPEGDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, static_cast<unsigned char>(1));
        zorImgProcessor::setInputResolutionsRef(nullptr);
        zorImgProcessor::setInputResolutionsCount(0);
    }
    void TearDown() override
    {
        // A test may have registered a pointer into its own local vector; clearing it here keeps
        // that pointer from reaching the next test.
        zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, static_cast<unsigned char>(1));
        zorImgProcessor::setInputResolutionsRef(nullptr);
        zorImgProcessor::setInputResolutionsCount(0);
    }
};

// Width alone decides whether the frame is patched, so height counts only beside a positive width.
// An empty list is registered as a null pointer with count 0.
struct ResolutionCase {
    int unit, x, y;
    int width, height; // 0 keeps the file's
    std::vector<int> list;
    int expectedX, expectedY;
};

TEST_F(JPEGDecoderTest, ResolutionComesFromDensityListOrPageSize)
{
    const ResolutionCase cases[] = {
        {2, 118, 118, 0, 0, {}, 299, 299},      // dots per centimetre
        {1, 0, 200, 0, 0, {}, 200, 200},        // a missing X takes Y
        {1, 300, 0, 0, 0, {}, 300, 0},          // only a missing X starts the fallbacks
        {0, 1, 1, 2480, 3508, {}, 300, 300},    // A4 at 300
        {0, 1, 1, 595, 842, {}, 72, 72},        // A4 at 72
        {0, 1, 1, 1000, 1000, {}, 121, 121},    // square: the larger ratio
        {0, 1, 1, 2400, 3300, {200, 300}, 300, 300}, // 200 would be 12 inches wide
    };
    for (const ResolutionCase& c : cases) {
        // Patching is done in place, so each case starts from a fresh copy of the file.
        Bytes jpeg = readImage("rgb32x16.jpg");
        setDensity(jpeg, c.unit, c.x, c.y);
        if (c.width > 0)
            setFrameSize(jpeg, c.width, c.height);
        // Declared before the decoder and therefore destroyed after it, so the registered pointer
        // stays valid for the decoder's whole life.
        std::vector<int> list = c.list;
        zorImgProcessor::setInputResolutionsRef(list.empty() ? nullptr : list.data());
        zorImgProcessor::setInputResolutionsCount(static_cast<int>(list.size()));
        zorImgJPEGDecoder decoder(jpeg.data(), jpeg.size());
        _zorImgInfo* info = decoder.getInfo();
        EXPECT_EQ(c.expectedX, info->XResolution) << c.unit << " " << c.width;
        EXPECT_EQ(c.expectedY, info->YResolution) << c.unit << " " << c.width;
        // The record must follow the patched header. No rows are decoded here, so it doesn't
        // matter that the scan still holds 32 by 16 pixels.
        if (c.width > 0) {
            EXPECT_EQ(c.width, info->Width);
            EXPECT_EQ(c.height, info->Height);
        }
    }
}

TEST_F(JPEGDecoderTest, RecordAndBitmapMatchDjpeg)
{
    struct Case {
        const char* file;
        int bits;
        int width, height;
    } cases[] = {{"rgb32x16.jpg", 24, 32, 16}, {"grey32x16.jpg", 8, 32, 16}, {"progressive.jpg", 24, 23, 42}};
    for (const Case& c : cases) {
        Bytes jpeg = readImage(c.file);
        zorImgJPEGDecoder decoder(jpeg.data(), jpeg.size());
        _zorImgInfo* info = decoder.getInfo();
        EXPECT_EQ(ZORIMG_IMGTYPE_JPEG, info->Type);
        EXPECT_EQ(ZORIMG_COMPRESSION_JPEG, info->Compression);
        EXPECT_EQ(c.bits, info->BitsPerPixel);
        EXPECT_EQ(c.width, info->Width);
        EXPECT_EQ(c.height, info->Height);
        EXPECT_EQ(1, info->Photometric);
        if (c.bits == 8) {
            EXPECT_EQ(256, info->ColorCount);
            _zorRGBQuad* table = nullptr;
            int size = 0;
            decoder.getColorTable(&table, &size);
            // Stops the test before table[128] is read if the table is missing or short. Equal red
            // and blue of 128 at index 128 fit a plain grey ramp.
            ASSERT_EQ(256, size);
            EXPECT_EQ(128, table[128].Red);
            EXPECT_EQ(128, table[128].Blue);
        }
        decoder.decode(nullptr);
        // The bitmap is read before finalize(), which ends the work with this decoder.
        EXPECT_EQ(djpegPixels(imgDataPath(c.file)), bitmapPixels(decoder.getDIBBuffer())) << c.file;
        decoder.finalize();
    }
}

TEST_F(JPEGDecoderTest, WidthFromDataLeavesEveryRowToDecode)
{
    Bytes jpeg = readImage("rgb32x16.jpg");
    zorImgJPEGDecoder decoder(jpeg.data(), jpeg.size());
    EXPECT_EQ(32, decoder.getWidthFromData());
    // Had asking for the width used up a row, the full comparison with djpeg would fail.
    decoder.decode(nullptr);
    EXPECT_EQ(djpegPixels(imgDataPath("rgb32x16.jpg")), bitmapPixels(decoder.getDIBBuffer()));
}

TEST_F(JPEGDecoderTest, CutScanDecodesFullyOrEndsTheRowsByParameter29)
{
    Bytes jpeg = readImage("rgb64x64.jpg");
    // Multiplying first matters in integer arithmetic, as 6 / 10 alone would be 0. The headers
    // survive the cut and the scan loses its end.
    jpeg.resize(jpeg.size() * 6 / 10);
    {
        zorImgJPEGDecoder decoder(jpeg.data(), jpeg.size());
        Bytes row(static_cast<size_t>(decoder.getScanLineSize()));
        int rows = 0;
        // With errors ignored, the missing data must not end the loop early: all 64 rows have to
        // be delivered with return value 1.
        while (decoder.readNextLine(row.data()) == 1)
            ++rows;
        EXPECT_EQ(64, rows);
        decoder.finalize();
    }
    zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, static_cast<unsigned char>(0));
    // Created before the decoder so that it catches messages from construction onwards and is
    // still there when the decoder is destroyed.
    imgCaptureLogger log(2);
    zorImgJPEGDecoder decoder(jpeg.data(), jpeg.size());
    // Not wrapped in imgThrown: the broken scan is expected in the log, not as an exception.
    decoder.decode(nullptr);
    EXPECT_NE(std::string::npos, log.all().find("Premature end of JPEG file"));
    EXPECT_NE(std::string::npos, log.all().find("ZIL044"));
    // The rows read so far are kept; the last row stays at the initial fill.
    const _zorImgDIB* dib = decoder.getDIBBuffer();
    // 64 pixels of 3 bytes make 192, so the last row covers bytes 12096 to 12287.
    size_t rowSize = 64 * 3;
    Bytes last(dib->Bits + rowSize * 63, dib->Bits + rowSize * 64);
    EXPECT_EQ(Bytes(rowSize, 255), last);
    decoder.finalize();
    EXPECT_NE(std::string::npos, log.all().find("JPEGDecoder. JPEG input buffer is not completely read."));
}

TEST_F(JPEGDecoderTest, BadInputGivesNumberedMessages)
{
    Bytes jpeg = readImage("rgb32x16.jpg");
    Bytes corrupt = jpeg;
    for (size_t i = 2; i + 1 < corrupt.size(); ++i)
        if (corrupt[i] == 0xFF && corrupt[i + 1] == 0xC0) {
            corrupt[i + 1] = 0xC3; // a lossless frame, which the library does not decode
            break;
        }
    // The lambda does nothing but construct, so the header is already read, and rejected, in the
    // constructor. A find result of 0 means the message begins with that text.
    std::string text = imgMessageOf(imgThrown([&] { zorImgJPEGDecoder decoder(corrupt.data(), corrupt.size()); }));
    EXPECT_EQ(0u, text.find("ZIL044: JPEG Library Error: ")) << text;
    EXPECT_NE(std::string::npos,
              text.find("(Lib: LibJPEG, Function: readHeader()->jpeg_read_header(), Class: zorImgJPEGDecoder, rc=-1)"))
        << text;

    Bytes huge = jpeg;
    setFrameSize(huge, 65000, 65000);
    // Built outside imgThrown because the header is still acceptable at this size. The failure
    // belongs to decode(), where 65000 rows of 195000 bytes would need about 12.7 billion bytes,
    // and no bitmap may be left afterwards.
    zorImgJPEGDecoder decoder(huge.data(), huge.size());
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] { decoder.decode(nullptr); })).find("ZIL021"));
    EXPECT_EQ(nullptr, decoder.getDIBBuffer());

    EXPECT_EQ(0u, imgMessageOf(imgThrown([] { zorImgJPEGDecoder d(nullptr, 10); })).find("ZIL012"));
    EXPECT_EQ(0u, imgMessageOf(imgThrown([] { zorImgJPEGDecoder d(""); })).find("ZIL008"));
    EXPECT_EQ(0u, imgMessageOf(imgThrown([] { zorImgJPEGDecoder d("/nonexistent/x.jpg"); })).find("ZIL018"));
}

TEST_F(JPEGDecoderTest, PassThroughAndDetection)
{
    Bytes jpeg = readImage("progressive.jpg");
    EXPECT_TRUE(zorImgJPEGDecoder::isJPEG(jpeg.data(), jpeg.size()));
    // The buffer still holds the whole image; the stated length of 2 alone must make detection
    // refuse it.
    EXPECT_FALSE(zorImgJPEGDecoder::isJPEG(jpeg.data(), 2));
    zorImgJPEGDecoder decoder(jpeg.data(), jpeg.size());
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder.getEncodedData(&data, &length);
    // The caller owns the returned array and frees it with delete[], which this pointer does even
    // when a later check fails.
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(jpeg, Bytes(data, data + length));

    zorImgJPEGDecoder fromFile(imgDataPath("progressive.jpg").c_str());
    EXPECT_EQ(23, fromFile.getInfo()->Width);
    EXPECT_EQ(100, fromFile.getInfo()->XResolution);

    zorImgProcessor processor(jpeg.data(), jpeg.size());
    // The processor is given bare bytes with no file name, so it has to choose the decoder from
    // the content. A null result ends the test before it is dereferenced.
    ASSERT_NE(nullptr, processor.getDecoder());
    EXPECT_STREQ("JPEG Decoder", processor.getDecoder()->getTypeString());
}

} // namespace
