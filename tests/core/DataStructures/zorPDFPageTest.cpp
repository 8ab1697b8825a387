// Whether a page of PDF input must be rendered or is one page-sized image.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "vmrTestSupport.h"
#include <cstdio>
#include <sstream>
#include <string>

#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorPDFPage.h"
#include "zorReferenceObject.h"
#include "zorTextObject.h"

namespace {

// A US letter page (8.5 x 11 inches at 72) holding one image placed at
// width x height units of 300 per inch; its bitmap has a quarter of that
// in pels, which does not count.
zorImageObject* image(unsigned short width, unsigned short height, int flip = 0)
{
    auto* i = new zorImageObject();
    i->setUnitsPerInch(300);
    i->setSize(width, height);
    i->setXSize(static_cast<unsigned short>(width / 4));
    i->setYSize(static_cast<unsigned short>(height / 4));
    i->setFlip(flip);
    return i;
}

std::unique_ptr<zorPDFPage> letterPage()
{
    std::unique_ptr<zorPDFPage> page(new zorPDFPage());
    page->setSize(612, 792);
    page->setResolution(72);
    return page;
}

TEST(zorPDFPage, OnePageSizedImageNeedsNoRendering)
{
    const struct {
        unsigned short width, height;
        int flip;
        int rotation;
        bool rasterize;
    } cases[] = {
        {2550, 3300, 0, 0, false},
        {2550 + 150, 3300 - 150, 0, 0, false}, // half an inch off either way
        {2550 + 151, 3300, 0, 0, true},
        {2550, 3300 - 151, 0, 0, true},
        {2550, 3300, 1, 0, true},  // flipped
        {2550, 3300, 0, 90, true}, // rotated page
    };
    for (const auto& c : cases) {
        auto page = letterPage();
        page->addObject(image(c.width, c.height, c.flip));
        page->setPageRotation(c.rotation);
        EXPECT_EQ(c.rasterize, page->assertToBeRasterized()) << c.width << "x" << c.height;
    }
}

TEST(zorPDFPage, AnythingElseIsRendered)
{
    auto empty = letterPage();
    EXPECT_TRUE(empty->assertToBeRasterized());

    auto two = letterPage();
    two->addObject(image(2550, 3300));
    two->addObject(new zorTextObject());
    EXPECT_TRUE(two->assertToBeRasterized());

    auto text = letterPage();
    text->addObject(new zorTextObject());
    EXPECT_TRUE(text->assertToBeRasterized());

    // A reference stands for the image it places.
    std::unique_ptr<zorImageObject> shared(image(2550, 3300));
    auto referenced = letterPage();
    auto* reference = new zorReferenceObject();
    reference->setObject(shared.get());
    referenced->addObject(reference);
    EXPECT_FALSE(referenced->assertToBeRasterized());
    // ... at the size the reference places it.
    auto smaller = letterPage();
    auto* half = new zorReferenceObject();
    half->setObject(shared.get());
    half->setObjectSize(_zorFloatPoint{1275, 1650});
    smaller->addObject(half);
    EXPECT_TRUE(smaller->assertToBeRasterized());

    auto noResolution = letterPage();
    noResolution->setResolution(0);
    noResolution->addObject(image(2550, 3300));
    EXPECT_TRUE(noResolution->assertToBeRasterized());
}

} // namespace

