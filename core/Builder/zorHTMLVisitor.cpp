#include "zorHTMLVisitor.h"

#include "zorCoordinateSystem.h"

zorHTMLVisitor::zorHTMLVisitor()
{
    setVisitorType("html");
}

void zorHTMLVisitor::setCoordinateSystemAxisOrigin()
{
    // Top left, y downward, as HTML lays out a page.
    if (coordinateSystem != nullptr)
        coordinateSystem->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_TOP_LEFT);
}
