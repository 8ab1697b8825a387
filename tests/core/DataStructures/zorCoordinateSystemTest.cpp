/*
 * Checks the mapping between inline and baseline positions and native page coordinates.
 * Orientations, extents and origin are set first, because every move and translation depends on
 * them. Moves change a stored native position, while translatePoint computes one directly and
 * translatePointAxis goes the opposite way, so the tests can compare the results with each other.
 */
#include <gtest/gtest.h>

#include "zorCoordinateSystem.h"

namespace {

TEST(zorCoordinateSystemTest, TranslatesAnAfpPointForABottomLeftOrigin)
{
    zorCoordinateSystem cs;
    EXPECT_EQ(cs.getIAxisOrientation(), 0);
    EXPECT_EQ(cs.getBAxisOrientation(), 90);
    EXPECT_EQ(cs.getNativeAxisOrgin(), zorCoordinateSystem::ORIGIN_TOP_LEFT);
    EXPECT_EQ(cs.getResolution(), 0);
    cs.setIExtent(1980);
    cs.setBExtent(2800);
    cs.setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_BOTTOM_LEFT);
    _zorFloatPoint p = cs.translatePoint(100, 50);
    EXPECT_FLOAT_EQ(p.x, 100);
    // With the origin at the bottom the baseline value is measured from the other edge: 2800 - 50
    // = 2750. The inline value stays as it is.
    EXPECT_FLOAT_EQ(p.y, 2750);

    cs.setNativeAxisOrgin(7); // unknown: top-left
    EXPECT_EQ(cs.getNativeAxisOrgin(), zorCoordinateSystem::ORIGIN_TOP_LEFT);
    cs.setIAxisOrientation(45); // unknown: 0
    EXPECT_EQ(cs.getIAxisOrientation(), 0);
    cs.setResolution(240);
    cs.initialize();
    EXPECT_EQ(cs.getIExtent(), 0);
    EXPECT_EQ(cs.getResolution(), 0);
}

// For every orientation pair and origin: an absolute move reads back, an
// increment adds, and translatePoint equals the two moves.
TEST(zorCoordinateSystemTest, MovesReadBackUnderEveryOrientationAndOrigin)
{
    // In each pair the baseline direction is 90 degrees on from the inline direction, wrapping
    // from 270 to 0.
    const int pairs[][2] = {{0, 90}, {90, 180}, {180, 270}, {270, 0}};
    for (const auto& pair : pairs) {
        for (int origin = 0; origin < 4; ++origin) {
            zorCoordinateSystem cs;
            cs.setIExtent(2000);
            cs.setBExtent(3000);
            cs.setIAxisOrientation(pair[0]);
            cs.setBAxisOrientation(pair[1]);
            cs.setNativeAxisOrgin(origin);
            // The start is not at zero, so an absolute move that wrongly added to the old position
            // would show up.
            cs.setNativePos(_zorFloatPoint{17, 23});
            cs.absoluteMoveInline(400);
            cs.absoluteMoveBaseline(700);
            _zorFloatPoint ib = cs.translatePointAxis(cs.getNativePos());
            EXPECT_FLOAT_EQ(ib.x, 400) << pair[0] << "/" << pair[1] << " origin " << origin;
            EXPECT_FLOAT_EQ(ib.y, 700) << pair[0] << "/" << pair[1] << " origin " << origin;

            _zorFloatPoint moved = cs.getNativePos();
            _zorFloatPoint direct = cs.translatePoint(400, 700);
            EXPECT_FLOAT_EQ(direct.x, moved.x);
            EXPECT_FLOAT_EQ(direct.y, moved.y);

            // These steps start from the position reached above: 400 + 25 = 425 inline and 700 -
            // 50 = 650 on the baseline.
            cs.incrementIValue(25);
            cs.relativeMoveBaseline(-50);
            ib = cs.translatePointAxis(cs.getNativePos());
            EXPECT_FLOAT_EQ(ib.x, 425) << pair[0] << "/" << pair[1] << " origin " << origin;
            EXPECT_FLOAT_EQ(ib.y, 650) << pair[0] << "/" << pair[1] << " origin " << origin;
        }
    }
}

} // namespace
