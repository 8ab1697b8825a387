// The raster visitor's lines and GOCA figures: rules, GOCA lines, markers,
// arcs, boxes and fillets. Geometry arrives in object units and goes to the
// back end in page units; the back end maps it to pixels and clips it.
#include "zorRasterVisitor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "zorControlObjects.h"
#include "zorCoordinateSystem.h"
#include "zorGOCAObjects.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorPathStroker.h"
#include "zorRasterImplementor.h"
#include "zorUtils.h"

namespace {
const float FIGURES_DEFAULT_RESOLUTION = 240.0f;
const int DASH_ENTRIES = 10;
const double DEGREE = M_PI / 180.0;

// The dash pattern of a GOCA line type as whole pixels; 0 for solid.
int dashPattern(LineType type, int* dashes)
{
    float values[DASH_ENTRIES] = {0};
    for (int i = 0; i < DASH_ENTRIES; ++i)
        dashes[i] = 0;
    const int n = zorLineObject::getDashSpec(type, values);
    for (int i = 0; i < n && i < DASH_ENTRIES; ++i)
        dashes[i] = static_cast<int>(values[i]);
    return n;
}

_zorFloatPoint scaled(_zorFloatPoint p, float s) { return {p.x * s, p.y * s}; }

// A point of the ellipse drawn for an arc at an angle in degrees: GOCA
// angles turn against the clock with y up, the page's y grows downward, and
// the minor extent's sign carries that.
_zorFloatPoint arcPoint(_zorFloatPoint centre, _zorFloatPoint major, _zorFloatPoint minor, float multiplier,
                        double degrees)
{
    return {static_cast<float>(centre.x + std::cos(degrees * DEGREE) * (major.x - minor.x) * multiplier),
            static_cast<float>(centre.y + std::sin(degrees * DEGREE) * (major.y - minor.y) * multiplier)};
}

// Points along a cubic (its start excluded) for an area outline.
void traceCubic(std::vector<_zorFloatPoint>* out, _zorFloatPoint p0, _zorFloatPoint p1, _zorFloatPoint p2,
                _zorFloatPoint p3)
{
    const int steps = 16;
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps, u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out->push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

const unsigned char* label(const char* text) { return reinterpret_cast<const unsigned char*>(text); }
} // namespace

bool zorRasterVisitor::logs(uint32_t mask) const { return log != nullptr && (log->getLogLevel() & mask) != 0; }

float zorRasterVisitor::figureScale(zorGraphicObject* object, bool zeroResolutionIs240) const
{
    float resolution = coordinateSystem != nullptr ? static_cast<float>(coordinateSystem->getResolution()) : 0.0f;
    if (resolution == 0 && zeroResolutionIs240)
        resolution = FIGURES_DEFAULT_RESOLUTION;
    const unsigned short units = object->getUnitsPerInch();
    return units != 0 ? resolution / static_cast<float>(units) : 1.0f;
}

bool zorRasterVisitor::drawsFigure(zorGraphicObject* object) const
{
    return initialized && object != nullptr && !passThrough && !object->isRemoved() && !passesOver(object);
}

void zorRasterVisitor::logFigureColour(zorGraphicObject* object, uint32_t mask)
{
    if (!logs(mask))
        return;
    const int space = static_cast<int>(object->getFGColorSpace());
    const long colour = object->getForeColor();
    if (space == lastLoggedColorSpace && colour == lastLoggedColor)
        return;
    lastLoggedColorSpace = space;
    lastLoggedColor = colour;
    logIPColorSpace(object);
    if (const char* name = backEnd->fetchNativeOPColorSpace())
        logOPColorSpace(name, static_cast<unsigned long>(object->getColor()));
}

void zorRasterVisitor::writeLineObject(zorLineObject* line)
{
    // A rule's own removed flag, not the base's mark.
    if (!initialized || line == nullptr || passThrough || line->isRemoved() || passesOver(line))
        return;
    if (line->isGOCALine()) {
        writeGocaLineObject(line);
        return;
    }
    moveAbsolutePosition(line);
    // A rule without length and width only carries a position (a text
    // orientation change leaves one): nothing to draw.
    if (line->getLineLength() == 0 && line->getLineWidth() == 0)
        return;
    const float scale = figureScale(line, false);
    // Whole pels, kept in floating point: a rule longer than a 16-bit field
    // holds spans the page it spans in the input.
    const float length = std::trunc(line->getLineLength() * scale);
    const float width = std::trunc(line->getLineWidth() * scale);
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    if (line->getLineType() != LT_PTOCA_RULE)
        return;
    _zorFloatPoint end, corner;
    const char* kind;
    if (line->isILine()) {
        coordinateSystem->incrementIValue(length);
        end = coordinateSystem->getNativePos();
        coordinateSystem->incrementBValue(width);
        kind = "ILine";
    } else {
        coordinateSystem->incrementBValue(length);
        end = coordinateSystem->getNativePos();
        coordinateSystem->incrementIValue(width);
        kind = "BLine";
    }
    corner = coordinateSystem->getNativePos();
    coordinateSystem->setNativePos(start);
    const float thickness = width == 0 ? 1.0f : width;
    long used = -1;
    backEnd->writeLine(start, end, zorGraphicObject::COLOR_SPACE_RGB, static_cast<unsigned long>(line->getColor()),
                       &used, thickness, LT_PTOCA_RULE, nullptr, 0);
    if (logs(ZOR_LOG_WARNINGS) && !(length == 0 && line->getLineWidth() == 0)) {
        logFigureColour(line, ZOR_LOG_WARNINGS);
        logIPLineDetails(line, start);
        logOPLineDetails(line->isILine() ? "HLine" : "VLine", thickness, length, start.x, start.y);
    }
    outOfPageBounds(start, corner, static_cast<unsigned short>(line->getRotation()), label(kind),
                    static_cast<GraphObjectType>(line->getType()));
}

void zorRasterVisitor::writeGocaLineObject(zorLineObject* line)
{
    if (!initialized || line == nullptr || passThrough || line->isRemoved() || passesOver(line))
        return;
    // GOCA figures are placed by getAbsolutePosition, which adds the
    // graphics area's include position: moving the current position first
    // would consume that position and lose the area's offset.
    const _zorFloatPoint from = line->getAbsolutePos(), to = line->getLineTo();
    const char* kind = nullptr;
    float length = 0;
    if (from.y == to.y) {
        kind = "HLine";
        length = to.x - from.x;
    } else if (from.x == to.x) {
        kind = "VLine";
        length = to.y - from.y;
    }
    // Ends outside the page are left to the back end's clipping: moving
    // them into the page would bend a slanted line.
    const _zorFloatPoint start = getAbsolutePosition(line, from);
    const _zorFloatPoint end = getAbsolutePosition(line, to);
    const float scale = figureScale(line, false);
    const float thickness = std::fabs(line->getLineWidth() * scale);
    int dashes[DASH_ENTRIES];
    const int dashCount = dashPattern(line->getLineType(), dashes);
    const bool logging = logs(ZOR_LOG_WARNINGS);
    if (logging)
        logFigureColour(line, ZOR_LOG_WARNINGS);
    long used = -1;
    if (areaOpen)
        traceSegment(start, end);
    else
        backEnd->writeLine(start, end, zorGraphicObject::COLOR_SPACE_RGB,
                           static_cast<unsigned long>(line->getColor()), &used, thickness, line->getLineType(),
                           dashes, dashCount);
    if (logging) {
        const float resolution = static_cast<float>(coordinateSystem->getResolution());
        logGOCAIPLineObjectDetails(line->getLineWidth(), length, from.x, from.y, to.x, to.y, kind != nullptr ? kind : "",
                                   resolution, line->getLineType());
        logGOCAOPLineObjectDetails(thickness, length * scale, start.x, start.y, end.x, end.y,
                                   kind != nullptr ? kind : "", resolution, line->getLineType());
    }
    coordinateSystem->setNativePos(start);
    line->setIncludePos(0, 0);
    outOfPageBounds(start, end, static_cast<unsigned short>(line->getRotation()), label(kind != nullptr ? kind : ""),
                    static_cast<GraphObjectType>(line->getType()));
}

void zorRasterVisitor::writeMarkerObject(zorMarkerObject* marker)
{
    if (!drawsFigure(marker))
        return;
    const _zorFloatPoint point = getAbsolutePosition(marker, marker->getAbsolutePos());
    const auto symbol = static_cast<unsigned char>(marker->getSymbol());
    float resolution = static_cast<float>(coordinateSystem->getResolution());
    if (resolution == 0)
        resolution = FIGURES_DEFAULT_RESOLUTION;
    // MarkerWidth and MarkerHeight are inches.
    const float cellWidth = (settings != nullptr ? settings->getMarkerCellWd() : 0.1f) * resolution;
    const float cellHeight = (settings != nullptr ? settings->getMarkerCellHt() : 0.1f) * resolution;
    long used = -1;
    backEnd->writeMarker(zorGraphicObject::COLOR_SPACE_RGB, static_cast<unsigned long>(marker->getColor()), symbol,
                         point, cellWidth, cellHeight, &used);
    if (logs(ZOR_LOG_WARNINGS)) {
        logFigureColour(marker, ZOR_LOG_WARNINGS);
        logIPMarkerDetails(symbol, marker->getAbsolutePos(), cellWidth, cellHeight, resolution);
        logOPMarkerDetails(symbol, point, cellWidth, cellHeight, resolution);
    }
    marker->setIncludePos(0, 0);
    outOfPageBounds(point, point, static_cast<unsigned short>(marker->getRotation()), label(""),
                    static_cast<GraphObjectType>(marker->getType()));
    coordinateSystem->setNativePos(point);
}

void zorRasterVisitor::writeFullArcObject(zorFullArcObject* arc)
{
    if (!drawsFigure(arc))
        return;
    drawArc(arc, false);
}

void zorRasterVisitor::writePartialArcObject(zorPartialArcObject* arc)
{
    if (!drawsFigure(arc))
        return;
    drawArc(arc, true);
}

void zorRasterVisitor::drawArc(zorFullArcObject* arc, bool partial)
{
    const float scale = figureScale(arc, true);
    // The axis points are extents, not positions.
    const _zorFloatPoint major = scaled(arc->getAxisQ(), scale), minor = scaled(arc->getAxisP(), scale);
    const _zorFloatPoint centre = getAbsolutePosition(arc, arc->getCenter());
    const float multiplier = arc->getMultiplier();
    const float thickness = std::fabs(arc->getLineWidth() * scale);
    int dashes[DASH_ENTRIES];
    const int dashCount = dashPattern(arc->getLineType(), dashes);
    const auto colour = static_cast<unsigned long>(arc->getColor());
    const auto space = zorGraphicObject::COLOR_SPACE_RGB;
    float startAngle = 0, endAngle = 0;
    long used = -1;
    if (partial) {
        auto* part = static_cast<zorPartialArcObject*>(arc);
        startAngle = part->getStartAngle();
        endAngle = startAngle + part->getSweepAngle();
        if (endAngle > 360)
            endAngle -= 360;
        // The connecting line runs from the start point to where the arc
        // begins.
        const _zorFloatPoint arcStart = arcPoint(centre, major, minor, multiplier, startAngle);
        const _zorFloatPoint from = getAbsolutePosition(arc, part->getStartPoint());
        if (areaOpen) {
            traceSegment(from, arcStart);
            const float sweep = part->getSweepAngle();
            const int steps = static_cast<int>(std::fabs(sweep));
            for (int i = 1; i <= steps; ++i)
                traceSegment(areaOutlines.back().back(),
                             arcPoint(centre, major, minor, multiplier, startAngle + (sweep < 0 ? -i : i)));
            traceSegment(areaOutlines.back().back(), arcPoint(centre, major, minor, multiplier, startAngle + sweep));
        } else {
            used = 0;
            backEnd->writeLine(from, arcStart, space, colour, &used, thickness, arc->getLineType(), dashes,
                               dashCount);
            backEnd->writePartialArc(space, colour, arc->getLineType(), major, minor, centre, startAngle, endAngle,
                                     multiplier, thickness, &used, dashes, dashCount);
        }
    } else if (areaOpen) {
        std::vector<_zorFloatPoint> ellipse;
        for (int i = 0; i < 360; ++i)
            ellipse.push_back(arcPoint(centre, major, minor, multiplier, i));
        traceOutline(ellipse);
    } else {
        backEnd->writeFullArc(space, colour, arc->getLineType(), major, minor, centre, multiplier, thickness, &used,
                              dashes, dashCount);
    }
    arc->setIncludePos(0, 0);
    if (logs(ZOR_LOG_WARNINGS)) {
        logFigureColour(arc, ZOR_LOG_WARNINGS);
        const float resolution = static_cast<float>(coordinateSystem->getResolution());
        const _zorFloatPoint inMajor = arc->getAxisQ(), inMinor = arc->getAxisP();
        const char* kind = partial ? "P" : "F";
        logIPArcDetails(kind, arc->getCenter(), resolution, arc->getLineType(), static_cast<int>(inMajor.x - inMinor.x),
                        static_cast<int>(inMajor.y - inMinor.y), static_cast<int>(startAngle),
                        static_cast<int>(endAngle));
        logOPArcDetails(kind, centre, resolution, arc->getLineType(), static_cast<int>(major.x - minor.x),
                        static_cast<int>(major.y - minor.y), static_cast<int>(startAngle), static_cast<int>(endAngle));
    }
    outOfPageBounds(major, minor, static_cast<unsigned short>(arc->getRotation()), label(""),
                    static_cast<GraphObjectType>(arc->getType()));
}

void zorRasterVisitor::writeBoxObject(zorBoxObject* box)
{
    if (!drawsFigure(box))
        return;
    // Corners outside the page are clipped by the back end, not moved.
    const _zorFloatPoint first = getAbsolutePosition(box, box->getCorner1());
    const _zorFloatPoint diagonal = getAbsolutePosition(box, box->getCorner2());
    const float scale = figureScale(box, true);
    const bool rounded = box->isRounded();
    const float xRound = rounded ? box->getHRounding() * scale : 0.0f;
    const float yRound = rounded ? box->getVRounding() * scale : 0.0f;
    const float thickness = std::fabs(box->getLineWidth() * scale);
    int dashes[DASH_ENTRIES];
    const int dashCount = dashPattern(box->getLineType(), dashes);
    long used = -1;
    const std::vector<_zorFloatPoint> corners{first, {diagonal.x, first.y}, diagonal, {first.x, diagonal.y}};
    const auto colour = static_cast<unsigned long>(box->getColor());
    if (areaOpen) {
        traceOutline(corners);
    } else {
        // The fill flag fills the box, the boundary flag outlines it; a box
        // with neither is outlined.
        if (box->isFill())
            backEnd->fillArea(zorGraphicObject::COLOR_SPACE_RGB, colour, {corners});
        if (!box->isFill() || box->isBoundary())
            backEnd->writeBox(zorGraphicObject::COLOR_SPACE_RGB, colour, first, diagonal, thickness,
                              box->getLineType(), xRound, yRound, rounded, &used, dashes, dashCount);
    }
    if (logs(ZOR_LOG_WARNINGS)) {
        logFigureColour(box, ZOR_LOG_WARNINGS);
        const float resolution = static_cast<float>(coordinateSystem->getResolution());
        logIPBoxDetails(box->getCorner1(), box->getCorner2(), resolution, box->getLineType(), rounded,
                        box->getHRounding(), box->getVRounding());
        logOPBoxDetails(first, diagonal, resolution, box->getLineType(), rounded, xRound, yRound);
    }
    box->setIncludePos(0, 0);
    outOfPageBounds(first, diagonal, static_cast<unsigned short>(box->getRotation()), label(""),
                    static_cast<GraphObjectType>(box->getType()));
    coordinateSystem->setNativePos(first);
}

void zorRasterVisitor::writeFilletObject(zorFilletObject* fillet)
{
    if (!drawsFigure(fillet))
        return;
    const bool warn = logs(ZOR_LOG_DETAIL);
    zorLinkedList<_zorFloatPoint>* points = fillet->getPoints();
    if (points == nullptr) {
        if (warn)
            log->logInfo("\nWarning! Enpty list of fillet points");
        return;
    }
    const int count = points->getCount();
    if (count <= 0 || count == 1) {
        if (warn) {
            if (count <= 0)
                log->logInfo("\nWarning! No points to draw the fillet curve");
            else
                log->logInfo("\nWarning! Not enough points (%d) to complete the fillet curve", count);
        }
        return;
    }
    const float scale = figureScale(fillet, true);
    const float thickness = std::fabs(fillet->getLineWidth() * scale);
    int dashes[DASH_ENTRIES];
    const int dashCount = dashPattern(fillet->getLineType(), dashes);
    const auto colour = static_cast<unsigned long>(fillet->getColor());
    const auto space = zorGraphicObject::COLOR_SPACE_RGB;
    const float resolution = static_cast<float>(coordinateSystem->getResolution());
    long used = -1;
    _zorFloatPoint first, last;
    if (count == 2) {
        if (warn)
            log->logInfo("\nWarning! Only two points in fillet. Straight line drawn.");
        zorNode<_zorFloatPoint>* node = points->getFirst();
        if (node == nullptr || node->getInfo() == nullptr) {
            if (warn)
                log->logInfo("\nWarning! First fillet point not found, rendering skipped.");
            return;
        }
        zorNode<_zorFloatPoint>* next = node->getNextNodePtr();
        if (next == nullptr || next->getInfo() == nullptr) {
            if (warn)
                log->logInfo("\nWarning! Second fillet point not found, rendering skipped.");
            return;
        }
        first = fillet->isConsecutive() ? coordinateSystem->getNativePos() : getAbsolutePosition(fillet, *node->getInfo());
        last = getAbsolutePosition(fillet, *next->getInfo());
        if (areaOpen)
            traceSegment(first, last);
        else
            backEnd->writeLine(first, last, space, colour, &used, thickness, fillet->getLineType(), dashes,
                               dashCount);
        if (warn) {
            logFigureColour(fillet, ZOR_LOG_DETAIL);
            logIPFilletDetails(*node->getInfo(), *next->getInfo(), resolution, fillet->getLineType());
            logOPFilletDetails(first, last, resolution, fillet->getLineType());
        }
    } else {
        // P0, P1, M12, P2, M23, ..., P(n-2), P(n-1): a midpoint before each
        // inner point but the first; drawn as n - 2 cubics, each from the
        // last point of the one before, its end point doubled.
        std::vector<_zorFloatPoint> sequence;
        sequence.reserve(static_cast<size_t>(2 * count - 3));
        _zorFloatPoint previous{0, 0};
        int i = 0;
        for (zorNode<_zorFloatPoint>* node = points->getFirst(); node != nullptr && i < count;
             node = node->getNextNodePtr(), ++i) {
            if (node->getInfo() == nullptr)
                continue;
            const _zorFloatPoint p = getAbsolutePosition(fillet, *node->getInfo());
            if (i >= 2 && i <= count - 2)
                sequence.push_back({previous.x + (p.x - previous.x) / 2, previous.y + (p.y - previous.y) / 2});
            sequence.push_back(p);
            previous = p;
        }
        const int samples = settings != nullptr ? settings->getCurveSamplingFactor() : 64;
        if (sequence.empty())
            return;
        std::vector<_zorFloatPoint> traced{sequence.front()};
        for (size_t k = 0; k + 2 < sequence.size(); k += 2) {
            if (areaOpen)
                traceCubic(&traced, sequence[k], sequence[k + 1], sequence[k + 2], sequence[k + 2]);
            else
                backEnd->writeBezier(space, colour, sequence[k], sequence[k + 1], sequence[k + 2], sequence[k + 2],
                                     samples, thickness, fillet->getLineType(), dashes, dashCount, &used);
        }
        for (size_t k = 1; areaOpen && k < traced.size(); ++k)
            traceSegment(traced[k - 1], traced[k]);
        first = sequence.front();
        last = sequence.back();
        if (warn) {
            logFigureColour(fillet, ZOR_LOG_DETAIL);
            logIPFilletDetails(first, last, resolution, fillet->getLineType());
            logOPFilletDetails(first, last, resolution, fillet->getLineType());
        }
    }
    fillet->setIncludePos(0, 0);
    outOfPageBounds(first, last, static_cast<unsigned short>(fillet->getRotation()), label(""),
                    static_cast<GraphObjectType>(fillet->getType()));
    coordinateSystem->setNativePos(last);
}

// A cubic Bezier segment of a path: traced into the outline of the area it
// belongs to, or stroked on its own (an open path of curves).
void zorRasterVisitor::writeCurveObject(zorCurveObject* curve)
{
    if (!drawsFigure(curve) || curve->isSuppressed() || curve->getCurveType() != CURVE_BEZIER ||
        curve->getPointCount() != 4)
        return;
    _zorFloatPoint p[4];
    int i = 0;
    for (zorNode<_zorFloatPoint>* node = curve->getPoints()->getFirst(); node != nullptr && i < 4;
         node = node->getNextNodePtr()) {
        if (node->getInfo() == nullptr)
            return;
        p[i++] = getAbsolutePosition(curve, *node->getInfo());
    }
    if (i != 4)
        return;
    if (areaOpen) {
        std::vector<_zorFloatPoint> traced{p[0]};
        traceCubic(&traced, p[0], p[1], p[2], p[3]);
        for (size_t k = 1; k < traced.size(); ++k)
            traceSegment(traced[k - 1], traced[k]);
    } else {
        const float thickness = std::fabs(curve->getLineWidth() * figureScale(curve, true));
        int dashes[DASH_ENTRIES];
        const int dashCount = dashPattern(curve->getLineType(), dashes);
        const int samples = settings != nullptr ? settings->getCurveSamplingFactor() : 64;
        long used = -1;
        backEnd->writeBezier(zorGraphicObject::COLOR_SPACE_RGB, static_cast<unsigned long>(curve->getColor()), p[0],
                             p[1], p[2], p[3], samples, thickness, curve->getLineType(), dashes, dashCount, &used);
    }
    curve->setIncludePos(0, 0);
    coordinateSystem->setNativePos(p[3]);
}

void zorRasterVisitor::traceSegment(_zorFloatPoint from, _zorFloatPoint to)
{
    if (areaOutlines.empty() ||
        (!areaOutlines.back().empty() &&
         (areaOutlines.back().back().x != from.x || areaOutlines.back().back().y != from.y)))
        areaOutlines.push_back({});
    if (areaOutlines.back().empty())
        areaOutlines.back().push_back(from);
    areaOutlines.back().push_back(to);
}

void zorRasterVisitor::traceOutline(const std::vector<_zorFloatPoint>& points)
{
    if (points.empty())
        return;
    if (!areaOutlines.empty() && areaOutlines.back().empty())
        areaOutlines.back() = points;
    else
        areaOutlines.push_back(points);
}

// The end of a subpath of the open area: the next segment starts an outline
// of its own, and an open subpath is stroked open.
void zorRasterVisitor::endSubpath(int flags)
{
    if (!areaOpen || (flags & (CTRL_OPEN_SUBPATH | CTRL_CLOSED_SUBPATH)) == 0 || areaOutlines.empty() ||
        areaOutlines.back().empty())
        return;
    if ((flags & CTRL_CLOSED_SUBPATH) == 0)
        openOutlines.push_back(areaOutlines.size() - 1);
    areaOutlines.push_back({});
}

void zorRasterVisitor::beginAreaObject(zorAreaObject* area)
{
    areaOutlines.clear();
    openOutlines.clear();
    areaOpen = false;
    if (area == nullptr || inRasterizedClip)
        return;
    // The figures of a marked area are passed over up to its end.
    if (area->hasTobeRasterized()) {
        inRasterizedArea = true;
        return;
    }
    areaOpen = drawsFigure(area);
}

void zorRasterVisitor::endAreaObject(zorAreaObject* area)
{
    if (inRasterizedArea) {
        inRasterizedArea = false;
        return;
    }
    if (!areaOpen)
        return;
    areaOpen = false;
    std::vector<std::vector<_zorFloatPoint>> outlines;
    std::vector<bool> open;
    for (size_t i = 0; i < areaOutlines.size(); ++i) {
        if (areaOutlines[i].empty())
            continue;
        outlines.push_back(std::move(areaOutlines[i]));
        open.push_back(std::find(openOutlines.begin(), openOutlines.end(), i) != openOutlines.end());
    }
    areaOutlines.clear();
    openOutlines.clear();
    if (area == nullptr || outlines.empty())
        return;
    const auto colour = static_cast<unsigned long>(area->getColor());
    const auto space = zorGraphicObject::COLOR_SPACE_RGB;
    const bool strokeOnly = area->getPatternSymbol() == PS_NO_SHADING;
    // Every pattern but the stroke-only one fills solid in raster output.
    if (!strokeOnly)
        backEnd->fillArea(space, colour, outlines);
    if (!strokeOnly && !area->isDrawBoundary())
        return;
    const float thickness = std::fabs(area->getLineWidth() * figureScale(area, true));
    if (strokeStyled(area, outlines, open, thickness))
        return;
    int dashes[DASH_ENTRIES];
    const int dashCount = dashPattern(area->getLineType(), dashes);
    for (size_t o = 0; o < outlines.size(); ++o) {
        const std::vector<_zorFloatPoint>& outline = outlines[o];
        const size_t segments = open[o] ? outline.size() - 1 : outline.size();
        for (size_t i = 0; i < segments; ++i) {
            long used = -1;
            backEnd->writeLine(outline[i], outline[(i + 1) % outline.size()], space, colour, &used, thickness,
                               area->getLineType(), dashes, dashCount);
        }
    }
}

// A boundary read from a page that says how it is stroked (its dashes,
// line ends, corners and miter limit): painted as the pieces the pen
// covers (each dash, end and corner), as a viewer strokes it. False for
// one of an input that says nothing of them.
bool zorRasterVisitor::strokeStyled(zorAreaObject* area, const std::vector<std::vector<_zorFloatPoint>>& outlines,
                                    const std::vector<bool>& open, float thickness)
{
    const zorStrokeStyle& given = area->getStrokeStyle();
    // A plain pen of a pel or two shows no corners: its segments are drawn
    // as lines are, hairlines (width 0) a pel wide.
    if (given.isPlain() && (!given.given || thickness < 2))
        return false;
    // On a page of one bit a pel, a solid pen whose width in pels times
    // the pels of a point is 2 or less strokes as one-bit PDF engines
    // stroke it: the thinnest line along each segment, whatever its ends
    // and corners.
    const float units = coordinateSystem != nullptr ? static_cast<float>(coordinateSystem->getResolution()) : 0;
    if (settings != nullptr && settings->isFaxOutput() && !given.isDashed() && units > 0) {
        const float dpi = settings->getPageResolution() > 0 ? static_cast<float>(settings->getPageResolution()) : 240;
        const float pels = thickness * dpi / units;
        if (pels * dpi / 72 <= 2)
            return false;
    }
    // Lengths in the area's units to the outlines' pels, as its pen.
    zorStrokeStyle style = given;
    const float scale = figureScale(area, true);
    if (given.dashes != nullptr) {
        auto scaled = std::make_shared<std::vector<float>>(*given.dashes);
        for (float& d : *scaled)
            d *= scale;
        style.dashes = std::move(scaled);
    }
    style.phase *= scale;
    const auto colour = static_cast<unsigned long>(area->getColor());
    // A pattern finer than this many pieces is drawn solid.
    const size_t maxPieces = 200000;
    backEnd->fillStrokePieces(zorGraphicObject::COLOR_SPACE_RGB, colour,
                              zorPathStroker::strokeOutlines(outlines, open, thickness, style, maxPieces));
    return true;
}

// ---- Drawings trimmed to their area

void zorRasterVisitor::beginGOCAObject(zorGOCAObject* drawing)
{
    if (drawing == nullptr || backEnd == nullptr || !drawing->clipsToArea())
        return;
    // The area's origin and its far corner, its axes turned as the
    // drawing's figures are.
    const _zorFloatPoint saved = coordinateSystem->getNativePos();
    const _zorFloatPoint include = drawing->getIncludePos();
    const _zorFloatPoint origin = getAbsolutePosition(drawing, {0, 0});
    const _zorFloatPoint far =
        getAbsolutePosition(drawing, {drawing->getAreaWidth(), drawing->getAreaHeight()});
    drawing->setIncludePos(include);
    coordinateSystem->setNativePos(saved);
    backEnd->setDrawingClip(origin.x, origin.y, far.x, far.y);
}

void zorRasterVisitor::endGOCAObject(zorGOCAObject* drawing)
{
    if (drawing != nullptr && backEnd != nullptr && drawing->getRole() == zorGOCAObject::CLIP_END)
        backEnd->clearDrawingClip();
}
