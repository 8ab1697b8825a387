// zorVisitor: positioning and geometry services. Page objects carry their
// positions in their own units, relative to an include position and to the
// inline (I) and baseline (B) axis rotations of AFP; these services put them
// on the shared page coordinate system, in its resolution and with its
// origin, with the visitor's page offset added to absolute positions.
#include "zorVisitor.h"

#include <cstring>

#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorImgRecords.h"
#include "zorIPSPage.h"
#include "zorMedia.h"
#include "zorPage.h"
#include "zorRasterPage.h"

namespace {

zorCoordinateSystem* coordinates() { return zorGlobalDSPool::getSingleton()->getCoordinateSystem(); }

// Coordinate-system units per object unit; objects without units count as
// being in the coordinate system's own.
float scaleOf(zorCoordinateSystem* cs, unsigned short unitsPerInch)
{
    return unitsPerInch != 0 ? static_cast<float>(cs->getResolution()) / unitsPerInch : 1.0f;
}

// An include position as (I, B) under the current axis orientations. The
// native origin does not enter: callers measure from the bottom themselves
// where the origin asks for it.
_zorFloatPoint axisPoint(zorCoordinateSystem* cs, _zorFloatPoint p)
{
    int origin = cs->getNativeAxisOrgin();
    cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_TOP_LEFT);
    _zorFloatPoint t = cs->translatePointAxis(p);
    cs->setNativeAxisOrgin(origin);
    return t;
}

// Moves the current position to (i, b) with the page offset added to each.
void moveTo(zorCoordinateSystem* cs, float i, float b, tagSIZE offset)
{
    cs->absoluteMoveInline(i);
    if (offset.cx != 0)
        cs->incrementIValue(static_cast<float>(offset.cx));
    cs->absoluteMoveBaseline(b);
    if (offset.cy != 0)
        cs->incrementBValue(static_cast<float>(offset.cy));
}

// Moves the current position to an object's absolute position (scaled
// object units plus the translated include position).
void moveToAbsolute(zorCoordinateSystem* cs, zorGraphicObject* object, float scale, _zorFloatPoint t,
                    tagSIZE offset)
{
    moveTo(cs, object->getAbsoluteXPos() * scale + t.x, object->getAbsoluteYPos() * scale + t.y, offset);
}

// Sets the coordinate of the axis rotation to origin +/- value, with the
// page offset of that direction.
void placeAlong(_zorFloatPoint& result, unsigned short rotation, float origin, float value, tagSIZE offset)
{
    switch (rotation) {
    case 0:
        result.x = origin + value + static_cast<float>(offset.cx);
        break;
    case 90:
        result.y = origin + value + static_cast<float>(offset.cy);
        break;
    case 180:
        result.x = origin - value - static_cast<float>(offset.cx);
        break;
    case 270:
        result.y = origin - value - static_cast<float>(offset.cy);
        break;
    default:
        break;
    }
}

} // namespace

void zorVisitor::moveAbsolutePosition(zorGraphicObject* object)
{
    if (object == nullptr)
        return;
    zorCoordinateSystem* cs = coordinates();
    float scale = scaleOf(cs, object->getUnitsPerInch());
    // Absolute coordinates are measured along the object's own axes: a run
    // at 90 degrees has its inline coordinate down the page and its baseline
    // coordinate leftward from the right edge. Axes that are not at right
    // angles to each other measure along the page's.
    int iRot = object->getIAxisRot();
    int bRot = object->getBAxisRot();
    bool turned = (iRot == 90 || iRot == 180 || iRot == 270) &&
                  (bRot == (iRot + 90) % 360 || bRot == (iRot + 270) % 360);
    cs->setIAxisOrientation(turned ? iRot : 0);
    cs->setBAxisOrientation(turned ? bRot : 90);
    if (object->isIAbsolute())
        cs->absoluteMoveInline(object->getAbsoluteXPos() * scale);
    if (object->isBAbsolute())
        cs->absoluteMoveBaseline(object->getAbsoluteYPos() * scale);
    // The include position and the page offset shift the page coordinates
    // that were just set.
    int iAxis = cs->getIAxisOrientation();
    int bAxis = cs->getBAxisOrientation();
    bool xSet = (object->isIAbsolute() && (iAxis == 0 || iAxis == 180)) ||
                (object->isBAbsolute() && (bAxis == 0 || bAxis == 180));
    bool ySet = (object->isIAbsolute() && (iAxis == 90 || iAxis == 270)) ||
                (object->isBAbsolute() && (bAxis == 90 || bAxis == 270));
    _zorFloatPoint include = object->getIncludePos();
    cs->setIAxisOrientation(0);
    cs->setBAxisOrientation(90);
    if (xSet)
        cs->incrementIValue(include.x + static_cast<float>(pageOffset.cx));
    if (ySet)
        cs->incrementBValue(include.y + static_cast<float>(pageOffset.cy));
    cs->setIAxisOrientation(iRot);
    cs->setBAxisOrientation(bRot);
    if (object->isIRelative())
        cs->relativeMoveInline(object->getRelativeXPos() * scale);
    if (object->isBRelative())
        cs->relativeMoveBaseline(object->getRelativeYPos() * scale);
    // The include position is consumed: each object is moved by it once.
    object->setIncludePos(0, 0);
}

