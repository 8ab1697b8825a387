#include "zorGOCAObjects.h"

#include "zorGlobalDSPool.h"
#include "zorIni.h"

zorGOCAObject::zorGOCAObject() : objects(nullptr) {}

zorGOCAObject::~zorGOCAObject()
{
    delete objects;
}

void zorGOCAObject::addObject(zorGraphicObject* object)
{
    if (object == nullptr)
        return;
    zorAppendOwned(objects, object);
}

zorAreaObject::zorAreaObject()
    : objects(nullptr), fillType(FILL_EVEN_ODD), drawBoundary(false), patternSymbol(PS_DEFAULT),
      lineWidth(0), subPathCount(0), totalPoints(0), gocaObjectCount(0), minPoint{0, 0},
      maxPoint{0, 0}, pathRectangle(false), pathHLine(false), pathVLine(false),
      pathRectWithMinSize(false), inlineArea(true)
{
    setForeMix(MIX_OVERPAINT);
    setBkgMix(MIX_LEAVE_ALONE);
}

zorAreaObject::~zorAreaObject()
{
    delete objects;
}

void zorAreaObject::addObject(zorGraphicObject* object)
{
    if (object == nullptr)
        return;
    zorAppendOwned(objects, object);
}

bool zorAreaObject::hasObjectTobeRasterized(int count) const
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    int limit = ini != nullptr ? ini->getMaxVectorObjects() : -1;
    if (limit == 0)
        return true;
    if (limit != -1 && limit < count + gocaObjectCount)
        return true;
    if (isEmpty())
        return true;
    if (subPathCount == 1 && pathRectangle)
        return false;
    if (pathRectWithMinSize)
        return false;
    return fillType == FILL_NON_ZERO;
}

zorBoxObject::zorBoxObject()
    : corner1{0, 0}, corner2{0, 0}, hRounding(0), vRounding(0), fill(false), boundary(true)
{
}

zorFullArcObject::zorFullArcObject() : center{0, 0}, axisP{0, 0}, axisQ{0, 0}, multiplier(1) {}

zorPartialArcObject::zorPartialArcObject() : startPoint{0, 0}, startAngle(0), sweepAngle(0) {}

zorPointsCollectionObject::zorPointsCollectionObject()
    : points(nullptr), consecutive(false), lineWidth(0), lineType(LT_DEFAULT)
{
}

zorPointsCollectionObject::~zorPointsCollectionObject()
{
    delete points;
}

void zorPointsCollectionObject::addPoint(_zorFloatPoint p)
{
    zorAppendOwned(points, new _zorFloatPoint(p));
}

zorMarkerObject::zorMarkerObject() : symbol(0), cellWidth(0), cellHeight(0) {}

void zorMarkerObject::setSymbol(int s)
{
    symbol = ((s >= 0 && s <= 10) || s == MARKER_BLANK) ? s : 0;
}
