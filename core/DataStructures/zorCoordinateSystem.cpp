/*
 * Turns inline and baseline coordinates into native output coordinates and back by way of page
 * space. Each move mirrors the stored native position into page space, changes the one page
 * coordinate its axis runs along, and mirrors the point back. Both extents and the origin enter
 * this arithmetic, so they must be set before any position that depends on them.
 */
#include "zorCoordinateSystem.h"

namespace {
int validOrientation(int o)
{
    return (o == 0 || o == 90 || o == 180 || o == 270) ? o : 0;
}
} // namespace

zorCoordinateSystem::zorCoordinateSystem()
{
    initialize();
}

zorCoordinateSystem::~zorCoordinateSystem()
{
}

void zorCoordinateSystem::initialize()
{
    nativePos = _zorFloatPoint{0, 0};
    iOrientation = 0;
    bOrientation = 90;
    iExtent = 0;
    bExtent = 0;
    resolution = 0;
    origin = ORIGIN_TOP_LEFT;
}

void zorCoordinateSystem::setIAxisOrientation(int o)
{
    iOrientation = validOrientation(o);
}

void zorCoordinateSystem::setBAxisOrientation(int o)
{
    bOrientation = validOrientation(o);
}

void zorCoordinateSystem::setNativeAxisOrgin(int o)
{
    origin = (o >= ORIGIN_BOTTOM_LEFT && o <= ORIGIN_TOP_RIGHT) ? o : ORIGIN_TOP_LEFT;
}

_zorFloatPoint zorCoordinateSystem::flip(_zorFloatPoint p) const
{
    // With a B extent of 1000 and a bottom-left origin, y 200 becomes 800, and a second flip turns
    // 800 back into 200.
    if (origin == ORIGIN_BOTTOM_RIGHT || origin == ORIGIN_TOP_RIGHT)
        p.x = iExtent - p.x;
    if (origin == ORIGIN_BOTTOM_LEFT || origin == ORIGIN_BOTTOM_RIGHT)
        p.y = bExtent - p.y;
    return p;
}

float zorCoordinateSystem::axisCoordinate(_zorFloatPoint page, int orientation) const
{
    switch (orientation) {
    case 90:
        return page.y;
    case 180:
        return iExtent - page.x;
    case 270:
        return bExtent - page.y;
    default:
        return page.x;
    }
}

void zorCoordinateSystem::setAxisCoordinate(_zorFloatPoint& page, int orientation, float v) const
{
    switch (orientation) {
    case 90:
        page.y = v;
        break;
    case 180:
        page.x = iExtent - v;
        break;
    case 270:
        page.y = bExtent - v;
        break;
    default:
        page.x = v;
        break;
    }
}

void zorCoordinateSystem::absoluteMoveInline(float v)
{
    _zorFloatPoint page = flip(nativePos);
    setAxisCoordinate(page, iOrientation, v);
    nativePos = flip(page);
}

void zorCoordinateSystem::absoluteMoveBaseline(float v)
{
    _zorFloatPoint page = flip(nativePos);
    setAxisCoordinate(page, bOrientation, v);
    nativePos = flip(page);
}

void zorCoordinateSystem::relativeMoveInline(float d)
{
    _zorFloatPoint page = flip(nativePos);
    setAxisCoordinate(page, iOrientation, axisCoordinate(page, iOrientation) + d);
    nativePos = flip(page);
}

void zorCoordinateSystem::relativeMoveBaseline(float d)
{
    _zorFloatPoint page = flip(nativePos);
    setAxisCoordinate(page, bOrientation, axisCoordinate(page, bOrientation) + d);
    nativePos = flip(page);
}

_zorFloatPoint zorCoordinateSystem::translatePoint(_zorFloatPoint ib) const
{
    _zorFloatPoint page = flip(nativePos);
    setAxisCoordinate(page, iOrientation, ib.x);
    setAxisCoordinate(page, bOrientation, ib.y);
    return flip(page);
}

_zorFloatPoint zorCoordinateSystem::translatePointAxis(_zorFloatPoint native) const
{
    _zorFloatPoint page = flip(native);
    return _zorFloatPoint{axisCoordinate(page, iOrientation), axisCoordinate(page, bOrientation)};
}