_zorFloatPoint zorVisitor::getAbsolutePosition(zorGraphicObject* object, _zorFloatPoint point)
{
    _zorFloatPoint result{0, 0};
    if (object == nullptr)
        return result;
    zorCoordinateSystem* cs = coordinates();
    float scale = scaleOf(cs, object->getUnitsPerInch());
    cs->setIAxisOrientation(object->getIAxisRot());
    cs->setBAxisOrientation(object->getBAxisRot());
    _zorFloatPoint t = axisPoint(cs, object->getIncludePos());
    if (object->isTurnedAboutInclude()) {
        // Along each axis from the include position on the page: the
        // origin is the same point whichever way the axes turn.
        const _zorFloatPoint include = object->getIncludePos();
        const auto along = [&](unsigned short rotation, float value) {
            switch (rotation) {
            case 0: result.x = include.x + value + static_cast<float>(pageOffset.cx); break;
            case 90: result.y = include.y + value + static_cast<float>(pageOffset.cy); break;
            case 180: result.x = include.x - value + static_cast<float>(pageOffset.cx); break;
            case 270: result.y = include.y - value + static_cast<float>(pageOffset.cy); break;
            default: break;
            }
        };
        // Axes not at right angles to each other fall back to the page's.
        const unsigned short iRot = object->getIAxisRot() % 360, bRot = object->getBAxisRot() % 360;
        const bool square = (iRot % 90) == 0 && (bRot == (iRot + 90) % 360 || bRot == (iRot + 270) % 360);
        if (object->isIAbsolute())
            along(square ? iRot : 0, point.x * scale);
        if (object->isBAbsolute())
            along(square ? bRot : 90, point.y * scale);
        if (cs->getNativeAxisOrgin() == zorCoordinateSystem::ORIGIN_BOTTOM_LEFT)
            result.y = static_cast<float>(cs->getBExtent()) - result.y;
        cs->setNativePos(result);
        return result;
    }
    if (object->isIAbsolute())
        placeAlong(result, object->getIAxisRot(), t.x, point.x * scale, pageOffset);
    if (object->isBAbsolute())
        placeAlong(result, object->getBAxisRot(), t.y, point.y * scale, pageOffset);
    if (cs->getNativeAxisOrgin() == zorCoordinateSystem::ORIGIN_BOTTOM_LEFT)
        result.y = static_cast<float>(cs->getBExtent()) - result.y;
    cs->setNativePos(result);
    return result;
}

_zorFloatPoint zorVisitor::getTransformedPoint(float scale, _zorFloatPoint origin, _zorFloatPoint point)
{
    zorCoordinateSystem* cs = coordinates();
    _zorFloatPoint saved = cs->getNativePos();
    cs->setNativeXPos(point.x * scale + origin.x);
    if (pageOffset.cx != 0)
        cs->incrementIValue(static_cast<float>(pageOffset.cx));
    cs->setNativeYPos(point.y * scale + origin.y);
    if (pageOffset.cy != 0)
        cs->incrementBValue(static_cast<float>(pageOffset.cy));
    _zorFloatPoint result = cs->getNativePos();
    cs->setNativePos(saved);
    return result;
}

_zorFloatPoint zorVisitor::calculateNativePos(zorContainerObject* container, bool bottomStart)
{
    if (container == nullptr)
        return _zorFloatPoint{0, 0};
    // The picture's own size at its own resolution when it has a header;
    // otherwise the container's size in its units.
    zorCoordinateSystem* cs = coordinates();
    float scale = scaleOf(cs, container->getUnitsPerInch());
    tagSIZE size = container->getSize();
    float sizeScale = scale;
    if (const tagBITMAPINFOHEADER* header = container->getBitmapInfoHdr()) {
        size = tagSIZE{header->biWidth, header->biHeight};
        // The header holds pels per metre.
        int perInch = static_cast<int>(header->biXPelsPerMeter * 0.0254 + 0.5);
        if (perInch != 0)
            sizeScale = static_cast<float>(cs->getResolution()) / static_cast<float>(perInch);
    }
    tagSIZE scaled{static_cast<int64_t>(size.cx * sizeScale), static_cast<int64_t>(size.cy * sizeScale)};
    return calculateNativePos(container, scaled, bottomStart);
}

