#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vmrPicture.h"
#include "vmrRasterPage.h"
#include "vmrTestSupport.h"
#include "../../deplibs/zor/libioca/General/iocaTestSupport.h"
#include "zorCell.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImageSegment.h"
#include "zorImgDIBUtils.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorPtocaPage.h"
#include "zorRasterImplementor.h"
#include "zorRasterVisitor.h"

namespace {

class RasterFigureTest : public vmrRasterPage<vmrTempDirTest> {
protected:
    // Absolute at (x, y) in units of 240 an inch, axes 0 and 90.
    template <class T> T* place(T* object, float x = 0, float y = 0)
    {
        object->setUnitsPerInch(240);
        object->setIAbsolute(true);
        object->setBAbsolute(true);
        object->setAbsolutePos(x, y);
        object->setIAxisRot(0);
        object->setBAxisRot(90);
        return object;
    }
    // An IOCA image placed at the origin, over an area of the given size,
    // holding bilevel rows (a byte a row and more, top first, 1 black) of
    // width x height pels at the given resolutions.
    void bilevelImage(zorImageObject* image, unsigned char mapping, tagSIZE area, int width, int height,
                      int xResolution, int yResolution, std::vector<unsigned char>& rows)
    {
        place(image);
        image->setImageType(4);
        image->setMappingOption(mapping);
        image->setFullImageSize(area);
        static unsigned char data[1] = {0};
        image->setImageBuffer(data, 1);
        _zorImgInfo info;
        info.Width = width;
        info.Height = height;
        info.BitsPerPixel = 1;
        info.XResolution = xResolution;
        info.YResolution = yResolution;
        info.Photometric = 0;
        image->setOPImgInfo(&info);
        image->setOPImageBuffer(rows.data(), rows.size());
    }
    std::string column(int x, int y0, int y1) const
    {
        std::string s;
        for (int y = y0; y <= y1; ++y)
            s += ink(x, y) ? '1' : '0';
        return s;
    }
    std::string row(int y, int x0, int x1) const
    {
        std::string s;
        for (int x = x0; x <= x1; ++x)
            s += ink(x, y) ? '1' : '0';
        return s;
    }

    std::vector<std::unique_ptr<zorBoxObject>> boxes;
};

} // namespace

// Rules grow down (I) or right (B) from their start by their width, at
// least a pixel; a rule that is not of type 153 and a removed one are not
// drawn; a GOCA line reaching off the page keeps its slope.
TEST_F(RasterFigureTest, RulesAndGocaLines)
{
    zorLineObject wide({10, 20}, 3, 90, 0, true);
    zorLineObject thin({10, 40}, 0, 90, 0, true);
    zorLineObject down({200, 10}, 2, 50, 0, false);
    zorLineObject notRule({10, 60}, 3, 90, 0, true);
    notRule.setLineType(LT_SOLID);
    zorLineObject removed({10, 80}, 3, 90, 0, true);
    removed.setRemove(true);
    for (zorLineObject* line : {&wide, &thin, &down, &notRule, &removed})
        visitor->writeLineObject(place(line, line->getAbsoluteXPos(), line->getAbsoluteYPos()));
    // A GOCA line from left of the page: through (50, 160) when nothing
    // moves its start onto the page edge.
    zorLineObject slanted({-50, 110}, {150, 210}, LT_SOLID, 0, 0, ColorMixType(0), ColorMixType(0));
    slanted.setGOCALine(true);
    visitor->writeLineObject(place(&slanted, -50, 110));
    finish();
    EXPECT_EQ("0111000", column(50, 19, 25));
    EXPECT_EQ("0100", column(50, 39, 42));
    EXPECT_EQ("011000", row(30, 199, 204));
    EXPECT_EQ("00", column(50, 60, 61));
    EXPECT_EQ("00", column(50, 80, 81));
    EXPECT_TRUE(ink(50, 160) || ink(50, 159) || ink(50, 161));
    EXPECT_FALSE(ink(50, 143));
}

