/*
 * Decodes small BMP, PNG, GIF and PCX pictures and compares them pixel by pixel with netpbm
 * references. Both sides are brought to one layout first: readNetpbm turns a reference into red,
 * green, blue bytes, and asRGB does the same with the processor's bitmap, through the colour table
 * when the depth is not 24 bits. One plain vector comparison then serves every depth. The other
 * tests check the info records, transparency, GIF frames, signatures and the messages that
 * failures carry.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "zorImgCxDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgProcessor.h"
#include "vmrTestSupport.h"
#include "zorImgTestSupport.h"

namespace {
// The pixels of a binary netpbm file (P6, or P4 as black and white) as
// red, green, blue.
std::vector<unsigned char> readNetpbm(const std::string& path, int* width, int* height)
{
    // Stays empty when the file can't be opened or its header can't be read, so callers must check
    // for an empty result before they compare.
    std::vector<unsigned char> rgb;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return rgb;
    // Room for the two characters that %2s stores and its terminating zero.
    char magic[3] = {0};
    int max = 1;
    if (std::fscanf(f, "%2s %d %d", magic, width, height) != 3) {
        std::fclose(f);
        return rgb;
    }
    bool bits = std::string(magic) == "P4";
    // P4 has no maximum field, so reading one there would eat into the pixels. The P6 maximum is
    // read only to step past it: samples are taken as one byte each, unscaled.
    if (!bits && std::fscanf(f, "%d", &max) != 1) {
        std::fclose(f);
        return rgb;
    }
    // Exactly one whitespace byte separates header and raster, and %d leaves it unread. Without
    // this step every pixel byte would be shifted by one.
    std::fgetc(f);
    if (bits) {
        // P4 rows are padded to whole bytes: width 10 gives (10 + 7) / 8 = 2 bytes.
        int rowBytes = (*width + 7) / 8;
        std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
        for (int y = 0; y < *height && std::fread(row.data(), 1, row.size(), f) == row.size(); ++y)
            for (int x = 0; x < *width; ++x) {
                // The leftmost pixel is the top bit, and a set bit is black. For x = 9 this reads
                // byte 1 shifted right by 6.
                unsigned char v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                rgb.insert(rgb.end(), {v, v, v});
            }
    } else {
        rgb.resize(static_cast<size_t>(*width) * *height * 3);
        // Shrinks to the bytes really read, so a truncated reference fails the comparison by its
        // length instead of matching on zero filling.
        rgb.resize(std::fread(rgb.data(), 1, rgb.size(), f));
    }
    std::fclose(f);
    return rgb;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // An ASSERT leaves only this helper, not the calling test, and it compiles only because the
    // helper returns void.
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The decoded bitmap as red, green, blue, palette indices by the decoder's
// colour table (a 1-bit bitmap's own table is only black and white).
std::vector<unsigned char> asRGB(zorImgProcessor& processor)
{
    const _zorImgDIB* dib = processor.getDIBData();
    _zorRGBQuad* table = nullptr;
    int count = 0;
    processor.getColorTable(&table, &count);
    std::vector<unsigned char> rgb;
    int width = dib->Header->biWidth, height = dib->Header->biHeight, depth = dib->Header->biBitCount;
    // The distance between rows comes from the same utility class that serves the bitmaps, so no
    // row padding is assumed here.
    size_t rowBytes = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, depth));
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = dib->Bits + rowBytes * static_cast<size_t>(y);
        // Rows of 24 bits are already in red, green, blue order with the top row first, so they
        // are copied as they are. Just 3 * width bytes are taken, whatever the row length.
        if (depth == 24)
            rgb.insert(rgb.end(), src, src + 3 * width);
        else {
            zorImgDIBUtils::changeDataAsRGB(src, static_cast<long>(rowBytes), depth, width, table, count,
                                            row.data());
            rgb.insert(rgb.end(), row.begin(), row.end());
        }
    }
    return rgb;
}
} // namespace

// These formats lose nothing, so the match is exact. Several files share one reference, which
// shows that container and depth don't change the pixels. The height has no check of its own: with
// equal widths, equal vector lengths imply it.
TEST(zorImgCxDecoderTest, DecodesToNetpbmPixels)
{
    struct Case {
        const char* file;
        ZORIMG_IMGTYPE type;
        const char* reference;
    } cases[] = {
        {"sample.bmp", ZORIMG_IMGTYPE_BMP, "sample.ppm"},      {"sample.png", ZORIMG_IMGTYPE_PNG, "sample.ppm"},
        {"sample.pcx", ZORIMG_IMGTYPE_PCX, "sample.ppm"},      {"palette.bmp", ZORIMG_IMGTYPE_BMP, "palette.ppm"},
        {"palette.gif", ZORIMG_IMGTYPE_GIF, "palette.ppm"},    {"odd7x5.bmp", ZORIMG_IMGTYPE_BMP, "odd7x5.ppm"},
        {"odd7x5-24.bmp", ZORIMG_IMGTYPE_BMP, "odd7x5.ppm"},   {"odd7x5.pcx", ZORIMG_IMGTYPE_PCX, "odd7x5.ppm"},
        {"odd7x5-24.pcx", ZORIMG_IMGTYPE_PCX, "odd7x5.ppm"},   {"odd7x5.png", ZORIMG_IMGTYPE_PNG, "odd7x5.ppm"},
        {"few9x3.gif", ZORIMG_IMGTYPE_GIF, "few9x3.ppm"},      {"few9x3.pcx", ZORIMG_IMGTYPE_PCX, "few9x3.ppm"},
        {"few9x3-8.bmp", ZORIMG_IMGTYPE_BMP, "few9x3.ppm"},    {"mono10x3.png", ZORIMG_IMGTYPE_PNG, "mono10x3.pbm"},
    };
    for (const Case& c : cases) {
        std::string path = imgDataPath(std::string("kit/") + c.file);
        int width = 0, height = 0;
        std::vector<unsigned char> expected = readNetpbm(imgDataPath(std::string("kit/") + c.reference), &width, &height);
        // Stops here if the reference is unreadable; otherwise the decoder would be blamed for a
        // missing test file.
        ASSERT_FALSE(expected.empty()) << c.reference;
        zorImgProcessor processor(path.c_str());
        EXPECT_EQ(c.type, processor.getType()) << c.file;
        _zorImgDIB* dib = processor.getDIBData();
        ASSERT_NE(nullptr, dib) << c.file;
        EXPECT_EQ(width, dib->Header->biWidth) << c.file;
        EXPECT_EQ(expected, asRGB(processor)) << c.file;
    }
}

TEST(zorImgCxDecoderTest, RecordsOfTheFormats)
{
    zorImgProcessor rgb(imgDataPath("kit/sample.png").c_str());
    _zorImgInfo* info = rgb.getInfo();
    EXPECT_EQ(3, info->SamplesPerPixel);
    EXPECT_EQ(8, info->BitsPerSample);
    // The numbers agree with TIFF's photometric values: 2 is RGB, and the 1 expected of the mono
    // picture below means that black is zero.
    EXPECT_EQ(2, info->Photometric);
    EXPECT_EQ(ZORIMG_COMPRESSION_UNCOMPRESSED, info->Compression);
    // No resolution in the file: the default input resolution.
    EXPECT_EQ(static_cast<int>(zorImgProcessor::getDefaultInputImageResolution()), info->XResolution);
    EXPECT_EQ(info->XResolution, info->YResolution);

    zorImgProcessor mono(imgDataPath("kit/mono10x3.png").c_str());
    EXPECT_EQ(1, mono.getInfo()->Photometric);
    // Ten pixels of one bit take 2 bytes; the row is not rounded up to 4 bytes as in a BMP file.
    EXPECT_EQ(2, mono.getDecoder()->getScanLineSize());

    zorImgProcessor gif(imgDataPath("kit/few9x3-trans.gif").c_str());
    // GIF marks transparency with a single palette index, so the record names that index and its
    // colour, and there is no separate mask.
    EXPECT_EQ(ZORIMG_TRANSPARENCY_BINARY, gif.getInfo()->TransparencyType);
    EXPECT_GE(gif.getInfo()->TransparentColorIndex, 0);
    EXPECT_EQ(255, gif.getInfo()->TransparentColor.Red);
    EXPECT_FALSE(gif.hasMask());
    EXPECT_EQ(ZORIMG_COMPRESSION_LZW, gif.getInfo()->Compression);

    zorImgProcessor rgba(imgDataPath("kit/rgba6x4.png").c_str());
    EXPECT_EQ(ZORIMG_TRANSPARENCY_MASK, rgba.getInfo()->TransparencyType);
    EXPECT_TRUE(rgba.hasMask());
    // The result is dropped on purpose: the call gets the image decoded before its mask is asked
    // for.
    rgba.getDIBData();
    _zorImgDIB* mask = rgba.getDecoder()->getMaskDIBBuffer();
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ(1, mask->Header->biBitCount);
    // Alpha grows along each row (i / 5): the first columns are clear, the
    // last opaque, on the top row as on every other.
    EXPECT_EQ(0x1C, mask->Bits[0] & 0xFC);
}

// Pages count from 0, so the two frames are pages 0 and 1. The page count expected here is 1,
// which makes doesPageExist the call to ask whether a frame is there.
TEST(zorImgCxDecoderTest, FramesOfAGif)
{
    zorImgProcessor processor(imgDataPath("kit/two-frames.gif").c_str());
    zorImgDecoder* decoder = processor.getDecoder();
    EXPECT_EQ(1, decoder->getPageCount());
    EXPECT_TRUE(decoder->doesPageExist(1));
    EXPECT_FALSE(decoder->doesPageExist(2));
    std::vector<unsigned char> first = asRGB(processor);
    EXPECT_EQ(255, first[2]); // blue
    // The same processor and decoder go on to the second frame; the bitmap has to be fetched again
    // after the change of page.
    processor.setPageNumber(1);
    std::vector<unsigned char> second = asRGB(processor);
    EXPECT_EQ(255, second[0]); // yellow
    EXPECT_EQ(255, second[1]);
    EXPECT_EQ(0, second[2]);
    // The full decode in asRGB doesn't use up the rows: three can still be read one at a time.
    // After the last, each further call keeps returning 0.
    std::vector<unsigned char> line(static_cast<size_t>(decoder->getScanLineSize()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, decoder->readNextLine(line.data()));
    EXPECT_EQ(0, decoder->readNextLine(line.data()));
    EXPECT_EQ(0, decoder->readNextLine(line.data()));
}

// Each signature is put to all four tests, so none may claim another's data. PNG needs all 8 bytes
// but takes its letters in either case, BMP needs the 14 bytes of its file header, GIF needs four
// capital characters, and PCX needs just its first byte.
TEST(zorImgCxDecoderTest, SignatureTests)
{
    struct Case {
        std::vector<unsigned char> data;
        bool png, bmp, gif, pcx;
    } cases[] = {
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, true, false, false, false},
        {{0x89, 'p', 'n', 'g', 0x0D, 0x0A, 0x1A, 0x0A}, true, false, false, false},
        {{0x89, 'P', 'N', 'X', 0x0D, 0x0A, 0x1A, 0x0A}, false, false, false, false},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, false, false, false, false},
        {{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, false, false, false},
        {{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, true, false, false},
        {{'g', 'i', 'f', '8', '9', 'a'}, false, false, false, false},
        {{'G', 'I', 'F', '8'}, false, false, true, false},
        {{0x0A}, false, false, false, true},
    };
    for (const Case& c : cases) {
        unsigned long n = static_cast<unsigned long>(c.data.size());
        EXPECT_EQ(c.png, zorImgCxDecoder::isPNG(c.data.data(), n));
        EXPECT_EQ(c.bmp, zorImgCxDecoder::isBMP(c.data.data(), n));
        EXPECT_EQ(c.gif, zorImgCxDecoder::isGIF(c.data.data(), n));
        EXPECT_EQ(c.pcx, zorImgCxDecoder::isPCX(c.data.data(), n));
    }
}

TEST_F(vmrTempDirTest, CxDecoderFormatsAndFailures)
{
    // Text that only the bare block reader takes: a 2 x 1 block of 8 bits.
    std::vector<unsigned char> block = imgDIBBlock(2, 1, 8, imgGrayTable(), {'o', 'k'});
    std::string text = path("note.txt");
    writeBytes(text, block);
    EXPECT_EQ(ZORIMG_IMGTYPE_DIB, zorImgProcessor::getFormat(text.c_str()));
    EXPECT_EQ(ZORIMG_IMGTYPE_GIF, zorImgProcessor::getFormat(imgDataPath("kit/palette.gif").c_str()));
    // A null name is answered with the unknown type, not with an exception.
    EXPECT_EQ(ZORIMG_IMGTYPE_UNKNOWN, zorImgCxDecoder::getFormat(nullptr));

    // Damaged files: message 17 with the kit's reason.
    std::vector<unsigned char> cut = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    std::string message = imgMessageOf(imgThrown([&] { zorImgProcessor p(cut.data(), (unsigned long)cut.size()); }));
    EXPECT_EQ(0u, message.find("ZIL017: CxImage Library Error: ")) << message;
    EXPECT_EQ(0u, imgMessageOf(imgThrown([] { zorImgCxDecoder d(nullptr, ZORIMG_IMGTYPE_PNG); })).find("ZIL008"));
    std::string missing = path("missing.png");
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] {
                                   zorImgCxDecoder d(const_cast<char*>(missing.c_str()), ZORIMG_IMGTYPE_PNG);
                               })).find("ZIL018"));
    // Message 26 is the one for operations a decoder does not implement; this three-argument
    // constructor ends in it.
    EXPECT_EQ(0u, imgMessageOf(imgThrown([] { zorImgCxDecoder d(nullptr, nullptr, 0); })).find("ZIL026"));
}
