/*
 * Checks how a colour packs its bytes, matches other colours within a tolerance, converts between
 * colour forms and yields a spot colour code from its name. The matching tests set the colour
 * space, then the components, then evaluateToleranceRange, because the bounds are computed from
 * components already stored. The conversions are static and need no colour object.
 */
#include <gtest/gtest.h>

#include "zorColor.h"

namespace {

TEST(zorColorTest, GetRGBLaysTheBytesOutAsZeroRedGreenBlue)
{
    zorColor c;
    EXPECT_EQ(c.getRGB(), 0u);
    EXPECT_EQ(c.getName(), nullptr);
    c.setColorSpace(zorColor::SPACE_RGB);
    c.setRGB(0x11, 0x22, 0x33);
    // Blue 0x33 lands in the highest byte, then green 0x22 and red 0x11, with the lowest byte
    // zero.
    EXPECT_EQ(c.getRGB(), 0x33221100u);
    // Packed RGB (red in the low byte) is getRGB shifted right by 8.
    EXPECT_EQ(c.getRGB() >> 8, 0x332211u);
}

TEST(zorColorTest, ToleranceMatchesWithinTheRangeAndNotOutside)
{
    zorColor c;
    c.setName("Orange");
    c.setColorSpace(zorColor::SPACE_RGB);
    c.setRGB(250, 128, 5);
    c.evaluateToleranceRange(10);
    EXPECT_EQ(c.getLowerBound(0), 240);
    EXPECT_EQ(c.getUpperBound(0), 255); // limited to 255
    EXPECT_EQ(c.getLowerBound(2), 0);   // limited to 0
    // Both ends of a range count as matches. The ranges here are 240 to 255, 118 to 138 and 0 to
    // 15, and each value tested sits on an edge.
    EXPECT_TRUE(c.doesRGBMatch(240, 138, 0, true));
    EXPECT_TRUE(c.doesRGBMatch(255, 118, 15, true));
    EXPECT_FALSE(c.doesRGBMatch(239, 128, 5, true));
    EXPECT_FALSE(c.doesRGBMatch(250, 139, 5, true));
    EXPECT_FALSE(c.doesRGBMatch(250, 128, 16, true));
    EXPECT_FALSE(c.doesRGBMatch(251, 128, 5, false)); // exact without the flag
    EXPECT_TRUE(c.doesRGBMatch(250, 128, 5, false));
    // CMYK input is converted and compared within the ranges.
    EXPECT_TRUE(c.doesCMYKMatch(0, 127, 250, 5, false));
    // All-zero CMYK converts to white. Red 255 is within its range, but green 255 is above 138, so
    // one failing component rejects the colour.
    EXPECT_FALSE(c.doesCMYKMatch(0, 0, 0, 0, true));

    zorColor k;
    k.setColorSpace(zorColor::SPACE_CMYK);
    k.setCMYK(10, 20, 30, 40);
    k.evaluateToleranceRange(5);
    EXPECT_FALSE(k.doesRGBMatch(0, 0, 0, true)); // an RGB test never matches CMYK
    EXPECT_TRUE(k.doesCMYKMatch(15, 15, 35, 45, true));
    // With tolerance 5 the last component reaches from 35 to 45, so 46 is the first value outside.
    EXPECT_FALSE(k.doesCMYKMatch(15, 15, 35, 46, true));
    EXPECT_FALSE(k.doesCMYKMatch(11, 20, 30, 40, false));
}

TEST(zorColorTest, Conversions)
{
    unsigned char r, g, b;
    zorColor::CMYK2RGB(0, 0, 0, 0, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    zorColor::CMYK2RGB(255, 0, 128, 0, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 127); // 255 * (1 - 128/255) = 127
    zorColor::CMYK2RGB(0, 0, 0, 255, &r, &g, &b);
    EXPECT_EQ(r, 0);
    // Packed forms: cyan in the high byte in, red in the low byte out.
    EXPECT_EQ(zorColor::CMYK2RGB(0xFF000000L), 0xFFFF00L);
    // Blue carries the smallest weight in the grey value: 28 of 255 is about 0.11.
    EXPECT_EQ(zorColor::RGB2GS(0xFF0000), 28); // pure blue
    EXPECT_EQ(zorColor::RGB2GS(0xFFFFFF), 255);
    EXPECT_EQ(zorColor::CMYK2GS(0), 255);
    EXPECT_EQ(zorColor::HIGHLIGHT2RGB(1, 100), 0L);
    EXPECT_EQ(zorColor::HIGHLIGHT2RGB(1, 0), 0xFFFFFFL);
    // With the two lower bytes zero, the high byte comes back unchanged as the grey level.
    EXPECT_EQ(zorColor::CIELAB2GS(0x800000), 0x80);
}

TEST(zorColorTest, SpotColourValueByNameIgnoringCase)
{
    struct {
        const char* name;
        unsigned code;
    } cases[] = {{"Blue", 1},      {"RED", 2},      {"magenta", 3},  {"Pink", 3},
                 {"green", 4},     {"cyan", 5},     {"yellow", 6},   {"white", 7},
                 {"black", 8},     {"DarkBlue", 9}, {"orange", 10},  {"purple", 11},
                 {"darkgreen", 12}, {"darkcyan", 13}, {"mustard", 14}, {"Gray", 15},
                 {"brown", 16},    {"Medium", 0xFF08}, {"Default", 0}, {"teal", 0}};
    // Different names may share a code, as magenta and Pink do. A result of 0 does not tell a name
    // without a code from a colour with no name.
    for (auto& c : cases) {
        zorColor col;
        col.setName(c.name);
        EXPECT_EQ(col.getSpotColorValue(), c.code) << c.name;
    }
    zorColor unnamed;
    EXPECT_EQ(unnamed.getSpotColorValue(), 0u);
}

} // namespace
