// Whether a page of PDF input must be rendered or is one page-sized image.
#include <gtest/gtest.h>

#include <memory>

#include "vmrTestSupport.h"
#include <cstdio>
#include <string>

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

// A US letter page (8.5 x 11 inches at 72) holding one image at 300 units
// per inch.
zorImageObject* image(unsigned short width, unsigned short height, int flip = 0)
{
    auto* i = new zorImageObject();
    i->setUnitsPerInch(300);
    i->setXSize(width);
    i->setYSize(height);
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