namespace {

// A page of 2880 units an inch (12 units an output pel at 240).
std::unique_ptr<zorPDFPage> devicePage()
{
    std::unique_ptr<zorPDFPage> page(new zorPDFPage());
    page->setSize(24480, 31680);
    page->setResolution(2880);
    return page;
}

template <class T> T* boxed(T* object, float x0, float y0, float x1, float y1, bool rasterize, long colour = 0)
{
    object->setBBox(_zorFloatPoint{x0, y0}, _zorFloatPoint{x1, y1});
    object->setRasterize(rasterize);
    object->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    object->setForeColor(colour);
    return object;
}

// "x0,y0-x1,y1/objects" of each block.
std::string blocks(zorPDFPage* page)
{
    zorLinkedList<_RBBox>* list = page->getRasterBlocks();
    if (list == nullptr)
        return "none";
    std::string out;
    for (zorNode<_RBBox>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        const _RBBox* b = n->getInfo();
        char text[96];
        std::snprintf(text, sizeof text, "%s%g,%g-%g,%g/%d%s", out.empty() ? "" : " ", b->bbox->topLeft.x,
                      b->bbox->topLeft.y, b->bbox->bottomRight.x, b->bbox->bottomRight.y, b->objectCount,
                      b->singleColor ? "" : "m");
        out += text;
    }
    return out;
}

} // namespace

// Objects to rasterise grow blocks by what overlaps them or lies within the
// ROGTolerance (output pels); vectors only partly inside stay vectors.
TEST(zorPDFPage, RasterBlocksGroupWhatIsRendered)
{
    struct Case {
        int rog;
        const char* blocks;
    } cases[] = {{0, "100,100-200,200/1 201,100-300,200/1"}, {1, "100,100-300,200/2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rog);
        vmrResetRegistry();
        zorGlobalDSPool::getSingleton()->getIni()->setROGTolerance(c.rog);
        std::unique_ptr<zorPDFPage> page = devicePage();
        page->addObject(boxed(new zorAreaObject(), 100, 100, 200, 200, true));
        page->addObject(boxed(new zorAreaObject(), 201, 100, 300, 200, true));
        page->bindObjects();
        EXPECT_EQ(c.blocks, blocks(page.get()));
        // The objects' own boxes stay as they were.
        EXPECT_FLOAT_EQ(200, page->getObjectList()->getFirst()->getInfo()->getBBox()->bottomRight.x);
    }

    vmrResetRegistry();
    std::unique_ptr<zorPDFPage> page = devicePage();
    page->addObject(boxed(new zorLineObject(), 0, 0, 50, 10, false));
    page->bindObjects();
    EXPECT_EQ("none", blocks(page.get()));

    // A rule crossing the block is rasterised with it; another colour makes
    // the block many-coloured. A rule wholly inside a finished block joins
    // it too; a vector area reaching out of it does not.
    vmrResetRegistry();
    page = devicePage();
    zorAreaObject* shading = boxed(new zorAreaObject(), 100, 100, 400, 400, true);
    zorLineObject* crossing = boxed(new zorLineObject(), 50, 150, 450, 160, false, 0xFF);
    zorAreaObject* outside = boxed(new zorAreaObject(), 350, 350, 600, 600, false);
    // A plain rectangle stays a vector.
    outside->addObject(new zorLineObject());
    outside->setSubPathCount(1);
    outside->setPathRectangle(true);
    page->addObject(shading);
    page->addObject(crossing);
    page->addObject(outside);
    page->bindObjects();
    EXPECT_EQ("50,100-450,400/2m", blocks(page.get()));
    EXPECT_TRUE(crossing->hasTobeRasterized());
    EXPECT_FALSE(outside->hasTobeRasterized());
}

// A text's ink may reach past its advances (an italic's overhang, a big
// delimiter's stem): blocks hold its ink box, and a coded text whose ink
// reaches into a block goes with it, so that no block cuts a glyph.
TEST(zorPDFPage, RasterBlocksHoldTheInkOfText)
{
    vmrResetRegistry();
    zorGlobalDSPool::getSingleton()->getIni()->setROGTolerance(0);
    std::unique_ptr<zorPDFPage> page = devicePage();
    page->addObject(boxed(new zorAreaObject(), 100, 100, 200, 200, true));
    zorTextObject* text = boxed(new zorTextObject(), 210, 100, 300, 200, false);
    text->setInkBox(_BBox{{195, 90}, {305, 205}});
    page->addObject(text);
    page->bindObjects();
    EXPECT_EQ("100,90-305,205/2", blocks(page.get()));
    EXPECT_TRUE(text->hasTobeRasterized());
    // Its own box stays the advances'.
    EXPECT_FLOAT_EQ(210, text->getBBox()->topLeft.x);
}

// Boxes beyond any page (a page box of 1e50 points gives infinite ones),
// and boxes of no number, are compared on whole units without overflow:
// the page's blocks are still found.
TEST(zorPDFPage, BoxesBeyondAnyPageAreComparedWithoutOverflow)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const _BBox page{{0, 0}, {612, 792}}, endless{{-inf, -inf}, {inf, inf}};
    EXPECT_TRUE(isWithinOnWholeUnits(page, endless));
    EXPECT_FALSE(isWithinOnWholeUnits(endless, page));
    EXPECT_TRUE(isWithinOnWholeUnits(_BBox{{1e30f, 0}, {1e30f, 10}}, _BBox{{0, 0}, {inf, 10}}));
    EXPECT_TRUE(isWithinOnWholeUnits(_BBox{{nan, nan}, {nan, nan}}, page));

    vmrResetRegistry();
    std::unique_ptr<zorPDFPage> withEndless = devicePage();
    withEndless->addObject(boxed(new zorAreaObject(), 100, 100, 200, 200, true));
    withEndless->addObject(boxed(new zorAreaObject(), -inf, -inf, inf, inf, true));
    withEndless->bindObjects();
    EXPECT_NE("none", blocks(withEndless.get()));
}