_zorFloatPoint zorVisitor::calculateNativePos(zorContainerObject* container, tagSIZE size, bool bottomStart)
{
    if (container == nullptr)
        return _zorFloatPoint{0, 0};
    zorCoordinateSystem* cs = coordinates();
    float scale = scaleOf(cs, container->getUnitsPerInch());
    cs->setIAxisOrientation(container->getIAxisRot());
    cs->setBAxisOrientation(container->getBAxisRot());
    _zorFloatPoint t = axisPoint(cs, container->getIncludePos());
    moveToAbsolute(cs, container, scale, t, pageOffset);
    container->setIncludePos(0, 0);
    _zorFloatPoint start = cs->getNativePos();
    cs->incrementBValue(static_cast<float>(size.cy));
    if (bottomStart)
        start.y = cs->getNativeYPos();
    cs->incrementIValue(static_cast<float>(size.cx));
    _zorFloatPoint end = cs->getNativePos();
    outOfPageBounds(start, end, static_cast<unsigned short>(container->getRotation()),
                    reinterpret_cast<const unsigned char*>(container->getName()), GOT_OBJECTCONTAINER);
    return start;
}

void zorVisitor::getObjImgEndPt(zorContainerObject* container, _zorFloatPoint* objectEnd, _zorFloatPoint* imageEnd)
{
    if (container == nullptr)
        return;
    zorCoordinateSystem* cs = coordinates();
    int origin = cs->getNativeAxisOrgin();
    cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_TOP_LEFT);
    float scale = scaleOf(cs, container->getUnitsPerInch());
    cs->setIAxisOrientation(container->getIAxisRot());
    cs->setBAxisOrientation(container->getBAxisRot());
    _zorFloatPoint t = axisPoint(cs, container->getIncludePos());
    tagSIZE size = container->getSize();
    moveTo(cs, size.cx * scale + t.x, size.cy * scale + t.y, pageOffset);
    if (objectEnd != nullptr)
        *objectEnd = cs->getNativePos();
    moveToAbsolute(cs, container, scale, t, pageOffset);
    cs->incrementBValue(size.cy * scale);
    cs->incrementIValue(size.cx * scale);
    if (imageEnd != nullptr)
        *imageEnd = cs->getNativePos();
    cs->setNativeAxisOrgin(origin);
}

bool zorVisitor::chkAndAdjustPoint(_zorFloatPoint* point)
{
    if (point == nullptr)
        return false;
    _zorFloatPoint before = *point;
    const float w = static_cast<float>(pageWidth);
    const float h = static_cast<float>(pageHeight);
    point->x = point->x < 0 ? 0 : point->x > w ? w : point->x;
    point->y = point->y < 0 ? 0 : point->y > h ? h : point->y;
    return point->x != before.x || point->y != before.y;
}

_zorFloatPoint zorVisitor::getImageFitSize(_zorFloatPoint image, _zorFloatPoint box)
{
    // An image without extent has no aspect ratio to keep.
    if (image.x <= 0 || image.y <= 0)
        return box;
    if (image.x > image.y) {
        float height = image.y * box.x / image.x;
        if (height > box.y)
            return _zorFloatPoint{image.x * box.y / image.y, box.y};
        return _zorFloatPoint{box.x, height};
    }
    float width = image.x * box.y / image.y;
    if (width > box.x)
        return _zorFloatPoint{box.x, image.y * box.x / image.x};
    return _zorFloatPoint{width, box.y};
}

int zorVisitor::getInlineDirection(CharacterDirection direction, unsigned short rotation)
{
    int result = direction == 0 ? 1 : static_cast<int>(direction);
    int added = rotation == 90 ? 3 : rotation == 180 ? 2 : rotation == 270 ? 1 : 0;
    if (added != 0)
        result = (result + added) % 4;
    return result == 0 ? 1 : result;
}

void zorVisitor::computeBezierCurvePoints(_zorFloatPoint p0, _zorFloatPoint p1, _zorFloatPoint p2, _zorFloatPoint p3,
                                          int count, bool continuing)
{
    // A curve needs its two end points at least; fewer would divide by zero.
    if (count < 2)
        count = 2;
    const float step = 1.0f / static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i)
        pointOnCubicBezier(p0, p1, p2, p3, i == count - 1 ? 1.0f : i * step, i == 0 ? continuing : true);
}