// Markers fill a cell of MarkerWidth x MarkerHeight inches; a partial arc
// from 300 degrees with a sweep of 90 runs over 0 to 30 after its
// connecting line; a removed arc draws nothing.
TEST_F(RasterFigureTest, MarkersAndArcs)
{
    zorMarkerObject marker;
    marker.setSymbol(2); // a cross of the cell's width and height
    visitor->writeMarkerObject(place(&marker, 100, 100));

    zorPartialArcObject arc;
    place(&arc);
    arc.setCenter({300, 100});
    arc.setAxisPoints({0, 1}, {1, 0}); // minor, major: a circle
    arc.setMultiplier(30);
    arc.setStartAngle(300);
    arc.setSweepAngle(90);
    arc.setStartPoint({300, 100});
    arc.setLineType(LT_SOLID);
    arc.setLineWidth(1);
    visitor->writePartialArcObject(&arc);

    zorFullArcObject removed;
    place(&removed);
    removed.setCenter({300, 220});
    removed.setAxisPoints({0, 1}, {1, 0});
    removed.setMultiplier(30);
    removed.setRemove(true);
    visitor->writeFullArcObject(&removed);
    finish();

    EXPECT_EQ("0111111111111111111111111100", row(100, 87, 114)) << "24 wide at 240";
    EXPECT_EQ("0111111111111111111111111100", column(100, 87, 114)) << "24 high at 240";
    EXPECT_TRUE(ink(330, 100)) << "0 degrees";
    EXPECT_FALSE(ink(270, 100)) << "180 degrees";
    EXPECT_FALSE(ink(300, 70)) << "the top";
    EXPECT_FALSE(ink(300, 130)) << "the bottom";
    // The connecting line from the centre to where the arc starts, below
    // it (GOCA turns against the clock with y up): (315, 126).
    EXPECT_TRUE(ink(307, 113) || ink(308, 113)) << "the connecting line";
    EXPECT_TRUE(ink(315, 126) || ink(315, 125) || ink(315, 127));
    EXPECT_FALSE(ink(330, 220)) << "removed";
}

// A fillet of five points is three cubics through the midpoints of its
// inner points, starting at the first and ending at the last; two points
// make a straight line.
TEST_F(RasterFigureTest, Fillets)
{
    zorFilletObject five;
    place(&five);
    for (_zorFloatPoint p : {_zorFloatPoint{20, 200}, {60, 120}, {100, 200}, {140, 120}, {180, 200}})
        five.addPoint(p);
    five.setLineType(LT_SOLID);
    five.setLineWidth(1);
    visitor->writeFilletObject(&five);

    zorFilletObject two;
    place(&two);
    two.addPoint({250, 50});
    two.addPoint({350, 50});
    two.setLineType(LT_SOLID);
    two.setLineWidth(1);
    visitor->writeFilletObject(&two);
    finish();

    // M12 (80, 160) and M23 (120, 160) lie on the curve; P1 (60, 120) is
    // only pulled towards.
    auto near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(x + dx, y + dy))
                    return true;
        return false;
    };
    EXPECT_TRUE(near(20, 200));
    EXPECT_TRUE(near(80, 160));
    EXPECT_TRUE(near(120, 160));
    EXPECT_TRUE(near(180, 200));
    EXPECT_FALSE(near(60, 120));
    EXPECT_EQ(std::string(101, '1'), row(50, 250, 350));
}

// A full arc is P across and Q down: the major-axis point (P, 0) and the
// minor-axis point (0, Q) of 60 and 20 draw an ellipse 120 wide, 40 high.
TEST_F(RasterFigureTest, EllipseTakesPAcrossAndQDown)
{
    zorFullArcObject arc;
    place(&arc);
    arc.setCenter({200, 150});
    arc.setAxisPoints({0, 20}, {60, 0});
    arc.setLineType(LT_SOLID);
    arc.setLineWidth(1);
    visitor->writeFullArcObject(&arc);
    finish();
    // Each end within a pixel of its place, nothing beyond it.
    EXPECT_NE("000", row(150, 259, 261)) << "right end";
    EXPECT_NE("000", row(150, 139, 141)) << "left end";
    EXPECT_NE("000", column(200, 129, 131)) << "top";
    EXPECT_NE("000", column(200, 169, 171)) << "bottom";
    EXPECT_EQ("00", row(150, 263, 264));
    EXPECT_EQ("00", row(150, 136, 137));
    EXPECT_EQ("00", column(200, 126, 127));
    EXPECT_EQ("00", column(200, 173, 174));
}