// A block within another grown by the tolerance is absorbed, wherever it
// stands in the list; a block reaching out of the page is cut to it.
TEST(zorPDFPage, EmbeddedBlocksAreAbsorbed)
{
    vmrResetRegistry();
    zorGlobalDSPool::getSingleton()->getIni()->setROGTolerance(2);
    std::unique_ptr<zorPDFPage> page = devicePage();
    // An image 15 units off: beyond the one pel images are joined within,
    // inside the 24 units of the tolerance.
    page->addObject(boxed(new zorImageObject(), 415, 100, 420, 110, true));
    page->addObject(boxed(new zorAreaObject(), -10, 100, 400, 400, true));
    page->bindObjects();
    EXPECT_EQ("0,100-420,400/2m", blocks(page.get()));
}

namespace {

// An image of wide x high pels placed over placedWide x placedHigh units.
zorImageObject* pels(unsigned short wide, unsigned short high, int64_t placedWide, int64_t placedHigh, int depth = 8)
{
    auto* i = new zorImageObject();
    i->setXSize(wide);
    i->setYSize(high);
    i->setSize(placedWide, placedHigh);
    i->setIOCABitsPerPixel(static_cast<unsigned char>(depth));
    return i;
}

// The settings' table of the standard OCA colours, as a run loads it.
void standardColours()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->initAFPColorList();
    ini->processAFPColors();
}

} // namespace

