// Tests of the colour-depth converters: dithering to 1 bit, 24 bits from
// 48, and grey.
#include "zorImgConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {
// A uniform 8-bit grey bitmap.
_zorImgDIB* uniform(int width, int height, unsigned char value)
{
    return imgDIB(imgDIBBlock(width, height, 8, imgGrayTable(),
                              Bytes(static_cast<size_t>(width) * static_cast<size_t>(height), value)));
}

std::unique_ptr<_zorImgDIB> dither(_zorImgDIB* source, int method, int threshold = 128)
{
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_DITHER_METHOD].IntValue = method;
    params[ZORIMG_PARAM_THRESHOLD_VALUE].IntValue = threshold;
    params[ZORIMG_PARAM_X_RESOLUTION].IntValue = 300;
    params[ZORIMG_PARAM_Y_RESOLUTION].IntValue = 300;
    zorImg1BPPConverter converter;
    converter.initialize(params);
    return std::unique_ptr<_zorImgDIB>(converter.convert(source, params));
}
} // namespace

TEST(zorImgConverterTest, FloydSteinbergSetsOnlyAboveTheThreshold)
{
    std::unique_ptr<_zorImgDIB> gray(uniform(8, 3, 128));
    std::unique_ptr<_zorImgDIB> mono = dither(gray.get(), 2);
    ASSERT_EQ(1, mono->Header->biBitCount);
    // 128 is not above 128; the second pixel gets 56 from the first.
    EXPECT_EQ(0, mono->Bits[0] & 0x80);
    EXPECT_NE(0, mono->Bits[0] & 0x40);

    std::unique_ptr<_zorImgDIB> white(uniform(10, 2, 255));
    std::unique_ptr<_zorImgDIB> all = dither(white.get(), 2);
    // 10 pixels: 2-byte rows whose 6 last bits stay clear.
    EXPECT_EQ((Bytes{0xFF, 0xC0, 0xFF, 0xC0}), Bytes(all->Bits, all->Bits + 4));
    // Set bits are the white entry.
    EXPECT_EQ(255, all->ColorTable[1].Red);
    EXPECT_EQ(0, all->ColorTable[0].Red);
}

TEST(zorImgConverterTest, OrderedDithersOnUniformImages)
{
    struct Case {
        int method;
        unsigned char value;
        Bytes rows; // the first 8 x 8 cell, one byte a row
    } cases[] = {
        {1, 0, Bytes(8, 0)},
        {1, 255, Bytes(8, 0xFF)},
        {3, 0, Bytes(8, 0)},
        {3, 255, Bytes(8, 0xFF)},
        // Only where the matrix is 0: column 6 of row 1 and column 2 of row 5.
        {1, 8, {0, 0x02, 0, 0, 0, 0x20, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<_zorImgDIB> gray(uniform(8, 8, c.value));
        std::unique_ptr<_zorImgDIB> mono = dither(gray.get(), c.method);
        EXPECT_EQ(c.rows, Bytes(mono->Bits, mono->Bits + 8)) << c.method << " " << int(c.value);
    }
}

TEST(zorImgConverterTest, NonGrayRowsAreRefused)
{
    std::unique_ptr<_zorImgDIB> rgb(imgDIB(imgDIBBlock(2, 1, 24, {}, Bytes(6, 0))));
    EXPECT_EQ("ZIL034: Black/White conversion of 24 Bits/Pixel images is not supported",
              imgMessageOf(imgThrown([&] { dither(rgb.get(), 2); })));
    zorImg1BPPConverter converter;
    EXPECT_EQ("ZIL024:  Image decoder is null",
              imgMessageOf(imgThrown([&] { converter.convert(nullptr, nullptr, nullptr); })));
}

TEST(zorImgConverterTest, FortyEightBitsKeepTheHighBytes)
{
    std::unique_ptr<_zorImgDIB> deep(imgDIB(imgDIBBlock(1, 1, 48, {}, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A})));
    zorImg24BPPConverter converter;
    std::unique_ptr<_zorImgDIB> rgb(converter.convert(deep.get(), nullptr));
    ASSERT_NE(nullptr, rgb);
    EXPECT_EQ(24, rgb->Header->biBitCount);
    EXPECT_EQ((Bytes{0x12, 0x56, 0x9A}), Bytes(rgb->Bits, rgb->Bits + 3));
    std::unique_ptr<_zorImgDIB> gray(uniform(1, 1, 0));
    EXPECT_EQ(nullptr, converter.convert(gray.get(), nullptr));
}

TEST(zorImgConverterTest, GrayValuesAndTables)
{
    zorImgGrayscaleConverter converter(nullptr);
    std::unique_ptr<_zorImgDIB> rgb(imgDIB(imgDIBBlock(2, 1, 24, {}, {255, 0, 0, 128, 128, 128})));
    std::unique_ptr<_zorImgDIB> g(converter.convert(rgb.get()));
    EXPECT_EQ(8, g->Header->biBitCount);
    EXPECT_EQ((Bytes{76, 127}), Bytes(g->Bits, g->Bits + 2));
    EXPECT_EQ(11811, g->Header->biXPelsPerMeter);

    // 1 bit, white first: grey values, not indices, with entry i = i.
    std::unique_ptr<_zorImgDIB> mono(imgDIB(imgDIBBlock(2, 1, 1, imgWhiteFirst(), {0x40})));
    std::unique_ptr<_zorImgDIB> m(converter.convert(mono.get()));
    EXPECT_EQ((Bytes{255, 0}), Bytes(m->Bits, m->Bits + 2));
    const unsigned char* table = reinterpret_cast<const unsigned char*>(m->ColorTable);
    EXPECT_EQ(imgGrayTable(), Bytes(table, table + 1024));

    // Indices copied unchanged keep their own table's grey version.
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_FILL_DATA_WITH_GRAYSCALE_VALUE].IntValue = 0;
    Bytes red(1024, 0);
    red[2] = 255; // entry 0 is pure red
    std::unique_ptr<_zorImgDIB> indexed(imgDIB(imgDIBBlock(1, 1, 8, red, {0})));
    zorImgGrayscaleConverter keep(params);
    std::unique_ptr<_zorImgDIB> k(keep.convert(indexed.get()));
    EXPECT_EQ(0, k->Bits[0]);
    EXPECT_EQ(76, k->ColorTable[0].Red);

    EXPECT_EQ("ZIL006: DIB buffer is null", imgMessageOf(imgThrown([&] { converter.convert(nullptr); })));
    std::unique_ptr<_zorImgDIB> cmyk(imgDIB(imgDIBBlock(1, 1, 32, {}, Bytes(4, 0))));
    EXPECT_EQ("ZIL033: Grayscale conversion of 32 Bits/Pixel images is not supported",
              imgMessageOf(imgThrown([&] { converter.convert(cmyk.get()); })));
}

