#ifndef VMRRASTERPAGE_H
#define VMRRASTERPAGE_H

// A raster visitor on a white colour page of 400 x 300 units at 240 units
// an inch, drawn at 240 dots an inch: a unit is a pixel. The page is kept
// as a bitmap (operation mode 1) for the test to read once finished.
//
//   class MyTest : public vmrRasterPage<vmrTempDirTest> { ... };

#include <gtest/gtest.h>

#include <memory>

#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zorRasterVisitor.h"

template <class Base> class vmrRasterPage : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        ini()->setPageResolution(240);
        ini()->setColor(true);
        visitor.reset(new zorRasterVisitor());
        visitor->setOperationMode(zorVisitor::OPMODE_RASTER);
        ASSERT_EQ(1, visitor->initializeDoc(&document));
        page.setWidth(400);
        page.setHeight(300);
        page.setResolution(240);
        if (beginPageAtSetUp)
            visitor->initializePage(&page);
    }
    void TearDown() override
    {
        visitor.reset();
        Base::TearDown();
    }
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    void finish()
    {
        visitor->finalizePage();
        dib = visitor->getKeptPageDIB();
        ASSERT_NE(nullptr, dib);
    }
    // Any colour but white; nothing outside the page.
    bool ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= dib->Header->biWidth || y >= dib->Header->biHeight)
            return false;
        const unsigned char* p = dib->Bits + (static_cast<size_t>(y) * dib->Header->biWidth + x) * 3;
        return p[0] != 255 || p[1] != 255 || p[2] != 255;
    }

    zorDocument document{"doc", 0};
    zorPtocaPage page;
    std::unique_ptr<zorRasterVisitor> visitor;
    _zorImgDIB* dib = nullptr;
    // A fixture that gives the page its objects first begins it itself.
    bool beginPageAtSetUp = true;
};

#endif