// Images drawn from the page: colour spaces and depths the outputs cannot
// carry, colour-key masks, and hairlines unless they run across most of the
// page (the page is 24480 x 31680 units).
TEST(zorPDFPage, WhichImagesAreRendered)
{
    vmrResetRegistry();
    std::unique_ptr<zorPDFPage> page = devicePage();
    const struct {
        const char* what;
        zorImageObject* image;
        bool rasterize;
    } cases[] = {
        {"8 bits", pels(100, 100, 1000, 1000), false},
        {"1 bit", pels(100, 100, 1000, 1000, 1), false},
        {"2 bits", pels(100, 100, 1000, 1000, 2), true},
        {"16 bits", pels(100, 100, 1000, 1000, 16), true},
        {"one pel high across 80%", pels(100, 1, 24480 * 8 / 10, 12), false},
        {"one pel high across 50%", pels(100, 1, 24480 / 2, 12), true},
        {"one pel wide down 80%", pels(1, 100, 12, 31680 * 8 / 10), false},
        {"one pel wide down 50%", pels(1, 100, 12, 31680 / 2), true},
        {"one pel", pels(1, 1, 12, 12), false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<zorImageObject> owned(c.image);
        EXPECT_EQ(c.rasterize, page->hasImageTobeRasterized(c.image)) << c.what;
        EXPECT_EQ(c.rasterize, page->hasTobeRasterized(c.image)) << c.what;
    }
    std::unique_ptr<zorImageObject> keyed(pels(100, 100, 1000, 1000));
    keyed->setMaskType(MASK_COLOR_KEY);
    EXPECT_TRUE(page->hasImageTobeRasterized(keyed.get()));
    std::unique_ptr<zorImageObject> soft(pels(100, 100, 1000, 1000));
    soft->setMaskType(MASK_SOFT);
    EXPECT_FALSE(page->hasImageTobeRasterized(soft.get()));
    std::unique_ptr<zorImageObject> ycrcb(pels(100, 100, 1000, 1000));
    ycrcb->setFGColorSpace(static_cast<zorGraphicObject::zorColorSpace>(7));
    EXPECT_TRUE(page->hasImageTobeRasterized(ycrcb.get()));

    // Ends of clip areas always, lines and references never.
    zorEndControlObject end;
    EXPECT_TRUE(page->hasTobeRasterized(&end));
    zorLineObject line;
    EXPECT_FALSE(page->hasTobeRasterized(&line));
    zorReferenceObject reference;
    reference.setObject(keyed.get());
    EXPECT_FALSE(page->hasTobeRasterized(&reference));
}

class zorPDFPageLog : public vmrTempDirTest
{
};

// The vector budget counts the orders of the areas that stay vectors: with
// MaxVectorObjects 4, the first area of 3 orders stays, the second goes.
// The log tells the orders of every area and the budget used.
TEST_F(zorPDFPageLog, VectorBudgetCountsVectorAreas)
{
    zorGlobalDSPool::getSingleton()->getIni()->setMaxVectorObjects(4);
    vmrLogCapture log;
    log.open(dir, "page.log");
    std::unique_ptr<zorPDFPage> page = devicePage();
    zorAreaObject* areas[2];
    for (int i = 0; i < 2; ++i) {
        areas[i] = boxed(new zorAreaObject(), 100.0f + 1000 * i, 100, 200.0f + 1000 * i, 200, false);
        areas[i]->addObject(new zorLineObject());
        areas[i]->setSubPathCount(1);
        areas[i]->setPathRectangle(true);
        areas[i]->setGOCAObjectCount(3);
        page->addObject(areas[i]);
    }
    page->bindObjects();
    EXPECT_FALSE(areas[0]->hasTobeRasterized());
    EXPECT_TRUE(areas[1]->hasTobeRasterized());
    EXPECT_EQ(3, page->getGOCAObjectCount());
    const std::string lines = log.written();
    const size_t first = lines.find("\nFind bounding box for objects");
    const size_t last =
        lines.find("\nTotal GOCA orders on page: 6, GOCA orders allowed based on MaxVectorObject value: 3");
    ASSERT_NE(std::string::npos, first) << lines;
    ASSERT_NE(std::string::npos, last) << lines;
    EXPECT_LT(first, last);
}

// The standard OCA colours: RGB and CMYK found in the colour table; an image
// only when it is one bit a sample.
TEST(zorPDFPage, StandardColours)
{
    vmrResetRegistry();
    standardColours();
    zorLineObject red;
    red.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    red.setForeColor(0x0000FF);
    EXPECT_TRUE(zorPDFPage::isSOCAColor(&red));
    red.setForeColor(0x0101FE);
    EXPECT_FALSE(zorPDFPage::isSOCAColor(&red));
    zorLineObject magenta;
    magenta.setFGColorSpace(zorGraphicObject::COLOR_SPACE_CMYK);
    magenta.setForeColor(0x00FF0000);
    EXPECT_TRUE(zorPDFPage::isSOCAColor(&magenta));
    zorLineObject highlight;
    highlight.setFGColorSpace(zorGraphicObject::COLOR_SPACE_HIGHLIGHT);
    EXPECT_FALSE(zorPDFPage::isSOCAColor(&highlight));
}

namespace {

// The segments of a path written "M x y L x y C x1 y1 x2 y2 x y Z" (device
// units, as the page device makes them) into area.
void outlineInto(zorAreaObject* area, const char* outline)
{
    std::istringstream in(outline);
    std::string op;
    _zorFloatPoint current{0, 0};
    bool consecutive = false;
    while (in >> op) {
        if (op == "M") {
            in >> current.x >> current.y;
            consecutive = false;
        } else if (op == "L") {
            _zorFloatPoint to{};
            in >> to.x >> to.y;
            auto* line = new zorLineObject(current, to, static_cast<LineType>(9), 0, 0, MIX_OVERPAINT, MIX_LEAVE_ALONE);
            line->setConsecutive(consecutive);
            area->addObject(line);
            current = to, consecutive = true;
        } else if (op == "C") {
            auto* curve = new zorCurveObject();
            curve->addPoint(current);
            for (int i = 0; i < 3; ++i) {
                in >> current.x >> current.y;
                curve->addPoint(current);
            }
            curve->setConsecutive(consecutive);
            area->addObject(curve);
            consecutive = true;
        }
    }
}

// A clip area over the clip path box (its path's segments when outline is
// given), then the objects, then its end.
zorBeginControlObject* clipArea(zorPDFPage* page, float x0, float y0, float x1, float y1, int subPaths = 1,
                                eFillType fill = FILL_EVEN_ODD, bool rectangle = true, const char* outline = nullptr)
{
    auto* begin = new zorBeginControlObject();
    begin->setFlags(CTRL_CLIP_BEGIN | CTRL_PDF_MARK1 | CTRL_PDF_MARK2);
    auto* path = new zorAreaObject();
    path->setMinPoint(_zorFloatPoint{x0, y0});
    path->setMaxPoint(_zorFloatPoint{x1, y1});
    path->setSubPathCount(subPaths);
    path->setFillType(fill);
    path->setPathRectangle(rectangle);
    if (outline != nullptr)
        outlineInto(path, outline);
    begin->setClipObject(path);
    begin->setBBox(_zorFloatPoint{x0, y0}, _zorFloatPoint{x1, y1});
    page->addObject(begin);
    return begin;
}

zorEndControlObject* clipEnd(zorPDFPage* page, zorBeginControlObject* begin)
{
    auto* end = new zorEndControlObject();
    end->setFlags(CTRL_CLIP_END);
    end->setBeginControlRef(begin);
    page->addObject(end);
    return end;
}

zorLineObject* rule(float x0, float y0, float x1, float y1, long colour = 0x0000FF)
{
    return boxed(new zorLineObject(), x0, y0, x1, y1, false, colour);
}

} // namespace

namespace {

// A circle of radius 200 about (300, 300) in four Bezier quarters.
const char* const kCircle = "M 500 300 C 500 410.46 410.46 500 300 500 C 189.54 500 100 410.46 100 300 "
                            "C 100 189.54 189.54 100 300 100 C 410.46 100 500 189.54 500 300";
// The box 100-500 with corners rounded by 60.
const char* const kRounded = "M 160 100 L 440 100 C 473.14 100 500 126.86 500 160 L 500 440 "
                             "C 500 473.14 473.14 500 440 500 L 160 500 C 126.86 500 100 473.14 100 440 "
                             "L 100 160 C 100 126.86 126.86 100 160 100";
// Five points drawn as one line through every second point (its middle
// pentagon wound twice), spanning the box 100-500 across.
const char* const kStar = "M 300 100 L 417.56 461.80 L 109.79 238.20 L 490.21 238.20 L 182.44 461.80 L 300 100";

} // namespace

// A clip area is drawn from the page only when its path really cuts what it
// holds; then its block is the clip path's box met with its content's.
TEST(zorPDFPage, ClipAreasThatCutTheirContent)
{
    const struct {
        const char* what;
        float clip[4];
        int subPaths;
        eFillType fill;
        float content[4];
        bool rasterize;
        const char* blocks;
        const char* outline;
    } cases[] = {
        {"content inside", {100, 100, 500, 500}, 1, FILL_EVEN_ODD, {200, 200, 300, 210}, false, "none", nullptr},
        {"content crossing", {100, 100, 500, 500}, 1, FILL_EVEN_ODD, {50, 200, 300, 210}, true, "100,200-300,210/1", nullptr},
        {"within the tolerance (2 pels, 24 units)", {100, 100, 500, 500}, 1, FILL_EVEN_ODD, {80, 200, 300, 210},
         false, "none", nullptr},
        {"two sub-paths, non-zero winding", {100, 100, 500, 500}, 2, FILL_NON_ZERO, {200, 200, 300, 210}, true,
         "200,200-300,210/1", nullptr},
        {"two sub-paths, even-odd", {100, 100, 500, 500}, 2, FILL_EVEN_ODD, {200, 200, 300, 210}, false, "none", nullptr},
        {"a clip path without width", {100, 100, 100.5f, 500}, 2, FILL_NON_ZERO, {50, 200, 300, 210}, false, "none", nullptr},
        {"the page's rectangle", {0, 0, 24480, 31680}, 1, FILL_EVEN_ODD, {-50, 200, 300, 210}, false, "none", nullptr},
        // A curve or a polygon that is not its own box cuts what lies in a
        // corner of its box: judged by the path, not by the box.
        {"a circle, content in a corner of its box", {100, 100, 500, 500}, 1, FILL_NON_ZERO, {110, 110, 150, 120},
         true, "110,110-150,120/1", kCircle},
        {"a circle, content near its middle", {100, 100, 500, 500}, 1, FILL_NON_ZERO, {250, 295, 350, 305}, false,
         "none", kCircle},
        {"a rectangle turned 45 degrees", {100, 100, 500, 500}, 1, FILL_NON_ZERO, {110, 110, 150, 120}, true,
         "110,110-150,120/1", "M 300 100 L 500 300 L 300 500 L 100 300 L 300 100"},
        {"a rounded rectangle, content in its corner", {100, 100, 500, 500}, 1, FILL_NON_ZERO, {101, 101, 130, 110},
         true, "101,101-130,110/1", kRounded},
        {"a star by the even-odd rule, content in its middle", {100, 100, 500, 500}, 1, FILL_EVEN_ODD,
         {280, 290, 320, 300}, true, "280,290-320,300/1", kStar},
        {"a star by the nonzero rule, content in its middle", {100, 100, 500, 500}, 1, FILL_NON_ZERO,
         {280, 290, 320, 300}, false, "none", kStar},
        {"a star, content in a corner of its box", {100, 100, 500, 500}, 1, FILL_NON_ZERO, {110, 480, 150, 490}, true,
         "110,480-150,490/1", kStar},
        {"a rectangle drawn as its path", {100, 100, 500, 500}, 1, FILL_NON_ZERO, {101, 101, 130, 110}, false, "none",
         "M 100 100 L 500 100 L 500 500 L 100 500 L 100 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vmrResetRegistry();
        standardColours();
        zorGlobalDSPool::getSingleton()->getIni()->setClipTolerance(2);
        std::unique_ptr<zorPDFPage> page = devicePage();
        zorBeginControlObject* begin =
            clipArea(page.get(), c.clip[0], c.clip[1], c.clip[2], c.clip[3], c.subPaths, c.fill, true, c.outline);
        zorLineObject* inside = rule(c.content[0], c.content[1], c.content[2], c.content[3]);
        page->addObject(inside);
        clipEnd(page.get(), begin);
        page->bindObjects();
        EXPECT_EQ(c.rasterize, begin->hasTobeRasterized());
        EXPECT_EQ(c.blocks, blocks(page.get()));
        // One red rule: the clip area's colour is one standard colour.
        EXPECT_EQ(begin->isUniqueColor(), begin->isSOCAColor());
        EXPECT_TRUE(begin->isSOCAColor());
        EXPECT_EQ(0x0000FF, begin->getForeColor());
    }
}

// A clip area rendered whole is cut to the ink of its text within the clip
// path; whether the path cuts its content is judged on the advances.
TEST(zorPDFPage, ClipAreaRenderedWholeHoldsItsTextsInk)
{
    const struct {
        const char* what;
        int subPaths;
        const char* blocks;
    } cases[] = {
        {"two sub-paths, non-zero winding", 2, "190,195-310,215/1"},
        {"ink past the path, advances within", 1, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vmrResetRegistry();
        zorGlobalDSPool::getSingleton()->getIni()->setClipTolerance(0);
        std::unique_ptr<zorPDFPage> page = devicePage();
        zorBeginControlObject* begin = clipArea(page.get(), 100, 100, 500, 500, c.subPaths, FILL_NON_ZERO);
        zorTextObject* text = boxed(new zorTextObject(), 200, 200, 300, 210, false);
        text->setInkBox(_BBox{{190, 195}, {310, 215}});
        if (c.subPaths == 1)
            text->setInkBox(_BBox{{90, 195}, {310, 215}});
        page->addObject(text);
        clipEnd(page.get(), begin);
        page->bindObjects();
        EXPECT_EQ(c.blocks, blocks(page.get()));
    }
}

// What lies wholly outside the clip path is suppressed; a second colour
// ends the clip area's one colour; an object without box leaves the clip
// area to the ordinary analysis, so what must be rendered inside still gets
// its block.
TEST(zorPDFPage, ClipAreaContentWalk)
{
    vmrResetRegistry();
    zorGlobalDSPool::getSingleton()->getIni()->setClipTolerance(0);
    std::unique_ptr<zorPDFPage> page = devicePage();
    zorBeginControlObject* begin = clipArea(page.get(), 100, 100, 500, 500);
    zorLineObject* outside = rule(600, 600, 700, 610);
    zorLineObject* red = rule(50, 200, 300, 210);
    zorLineObject* green = rule(50, 300, 300, 310, 0x00FF00);
    page->addObject(outside);
    page->addObject(red);
    page->addObject(green);
    clipEnd(page.get(), begin);
    zorNode<zorGraphicObject>* node = page->getObjectList()->getFirst();
    EXPECT_TRUE(page->hasClipAreaTobeRasterized(&node));
    EXPECT_EQ(GOT_ENDCONTROL, node->getInfo()->getType());
    EXPECT_TRUE(outside->isSuppressed());
    EXPECT_FALSE(red->isSuppressed());
    EXPECT_FALSE(begin->isUniqueColor());
    EXPECT_FALSE(begin->isSOCAColor());
    ASSERT_NE(nullptr, begin->getBBox());
    EXPECT_FLOAT_EQ(100, begin->getBBox()->topLeft.x);
    EXPECT_FLOAT_EQ(310, begin->getBBox()->bottomRight.y);

    vmrResetRegistry();
    page = devicePage();
    begin = clipArea(page.get(), 100, 100, 500, 500);
    page->addObject(new zorLineObject()); // no box
    page->addObject(boxed(new zorAreaObject(), 50, 200, 300, 210, true));
    clipEnd(page.get(), begin);
    node = page->getObjectList()->getFirst();
    EXPECT_FALSE(page->hasClipAreaTobeRasterized(&node));
    EXPECT_EQ(begin, node->getInfo());
    page->bindObjects();
    EXPECT_FALSE(begin->hasTobeRasterized());
    EXPECT_EQ("50,200-300,210/1", blocks(page.get()));
}
