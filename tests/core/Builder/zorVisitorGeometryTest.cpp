// Positioning and geometry services of the visitor base.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "vmrPageVisitor.h"
#include "vmrTestSupport.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorImgRecords.h"
#include "zorTextObject.h"

namespace {

// Sets up the coordinate system of the global pool before each test. With 1440 units to the inch,
// the extents 12240 and 15840 make a page of 8.5 x 11 inches. A text at 240 units per inch is
// scaled by 1440 / 240 = 6, the factor behind many numbers below.
class zorVisitorGeometryTest : public vmrRegistryTest {
protected:
    void SetUp() override
    {
        vmrRegistryTest::SetUp();
        cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
        cs->initialize();
        cs->setResolution(1440);
        cs->setIExtent(12240);
        cs->setBExtent(15840);
    }
    // Borrowed from the pool and not owned; the visitor moves the same object, so the tests read
    // positions from it.
    zorCoordinateSystem* cs = nullptr;
};

TEST(zorVisitorGeometry, ImageFitSize)
{
    // The size is bounded by whichever side meets the box first. For 400 x 100 in 100 x 10, the
    // full width would need a height of 25, so the height decides and gives 40 x 10. An image with
    // a zero side gets the box itself.
    const struct {
        _zorFloatPoint image, box, fit;
    } cases[] = {
        {{200, 100}, {50, 50}, {50, 25}},
        {{100, 200}, {50, 50}, {25, 50}},
        {{100, 100}, {50, 40}, {40, 40}},
        {{400, 100}, {100, 10}, {40, 10}},  // wide image, low box: height bounds
        {{100, 400}, {10, 100}, {10, 40}},  // tall image, narrow box: width bounds
        {{0, 100}, {50, 50}, {50, 50}},     // no aspect ratio to keep
    };
    for (const auto& c : cases) {
        _zorFloatPoint fit = zorVisitor::getImageFitSize(c.image, c.box);
        EXPECT_FLOAT_EQ(c.fit.x, fit.x) << c.image.x << "x" << c.image.y;
        EXPECT_FLOAT_EQ(c.fit.y, fit.y) << c.image.x << "x" << c.image.y;
    }
}

TEST(zorVisitorGeometry, InlineDirection)
{
    // The expected values fit one step back for each quarter turn: 2 at 90 gives 1. A result below
    // zero has four added, so 1 at 180 goes to -1 and then 3, and a result of 0 becomes 1, as for
    // 3 at 270. An angle of 45 is no quarter turn and changes nothing.
    const struct {
        int direction;
        unsigned short rotation;
        int expected;
    } cases[] = {{0, 0, 1}, {4, 0, 4}, {2, 90, 1}, {1, 90, 1}, {1, 180, 3}, {3, 270, 1}, {2, 45, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, zorVisitor::getInlineDirection(static_cast<CharacterDirection>(c.direction), c.rotation))
            << c.direction << " at " << c.rotation;
}

TEST(zorVisitorGeometry, ArcRotationAndAxes)
{
    // When p lies on the x axis, the rotation is 0 or 180 by its sign, and the axes are p.x and
    // q.y. When p lies on the y axis, it is 90 for a negative and 270 for a positive value, and
    // the axes are p.y and q.x. Signs are kept. In the third case 0.5 counts as 0, so p still lies
    // on the x axis. A slanted p is treated as rotation 0.
    const struct {
        _zorFloatPoint p, q;
        int rotation;
        float major, minor;
    } cases[] = {
        {{5, 0}, {0, 3}, 0, 5, 3},
        {{0, -3}, {-2, 0}, 90, -3, -2},
        {{-5, 0.5f}, {0, -3}, 180, -5, -3}, // compared as whole numbers
        {{0, 4}, {2, 0}, 270, 4, 2},
        {{1, 1}, {2, 2}, 0, 1, 2},
    };
    for (const auto& c : cases) {
        float major = 0, minor = 0;
        // No case expects -1, so a rotation of 0 must have been written by the call.
        int rotation = -1;
        zorVisitor::findArcRotationAndMajorMinorAxes(c.p, c.q, &major, &minor, &rotation);
        EXPECT_EQ(c.rotation, rotation);
        EXPECT_FLOAT_EQ(c.major, major);
        EXPECT_FLOAT_EQ(c.minor, minor);
    }
}

TEST(zorVisitorGeometry, BezierPointsIncludeBothEnds)
{
    vmrPageVisitor v;
    // Five points make four steps of t = 0.25. At the middle, x is (0 + 3 * 0 + 3 * 4 + 4) / 8 =
    // 2.
    v.computeBezierCurvePoints({0, 0}, {0, 0}, {4, 4}, {4, 4}, 5, false);
    ASSERT_EQ(5u, v.curve.size());
    // The first point starts the line and the later ones carry it on, so exactly one point may
    // have the mark unset.
    EXPECT_FALSE(v.curve[0].continuing);
    for (size_t i = 1; i < v.curve.size(); ++i)
        EXPECT_TRUE(v.curve[i].continuing);
    EXPECT_FLOAT_EQ(0, v.curve[0].x);
    EXPECT_FLOAT_EQ(2, v.curve[2].x); // symmetric curve: the middle at t = 0.5
    EXPECT_FLOAT_EQ(4, v.curve[4].x);
    EXPECT_FLOAT_EQ(4, v.curve[4].y);

    // Fewer than two points would divide by zero: the two ends are drawn.
    for (int count : {1, 0, -3}) {
        // The visitor gathers points over several calls, so the curve is emptied before each
        // count.
        v.curve.clear();
        v.computeBezierCurvePoints({1, 2}, {3, 4}, {5, 6}, {7, 8}, count, true);
        ASSERT_EQ(2u, v.curve.size()) << count;
        EXPECT_FLOAT_EQ(1, v.curve[0].x);
        EXPECT_FLOAT_EQ(8, v.curve[1].y);
    }
}

TEST(zorVisitorGeometry, PointsClampedIntoThePage)
{
    vmrPageVisitor v;
    v.setPage(100, 50, 240);
    // The border belongs to the page: (100, 50) stays and reports no change. The last case is out
    // on both axes, and one call corrects both.
    const struct {
        _zorFloatPoint in, out;
        bool changed;
    } cases[] = {{{-5, 10}, {0, 10}, true}, {{20, 60}, {20, 50}, true}, {{100, 50}, {100, 50}, false},
                 {{200, -1}, {100, 0}, true}};
    for (const auto& c : cases) {
        _zorFloatPoint p = c.in;
        EXPECT_EQ(c.changed, v.chkAndAdjustPoint(&p));
        EXPECT_FLOAT_EQ(c.out.x, p.x);
        EXPECT_FLOAT_EQ(c.out.y, p.y);
    }
}

TEST(zorVisitorGeometry, BitmapHelpers)
{
    // 16 x 3 bits cut to 8 x 2: the first byte of the first two rows.
    const unsigned char bits[] = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
    // A row of 16 bits takes two bytes with no padding, so the second row starts at index 2. The
    // size goes in as the old one and comes back as the new one.
    tagSIZE size{16, 3};
    // The result is a new array that the caller has to release.
    std::unique_ptr<unsigned char[]> cut(zorVisitor::trimDIBImage(bits, &size, tagSIZE{8, 2}));
    EXPECT_EQ(8, size.cx);
    EXPECT_EQ(2, size.cy);
    EXPECT_EQ(0x11, cut[0]);
    EXPECT_EQ(0x21, cut[1]);

    // Depths up to 8 give two to the power of the depth. At 24 bits there is no colour table, so
    // the count is 0.
    EXPECT_EQ(2, zorVisitor::getDIBNumColors(1));
    EXPECT_EQ(16, zorVisitor::getDIBNumColors(4));
    EXPECT_EQ(256, zorVisitor::getDIBNumColors(8));
    EXPECT_EQ(0, zorVisitor::getDIBNumColors(24));

    const char text[] = "abcabc";
    // The end pointer is not part of the range: the first c stands at index 2, so a range ending
    // at text + 2 misses it. Of the two in the full range, the first is returned.
    EXPECT_EQ(text + 2, zorVisitor::findCharPos(text, text + 6, 'c'));
    EXPECT_EQ(nullptr, zorVisitor::findCharPos(text, text + 2, 'c'));
    EXPECT_EQ(nullptr, zorVisitor::findCharPos(nullptr, text + 2, 'a'));
}

TEST_F(zorVisitorGeometryTest, IncludePositionIsConsumedOnce)
{
    vmrPageVisitor v;
    zorTextObject text;
    text.setUnitsPerInch(240);
    text.setIAbsolute(true);
    text.setBAbsolute(true);
    text.setAbsolutePos(100, 200);
    // The include position is added as it stands, without the factor of 6: the first move ends at
    // 660 and 1230, the second at 600 and 1200.
    text.setIncludePos(60, 30);
    v.moveAbsolutePosition(&text);
    _zorFloatPoint first = cs->getNativePos();
    EXPECT_FLOAT_EQ(100 * 6 + 60, first.x);
    EXPECT_FLOAT_EQ(200 * 6 + 30, first.y);
    v.moveAbsolutePosition(&text);
    _zorFloatPoint second = cs->getNativePos();
    EXPECT_FLOAT_EQ(600, second.x);
    EXPECT_FLOAT_EQ(1200, second.y);
}

TEST_F(zorVisitorGeometryTest, AbsoluteMovesMeasureAlongTheObjectsOwnAxes)
{
    // (i, b) = (100, 200) at 240 units per inch on a page of 12240 x 15840
    // at 1440: the axes start at the corner where both begin.
    const struct {
        // The scaled distances are 600 along i and 1200 along b. With i at 90 and b at 180, i runs
        // down from the top and gives y = 600, while b runs left from the right edge and gives x =
        // 12240 - 1200 = 11040.
        unsigned short iRot, bRot;
        float x, y;
    } cases[] = {
        {0, 90, 600, 1200},
        {90, 180, 12240 - 1200, 600},
        {180, 270, 12240 - 600, 15840 - 1200},
        {270, 0, 1200, 15840 - 600},
        {90, 90, 600, 1200}, // parallel axes: the page's
    };
    vmrPageVisitor v;
    for (const auto& c : cases) {
        zorTextObject text;
        text.setUnitsPerInch(240);
        text.setIAbsolute(true);
        text.setBAbsolute(true);
        text.setIAxisRot(c.iRot);
        text.setBAxisRot(c.bRot);
        text.setAbsolutePos(100, 200);
        v.moveAbsolutePosition(&text);
        EXPECT_FLOAT_EQ(c.x, cs->getNativeXPos()) << c.iRot;
        EXPECT_FLOAT_EQ(c.y, cs->getNativeYPos()) << c.iRot;
    }
}

TEST_F(zorVisitorGeometryTest, AbsolutePositionByAxisRotation)
{
    vmrPageVisitor v;
    zorTextObject text;
    text.setUnitsPerInch(1440);
    text.setIAbsolute(true);
    text.setBAbsolute(true);
    text.setIAxisRot(0);
    text.setBAxisRot(90);
    // The point comes in as an argument and needs no scaling at 1440 units per inch. The call also
    // moves the current position there, as the last check of this group shows.
    _zorFloatPoint p = v.getAbsolutePosition(&text, _zorFloatPoint{10, 20});
    EXPECT_FLOAT_EQ(10, p.x);
    EXPECT_FLOAT_EQ(20, p.y);
    EXPECT_FLOAT_EQ(10, cs->getNativeXPos());

    // A bottom-left origin measures y from the B extent.
    cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_BOTTOM_LEFT);
    p = v.getAbsolutePosition(&text, _zorFloatPoint{10, 20});
    EXPECT_FLOAT_EQ(15840 - 20, p.y);

    // An I rotation of 45 places nothing inline.
    cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_TOP_LEFT);
    text.setIAxisRot(45);
    p = v.getAbsolutePosition(&text, _zorFloatPoint{10, 20});
    EXPECT_FLOAT_EQ(0, p.x);
    // Without an object the result is the zero point, not the point passed in.
    EXPECT_EQ(0, v.getAbsolutePosition(nullptr, _zorFloatPoint{1, 1}).x);
}

