// Tests of flips, crop and transparent mix.
#include "zorImgTransformer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {
// Runs flip with the flip parameter as the only one set and hands back its return code. The image
// is changed in place, so callers look at the same object afterwards.
int flipBy(_zorImgDIB* dib, unsigned char how)
{
    // Zeroing the whole array keeps the other parameters from carrying stray values into flip.
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_FLIP_IMAGE].ByteValue = how;
    zorImgTransformer t;
    return t.flip(dib, params);
}

// Copies as many bytes as the header's biSizeImage says, so a comparison checks that size along
// with the pixels.
Bytes rowsOf(const _zorImgDIB* dib)
{
    return Bytes(dib->Bits, dib->Bits + dib->Header->biSizeImage);
}
} // namespace

TEST(zorImgTransformerTest, FlipsByParameter)
{
    struct Case {
        unsigned char how;
        Bytes rows; // 3 x 2 pixels of 8 bits, rows 1 2 3 / 4 5 6
        // 1 reverses the order of the rows, 2 reverses the pixels in each row, and 3 and 4 both do
        // the two together. The unknown value 9 returns -2 and must leave the rows as they were.
        int rc;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6}, 0}, {1, {4, 5, 6, 1, 2, 3}, 0}, {2, {3, 2, 1, 6, 5, 4}, 0},
        {3, {6, 5, 4, 3, 2, 1}, 0}, {4, {6, 5, 4, 3, 2, 1}, 0}, {9, {1, 2, 3, 4, 5, 6}, -2},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh image because the flip before it altered its own.
        std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(3, 2, 8, imgGrayTable(), {1, 2, 3, 4, 5, 6})));
        EXPECT_EQ(c.rc, flipBy(dib.get(), c.how)) << int(c.how);
        EXPECT_EQ(c.rows, rowsOf(dib.get())) << int(c.how);
    }
    EXPECT_EQ(-1, flipBy(nullptr, 1));
    std::unique_ptr<_zorImgDIB> four(imgDIB(imgDIBBlock(4, 2, 4, Bytes(64, 0), {0x12, 0x34, 0x56, 0x78})));
    // Four bits per pixel is refused with -3, and the check after it makes sure that nothing was
    // moved before the refusal.
    EXPECT_EQ(-3, flipBy(four.get(), 3));
    EXPECT_EQ((Bytes{0x12, 0x34, 0x56, 0x78}), rowsOf(four.get()));
}

TEST(zorImgTransformerTest, FlipsOfOtherLayouts)
{
    // With an odd number of rows the middle one, 2, has no partner and must stay in place.
    std::unique_ptr<_zorImgDIB> five(imgDIB(imgDIBBlock(1, 5, 8, imgGrayTable(), {0, 1, 2, 3, 4})));
    zorImgTransformer t;
    EXPECT_EQ(0, t.flipVertical(five.get()));
    EXPECT_EQ((Bytes{4, 3, 2, 1, 0}), rowsOf(five.get()));

    // Width 10: pixel 0 and pixel 9 change places; the 6 bits past the
    // width keep their values.
    std::unique_ptr<_zorImgDIB> mono(imgDIB(imgDIBBlock(10, 1, 1, imgWhiteFirst(), {0x80, 0x15})));
    EXPECT_EQ(0, t.flipHorizontal(mono.get()));
    // Pixel 9 is bit 0x40 of the second byte. The set pixel 0 moves there, turning 0x15 into 0x55,
    // and the clear pixel 9 leaves 0x00 in the first byte.
    EXPECT_EQ((Bytes{0x00, 0x55}), rowsOf(mono.get()));

    std::unique_ptr<_zorImgDIB> rgb(imgDIB(imgDIBBlock(2, 1, 24, {}, {1, 2, 3, 4, 5, 6})));
    EXPECT_EQ(0, t.flipHorizontal(rgb.get()));
    // Pixels move as whole triples; the order of the three bytes inside each one is kept.
    EXPECT_EQ((Bytes{4, 5, 6, 1, 2, 3}), rowsOf(rgb.get()));
}