namespace {
// Floyd and Steinberg's spreading pel by pel, as the converter does it (the
// row before the last spreads nothing down): the bits of each row.
Bytes spreadPelByPel(const Bytes& grey, int width, int height, int threshold)
{
    std::vector<std::vector<int>> v(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v[y][x] = grey[static_cast<size_t>(y * width + x)];
    const int rowBytes = (width + 7) / 8;
    Bytes bits(static_cast<size_t>(rowBytes * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int p = std::min(255, std::max(0, v[y][x]));
            const int e = p > threshold ? p - 255 : p;
            if (p > threshold)
                bits[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
            if (x + 1 < width)
                v[y][x + 1] += 7 * e / 16;
            if (y < height - 2) {
                if (x > 0)
                    v[y + 1][x - 1] += 3 * e / 16;
                v[y + 1][x] += 5 * e / 16;
                if (x + 1 < width)
                    v[y + 1][x + 1] += e / 16;
            }
        }
    return bits;
}
} // namespace

TEST(zorImgConverterTest, FloydSteinbergOfBlackAndWhiteBesideGreys)
{
    // Text-like black on white with a grey patch whose error runs into the
    // white and black below and beside it, and a row of black and white
    // after it: every pel as the plain pel-by-pel spreading gives it, at
    // widths on and off eight pels and at thresholds that keep black and
    // white and one (255) that does not.
    for (int width : {37, 64, 203}) {
        const int height = 40;
        Bytes grey(static_cast<size_t>(width * height), 255);
        std::mt19937 random(static_cast<unsigned>(width));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned char& g = grey[static_cast<size_t>(y * width + x)];
                if ((x + y / 3) % 11 < 2 || (y % 9 == 4 && x % 20 < 12))
                    g = 0;
                if (y >= 8 && y < 14 && x >= 5 && x < 29)
                    g = static_cast<unsigned char>(90 + 6 * (x - 5));
                if (y == 25 && x > width / 2)
                    g = static_cast<unsigned char>(random() % 256);
            }
        for (int threshold : {128, 0, 200, 254, 255}) {
            std::unique_ptr<_zorImgDIB> source(imgDIB(imgDIBBlock(width, height, 8, imgGrayTable(), grey)));
            std::unique_ptr<_zorImgDIB> mono = dither(source.get(), 2, threshold);
            ASSERT_EQ(1, mono->Header->biBitCount);
            const Bytes expected = spreadPelByPel(grey, width, height, threshold);
            EXPECT_EQ(expected, Bytes(mono->Bits, mono->Bits + expected.size())) << width << " " << threshold;
        }
    }
}

TEST(zorImgConverterTest, EightBitIndicesTakeTheirEntrysGreyInRunsAndAlone)
{
    // A palette of colours and rows of repeated and changing eight-pel
    // stretches: each pel the grey its entry takes in a picture of one pel.
    std::mt19937 random(3);
    Bytes table(1024, 0);
    for (unsigned char& b : table)
        b = static_cast<unsigned char>(random());
    zorImgGrayscaleConverter converter(nullptr);
    unsigned char greyOf[256];
    for (int i = 0; i < 256; ++i) {
        std::unique_ptr<_zorImgDIB> one(imgDIB(imgDIBBlock(1, 1, 8, table, {static_cast<unsigned char>(i)})));
        std::unique_ptr<_zorImgDIB> g(converter.convert(one.get()));
        greyOf[i] = g->Bits[0];
    }
    const int width = 45, height = 6;
    Bytes rows(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[static_cast<size_t>(y * width + x)] =
                static_cast<unsigned char>(y % 2 == 0 ? (x < 32 ? 7 : random()) : (x / 8) * 40 + (x == 20 ? 1 : 0));
    std::unique_ptr<_zorImgDIB> indexed(imgDIB(imgDIBBlock(width, height, 8, table, rows)));
    std::unique_ptr<_zorImgDIB> g(converter.convert(indexed.get()));
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(greyOf[rows[i]], g->Bits[i]) << i;
}