// Between the area brackets figures trace outlines that the area fills by
// the even-odd rule in its colour: a box, an ellipse, a ring of two boxes
// (its hole stays white); pattern 15 and an area asking for its boundary
// stroke the outline; outside areas a box is filled only with its fill
// flag.
TEST_F(RasterFigureTest, AreasFillTheirOutlines)
{
    auto box = [&](float x0, float y0, float x1, float y1) {
        auto* b = place(new zorBoxObject());
        b->setCorners({x0, y0}, {x1, y1});
        b->setLineWidth(1);
        boxes.emplace_back(b);
        return b;
    };
    auto area = [&](PatternSymbolType pattern, bool boundary, const std::function<void()>& figures) {
        zorAreaObject a;
        place(&a);
        a.setPatternSymbol(pattern);
        a.setDrawBoundary(boundary);
        a.setLineWidth(1);
        visitor->beginAreaObject(&a);
        figures();
        visitor->endAreaObject(&a);
    };
    area(PS_SOLID, false, [&] { visitor->writeBoxObject(box(10, 10, 60, 60)); });
    zorFullArcObject ellipse;
    place(&ellipse);
    ellipse.setCenter({130, 35});
    ellipse.setAxisPoints({0, 20}, {50, 0});
    area(PS_SOLID, false, [&] { visitor->writeFullArcObject(&ellipse); });
    area(PS_SOLID, false, [&] {
        visitor->writeBoxObject(box(200, 10, 280, 90));
        visitor->writeBoxObject(box(220, 30, 260, 70));
    });
    // A triangle of GOCA lines, stroke only.
    std::vector<std::unique_ptr<zorLineObject>> lines;
    const _zorFloatPoint corners[] = {{20, 150}, {120, 150}, {70, 250}, {20, 150}};
    area(PS_NO_SHADING, false, [&] {
        for (int i = 0; i < 3; ++i) {
            lines.emplace_back(new zorLineObject(corners[i], corners[i + 1], LT_SOLID, 1, 0, ColorMixType(0),
                                                 ColorMixType(0)));
            lines.back()->setGOCALine(true);
            visitor->writeLineObject(place(lines.back().get(), corners[i].x, corners[i].y));
        }
    });
    zorBoxObject* filled = box(150, 150, 190, 190);
    filled->setFill(true);
    filled->setBoundary(false);
    visitor->writeBoxObject(filled);
    visitor->writeBoxObject(box(300, 150, 340, 190));
    finish();

    EXPECT_TRUE(ink(35, 35)) << "box area";
    EXPECT_TRUE(ink(130, 35) && ink(170, 35) && ink(130, 50)) << "ellipse area inside";
    EXPECT_FALSE(ink(130, 60) || ink(178, 50)) << "ellipse area outside";
    EXPECT_TRUE(ink(210, 50)) << "ring";
    EXPECT_FALSE(ink(240, 50)) << "ring's hole";
    EXPECT_FALSE(ink(70, 180)) << "stroke only";
    EXPECT_TRUE(ink(70, 150)) << "stroke only's edge";
    EXPECT_TRUE(ink(170, 170)) << "box with its fill flag";
    EXPECT_FALSE(ink(320, 170)) << "box without";
    EXPECT_TRUE(ink(300, 170)) << "its outline";
}

// Figures of a graphics area placed on the page are moved by the area's
// include position, each by its own: a line, a marker, a full arc and a
// fillet drawn at the area's origin land at (100, 150) on the page.
TEST_F(RasterFigureTest, FiguresFollowTheIncludePosition)
{
    const _zorFloatPoint include{100, 150};
    zorLineObject line({0, 0}, {40, 0}, LT_SOLID, 0, 0, ColorMixType(0), ColorMixType(0));
    line.setGOCALine(true);
    place(&line)->setIncludePos(include.x, include.y);
    visitor->writeLineObject(&line);

    zorMarkerObject marker;
    marker.setSymbol(2);
    place(&marker, 0, 40)->setIncludePos(include.x, include.y);
    visitor->writeMarkerObject(&marker);

    zorFullArcObject arc;
    place(&arc)->setIncludePos(include.x, include.y);
    arc.setCenter({100, 40});
    arc.setAxisPoints({0, 1}, {1, 0});
    arc.setMultiplier(20);
    arc.setLineType(LT_SOLID);
    arc.setLineWidth(1);
    visitor->writeFullArcObject(&arc);

    zorFilletObject fillet;
    place(&fillet)->setIncludePos(include.x, include.y);
    fillet.addPoint({150, 0});
    fillet.addPoint({190, 0});
    fillet.setLineType(LT_SOLID);
    fillet.setLineWidth(1);
    visitor->writeFilletObject(&fillet);
    finish();

    EXPECT_TRUE(ink(120, 150)) << "line";
    EXPECT_FALSE(ink(20, 0)) << "line at the page origin";
    EXPECT_TRUE(ink(100, 190)) << "marker";
    EXPECT_FALSE(ink(0, 40)) << "marker at the page origin";
    EXPECT_TRUE(ink(220, 190) || ink(219, 190) || ink(221, 190)) << "arc";
    EXPECT_FALSE(ink(120, 40) || ink(119, 40) || ink(121, 40)) << "arc at the page origin";
    EXPECT_TRUE(ink(270, 150)) << "fillet";
    EXPECT_FALSE(ink(170, 0)) << "fillet at the page origin";
}

