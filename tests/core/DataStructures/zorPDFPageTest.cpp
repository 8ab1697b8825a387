// Whether a page of PDF input must be rendered or is one page-sized image.
#include <gtest/gtest.h>

#include <memory>

#include "vmrTestSupport.h"
#include "zorImageObject.h"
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
