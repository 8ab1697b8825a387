// Tests of the thresholds and of colour counting.
#include "zorImgColorUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zorImgProcessor.h"
#include "zorImgTestSupport.h"
#include "zorImgUtils.h"

using Bytes = std::vector<unsigned char>;

// The four pixels lie on both sides of the cuts, so the upper four bits of the one output byte
// show which levels were set. The resolutions differ across and down, so a result that swapped or
// merged them would fail.
TEST(zorImgColorUtilsTest, FixedThreshold)
{
    // Gray levels 2, 100, 200, 255 at 300 x 200 dots per inch.
    Bytes block = imgDIBBlock(4, 1, 8, imgGrayTable(), {2, 100, 200, 255}, 11811);
    block[28] = 0xC2; // 7,874 pixels per metre: 200 dpi
    block[29] = 0x1E;
    block[30] = block[31] = 0;
    std::unique_ptr<_zorImgDIB> dib(imgDIB(block));
    zorImgColorUtils utils;
    {
        imgCaptureLogger log(0);
        // Percentages run from 1 to 100; a value just outside either end gives null instead of an
        // image.
        EXPECT_EQ(nullptr, utils.threshold(dib.get(), 0));
        EXPECT_EQ(nullptr, utils.threshold(dib.get(), 101));
        EXPECT_NE(std::string::npos, log.all().find("  Invalid threshold (101), threshold operation ignored."));
    }
    EXPECT_EQ(nullptr, utils.threshold(nullptr, 50));
    struct Case {
        unsigned char percent;
        // The expected bits fit a rule that sets a pixel when its level lies above that percentage
        // of 255. At 50 the cut is 127.5, so 2 and 100 give 0 while 200 and 255 give 1: 0011, or
        // 0x30. At 100 even 255 is not above the cut.
        unsigned char bits;
    } cases[] = {{1, 0x70}, {50, 0x30}, {100, 0x00}};
    for (const Case& c : cases) {
        std::unique_ptr<_zorImgDIB> mono(utils.threshold(dib.get(), c.percent));
        ASSERT_NE(nullptr, mono);
        EXPECT_EQ(1, mono->Header->biBitCount);
        EXPECT_EQ(c.bits, mono->Bits[0] & 0xF0) << int(c.percent);
        EXPECT_EQ(300, zorImgUtils::roundOff(mono->Header->biXPelsPerMeter / 39.37f));
        EXPECT_EQ(200, zorImgUtils::roundOff(mono->Header->biYPelsPerMeter / 39.37f));
    }
    std::unique_ptr<_zorImgDIB> adaptive(utils.adaptiveThreshold(dib.get()));
    ASSERT_NE(nullptr, adaptive);
    EXPECT_EQ(1, adaptive->Header->biBitCount);

    zorImgProcessor processor;
    std::unique_ptr<_zorImgDIB> viaProcessor(processor.threshold(dib.get(), 50));
    EXPECT_EQ(0x30, viaProcessor->Bits[0] & 0xF0);
    EXPECT_EQ(nullptr, processor.adaptiveThreshold(nullptr));
}

TEST(zorImgColorUtilsTest, CountsColours)
{
    struct Case {
        Bytes block;
        int maximum;
        // Negative values are error codes: -3 for a maximum of 0, -6 for 16 bits per pixel. A
        // maximum of 2 over three levels still reports 3.
        int count;
    } cases[] = {
        {imgDIBBlock(8, 1, 1, imgBlackFirst(), {0x0F}), 100, 2},
        {imgDIBBlock(8, 2, 1, imgBlackFirst(), {0x00, 0x00}), 100, 1},
        {imgDIBBlock(3, 2, 8, imgGrayTable(), {1, 2, 3, 1, 1, 1}), 100, 3},
        {imgDIBBlock(3, 2, 8, imgGrayTable(), {1, 2, 3, 1, 1, 1}), 2, 3},
        {imgDIBBlock(3, 1, 8, imgGrayTable(), {1, 2, 3}), 1, 1},
        {imgDIBBlock(3, 1, 8, imgGrayTable(), {1, 2, 3}), 0, -3},
        {imgDIBBlock(2, 2, 24, {}, {1, 2, 3, 1, 2, 3, 3, 2, 1, 0, 0, 0}), -1, 3},
        {imgDIBBlock(2, 1, 16, {}, {1, 2, 3, 4}), 100, -6},
    };
    for (const Case& c : cases) {
        // The case is const, so the processor gets a writable copy, declared first so that it
        // outlives the processor.
        Bytes block = c.block;
        zorImgProcessor processor(block.data(), (unsigned long)block.size());
        EXPECT_EQ(c.count, processor.getUniqueColorsCount(c.maximum));
    }
    zorImgProcessor none;
    EXPECT_EQ(-4, none.getUniqueColorsCount(10));
}