TEST_F(zorVisitorGeometryTest, TransformedPointKeepsTheCurrentPosition)
{
    vmrPageVisitor v;
    // A position other than zero, so that a call which reset it would be noticed.
    cs->setNativePos(_zorFloatPoint{7, 8});
    // The third point is scaled by the first argument and added to the second: 100 + 2 * 5 = 110
    // and 200 + 2 * 10 = 220.
    _zorFloatPoint p = v.getTransformedPoint(2, _zorFloatPoint{100, 200}, _zorFloatPoint{5, 10});
    EXPECT_FLOAT_EQ(110, p.x);
    EXPECT_FLOAT_EQ(220, p.y);
    EXPECT_FLOAT_EQ(7, cs->getNativeXPos());
    EXPECT_FLOAT_EQ(8, cs->getNativeYPos());
}

TEST_F(zorVisitorGeometryTest, ContainerImageCorners)
{
    vmrPageVisitor v;
    v.setPage(12240, 15840, 1440);
    zorContainerObject container;
    container.setUnitsPerInch(1440);
    container.setAbsolutePos(100, 200);
    container.setSize(300, 400);
    // One call gives two results: the starting corner is returned, and the opposite one, 100 + 300
    // and 200 + 400, is left as the current position.
    _zorFloatPoint start = v.calculateNativePos(&container, false);
    EXPECT_FLOAT_EQ(100, start.x);
    EXPECT_FLOAT_EQ(200, start.y);
    EXPECT_FLOAT_EQ(400, cs->getNativeXPos()); // the far corner
    EXPECT_FLOAT_EQ(600, cs->getNativeYPos());
    start = v.calculateNativePos(&container, true);
    EXPECT_FLOAT_EQ(600, start.y); // the lower corner

    _zorFloatPoint objectEnd{0, 0}, imageEnd{0, 0};
    cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_BOTTOM_LEFT);
    // The object's end is its size alone, while the image's end includes the position. Neither is
    // turned over for the bottom-left origin, and that origin is in force again after the call.
    v.getObjImgEndPt(&container, &objectEnd, &imageEnd);
    EXPECT_FLOAT_EQ(300, objectEnd.x);
    EXPECT_FLOAT_EQ(400, objectEnd.y);
    EXPECT_FLOAT_EQ(400, imageEnd.x);
    EXPECT_FLOAT_EQ(600, imageEnd.y);
    EXPECT_EQ(zorCoordinateSystem::ORIGIN_BOTTOM_LEFT, cs->getNativeAxisOrgin());
    EXPECT_EQ(0, v.calculateNativePos(nullptr, true).x);
}

