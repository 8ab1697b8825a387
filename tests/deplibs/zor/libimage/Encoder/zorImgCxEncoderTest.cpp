/*
 * Encodes small bitmaps through zorImgProcessor and zorImgCxEncoder and checks the results with an
 * independent reader, the netpbm tools. The bitmaps are built along with the red, green, blue
 * samples they should show; encodeWith turns a bitmap into file bytes, and netpbmPixels stores
 * those bytes in the temporary directory, converts them to text and parses the samples back. The
 * other tests cover what encoding must leave alone: the source bitmap, the registered logger and
 * the source's size when resize parameters are set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgCxEncoder.h"
#include "zorImgIOStream.h"
#include "zorImgProcessor.h"
#include "zorImgTestSupport.h"

namespace {
// A 24-bit bitmap of odd width, pixels red, green, blue.
std::vector<unsigned char> rgbPixels(int width, int height)
{
    std::vector<unsigned char> rows;
    // The factors keep the samples of the 5 by 3 bitmap used below within a byte: the largest are
    // 40 * 4 + 3 = 163, 90 * 2 + 5 = 185 and 17 * 6 = 102. Rows are packed, with no padding
    // between them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows.insert(rows.end(), {static_cast<unsigned char>(40 * x + 3), static_cast<unsigned char>(90 * y + 5),
                                     static_cast<unsigned char>(17 * (x + y))});
    return rows;
}

// An 8-bit bitmap with four colours.
std::vector<unsigned char> paletteBlock(int width, int height, std::vector<unsigned char>* rgb)
{
    // Entries are blue, green, red, reserved, so the four colours are red, green, blue and (30,
    // 20, 10). The last has three different samples, which shows up any mix-up of the order.
    std::vector<unsigned char> table = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 10, 20, 30, 0};
    // An 8-bit table has 256 entries of 4 bytes; those after the fourth stay black and no pixel
    // uses them.
    table.resize(1024, 0);
    std::vector<unsigned char> rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char index = static_cast<unsigned char>((x + y) % 4);
            rows.push_back(index);
            // The table is blue first and the expected samples red first, hence the offsets 2, 1,
            // 0. Samples are appended, so the caller passes an empty vector.
            rgb->insert(rgb->end(), {table[4 * index + 2], table[4 * index + 1], table[4 * index]});
        }
    return imgDIBBlock(width, height, 8, table, rows);
}

// Encodes the bitmap with a processor of its own, so no parameter carries over from one call to
// the next.
std::vector<unsigned char> encodeWith(_zorImgDIB* dib, ZORIMG_ENCODETYPE type, int swap = 0)
{
    zorImgProcessor processor;
    processor.setParameter(ZORIMG_PARAM_SWAP_RGB2BGR, swap);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    processor.encode(&data, &length, dib, type);
    std::vector<unsigned char> bytes(data, data + length);
    // The encoded array belongs to the caller and is freed once its bytes are copied.
    delete[] data;
    return bytes;
}

// The pixels netpbm reads from an encoded file, as red, green, blue.
std::vector<unsigned char> netpbmPixels(const std::string& dir, const std::vector<unsigned char>& bytes,
                                        ZORIMG_ENCODETYPE type)
{
    std::string file = dir + "/encoded";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const char* tool = type == ZORIMG_ENCODETYPE_BMP ? "bmptopnm"
                       : type == ZORIMG_ENCODETYPE_PNG ? "pngtopam"
                       : type == ZORIMG_ENCODETYPE_GIF ? "giftopnm"
                                                       : "pcxtoppm";
    // The tool's output is brought to plain PNM text whatever its kind. Error output is dropped,
    // so a file the tool can't read shows up as missing samples in the caller's comparison.
    std::string ppm = imgRun(std::string(tool) + " " + file + " 2>/dev/null | pamtopnm 2>/dev/null | pnmtoplainpnm 2>/dev/null");
    // Plain form: magic, width, height, max, then the samples.
    std::vector<unsigned char> samples;
    std::vector<long> numbers;
    std::string magic = ppm.substr(0, 2);
    // Starts after the magic, whose own digit would otherwise be taken for the width.
    size_t at = 2;
    while (at < ppm.size()) {
        if (ppm[at] < '0' || ppm[at] > '9') {
            ++at;
            continue;
        }
        // The plain bitmap form may run its digits together.
        if (magic == "P1" && numbers.size() >= 2) {
            // After width and height, 0110 in a plain bitmap is four pixels and not one number, so
            // one digit is taken at a time.
            numbers.push_back(ppm[at++] - '0');
            continue;
        }
        numbers.push_back(std::strtol(ppm.c_str() + at, nullptr, 10));
        while (at < ppm.size() && ppm[at] >= '0' && ppm[at] <= '9')
            ++at;
    }
    // A plain bitmap has no maximum value, so its samples start after two numbers instead of
    // three.
    size_t first = magic == "P1" ? 2 : 3;
    // Whatever form netpbm chose, the result is three samples a pixel: a bitmap's 1 is black and
    // becomes 0, 0, 0, and a grey sample is repeated three times.
    for (size_t i = first; i < numbers.size(); ++i) {
        if (magic == "P1")
            for (int c = 0; c < 3; ++c)
                samples.push_back(numbers[i] ? 0 : 255);
        else if (magic == "P2")
            for (int c = 0; c < 3; ++c)
                samples.push_back(static_cast<unsigned char>(numbers[i]));
        else
            samples.push_back(static_cast<unsigned char>(numbers[i]));
    }
    return samples;
}
} // namespace

TEST_F(vmrTempDirTest, CxEncoderWritesWhatNetpbmReads)
{
    std::vector<unsigned char> rgb = rgbPixels(5, 3);
    std::unique_ptr<_zorImgDIB> colour(imgDIB(imgDIBBlock(5, 3, 24, {}, rgb)));
    std::vector<unsigned char> expected;
    std::unique_ptr<_zorImgDIB> palette(imgDIB(paletteBlock(7, 3, &expected)));
    // Ten pixels take two bytes a row, with the low six bits of the second unused. A set bit
    // selects the second colour, white.
    std::unique_ptr<_zorImgDIB> mono(imgDIB(imgDIBBlock(10, 2, 1, imgBlackFirst(), {0xA5, 0x40, 0x0F, 0x80})));
    const unsigned char monoRows[2][2] = {{0xA5, 0x40}, {0x0F, 0x80}};
    std::vector<unsigned char> monoRGB;
    // The leftmost pixel is the highest bit: x = 9 reads bit 6 of the second byte, which is set in
    // 0x40 and clear in 0x80.
    for (const auto& row : monoRows)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                monoRGB.push_back((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
    for (ZORIMG_ENCODETYPE type :
         {ZORIMG_ENCODETYPE_BMP, ZORIMG_ENCODETYPE_PNG, ZORIMG_ENCODETYPE_GIF, ZORIMG_ENCODETYPE_PCX}) {
        EXPECT_EQ(expected, netpbmPixels(dir, encodeWith(palette.get(), type), type)) << type;
        EXPECT_EQ(monoRGB, netpbmPixels(dir, encodeWith(mono.get(), type), type)) << type;
        std::vector<unsigned char> got = netpbmPixels(dir, encodeWith(colour.get(), type), type);
        // Stops the test on a size mismatch, since the loop below indexes both vectors by the same
        // i.
        ASSERT_EQ(rgb.size(), got.size()) << type;
        // GIF holds a palette of the colours quantised; the others are exact.
        int slack = type == ZORIMG_ENCODETYPE_GIF ? 16 : 0;
        for (size_t i = 0; i < rgb.size(); ++i)
            EXPECT_NEAR(rgb[i], got[i], slack) << type << " sample " << i;
    }
}

TEST_F(vmrTempDirTest, CxEncoderLeavesTheBitmapAsItWas)
{
    std::vector<unsigned char> block = imgDIBBlock(1, 2, 24, {}, {255, 0, 0, 0, 0, 255});
    std::unique_ptr<_zorImgDIB> dib(imgDIB(block));
    for (int swap : {0, 1}) {
        // Encoding the same bitmap twice would give different bytes if the first run left its
        // pixels changed, for instance with red and blue exchanged.
        std::vector<unsigned char> first = encodeWith(dib.get(), ZORIMG_ENCODETYPE_PNG, swap);
        std::vector<unsigned char> again = encodeWith(dib.get(), ZORIMG_ENCODETYPE_PNG, swap);
        EXPECT_EQ(first, again);
        std::vector<unsigned char> pixels = netpbmPixels(dir, first, ZORIMG_ENCODETYPE_PNG);
        // Red above blue is expected with the swap parameter at 0 and at 1 alike.
        EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 0, 0, 255}), pixels) << swap;
    }
    EXPECT_EQ(block, std::vector<unsigned char>(dib->Buffer, dib->Buffer + block.size()));
}

TEST(zorImgCxEncoderTest, RefusalsKeepTheLibrary)
{
    imgCaptureLogger logger(0);
    std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(1, 1, 24, {}, {1, 2, 3})));
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgCxEncoder unknown(&stream, ZORIMG_IMGTYPE_UNKNOWN);
    std::string message = imgMessageOf(imgThrown([&] { unknown.encode(dib.get()); }));
    // A position of 0 makes this a prefix check, leaving the library's own wording after it open.
    EXPECT_EQ(0u, message.find("ZIL017: CxImage Library Error: ")) << message;
    // The refused encode must not have replaced or removed the logger registered before it.
    EXPECT_EQ(&logger, zorImgProcessor::getLogger());
    // Without a type argument the encoder writes PNG. It refuses single lines with an error, while
    // writeColorTable just returns 0.
    zorImgCxEncoder png(&stream);
    EXPECT_EQ(ZORIMG_IMGTYPE_PNG, png.getImageType());
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] { png.writeLine(nullptr, 0); })).find("ZIL026"));
    EXPECT_EQ(0, png.writeColorTable(nullptr, 0));
}

TEST(zorImgCxEncoderTest, ResizeParametersApplyToACopy)
{
    std::vector<unsigned char> block = imgDIBBlock(200, 50, 8, imgGrayTable(), std::vector<unsigned char>(10000, 9));
    zorImgProcessor source(block.data(), (unsigned long)block.size());
    source.setParameter(ZORIMG_PARAM_RESIZE_WIDTH, 100);
    // A height of 0 leaves the height as it is: 200 by 50 becomes 100 by 50, not the 100 by 25
    // that keeping the proportions would give.
    source.setParameter(ZORIMG_PARAM_RESIZE_HEIGHT, 0);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    source.encode(&data, &length, ZORIMG_ENCODETYPE_PNG);
    std::unique_ptr<unsigned char[]> owned(data);
    zorImgProcessor encoded(data, length);
    EXPECT_EQ(ZORIMG_IMGTYPE_PNG, encoded.getType());
    EXPECT_EQ(100, encoded.getInfo()->Width);
    EXPECT_EQ(50, encoded.getInfo()->Height);
    // The source still has its full width, so the resize did not touch its own bitmap.
    EXPECT_EQ(200, source.getDIBData()->Header->biWidth);
    EXPECT_EQ(50, source.getDIBData()->Header->biHeight);
}
