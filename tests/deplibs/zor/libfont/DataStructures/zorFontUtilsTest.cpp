/*
 * Checks the stateless font helpers: names for type codes, byte swapping and the replacement of
 * carriage returns in place.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zorFontUtils.h"

TEST(zorFontUtilsTest, TypeNames)
{
    EXPECT_STREQ("PFB(TYPE1 Data)", zorFontUtils::getFontTypeAsString(ZOR_FONT_PFB));
    EXPECT_STREQ("AFP Characterset", zorFontUtils::getFontTypeAsString(7));
    EXPECT_STREQ("AFP CodePage", zorFontUtils::getFontRepTypeAsString(ZOR_REP_AFP_CODEPAGE));
    EXPECT_STREQ("TrueType", zorFontUtils::getFontRepTypeAsString(ZOR_REP_TRUETYPE));
    EXPECT_STREQ("TYPE1", zorFontUtils::getFontTypeAsString(1));
    for (int unhandled : {8, 9, -1})
        EXPECT_STREQ("Unhandled font type", zorFontUtils::getFontTypeAsString(unhandled));
    // Font types and representation types are numbered separately: 1 is TYPE1 above but has no
    // name here.
    for (int unhandled : {1, 9, 10, -1})
        EXPECT_STREQ("Unhandled font type", zorFontUtils::getFontRepTypeAsString(unhandled));
}

TEST(zorFontUtilsTest, ByteOrderAndLineEnds)
{
    EXPECT_EQ(0x3412, zorFontUtils::SbyteRev(0x1234));
    EXPECT_EQ(0x44332211UL, zorFontUtils::LbyteRev(0x11223344UL));
    const unsigned short probe = 0x0102;
    EXPECT_EQ(*reinterpret_cast<const unsigned char*>(&probe) == 0x01, zorFontUtils::isBigEndian());

    unsigned char bytes[] = {0x41, 0x0D, 0x0A, 0x0D, 0x0D};
    // Each CR within the length becomes LF on its own, so a CR LF pair gives two LFs. The fifth
    // byte lies beyond the length of 4 and stays CR.
    EXPECT_EQ(bytes, zorFontUtils::cr2lf(bytes, 4));
    const unsigned char expected[] = {0x41, 0x0A, 0x0A, 0x0A, 0x0D};
    EXPECT_EQ(0, memcmp(expected, bytes, sizeof bytes));
    EXPECT_EQ(nullptr, zorFontUtils::cr2lf(nullptr, 4));
}