TEST_F(zorVisitorGeometryTest, ContainerPictureSpansItsOwnSizeAtItsOwnResolution)
{
    vmrPageVisitor v;
    v.setPage(12240, 15840, 1440);
    std::string tiff = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/g4.tif");
    ASSERT_FALSE(tiff.empty());
    zorContainerObject container;
    container.setObjectType(IOB_TIFF);
    // The container gets a heap copy of its own, which is not released here.
    unsigned char* copy = new unsigned char[tiff.size()];
    std::memcpy(copy, tiff.data(), tiff.size());
    container.setData(copy, static_cast<int64_t>(tiff.size()));
    container.setUnitsPerInch(1440);
    container.setAbsolutePos(100, 200);
    container.setSize(3000, 3000); // the area, not the picture
    const tagBITMAPINFOHEADER* header = container.getBitmapInfoHdr();
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(64, header->biWidth);
    EXPECT_EQ(8, header->biHeight);
    int perInch = container.getIPImgInfo()->XResolution;
    // The resolution is a divisor below, so a file without one stops the test here.
    ASSERT_GT(perInch, 0);
    v.calculateNativePos(&container, false);
    // The picture's 64 x 8 pixels are converted to page units at its own resolution. Had the area
    // been used, the corner would lie at 3100 and 3200. One unit of tolerance leaves room for
    // rounding.
    EXPECT_NEAR(100 + 64 * 1440.0 / perInch, cs->getNativeXPos(), 1);
    EXPECT_NEAR(200 + 8 * 1440.0 / perInch, cs->getNativeYPos(), 1);
}

} // namespace
