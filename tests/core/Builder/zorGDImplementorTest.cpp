#include <gtest/gtest.h>

#include <gd.h>

#include <cstring>
#include <memory>
#include <string>

#include "zorGDImplementor.h"

namespace {

gdImagePtr imageOf(zorImageHandle* h)
{
    return static_cast<zorGDImageHandle*>(h)->getImage();
}

std::string rgb(gdImagePtr img, int x, int y)
{
    const int c = gdImageGetPixel(img, x, y);
    char out[8];
    snprintf(out, sizeof out, "%02X%02X%02X", gdImageRed(img, c), gdImageGreen(img, c), gdImageBlue(img, c));
    return out;
}

} // namespace

TEST(zorGDImplementorTest, PackedRowsOfEveryDepth)
{
    zorGDImplementor gd;
    _zorRGBQuad table[16] = {{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}, {0, 0, 0xFF, 0}};
    struct Case {
        int bits;
        bool trueColour;
        unsigned char row[8]; // one row, padded to four bytes
        const char* pels[3];  // colours of x = 0, 1, 2
    } cases[] = {
        {1, false, {0xA0}, {"000000", "FFFFFF", "000000"}},
        {4, false, {0x12, 0x00}, {"000000", "FF0000", "FFFFFF"}},
        {8, true, {2, 1, 0}, {"FF0000", "000000", "FFFFFF"}},
        {24, false, {0x10, 0x20, 0x30, 0, 0, 0, 0xFF, 0xFF}, {"302010", "000000", "00FFFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        unsigned char rows[16] = {0};
        memcpy(rows, c.row, sizeof c.row);
        const unsigned long size = c.bits == 24 ? 12 : 4;
        std::unique_ptr<zorImageHandle> h(gd.createImageHandle(3, 1, c.bits, 16, table, rows, size, -1, c.trueColour));
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(3, h->getWidth());
        EXPECT_EQ(1, h->getHeight());
        EXPECT_EQ(c.trueColour, gdImageTrueColor(imageOf(h.get())) != 0);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(c.pels[x], rgb(imageOf(h.get()), x, 0)) << x;
    }
}

TEST(zorGDImplementorTest, TransparencyMissingRowsAndFailures)
{
    zorGDImplementor gd;
    _zorRGBQuad table[2] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}};
    unsigned char rows[8] = {0x80, 0, 0, 0, 0xFF, 0, 0, 0};
    std::unique_ptr<zorImageHandle> h(gd.createImageHandle(8, 2, 1, 2, table, rows, 4, -1, false));
    gdImagePtr img = imageOf(h.get());
    const int white = gdImageGetTransparent(img);
    ASSERT_GE(white, 0);
    EXPECT_EQ(255, gdImageGreen(img, white));
    EXPECT_NE(white, gdImageGetPixel(img, 0, 0));
    EXPECT_EQ(white, gdImageGetPixel(img, 1, 0));
    EXPECT_EQ(white, gdImageGetPixel(img, 0, 1)); // beyond size: colour 0

    h.reset(gd.createImageHandle(8, 2, 1, 2, table, rows, 8, 1, false));
    EXPECT_EQ(gdImageGetPixel(imageOf(h.get()), 0, 0), gdImageGetTransparent(imageOf(h.get())));

    EXPECT_EQ(nullptr, gd.createImageHandle(8, 2, 1, 2, table, nullptr, 8, -1, false));
    for (int bits : {1, 16}) {
        const char* thrown = nullptr;
        try {
            gd.createImageHandle(bits == 1 ? 0 : 8, 2, bits, 2, table, rows, 8, -1, false);
        } catch (const char* text) {
            thrown = text;
        }
        EXPECT_STREQ("Unable to create GD image with color table.", thrown);
    }
}
