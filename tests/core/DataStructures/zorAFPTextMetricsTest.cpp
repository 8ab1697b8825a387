// Character metrics of an AFP character set as the text of one code page
// meets them: byte to GCGID to metrics, the set's increment rules, and the
// scale of absolute and relative metric units.

#include <gtest/gtest.h>

#include "vmrRasterFontText.h"
#include "zorAFPTextMetrics.h"
#include "zorFontMetrics.h"
#include "zorIPSFontRepresentation.h"

namespace {
class AFPTextMetricsTest : public vmrRasterFontText {};
} // namespace

TEST_F(AFPTextMetricsTest, BytesReachTheirCharactersThroughTheCodePage)
{
    zorTextObject* text = run(0, 0, "Hi");
    zorAFPTextMetrics metrics(text);
    delete text;
    ASSERT_TRUE(metrics.isValid());
    EXPECT_EQ(set.get(), metrics.getCharacterSet());
    zorAFPCharMetrics* h = metrics.getCharMetrics(vmrEbcdic("H")[0]);
    ASSERT_NE(nullptr, h);
    EXPECT_STREQ(vmrFocaGcgid(glyphOf('H')).c_str(), h->getId());
    EXPECT_EQ(nullptr, metrics.getCharMetrics(vmrEbcdic("7")[0])) << "no GCGID in the code page";
    EXPECT_EQ(0x40, metrics.getSpaceCodePoint());

    // Absolute units at the set's own resolution are the page's units;
    // bytes without metrics add nothing and are counted.
    int missing = 0;
    const vmrBytes bytes = vmrEbcdic("Hi 7");
    EXPECT_DOUBLE_EQ(widthOf("Hi "), metrics.getTextWidth(bytes.data(), 4, 240, 0, &missing));
    EXPECT_EQ(1, missing);
    EXPECT_DOUBLE_EQ(widthOf("Hi") + 25, metrics.getTextWidth(bytes.data(), 3, 240, 25));
    EXPECT_DOUBLE_EQ(widthOf("Hi") / 2.0, metrics.getTextWidth(bytes.data(), 2, 120, 0));
}

TEST_F(AFPTextMetricsTest, IncrementRulesAndRelativeUnits)
{
    auto* fontMetrics = dynamic_cast<zorAFPFontMetrics*>(set->getIPFontRepresentation()->getFontMetrics());
    ASSERT_NE(nullptr, fontMetrics);
    zorAFPTextMetrics metrics(set.get(), &codePage);
    const unsigned char H = vmrEbcdic("H")[0], i = vmrEbcdic("i")[0];
    metrics.getCharMetrics(H)->setWidth(0, 500);
    fontMetrics->setMaxCharInc(0, 480);
    EXPECT_EQ(480, metrics.getCharIncrement(H)) << "never beyond the set's maximum";
    fontMetrics->setUniformCharIncrement(0, true);
    EXPECT_EQ(480, metrics.getCharIncrement(i)) << "uniform increments";

    // Thousandths of the em at the font's height; a height of 0 counts as
    // 10 points.
    auto* rep = static_cast<zorIPSFontRepresentation*>(set->getIPFontRepresentation());
    rep->setRelativeMetricUnitBase(true);
    for (int height : {100, 0}) {
        set->setHeight(height);
        zorAFPTextMetrics relative(set.get(), &codePage);
        EXPECT_NEAR(20.83, 500 * relative.getMetricScale(300), 0.01) << height;
    }
    set->setHeight(120);
    zorAFPTextMetrics twelve(set.get(), &codePage);
    EXPECT_NEAR(25.0, 500 * twelve.getMetricScale(300), 0.01);
}
