/*
 * Checks that a Type 3 font takes over its glyph records, encoding text and bounding box, and that
 * its metrics return the values set. The tests free none of these, since a setter replaces the old
 * object and the font's end releases the last.
 */
#include <gtest/gtest.h>

#include "zorString.h"
#include "zorType3FontRepresentation.h"
#include "zorUtils.h"

namespace {

_zorFontCharInfo* info(const char* glyph)
{
    // Both the name and the 3 data bytes are allocated, so the record's owner can free them.
    return new _zorFontCharInfo{zorUtils::newText(glyph, strlen(glyph)), new unsigned char[3]{'E', 'I', '\n'}, 3};
}

} // namespace

TEST(zorType3FontRepresentationTest, RecordsBoxAndEncodingBelongToTheFont)
{
    zorType3FontRepresentation rep;
    EXPECT_EQ(ZOR_REP_TYPE3, rep.getType());
    EXPECT_FALSE(rep.hasVectorGlyph());
    rep.setCharInfoArr(new _zorFontCharInfo*[3]{info("ZORSPACE"), nullptr, info("LA010000")});
    rep.setCharInfoCount(3);
    EXPECT_STREQ("LA010000", rep.getCharInfoArr()[2]->glyphName);
    rep.setCharInfoArr(nullptr); // frees the records, keeps the count
    EXPECT_EQ(nullptr, rep.getCharInfoArr());
    EXPECT_EQ(3, rep.getCharInfoCount());
    // The count is still 3, so a new array needs three entries. Null entries are allowed and are
    // skipped on release.
    rep.setCharInfoArr(new _zorFontCharInfo*[3]{nullptr, info("LB010000"), nullptr});

    rep.setEncodeStream(new zorString(" 32 /ZORSPACE"));
    rep.setEncodeStream(new zorString(" 33 /LA010000"));
    EXPECT_STREQ(" 33 /LA010000", rep.getEncodeStream()->getValue());
    rep.setFontBBox(new double[4]{0, -200, 1000, 800});
    rep.setFontBBox(new double[4]{0, -250, 1000, 750});
    EXPECT_EQ(-250, rep.getFontBBox()[1]);
}

TEST(zorType3FontRepresentationTest, MetricsOfPdfGlyphs)
{
    zorType3CharMetrics c;
    EXPECT_EQ(0, c.getPresentationHeight());
    const double d1[6] = {500, 0, 10, -20, 480, 700};
    c.setCharmetrics(d1);
    EXPECT_EQ(0, memcmp(d1, c.getCharmetrics(), sizeof d1));
    c.setCSpace(-1.5f);
    EXPECT_FLOAT_EQ(-1.5f, c.getCSpace());

    zorType3FontMetrics m;
    EXPECT_EQ(0, m.getSpaceCharCodePoint());
    m.setSpaceCharIncrement(277.5f);
    EXPECT_FLOAT_EQ(277.5f, m.getSpaceCharIncrement());
}