// An IM image of 2400 x 1200 pels at 1440 units an inch covers 400 x 200
// units of a page at 240, its pels in the foreground colour.
TEST_F(RasterFigureTest, IMImageCoversItsArea)
{
    zorImageObject image;
    place(&image);
    image.setUnitsPerInch(1440);
    image.setImageType(0);
    image.setFullImageSize({2400, 1200});
    image.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    image.setForeColor(0x0000FF); // red
    auto* cell = new zorCell();
    cell->setCellSize({2400, 1200});
    const uint64_t length = 2400 / 8 * 1200;
    auto* pels = new unsigned char[length];
    std::memset(pels, 0xFF, length);
    cell->setData(pels, length);
    image.addCell(cell);
    visitor->writeImageObject(&image);
    finish();
    EXPECT_EQ("10", row(199, 399, 400));
    EXPECT_EQ("10", column(399, 199, 200));
    const unsigned char* p = dib->Bits + (10 * 400 + 10) * 3;
    EXPECT_EQ(255, p[0]);
    EXPECT_EQ(0, p[1]);
    EXPECT_EQ(0, p[2]);
}

// bim.afp's tiled CMYK image, scaled to one page pixel a pel, matches
// within JPEG tolerance djpeg of the RGB JPEG the IOCA library makes of its
// four bands.
TEST_F(RasterFigureTest, BandedIocaImageMatchesItsRgbJpeg)
{
    const Bytes segment = iocaSegmentOf("bim.afp");
    zorImageObject tile;
    tile.setImageType(zorImageObject::IMG_IOCA);
    tile.setImageBuffer(segment.data(), segment.size());
    tile.createOPImageForPDF();
    ASSERT_NE(nullptr, tile.getOPImageSegmentList());
    zorImageSegment* band = tile.getOPImageSegmentList()->getFirst()->getInfo();
    ASSERT_NE(nullptr, band->getOPImageBuffer());
    const std::string jpeg = path("tile.jpg");
    ASSERT_TRUE(vmrWriteFile(jpeg, Bytes(band->getOPImageBuffer(), band->getOPImageBuffer() + band->getOPImageLength())));
    std::string pnm;
    if (FILE* p = popen(("djpeg -pnm " + jpeg).c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            pnm.append(buffer, n);
        pclose(p);
    }
    const vmrPicture theirs = vmrReadNetpbm(pnm);
    ASSERT_EQ(711u, theirs.width);
    ASSERT_EQ(497u, theirs.height);

    zorImageObject image;
    place(&image);
    image.setImageType(zorImageObject::IMG_IOCA);
    image.setImageBuffer(segment.data(), segment.size());
    image.setFullImageSize({711, 497});
    image.setMappingOption(0x20);
    visitor->writeImageObject(&image);
    finish();
    // The page shows the image's top-left 400 x 300 pels.
    vmrPicture ours, part;
    ours.width = part.width = 400;
    ours.height = part.height = 300;
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 400; ++x)
            for (int c = 0; c < 3; ++c) {
                ours.rgb.push_back(dib->Bits[(static_cast<size_t>(y) * 400 + x) * 3 + c]);
                part.rgb.push_back(theirs.rgb[(static_cast<size_t>(y) * 711 + x) * 3 + c]);
            }
    EXPECT_GT(vmrPSNR(ours, part), 28.0);
}

// The top-left corner of an image area of 300 x 200 at (1000, 500) under
// each rotation of its I axis.
TEST_F(RasterFigureTest, ImageCornerUnderRotation)
{
    struct Case {
        unsigned short rotation;
        float x, y;
    } cases[] = {{0, 1000, 500}, {90, 800, 500}, {180, 700, 300}, {270, 1000, 200}};
    for (const Case& c : cases) {
        zorImageObject image;
        place(&image);
        image.setFullImageSize({300, 200});
        image.setIAxisRot(c.rotation);
        zorCoordinateSystem* cs = visitor->getCoordinateSystem();
        cs->setIAxisOrientation(0);
        cs->setBAxisOrientation(90);
        cs->setNativePos({1000, 500});
        float x = 0, y = 0;
        visitor->calculateIOCAImagePosition(&image, &x, &y);
        EXPECT_FLOAT_EQ(c.x, x) << c.rotation;
        EXPECT_FLOAT_EQ(c.y, y) << c.rotation;
    }
}