TEST(zorImgTransformerTest, CropOfOneBitKeepsTheTableAndWidensToBytes)
{
    // 100 x 50, black first, pixel (10, 5) set.
    Bytes rows(13 * 50, 0);
    // A row of 100 bits takes 13 bytes. Pixel 10 is the third bit of byte 1, hence 0x20.
    rows[13 * 5 + 1] = 0x20;
    std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(100, 50, 1, imgBlackFirst(), rows)));
    zorImgTransformer t;
    // The same rectangle is given with its corners in both orders, and the result must not depend
    // on which comes first.
    for (auto corners : {std::vector<long>{10, 5, 20, 9}, std::vector<long>{20, 9, 10, 5}}) {
        std::unique_ptr<_zorImgDIB> cut(t.crop(dib.get(), corners[0], corners[1], corners[2], corners[3]));
        // Corners are inclusive: 10 to 20 is 11 pixels, rounded up to 16, and 5 to 9 is 5 rows.
        EXPECT_EQ(16, cut->Header->biWidth);
        EXPECT_EQ(5, cut->Header->biHeight);
        EXPECT_EQ(0, cut->ColorTable[0].Red);
        EXPECT_EQ(255, cut->ColorTable[1].Red);
        // Pixel 10 does not start a byte in the source, so the crop has to shift bits to bring it
        // to the first column.
        EXPECT_EQ(0x80, cut->Bits[0]);
        EXPECT_EQ(11811, cut->Header->biXPelsPerMeter);
    }
    // Corners past the edge are cut back to pixel 99 and row 49. That leaves 5 pixels, widened to
    // 8, and 5 rows.
    std::unique_ptr<_zorImgDIB> edge(t.crop(dib.get(), 95, 45, 500, 500));
    EXPECT_EQ(8, edge->Header->biWidth);
    EXPECT_EQ(5, edge->Header->biHeight);
}

TEST(zorImgTransformerTest, CropOfEightBitsCopiesRows)
{
    Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(3, 3, 8, imgGrayTable(), rows)));
    zorImgTransformer t;
    std::unique_ptr<_zorImgDIB> same(t.crop(dib.get(), 0, 0, 2, 2));
    EXPECT_EQ(rows, rowsOf(same.get()));
    // At 8 bits the width is not widened: columns 1 to 2 of rows 1 to 2 give two bytes per row.
    std::unique_ptr<_zorImgDIB> part(t.crop(dib.get(), 1, 1, 2, 2));
    EXPECT_EQ((Bytes{5, 6, 8, 9}), rowsOf(part.get()));
    std::unique_ptr<_zorImgDIB> four(imgDIB(imgDIBBlock(2, 1, 4, Bytes(64, 0), {0})));
    // An unsupported depth is reported by an exception, whereas a missing image just gives null.
    EXPECT_EQ("ZIL058: Image Cropping is not yet supported for images with \"4\" bits per pixel",
              imgMessageOf(imgThrown([&] { t.crop(four.get(), 0, 0, 1, 1); })));
    EXPECT_EQ(nullptr, t.crop(nullptr, 0, 0, 1, 1));
}

TEST(zorImgTransformerTest, MixChangesOnlyTheOverlap)
{
    std::unique_ptr<_zorImgDIB> image(imgDIB(imgDIBBlock(3, 2, 24, {}, Bytes(18, 0))));
    // The bits are 0 then 1. With this white-first table the 0 bit takes the colour and the 1 bit
    // leaves the image pixel alone.
    std::unique_ptr<_zorImgDIB> mask(imgDIB(imgDIBBlock(2, 1, 1, imgWhiteFirst(), {0x40})));
    zorImgTransformer t;
    t.transparentMix(image.get(), mask.get(), 0x030201);
    // The lowest byte of 0x030201 lands first in the pixel. The mask is 2 x 1, so the third pixel
    // and the second row stay zero.
    EXPECT_EQ((Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0}), Bytes(image->Bits, image->Bits + 9));
    EXPECT_EQ(Bytes(9, 0), Bytes(image->Bits + 9, image->Bits + 18));

    std::unique_ptr<_zorImgDIB> gray(imgDIB(imgDIBBlock(2, 1, 8, imgGrayTable(), {9, 9})));
    t.transparentMix(gray.get(), mask.get(), 0x070707);
    EXPECT_EQ((Bytes{7, 9}), rowsOf(gray.get()));
    std::unique_ptr<_zorImgDIB> four(imgDIB(imgDIBBlock(2, 1, 4, Bytes(64, 0), {0})));
    EXPECT_EQ("ZIL059: Image Mixing is not yet supported for images with \"4\" bits per pixel",
              imgMessageOf(imgThrown([&] { t.transparentMix(four.get(), mask.get(), 0); })));
}