void zorVisitor::pointOnCubicBezier(_zorFloatPoint p0, _zorFloatPoint p1, _zorFloatPoint p2, _zorFloatPoint p3,
                                    float t, bool continuing)
{
    auto at = [t](float a, float b, float c, float d) {
        float c1 = 3 * (b - a);
        float c2 = 3 * (c - b) - c1;
        float c3 = d - a - c1 - c2;
        return ((c3 * t + c2) * t + c1) * t + a;
    };
    addCurvePoint(at(p0.x, p1.x, p2.x, p3.x), at(p0.y, p1.y, p2.y, p3.y), continuing);
}

void zorVisitor::findArcRotationAndMajorMinorAxes(_zorFloatPoint p, _zorFloatPoint q, float* major, float* minor,
                                                  int* rotation)
{
    const long px = static_cast<long>(p.x), py = static_cast<long>(p.y);
    const long qx = static_cast<long>(q.x), qy = static_cast<long>(q.y);
    int r = 0;
    float a = p.x, b = q.y;
    if (px == 0 && py < 0 && qx < 0 && qy == 0) {
        r = 90;
        a = p.y;
        b = q.x;
    } else if (px < 0 && py == 0 && qx == 0 && qy < 0) {
        r = 180;
    } else if (px == 0 && py > 0 && qx > 0 && qy == 0) {
        r = 270;
        a = p.y;
        b = q.x;
    }
    if (major != nullptr)
        *major = a;
    if (minor != nullptr)
        *minor = b;
    if (rotation != nullptr)
        *rotation = r;
}

unsigned char* zorVisitor::trimDIBImage(const unsigned char* bits, tagSIZE* size, tagSIZE target)
{
    if (bits == nullptr || size == nullptr)
        return nullptr;
    // Nothing to cut away: the bitmap is copied whole.
    const bool cut = target.cx < size->cx || target.cy < size->cy;
    const int64_t keptWidth = cut && target.cx < size->cx ? target.cx : size->cx;
    const int64_t keptHeight = cut && target.cy < size->cy ? target.cy : size->cy;
    if (keptWidth <= 0 || keptHeight <= 0) {
        *size = tagSIZE{0, 0};
        return new unsigned char[1]();
    }
    const int64_t sourceRow = size->cx / 8;
    const int64_t keptRow = keptWidth / 8;
    unsigned char* out = new unsigned char[static_cast<size_t>(keptRow * keptHeight) + 1]();
    for (int64_t row = 0; row < keptHeight; ++row)
        std::memcpy(out + row * keptRow, bits + row * sourceRow, static_cast<size_t>(keptRow));
    *size = tagSIZE{keptRow * 8, keptHeight};
    return out;
}

int zorVisitor::getDIBNumColors(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

const char* zorVisitor::findCharPos(const char* begin, const char* end, unsigned char byte)
{
    if (begin == nullptr || end == nullptr || end <= begin)
        return nullptr;
    return static_cast<const char*>(std::memchr(begin, byte, static_cast<size_t>(end - begin)));
}

bool zorVisitor::getPageGeometry(zorPage* page, int64_t* width, int64_t* height, int64_t* resolution)
{
    const int defaultResolution = 240, lineDataResolution = 72;
    zorMedia* media = page != nullptr ? dynamic_cast<zorMedia*>(page) : nullptr;
    const int type = page != nullptr ? page->getType() : 0;
    if (media == nullptr || (type != zorPage::PAGE_AFP && type != zorPage::PAGE_IPS))
        return false;
    *width = media->getWidth();
    *height = media->getHeight();
    *resolution = media->getResolution();
    if (type != zorPage::PAGE_IPS)
        return true;
    zorIPSPage* ips = dynamic_cast<zorIPSPage*>(page);
    const int sub = ips != nullptr ? ips->getSubType() : 0;
    if (*resolution <= 0)
        *resolution = sub == zorIPSPage::SUB_LINEDATA ? lineDataResolution : defaultResolution;
    if (sub == zorIPSPage::SUB_RASTER) {
        if (zorRasterPage* raster = dynamic_cast<zorRasterPage*>(page)) {
            float rx = raster->getResolutionX() != 0 ? raster->getResolutionX() : defaultResolution;
            float ry = raster->getResolutionY() != 0 ? raster->getResolutionY() : defaultResolution;
            *width = static_cast<int64_t>(static_cast<float>(*width) / rx * static_cast<float>(*resolution));
            *height = static_cast<int64_t>(static_cast<float>(*height) / ry * static_cast<float>(*resolution));
        }
    }
    return true;
}