// A positioned image (mapping 0) keeps its pixel size at its own
// resolutions, each direction at its own; an image turned by 90 puts its
// first pel at the top of its area.
TEST_F(RasterFigureTest, PositionedAndTurnedImages)
{
    zorImageObject image;
    std::vector<unsigned char> rows(38 * 150, 0xFF);
    bilevelImage(&image, 0, {300, 150}, 300, 150, 300, 150, rows);
    visitor->writeImageObject(&image);
    _zorImgInfo info = *image.getOPImgInfo();

    // Two pels, black then white, turned by 90 into 10 x 20 at (300, 100).
    zorImageObject turned;
    place(&turned);
    turned.setRotation(90, 0);
    info.Width = 2;
    info.Height = 1;
    unsigned char pels[1] = {0x80};
    turned.setOPImgInfo(&info);
    turned.setOPImageBuffer(pels, 1);
    visitor->getBackEnd()->writeImage(zorGraphicObject::COLOR_SPACE_RGB, 0, 20, 10, 300, 100, &turned, -2,
                                      ColorMixType(5), 0);
    finish();
    EXPECT_EQ("10", column(100, 239, 240)) << "240 high: 150 pels at 150";
    EXPECT_EQ("10", row(100, 239, 240)) << "240 wide: 300 pels at 300";
    EXPECT_TRUE(ink(305, 104)) << "the first pel on top";
    EXPECT_FALSE(ink(305, 115));
}

// A bilevel tile replicated and trimmed over its area (mapping X'50') is
// drawn at its own size, repeated from the area's top left corner and cut
// at its right and bottom edges: an 8 x 8 tile over 20 x 20 pels inks the
// tile's pels and no others (it was stretched across the area, drawing
// bars).
TEST_F(RasterFigureTest, ReplicatedTileInksAsTheTileSays)
{
    const char* rows[8] = {"10000001", "01000000", "00100000", "00011000",
                           "00001000", "00000100", "00000010", "10000001"};
    std::vector<unsigned char> pels(8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] == '1')
                pels[static_cast<size_t>(y)] |= static_cast<unsigned char>(0x80 >> x);
    zorImageObject image;
    bilevelImage(&image, 0x50, {20, 20}, 8, 8, 240, 240, pels);
    visitor->writeImageObject(&image);
    finish();
    int wrong = 0;
    std::string drawn;
    for (int y = 0; y < 24; ++y, drawn += '\n')
        for (int x = 0; x < 24; ++x) {
            const int ax = x, ay = y;
            const bool inked = ax >= 0 && ay >= 0 && ax < 20 && ay < 20 && rows[ay % 8][ax % 8] == '1';
            wrong += ink(x, y) != inked ? 1 : 0;
            drawn += ink(x, y) ? '#' : '.';
        }
    EXPECT_EQ(0, wrong) << drawn;
}

// Bitmaps copied at a pixel position paint every pel: black and palette
// entry 0 stay, over any page.
TEST_F(RasterFigureTest, BitmapsPaintEveryPel)
{
    zorRasterImplementor* gd = visitor->getBackEnd();
    gd->writeRectangle({0, 0}, {399, 299}, zorGraphicObject::COLOR_SPACE_RGB, 0x808080, true);
    std::unique_ptr<_zorImgDIB> colour(zorImgDIBUtils::createDIB(2, 1, 24, 240, 240, 0, nullptr, 0));
    ASSERT_NE(nullptr, colour);
    const unsigned char rgb[6] = {0, 0, 0, 255, 0, 0};
    std::memcpy(colour->Bits, rgb, sizeof rgb);
    gd->writeImage(colour.get(), 10, 10);
    std::unique_ptr<_zorImgDIB> mono(zorImgDIBUtils::createDIB(8, 1, 1, 240, 240, 0, nullptr, 0));
    ASSERT_NE(nullptr, mono);
    mono->ColorTable[0] = {0, 0, 0, 0};
    mono->ColorTable[1] = {255, 255, 255, 0};
    mono->Bits[0] = 0x0F;
    gd->writeImage(mono.get(), 20, 10);
    finish();
    auto pixel = [&](int x, int y) {
        const unsigned char* p = dib->Bits + (static_cast<size_t>(y) * 400 + x) * 3;
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
        return std::string(text);
    };
    EXPECT_EQ("808080", pixel(9, 10));
    EXPECT_EQ("000000", pixel(10, 10));
    EXPECT_EQ("FF0000", pixel(11, 10));
    EXPECT_EQ("000000", pixel(20, 10)) << "entry 0";
    EXPECT_EQ("FFFFFF", pixel(27, 10));
}

TEST_F(RasterFigureTest, ContainerWithoutOutputImage)
{
    zorContainerObject container;
    zorException* e = vmrThrown([&] { visitor->writeIntContainerObject(&container); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("E091: Output buffer of IOCA/IOB object ((NoName)) is null", vmrMessageOf(e));
}