TEST(zorImgTransformerTest, ResizeThroughTheKit)
{
    std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(4, 2, 24, {}, Bytes(24, 0x40), 3780)));
    zorImgTransformer t;
    // A width or height of zero or less, or no image, gives null rather than an exception.
    EXPECT_EQ(nullptr, t.resize(nullptr, dib.get(), 0, 2, ZORIMG_IPM_BILINEAR, 5));
    EXPECT_EQ(nullptr, t.resize(nullptr, dib.get(), 2, -1, ZORIMG_IPM_BILINEAR, 5));
    EXPECT_EQ(nullptr, t.resize(nullptr, nullptr, 2, 2, ZORIMG_IPM_BILINEAR, 5));

    // Every filter keeps a flat picture flat and the resolution as it was.
    for (int filter = ZORIMG_IPM_NONE; filter <= ZORIMG_IPM_NEARESTPIXEL; ++filter) {
        std::unique_ptr<_zorImgDIB> out(t.resize(nullptr, dib.get(), 7, 3, static_cast<ZORIMG_IPM>(filter), 5));
        ASSERT_NE(nullptr, out) << filter;
        EXPECT_EQ(7, out->Header->biWidth);
        EXPECT_EQ(3, out->Header->biHeight);
        EXPECT_EQ(3780, out->Header->biXPelsPerMeter);
        // Seven pixels of 3 bytes make 21 bytes per row, without padding, over 3 rows. A
        // difference of 1 allows for rounding in the filters.
        for (int i = 0; i < 21 * 3; ++i)
            ASSERT_NEAR(0x40, out->Bits[i], 1) << "filter " << filter;
    }

    // 32-bit CMYK comes back as 24 bits, red first: pure cyan is 0, 255, 255.
    std::unique_ptr<_zorImgDIB> cmyk(imgDIB(imgDIBBlock(2, 1, 32, {}, {255, 0, 0, 0, 255, 0, 0, 0})));
    std::unique_ptr<_zorImgDIB> rgb(t.resize(nullptr, cmyk.get(), 1, 1, ZORIMG_IPM_NEAREST_NEIGHBOUR, 5));
    // The depth is asserted first because the next check reads three bytes as one pixel.
    ASSERT_EQ(24, rgb->Header->biBitCount);
    EXPECT_EQ((Bytes{0, 255, 255}), Bytes(rgb->Bits, rgb->Bits + 3));
}

TEST(zorImgTransformerTest, ResizeLogsItsFilter)
{
    // The capture has to be in place before resize runs, since the filter is checked only through
    // the logged line.
    imgCaptureLogger log(3);
    std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(2, 2, 8, imgGrayTable(), {1, 2, 3, 4})));
    zorImgTransformer t;
    std::unique_ptr<_zorImgDIB> out(t.resize(nullptr, dib.get(), 4, 4, ZORIMG_IPM_NONE, 9));
    EXPECT_NE(std::string::npos, log.all().find("Filter=(null) (3), APIUsed=Resample2")) << log.all();
}

TEST(zorImgTransformerTest, RotateThroughTheKit)
{
    // Stored rows (top first): 1 2 3 / 4 5 6.
    std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(3, 2, 8, imgGrayTable(), {1, 2, 3, 4, 5, 6})));
    zorImgTransformer t;
    // Without a filter, an angle of 45 leaves the rows unchanged, yet the result is a separate
    // image that the caller owns.
    std::unique_ptr<_zorImgDIB> same(t.rotate(dib.get(), 45, ZORIMG_IPM_NONE));
    EXPECT_EQ(rowsOf(dib.get()), rowsOf(same.get()));
    // The kit sees the stored rows bottom-up (4 5 6 above 1 2 3); its left
    // turn stores 4 1 / 5 2 / 6 3, the library's picture turned clockwise.
    std::unique_ptr<_zorImgDIB> left(t.rotate(dib.get(), 90, ZORIMG_IPM_NONE));
    // A quarter turn swaps the sides, so 3 x 2 becomes 2 x 3.
    EXPECT_EQ(2, left->Header->biWidth);
    EXPECT_EQ((Bytes{4, 1, 5, 2, 6, 3}), rowsOf(left.get()));
    std::unique_ptr<_zorImgDIB> half(t.rotate(dib.get(), 180, ZORIMG_IPM_NONE));
    // A half turn reverses all six pixels, whichever end the rows are read from.
    EXPECT_EQ((Bytes{6, 5, 4, 3, 2, 1}), rowsOf(half.get()));
    // Any angle keeps the size.
    std::unique_ptr<_zorImgDIB> any(t.rotate(dib.get(), 30, ZORIMG_IPM_BILINEAR));
    EXPECT_EQ(3, any->Header->biWidth);
    EXPECT_EQ(2, any->Header->biHeight);
}
