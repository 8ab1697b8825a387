/*
 * Holds the drawing objects of GOCA graphics and sends them to a zorVisitor, each figure through
 * the visit call for its kind. Graphics objects and areas are containers: they own a list of
 * figures, and their write puts the children's own write calls between a begin and an end call. An
 * area can also be asked about its content: whether to draw it as an image, which pieces its path
 * has and how many colours it uses. The lists start null and are filled by the add methods, so
 * code that walks them has to cope with a missing list.
 */
#include "zorGOCAObjects.h"

#include <unordered_set>

#include "zorControlObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorVisitor.h"

zorGOCAObject::zorGOCAObject() : objects(nullptr) {}

zorGOCAObject::zorGOCAObject(Role r) : objects(nullptr), role(r) {}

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
    // Only -1, also used when there is no zorIni, turns the limit off. With a limit of 100, a
    // count of 60 and 50 orders of its own the area reaches 110 and becomes an image.
    if (limit != -1 && limit < count + gocaObjectCount)
        return true;
    if (isEmpty())
        return true;
    // The order of the shape tests matters: a single rectangle or a path with minimum size stays a
    // vector even with a non-zero fill, and only what is left is decided by the fill type.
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
    // The point arrives by value and a heap copy goes into the list, so the caller's point need
    // not outlive the call.
    zorAppendOwned(points, new _zorFloatPoint(p));
}

zorMarkerObject::zorMarkerObject() : symbol(0), cellWidth(0), cellHeight(0) {}

void zorMarkerObject::setSymbol(int s)
{
    symbol = ((s >= 0 && s <= 10) || s == MARKER_BLANK) ? s : 0;
}

void zorBoxObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeBoxObject(this);
}

void zorFullArcObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeFullArcObject(this);
}

// Needed although the class derives from zorFullArcObject: the inherited write would hand the arc
// to the visitor as a full one.
void zorPartialArcObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writePartialArcObject(this);
}

void zorFilletObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeFilletObject(this);
}

void zorCurveObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeCurveObject(this);
}

void zorLineListObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeLineListObject(this);
}

void zorMarkerObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeMarkerObject(this);
}

namespace {
// Writes each object of the list in order; empty entries are passed over.
void writeChildren(zorLinkedList<zorGraphicObject>* list, zorVisitor* visitor,
                   const _zorFloatPoint* includePos)
{
    for (zorNode<zorGraphicObject>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorGraphicObject* o = n->getInfo();
        if (o == nullptr)
            continue;
        // Set before the child's write, so that the position is in place when the visitor receives
        // the child; a null includePos leaves the child's own position as it is.
        if (includePos != nullptr)
            o->setIncludePos(*includePos);
        o->write(visitor);
    }
}
} // namespace

void zorGOCAObject::write(zorVisitor* visitor)
{
    if (visitor == nullptr)
        return;
    // The two tests exclude one role each, so WHOLE makes both calls, CLIP_BEGIN only the begin
    // call and CLIP_END only the end call; a bracket's list is not written even if it has entries.
    if (role != CLIP_END)
        visitor->beginGOCAObject(this);
    if (role == WHOLE)
        writeChildren(objects, visitor, nullptr);
    if (role != CLIP_BEGIN)
        visitor->endGOCAObject(this);
}

void zorAreaObject::write(zorVisitor* visitor)
{
    if (visitor == nullptr || isSuppressed() || isEmpty())
        return;
    visitor->beginAreaObject(this);
    _zorFloatPoint at = getIncludePos();
    writeChildren(objects, visitor, &at);
    visitor->endAreaObject(this);
}

void zorAreaObject::forEachSegment(const std::function<void(const Segment&)>& visit) const
{
    for (zorNode<zorGraphicObject>* n = objects != nullptr ? objects->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        if (object == nullptr)
            continue;
        Segment segment{object, {}, 0, false};
        if (object->getType() == GOT_LINE) {
            auto* line = static_cast<zorLineObject*>(object);
            segment.p[0] = _zorFloatPoint{line->getAbsoluteXPos(), line->getAbsoluteYPos()};
            segment.p[1] = line->getLineTo();
            segment.points = 2;
            segment.consecutive = line->isConsecutive();
        } else if (object->getType() == GOT_CURVE) {
            auto* curve = static_cast<zorCurveObject*>(object);
            zorLinkedList<_zorFloatPoint>* points = curve->getPoints();
            // Stops at four points, the size of p: a curve with three leaves the count at 3 and is
            // skipped below, one with five passes on its first four.
            for (zorNode<_zorFloatPoint>* q = points != nullptr ? points->getFirst() : nullptr;
                 q != nullptr && q->getInfo() != nullptr && segment.points < 4; q = q->getNextNodePtr())
                segment.p[segment.points++] = *q->getInfo();
            if (segment.points != 4)
                continue;
            segment.consecutive = curve->isConsecutive();
        } else if (object->getType() != GOT_ENDCONTROL ||
                   (static_cast<zorEndControlObject*>(object)->getFlags() & CTRL_CLOSED_SUBPATH) == 0) {
            continue;
        }
        // The segment lives for this turn of the loop only, so visit must copy what it wants to
        // keep.
        visit(segment);
    }
}

int zorAreaObject::getUniqueColorsCount(int limit)
{
    if (limit == 0)
        return 0;
    if (limit == -1)
        limit = 0xFFFFFF;
    else if (limit < 0)
        return -1;
    std::unordered_set<long> colors;
    colors.insert(getColor());
    if (objects == nullptr)
        return 1;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        // Tested before the insert, so the result can't pass the limit: with a limit of 2,
        // counting stops once the area's own colour and one different member colour are in.
        if (static_cast<int>(colors.size()) >= limit)
            break;
        zorGraphicObject* member = n->getInfo();
        if (member == nullptr || member->getType() == GOT_BEGINCONTROL || member->getType() == GOT_ENDCONTROL)
            continue;
        colors.insert(member->getColor());
    }
    return static_cast<int>(colors.size());
}
