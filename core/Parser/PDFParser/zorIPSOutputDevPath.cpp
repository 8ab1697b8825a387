// The page device's painted paths, clips, shadings and tiling patterns.
// Rules and boxes of forms and tables become rules; every other path an
// area of GOCA lines and curves whose device box tells the raster-block
// analysis where the page must be rendered from the PDF. Shadings and
// pattern fills are not drawn here: they become areas marked for
// rasterisation that cover what they paint.
#include "zorIPSOutputDev.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <poppler/Annot.h>
#include <poppler/Gfx.h>
#include <poppler/GfxState.h>

#include "zorControlObjects.h"
#include "zorException.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"

namespace {

zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

bool customer(const char* name)
{
    zorIni* ini = settings();
    return ini != nullptr && ini->isCustomer(name);
}

// DevTestLevel bit 0x10: PDF paths are not drawn (developer runs).
bool skipPaths()
{
    zorIni* ini = settings();
    return ini != nullptr && (ini->getDevTestLevel() & 0x10) != 0;
}

// A device coordinate or length as whole page units. A page's numbers may
// be anything (a MediaBox 3e9 points high, a damaged matrix): they are held
// to the range of a 32-bit count, as the page's own size is, and a number
// that is not one counts as 0.
int64_t wholeUnits(double v)
{
    const double limit = static_cast<double>(INT32_MAX);
    if (std::isnan(v))
        return 0;
    return static_cast<int64_t>(std::fmax(-limit, std::fmin(limit, v)));
}

// Output pels (option Resolution) to page units.
float pelsToUnits(float pels, unsigned short mediaResolution)
{
    zorIni* ini = settings();
    const int resolution = ini != nullptr && ini->getPageResolution() > 0 ? ini->getPageResolution() : 240;
    return pels * (static_cast<float>(mediaResolution) / static_cast<float>(resolution));
}

// Above this many device pixels a pattern cell is drawn tile by tile;
// above MAX_TILES tiles the region is rasterised whatever the cell size.
const int MAX_TILE_PIXELS = 1000000;
const long MAX_TILES = 10000;
// Curves are cut into straight pieces no further than this from the
// curve (device units) when the bounds of a path are measured.
const int MAX_FLATTEN_DEPTH = 16;

struct Point {
    double x, y;
};

// Points of a subpath: the user-space ones or their device transforms.
std::vector<Point> pointsOf(const GfxSubpath* sub, GfxState* state)
{
    std::vector<Point> points;
    if (sub == nullptr)
        return points;
    points.reserve(static_cast<size_t>(sub->getNumPoints()));
    for (int i = 0; i < sub->getNumPoints(); ++i) {
        Point p{sub->getX(i), sub->getY(i)};
        if (state != nullptr)
            state->transform(p.x, p.y, &p.x, &p.y);
        points.push_back(p);
    }
    return points;
}

// Two horizontal and two vertical edges (runs of collinear steps for six
// points and more), compared exactly.
bool rectangleOf(const std::vector<Point>& p, int* horizontal, int* vertical)
{
    *horizontal = *vertical = 0;
    const size_t n = p.size();
    if (n < 4)
        return false;
    auto classify = [&](const Point& a, const Point& b) {
        if (a.x == b.x && a.y != b.y)
            ++*vertical;
        else if (a.y == b.y && a.x != b.x)
            ++*horizontal;
    };
    if (n == 4 || n == 5) {
        for (size_t i = 0; i < 4; ++i)
            classify(p[i], n == 4 ? p[(i + 1) % 4] : p[i + 1]);
        return *horizontal == 2 && *vertical == 2;
    }
    enum { NONE, HORIZONTAL, VERTICAL } direction = NONE;
    Point last = p[0];
    for (size_t i = 1; i < n; ++i) {
        const Point& q = p[i];
        if (q.x == last.x && q.y == last.y)
            continue;
        if (q.x != last.x && q.y != last.y)
            return false;
        if (q.x == last.x) {
            if (direction != VERTICAL)
                ++*vertical;
            direction = VERTICAL;
        } else {
            if (direction != HORIZONTAL)
                ++*horizontal;
            direction = HORIZONTAL;
        }
        last = q;
    }
    return *horizontal == 2 && *vertical == 2;
}

// The device box of a box's four corners, first through mat when given.
void deviceBox(GfxState* state, const double* box, const double* mat, double* xMin, double* yMin, double* xMax,
               double* yMax)
{
    const double corners[4][2] = {{box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}};
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        if (mat != nullptr) {
            const double px = x * mat[0] + y * mat[2] + mat[4];
            y = x * mat[1] + y * mat[3] + mat[5];
            x = px;
        }
        state->transform(x, y, &x, &y);
        if (i == 0) {
            *xMin = *xMax = x;
            *yMin = *yMax = y;
            continue;
        }
        *xMin = std::min(*xMin, x), *xMax = std::max(*xMax, x);
        *yMin = std::min(*yMin, y), *yMax = std::max(*yMax, y);
    }
}

// The area's box: its minimum and maximum point, its position the minimum.
void placeArea(zorAreaObject* area, _zorFloatPoint min, _zorFloatPoint max)
{
    area->setMinPoint(min);
    area->setMaxPoint(max);
    area->setBBox(min, max);
    area->setAbsolutePos(min.x, min.y);
}

// The area that marks a shading's box for rasterising, whole units
// inward from its top left.
zorAreaObject* newShadingArea(zorPDFPage* page, double xMin, double yMin, double xMax, double yMax)
{
    auto* area = new (std::nothrow) zorAreaObject();
    if (area == nullptr)
        return nullptr;
    const _zorFloatPoint min{static_cast<float>(std::floor(xMin)), static_cast<float>(std::floor(yMin))};
    const _zorFloatPoint max{static_cast<float>(std::floor(xMax)), static_cast<float>(std::floor(yMax))};
    area->setFillType(FILL_NON_ZERO);
    area->setUnitsPerInch(page->getResolution());
    // A shading paints many colours: with no colour space it is never taken
    // for a block of one colour, which would be cut from the rendering as
    // that colour alone.
    area->setFGColorSpace(zorGraphicObject::COLOR_SPACE_NONE);
    area->setForeColor(0);
    area->setRasterize(true);
    placeArea(area, min, max);
    return area;
}

const char* fillTypeText(eFillType type)
{
    return type == FILL_EVEN_ODD ? "FT=EO" : (type == FILL_NON_ZERO ? "FT=NZW" : "");
}

} // namespace

#define PATH_TRACE(...)                                                                                    \
    do {                                                                                                   \
        if (pdfInfo())                                                                                     \
            logStream->log(__VA_ARGS__);                                                                   \
    } while (0)

// What the subpaths of a path share: all rectangles, all horizontal or
// vertical lines, all thin rectangles, and the GOCA points they make.
struct zorIPSOutputDev::PathShape {
    bool rect = true, hLine = true, vLine = true, rectWithMinSize = true;
    int totalPoints = 0;
};

// Integer device bounds of a path of straight and Bezier segments, the
// curves cut into pieces within the flatness.
class zorIPSOutputDev::PathBounds {
public:
    explicit PathBounds(double flatnessA) : flatness(std::max(1.0, flatnessA)) {}
    void moveTo(double x, double y) { add(x, y), cur = {x, y}; }
    void lineTo(double x, double y) { add(x, y), cur = {x, y}; }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        flatten(cur, {x1, y1}, {x2, y2}, {x3, y3}, 0);
        cur = {x3, y3};
    }
    bool empty() const { return !any; }
    // Floor of each bound, the minimum first.
    void get(_zorFloatPoint* min, _zorFloatPoint* max) const
    {
        *min = _zorFloatPoint{static_cast<float>(std::floor(xMin)), static_cast<float>(std::floor(yMin))};
        *max = _zorFloatPoint{static_cast<float>(std::floor(xMax)), static_cast<float>(std::floor(yMax))};
    }

private:
    void add(double x, double y)
    {
        if (!any) {
            xMin = xMax = x;
            yMin = yMax = y;
            any = true;
            return;
        }
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
    // Distance of a control point from the chord, within the flatness, ends
    // the cutting.
    void flatten(Point p0, Point p1, Point p2, Point p3, int depth)
    {
        const double dx = p3.x - p0.x, dy = p3.y - p0.y;
        const double length = std::hypot(dx, dy);
        auto off = [&](const Point& p) {
            return length > 0 ? std::fabs((p.x - p0.x) * dy - (p.y - p0.y) * dx) / length
                              : std::hypot(p.x - p0.x, p.y - p0.y);
        };
        if (depth >= MAX_FLATTEN_DEPTH || std::max(off(p1), off(p2)) <= flatness) {
            add(p3.x, p3.y);
            return;
        }
        auto mid = [](const Point& a, const Point& b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
        const Point p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
        const Point p012 = mid(p01, p12), p123 = mid(p12, p23), m = mid(p012, p123);
        flatten(p0, p01, p012, m, depth + 1);
        flatten(m, p123, p23, p3, depth + 1);
    }

    double flatness;
    bool any = false;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    Point cur{0, 0};
};

// ================================================================ painting

bool zorIPSOutputDev::spendPath(GfxState* state)
{
    const GfxPath* path = state->getPath();
    long points = 1;
    for (int i = 0; path != nullptr && i < path->getNumSubpaths(); ++i)
        points += path->getSubpath(i)->getNumPoints();
    return spend(points);
}

namespace {
// The areas and rules a path painted through a constant alpha adds to the
// page are drawn from the page where the output draws from the page (raster
// output, AFP's raster blocks), and so are those a group or a soft mask
// composes (composedFromPage): over what lies under them, not hiding it.
class SeeThroughPaint
{
public:
    SeeThroughPaint(zorPDFPage* page, bool seeThrough)
        : list(seeThrough && page != nullptr ? page->getObjectList() : nullptr),
          before(list != nullptr ? list->getLast() : nullptr)
    {
    }
    ~SeeThroughPaint()
    {
        if (list == nullptr)
            return;
        for (zorNode<zorGraphicObject>* n = before != nullptr ? before->getNextNodePtr() : list->getFirst(); n != nullptr;
             n = n->getNextNodePtr()) {
            zorGraphicObject* object = n->getInfo();
            if (object == nullptr || (object->getType() != GOT_AREA && object->getType() != GOT_LINE))
                continue;
            object->setRasterize(true);
            // Its colour blends with what lies under it: no block is cut
            // from the rendering as that colour alone.
            object->setFGColorSpace(zorGraphicObject::COLOR_SPACE_NONE);
            object->setForeColor(0);
        }
    }
    SeeThroughPaint(const SeeThroughPaint&) = delete;
    SeeThroughPaint& operator=(const SeeThroughPaint&) = delete;

private:
    zorLinkedList<zorGraphicObject>* list;
    zorNode<zorGraphicObject>* before;
};
} // namespace

void zorIPSOutputDev::stroke(GfxState* state)
{
    flushGlyphs();
    if (leftOutOfSoftMask())
        return;
    SeeThroughPaint paint(page, state != nullptr &&
                                    ((state->getStrokeOpacity() < 1.0 && drawsFromPage()) || composedFromPage()));
    if (state != nullptr && spendPath(state) && !drawMaskedFill(state, false, true))
        renderPath(state, FILL_NONE);
}

void zorIPSOutputDev::fill(GfxState* state)
{
    flushGlyphs();
    if (leftOutOfSoftMask())
        return;
    SeeThroughPaint paint(page, state != nullptr &&
                                    ((state->getFillOpacity() < 1.0 && drawsFromPage()) || composedFromPage()));
    if (state != nullptr && spendPath(state) && !drawMaskedFill(state, false))
        renderPath(state, FILL_NON_ZERO);
}

void zorIPSOutputDev::eoFill(GfxState* state)
{
    flushGlyphs();
    if (leftOutOfSoftMask())
        return;
    SeeThroughPaint paint(page, state != nullptr &&
                                    ((state->getFillOpacity() < 1.0 && drawsFromPage()) || composedFromPage()));
    if (state != nullptr && spendPath(state) && !drawMaskedFill(state, true))
        renderPath(state, FILL_EVEN_ODD);
}

double zorIPSOutputDev::strokeWidthOf(GfxState* state) const
{
    const double width = state->getTransformedLineWidth();
    zorIni* ini = settings();
    if (ini == nullptr || !ini->isFaxOutput() || page == nullptr || page->getResolution() == 0)
        return width;
    const double* m = state->getCTM();
    const double a = m[0] + m[2], b = m[1] + m[3], c = m[0] - m[2], d = m[1] - m[3];
    const double units = 0.5 * std::max(a * a + b * b, c * c + d * d);
    const double dpi = ini->getPageResolution() > 0 ? ini->getPageResolution() : 240;
    const double toPels = dpi / page->getResolution();
    const double lineWidth = state->getLineWidth();
    return std::isfinite(units) && units * toPels * toPels * lineWidth <= 2 ? 0 : width;
}

zorAreaObject* zorIPSOutputDev::walkSubpaths(GfxState* state, zorAreaObject* area, bool filled, bool clipColours,
                                             PathBounds* bounds, PathShape* shape)
{
    const GfxPath* path = state->getPath();
    const int n = path->getNumSubpaths();
    const float w = static_cast<float>(strokeWidthOf(state));
    const unsigned short units = page->getResolution();
    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_RGB;
    unsigned long colour = 0xFFFFFF;
    if (!clipColours)
        getColorInfo(state, &space, &colour, filled, false);
    const float minSize = pelsToUnits(settings() != nullptr ? settings()->getRectMinSize() : 5.0f, units);
    for (int i = 0; i < n; ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        const int count = sub != nullptr ? sub->getNumPoints() : 0;
        if (count < 1)
            continue;
        // A stroked subpath is closed only where the page closed it.
        int flags = filled ? CTRL_CLOSED_SUBPATH
                           : ((sub->isClosed() ? CTRL_CLOSED_SUBPATH : CTRL_OPEN_SUBPATH) | CTRL_BOUNDARY);
        if (i == 0)
            flags |= CTRL_FIRST_SUBPATH;
        if (i == n - 1)
            flags |= CTRL_LAST_SUBPATH;
        auto* begin = new (std::nothrow) zorBeginControlObject();
        if (begin == nullptr)
            throw const_cast<char*>("Unable to allocate begin control of path at zorIPSOutputDev");
        begin->setFlags(flags);
        area->addObject(begin);
        PATH_TRACE("spt> %d PC=%d%s%s\r\n", i + 1, count, filled ? ", F" : "", filled ? ", C" : "");

        const std::vector<Point> device = pointsOf(sub, state);
        _zorFloatPoint current{static_cast<float>(device[0].x), static_cast<float>(device[0].y)};
        if (bounds != nullptr)
            bounds->moveTo(device[0].x, device[0].y);
        bool consecutive = false;
        for (int j = 1; j < count;) {
            if (sub->getCurve(j) && j + 2 < count) {
                const Point &c1 = device[j], &c2 = device[j + 1], &end = device[j + 2];
                shape->totalPoints += 4;
                PATH_TRACE("  @(%.2f, %.2f)Curve(P2=%.2f, %.2f, P3=%.2f, %.2f, P4=%.2f, %.2f), LW=%.2f\r\n", current.x,
                      current.y, c1.x, c1.y, c2.x, c2.y, end.x, end.y, w);
                auto* curve = new (std::nothrow) zorCurveObject();
                if (curve == nullptr)
                    throw const_cast<char*>("Unable to allocate curve object");
                curve->setCurveType(CURVE_BEZIER);
                curve->setUnitsPerInch(units);
                curve->setIAbsolute(true);
                curve->setBAbsolute(true);
                curve->setFGColorSpace(space);
                curve->setPageInk(true);
                curve->setForeColor(static_cast<long>(colour));
                curve->addPoint(current);
                curve->addPoint(_zorFloatPoint{static_cast<float>(c1.x), static_cast<float>(c1.y)});
                curve->addPoint(_zorFloatPoint{static_cast<float>(c2.x), static_cast<float>(c2.y)});
                current = _zorFloatPoint{static_cast<float>(end.x), static_cast<float>(end.y)};
                curve->addPoint(current);
                curve->setConsecutive(consecutive);
                area->addObject(curve);
                consecutive = true;
                if (bounds != nullptr)
                    bounds->curveTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
                j += 3;
                continue;
            }
            const _zorFloatPoint to{static_cast<float>(device[j].x), static_cast<float>(device[j].y)};
            PATH_TRACE("  @(%.2f, %.2f)LineTo(%.2f, %.2f), W=%.2f\r\n", current.x, current.y, to.x, to.y, w);
            if (bounds != nullptr)
                bounds->lineTo(device[j].x, device[j].y);
            auto* line = new (std::nothrow)
                zorLineObject(current, to, static_cast<LineType>(9), w, static_cast<long>(colour), MIX_OVERPAINT,
                              MIX_LEAVE_ALONE);
            if (line == nullptr)
                throw const_cast<char*>("Unable to allocate line of path at zorIPSOutputDev");
            line->setUnitsPerInch(units);
            line->setILine(false);
            line->setIAbsolute(true);
            line->setBAbsolute(true);
            line->setFGColorSpace(space);
            line->setPageInk(true);
            line->setGOCALine(true);
            line->setConsecutive(consecutive);
            shape->totalPoints += consecutive ? 1 : 2;
            consecutive = true;
            if (segmentDashes != nullptr) {
                line->setDashPattern(segmentDashes);
                line->setDashStartPos(static_cast<int>(std::min(dashPhase, 1e9)));
            }
            area->addObject(line);
            current = to;
            ++j;
        }

        const std::vector<Point> user = pointsOf(sub, nullptr);
        int h = 0, v = 0;
        const bool isRect = rectangleOf(user, &h, &v);
        if (devTest())
            logStream->log("Rect=%c Line Count: H=%d V=%d\r\n", isRect ? 'Y' : 'N', h, v);
        if (shape->rectWithMinSize && isRect) {
            const double dx = std::fabs(device[0].x - device[2].x), dy = std::fabs(device[0].y - device[2].y);
            shape->rectWithMinSize = dx <= minSize || dy <= minSize;
        } else {
            shape->rectWithMinSize = false;
        }
        shape->rect = shape->rect && isRect;
        shape->hLine = shape->hLine && isHLine(sub);
        shape->vLine = shape->vLine && isVLine(sub);

        auto* end = new (std::nothrow) zorEndControlObject();
        if (end == nullptr)
            throw const_cast<char*>("Unable to allocate end control of path at zorIPSOutputDev");
        end->setFlags(flags);
        end->setBeginControlRef(begin);
        area->addObject(end);
    }
    return area;
}

const GfxPath* zorIPSOutputDev::drawnPath(GfxState* state)
{
    const GfxPath* path = state->getPath();
    if (path == nullptr) {
        PATH_TRACE("Warning! No path to render\r\n");
        return nullptr;
    }
    if (!path->isPath()) {
        PATH_TRACE("Warning! Empty path to render\r\n");
        return nullptr;
    }
    return path;
}

zorStrokeStyle zorIPSOutputDev::strokeStyleOf(GfxState* state)
{
    zorStrokeStyle style;
    style.given = true;
    // The pattern is made again only when it or the matrix's scale changed
    // since it was made: the strokes of a page share one.
    const double lengthScale = state->transformWidth(1);
    if (!strokeDashes.known || strokeDashes.scale != lengthScale) {
        strokeDashes = StrokeDashes();
        strokeDashes.known = true;
        strokeDashes.scale = lengthScale;
        double phase = 0;
        const std::vector<double>& dash = state->getLineDash(&phase);
        // A pattern of no length at all draws solid, as a viewer draws it.
        double total = 0;
        for (double d : dash)
            total += std::isfinite(d) && d > 0 ? d : 0;
        if (total > 0) {
            auto lengths = std::make_shared<std::vector<float>>();
            lengths->reserve(dash.size());
            for (double d : dash)
                lengths->push_back(static_cast<float>(std::isfinite(d) && d > 0 ? state->transformWidth(d) : 0));
            strokeDashes.lengths = std::move(lengths);
            strokeDashes.phase = static_cast<float>(state->transformWidth(dashStartOf(state)));
        }
    }
    style.dashes = strokeDashes.lengths;
    style.phase = strokeDashes.phase;
    style.cap = std::min(2, std::max(0, static_cast<int>(state->getLineCap())));
    style.join = std::min(2, std::max(0, static_cast<int>(state->getLineJoin())));
    const double limit = state->getMiterLimit();
    style.miterLimit = static_cast<float>(std::isfinite(limit) && limit >= 1 ? std::min(limit, 1e4) : 1.0);
    // The width and dashes are the user space's scaled by one factor; a
    // matrix that stretches one direction more strokes with an oval pen,
    // the matrix over that factor. One that only turns, mirrors and scales
    // keeps the pen round.
    const double* m = state->getCTM();
    const double scale = state->transformWidth(1);
    if (m != nullptr && std::isfinite(scale) && scale > 0) {
        const double a = m[0] / scale, b = m[1] / scale, c = m[2] / scale, d = m[3] / scale;
        const double eps = 1e-3;
        const bool round = (std::fabs(a - d) < eps && std::fabs(b + c) < eps) ||
                           (std::fabs(a + d) < eps && std::fabs(b - c) < eps);
        if (!round && std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
            std::fabs(a * d - b * c) > 1e-6) {
            style.pen[0] = static_cast<float>(a);
            style.pen[1] = static_cast<float>(b);
            style.pen[2] = static_cast<float>(c);
            style.pen[3] = static_cast<float>(d);
        }
    }
    return style;
}

void zorIPSOutputDev::renderPath(GfxState* state, eFillType fillType)
{
    if (page == nullptr)
        return;
    const GfxPath* path = drawnPath(state);
    if (path == nullptr)
        return;
    const int n = path->getNumSubpaths();
    const bool filled = fillType != FILL_NONE;
    PATH_TRACE("pth> SC=%d %s\r\n", n, fillTypeText(fillType));

    // Only a solid stroke with butt ends and square corners is drawn as a
    // rule draws it.
    const zorStrokeStyle style = filled ? zorStrokeStyle() : strokeStyleOf(state);
    if (!customer("ForceLinesAsGOCA") && n == 1 && segmentDashes == nullptr && clipBegin == nullptr && style.isPlain()) {
        const GfxSubpath* s = path->getSubpath(0);
        if (s->getNumPoints() == 2 && (s->getX(0) == s->getX(1) || s->getY(0) == s->getY(1))) {
            if (drawLine(state, s))
                return;
        } else if (isRectangle(s, fillType)) {
            // Only a rectangle that stays axis-parallel on the device is a
            // rule: a rotated bar would become a box over its bounds.
            int h = 0, v = 0;
            if (rectangleOf(pointsOf(s, state), &h, &v)) {
                double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
                evaluateRectBoundary(state, s, &xMin, &yMin, &xMax, &yMax);
                if (fillType == FILL_NONE || doesRectCanBeLine(state->getPageHeight(), xMin, yMin, xMax, yMax, state)) {
                    PATH_TRACE("spt> 1\r\n");
                    const bool horizontal = !((yMax - yMin) > (xMax - xMin));
                    drawRectangle(state, s, filled, horizontal, xMin, yMin, xMax, yMax);
                    return;
                }
            }
        }
    }

    const float w = static_cast<float>(strokeWidthOf(state));
    if (skipPaths() && fillType != FILL_NON_ZERO)
        return;
    auto* area = new (std::nothrow) zorAreaObject();
    if (area == nullptr)
        return;
    area->setSubPathCount(n);
    flushShadings();
    page->addObject(area);
    area->setFillType(fillType);
    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_NONE;
    unsigned long colour = 0;
    if (!filled) {
        area->setDrawBoundary(true);
        area->setPatternSymbol(PS_NO_SHADING);
    } else {
        area->setPatternSymbol(static_cast<PatternSymbolType>(16));
    }
    getColorInfo(state, &space, &colour, filled, false);
    area->setFGColorSpace(space);
    area->setPageInk(true);
    area->setForeColor(static_cast<long>(colour));
    area->setUnitsPerInch(page->getResolution());
    area->setLineWidth(w);
    area->setStrokeStyle(style);

    PathBounds bounds(state->getFlatness());
    PathShape shape;
    walkSubpaths(state, area, filled, false, &bounds, &shape);
    area->setPathRectangle(shape.rect);
    area->setPathHLine(shape.hLine);
    area->setPathVLine(shape.vLine);
    area->setTotalPoints(shape.totalPoints);
    area->setPathRectWithMinSize(shape.rectWithMinSize);
    markClipContent(CTRL_PDF_MARK1 | CTRL_PDF_MARK2);

    _zorFloatPoint min{0, 0}, max{0, 0};
    evaluateRasterBlockSizeForNZWArea(bounds, &min, &max);
    placeArea(area, min, max);
    if (devTest())
        logStream->log("Path BBOX> SPC=%d, TP=%d, Min=%0.2f,%0.2f Max=%0.2f,%0.2f  PathRect:%s RectWithMinSize=%s "
                       "Obj.Count=%d\r\n",
                       n, shape.totalPoints, min.x, min.y, max.x, max.y, shape.rect ? "Y" : "N",
                       shape.rectWithMinSize ? "Y" : "N",
                       area->getObjectList() != nullptr ? area->getObjectList()->getCount() : 0);
}

void zorIPSOutputDev::markClipContent(int cleared)
{
    if (clipBegin != nullptr)
        clipBegin->removeFlags(cleared);
}

// ================================================================ shape tests

bool zorIPSOutputDev::isRectangle(const GfxSubpath* subpath, eFillType)
{
    if (subpath == nullptr)
        return false;
    int h = 0, v = 0;
    const bool rect = rectangleOf(pointsOf(subpath, nullptr), &h, &v);
    if (devTest())
        logStream->log("Rect=%c Line Count: H=%d V=%d\r\n", rect ? 'Y' : 'N', h, v);
    return rect;
}

double zorIPSOutputDev::dashStartOf(GfxState* state)
{
    double phase = 0;
    const std::vector<double>& dash = state->getLineDash(&phase);
    double period = 0;
    for (double d : dash)
        period += std::isfinite(d) && d > 0 ? d : 0;
    if (dash.size() % 2 == 1)
        period *= 2;
    if (!(period > 0) || !std::isfinite(period) || !std::isfinite(phase))
        return 0;
    const double start = std::fmod(phase, period);
    return start < 0 ? start + period : start;
}

bool zorIPSOutputDev::isHLine(const GfxSubpath* subpath)
{
    if (subpath == nullptr)
        return false;
    for (int i = 1; i < subpath->getNumPoints(); ++i)
        // Whole units, as a rule is drawn; truncated as doubles, since a
        // path may reach far beyond any int.
        if (std::trunc(subpath->getY(i - 1)) != std::trunc(subpath->getY(i)))
            return false;
    return true;
}

bool zorIPSOutputDev::isVLine(const GfxSubpath* subpath)
{
    if (subpath == nullptr)
        return false;
    for (int i = 1; i < subpath->getNumPoints(); ++i)
        if (subpath->getX(i - 1) != subpath->getX(i))
            return false;
    return true;
}

void zorIPSOutputDev::evaluateRectBoundary(GfxState* state, const GfxSubpath* subpath, double* xMin, double* yMin,
                                           double* xMax, double* yMax)
{
    if (subpath == nullptr)
        return;
    *xMin = *yMin = 999999999.0;
    *xMax = *yMax = -999999999.0;
    const std::vector<Point> points = pointsOf(subpath, state);
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        if (devTest())
            logStream->log("Rect pt %d: X=%f Y=%f\r\n", static_cast<int>(i), p.x, p.y);
        *xMin = std::min(*xMin, p.x);
        *yMin = std::min(*yMin, p.y);
        *xMax = std::max(*xMax, p.x);
        *yMax = std::max(*yMax, p.y);
    }
    if (devTest())
        logStream->log("Rect boundary: Xmin=%f Ymin=%f Xmax=%f Ymax=%f\r\n", *xMin, *yMin, *xMax, *yMax);
}

bool zorIPSOutputDev::doesRectCanBeLine(double pageHeight, double xMin, double yMin, double xMax, double yMax,
                                        GfxState*)
{
    const double w = xMax - xMin, h = yMax - yMin;
    const double smaller = w > h ? h : (h > w ? w : h);
    const bool line = pageHeight > 0 && smaller / pageHeight <= 0.2;
    if (devTest())
        logStream->log("Rectangle> XMin=%0.2f(%0.2f), YMin=%0.2f(%0.2f), XMax=%0.2f(%0.2f), YMax=%0.2f(%0.2f), "
                       "Wd=%0.2f, Ht=%0.2f, PageHt=%0.2f, RectCanBePTOCALine=%s \r\n",
                       xMin, xMin, yMin, yMin, xMax, xMax, yMax, yMax, w, h, pageHeight, line ? "Y" : "N");
    return line;
}

// ================================================================ rules

void zorIPSOutputDev::drawRectangle(GfxState* state, const GfxSubpath*, bool filled, bool horizontal, double xMin,
                                    double yMin, double xMax, double yMax)
{
    if (skipPaths())
        return;
    const float w = static_cast<float>(strokeWidthOf(state));
    const long x1 = wholeUnits(xMin), y1 = wholeUnits(yMax);
    const long x2 = wholeUnits(xMax), y2 = wholeUnits(yMax);
    const long x3 = wholeUnits(xMax), y3 = wholeUnits(yMin);
    const long x4 = wholeUnits(xMin), y4 = wholeUnits(yMin);
    const double dx = xMax - xMin, dy = yMax - yMin;
    const bool thin = (dx >= 0 && dx <= 1.0) || (dy >= 0 && dy <= 1.0) || (dx > dy && dy <= 2 * w) ||
                      (dy > dx && dx <= 2 * w) || (dx <= 2 * w && dy <= 2 * w);
    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_NONE;
    unsigned long colour = 0;
    if (filled || thin) {
        PATH_TRACE("  @(%.2f, %.2f)Rect(P2:%.2f, %.2f, P3:%.2f, %.2f, P4:%.2f, %.2f), LW=%.2f, F=Y\r\n", xMin, yMax, xMax,
              yMax, xMax, yMin, xMin, yMin, w);
        // A stroked outline reaches half the pen beyond the rectangle; a
        // filled one covers the rectangle alone, whatever the pen.
        const float pen = filled ? 0 : w;
        const float h = pen / 2, q = h / 2;
        const auto s = static_cast<float>(wholeUnits(h));
        const auto ix = static_cast<float>(x2 - x1), iy = static_cast<float>(y1 - y4);
        float length, width;
        if (horizontal) {
            length = ix > pen ? ix + pen : ix + q;
            width = -(iy > pen ? iy + pen : iy + q);
        } else {
            width = ix > pen ? ix + pen : ix + q;
            length = -(iy > pen ? iy + pen : iy + q);
        }
        if (width == 0)
            width = 1;
        const _zorFloatPoint start{static_cast<float>(x1 - s), static_cast<float>(y1 + s)};
        getColorInfo(state, &space, &colour, filled, false);
        createLineObject(state, start, width, length, space, colour, horizontal);
        return;
    }
    getColorInfo(state, &space, &colour, false, false);
    PATH_TRACE("  @(%.2f, %.2f)Rect(P2:%.2f, %.2f, P3:%.2f, %.2f, P4:%.2f, %.2f), LW=%.2f\r\n", xMin, yMax, xMax, yMax, xMax,
          yMin, xMin, yMin, w);
    if (x2 - x1 > 0 && y2 - y3 > 0)
        drawRect4(state, x1, x2, x3, x4, y1, y2, y3, y4, space, colour);
}

void zorIPSOutputDev::drawRect4(GfxState* state, long x1, long x2, long x3, long x4, long y1, long y2, long y3,
                                long y4, zorGraphicObject::zorColorSpace space, unsigned long colour)
{
    const double width = strokeWidthOf(state);
    float p = width > 0 && width < 1 ? 1.0f : static_cast<float>(wholeUnits(width));
    // A stroke of width 0 is the thinnest line the output can show: one
    // output pel, not an invisible rule.
    if (p <= 0)
        p = std::max(1.0f, std::floor(pelsToUnits(1.0f, page->getResolution())));
    const float h = p / 2;
    auto at = [](float x, float y) { return _zorFloatPoint{x, y}; };
    createLineObject(state, at(x1 - h, y1 - h), p, static_cast<float>(x2 - x1) + p, space, colour, true);
    createLineObject(state, at(x3 - h, y3 - h), p, static_cast<float>(y2 - y3) + p, space, colour, false);
    createLineObject(state, at(x4 - h, y4 - h), p, static_cast<float>(x3 - x4) + p, space, colour, true);
    createLineObject(state, at(x4 - h, y4 - h), p, static_cast<float>(y1 - y4) + p, space, colour, false);
}

bool zorIPSOutputDev::drawLine(GfxState* state, const GfxSubpath* subpath)
{
    if (skipPaths())
        return true;
    double x0, y0, x1, y1;
    state->transform(subpath->getX(0), subpath->getY(0), &x0, &y0);
    state->transform(subpath->getX(1), subpath->getY(1), &x1, &y1);
    const int64_t X0 = wholeUnits(x0), Y0 = wholeUnits(y0), X1 = wholeUnits(x1), Y1 = wholeUnits(y1);
    const double w = strokeWidthOf(state);
    int64_t pen = wholeUnits(w);
    const auto halfPen = static_cast<float>(pen / 2);
    _zorFloatPoint start{static_cast<float>(X0), static_cast<float>(Y0)};
    float length = 0;
    bool horizontal = false;
    if (Y0 == Y1) {
        horizontal = true;
        length = static_cast<float>(X1 - X0);
        start.y -= halfPen;
    } else if (X0 == X1) {
        length = static_cast<float>(y1 - y0);
        if (Y1 - Y0 < 0)
            length = static_cast<float>(Y1 - Y0);
        start.x -= halfPen;
    } else if (Y0 >= Y1 - 2 && Y0 <= Y1 + 2) {
        horizontal = true;
        length = static_cast<float>(X1 - X0);
        start.y -= halfPen;
    } else if (X0 >= X1 - 2 && X0 <= X1 + 2) {
        length = static_cast<float>(Y1 - Y0);
        start.x -= halfPen;
    } else {
        // Slanted on the device (a rotated page or matrix): drawn as the
        // area path draws lines.
        return false;
    }
    if (pen == 0)
        pen = 1;
    PATH_TRACE("spt> 1\r\n");
    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_NONE;
    unsigned long colour = 0;
    getColorInfo(state, &space, &colour, false, false);
    PATH_TRACE("  @(%.2f, %.2f)LineTo(%.2f, %.2f), LW=%.2f\r\n", x0, y0, x1, y1, w);
    createLineObject(state, start, static_cast<float>(pen), length, space, colour, horizontal);
    return true;
}

void zorIPSOutputDev::createLineObject(GfxState*, _zorFloatPoint start, float width, float length,
                                       zorGraphicObject::zorColorSpace space, unsigned long colour, bool horizontal)
{
    auto* line = new (std::nothrow) zorLineObject(start, width, length, 0, true);
    if (line == nullptr)
        throw const_cast<char*>("Unable to allocate line object at zorIPSOutputDev");
    line->setILine(horizontal);
    line->setFGColorSpace(space);
    line->setPageInk(true);
    line->setForeColor(static_cast<long>(colour));
    line->setUnitsPerInch(page->getResolution());
    line->setIAbsolute(true);
    line->setBAbsolute(true);
    // The rule's box: its length along, its width across.
    const _zorFloatPoint end = horizontal ? _zorFloatPoint{start.x + length, start.y + width}
                                          : _zorFloatPoint{start.x + width, start.y + length};
    line->setBBox(_zorFloatPoint{std::min(start.x, end.x), std::min(start.y, end.y)},
                  _zorFloatPoint{std::max(start.x, end.x), std::max(start.y, end.y)});
    if (segmentDashes != nullptr) {
        line->setDashPattern(segmentDashes);
        line->setDashStartPos(static_cast<int>(std::min(dashPhase, 1e9)));
    }
    flushShadings();
    page->addObject(line);
    markClipContent(CTRL_PDF_MARK1 | CTRL_PDF_MARK2);
}

void zorIPSOutputDev::setUnitSquareBBox(GfxState* state, zorGraphicObject* object)
{
    static const double unit[4] = {0, 0, 1, 1};
    double xMin, yMin, xMax, yMax;
    deviceBox(state, unit, nullptr, &xMin, &yMin, &xMax, &yMax);
    object->setBBox(_zorFloatPoint{static_cast<float>(xMin), static_cast<float>(yMin)},
                    _zorFloatPoint{static_cast<float>(xMax), static_cast<float>(yMax)});
}

void zorIPSOutputDev::evaluateRasterBlockSizeForNZWArea(const PathBounds& bounds, _zorFloatPoint* min,
                                                        _zorFloatPoint* max)
{
    if (!bounds.empty())
        bounds.get(min, max);
}

// ================================================================ image placement

void zorIPSOutputDev::getPosAndPresentationSize(const double* m, int rotation, double* x, double* y, float* width,
                                                float* height) const
{
    const double a = m[0], b = m[1], c = -m[2], d = -m[3];
    const double tx = m[2] + m[4], ty = m[3] + m[5];
    double sw, sh;
    if (std::fabs(b) > std::fabs(a)) {
        sw = -b;
        sh = c - a * d / b;
    } else {
        sw = a;
        sh = d - b * c / a;
    }
    double x0, x1, y0, y1;
    if (sw >= 0) {
        x0 = std::floor(tx - 0.01);
        x1 = std::floor(tx + sw + 0.01);
    } else {
        x0 = std::floor(tx + 0.01);
        x1 = std::floor(tx + sw - 0.01);
    }
    if (sh >= 0) {
        y0 = std::floor(ty - 0.01);
        y1 = std::floor(ty + sh + 0.01);
    } else {
        y0 = std::floor(ty + 0.01);
        y1 = std::floor(ty + sh - 0.01);
    }
    const double w = std::fabs(x1 - x0) + 1, h = std::fabs(y1 - y0) + 1;
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
    int flip = sw < 0 ? 2 : 0;
    if (sh < 0)
        flip = 1;
    const double px = m[4], py = m[5];
    switch (rotation) {
    case 90: *x = px + h; *y = py; break;
    case 180: *x = px; *y = py + h; break;
    case 270: *x = px - h; *y = py; break;
    default:
        *x = flip == 2 ? px - w : px;
        *y = flip == 1 ? py : py - h;
        break;
    }
    // A turned picture is placed by its far corner, which lies beyond the
    // page's right or bottom edge when the picture crosses it: the place
    // is kept, and each output draws what of it lies on the page.
}

// ================================================================ clips

void zorIPSOutputDev::clip(GfxState* state)
{
    flushGlyphs();
    chkAndEndClipping();
    PATH_TRACE("Begin clip: FT=NZW\r\n");
    if (state != nullptr && spendPath(state))
        renderClipPath(state, FILL_NON_ZERO);
}

void zorIPSOutputDev::eoClip(GfxState* state)
{
    flushGlyphs();
    chkAndEndClipping();
    PATH_TRACE("Begin clip: FT=E0\r\n");
    if (state != nullptr && spendPath(state))
        renderClipPath(state, FILL_EVEN_ODD);
}

void zorIPSOutputDev::renderClipPath(GfxState* state, eFillType fillType)
{
    if (page == nullptr)
        return;
    if (devTest()) {
        double box[4];
        state->getUserClipBBox(&box[0], &box[1], &box[2], &box[3]);
        logStream->log("usrcbx> %0.2f, %0.2f, %0.2f, %0.2f\r\n", static_cast<float>(box[0]),
                       static_cast<float>(box[1]), static_cast<float>(box[2]), static_cast<float>(box[3]));
    }
    const GfxPath* path = drawnPath(state);
    if (path == nullptr)
        return;
    const int n = path->getNumSubpaths();
    PATH_TRACE("cpth> SC=%d %s\r\n", n, fillTypeText(fillType));
    clipActive = true;
    keepClipPath(state, path, fillType == FILL_EVEN_ODD);
    if (customer("NoClipping"))
        return;
    auto* area = new (std::nothrow) zorAreaObject();
    if (area == nullptr)
        return;
    // The new clip cuts the region of those in effect further.
    auto link = std::make_shared<zorClipChain>();
    link->path.reset(area);
    link->outer = clipChain;
    clipChain = link;
    const unsigned short units = page->getResolution();
    area->setFillType(fillType);
    area->setPatternSymbol(static_cast<PatternSymbolType>(16));
    area->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    area->setForeColor(0xFFFFFF);
    area->setUnitsPerInch(units);
    area->setLineWidth(static_cast<float>(state->getTransformedLineWidth()));
    area->setSubPathCount(n);

    PathShape shape;
    walkSubpaths(state, area, true, true, nullptr, &shape);
    area->setPathRectangle(shape.rect);
    area->setPathHLine(shape.hLine);
    area->setPathVLine(shape.vLine);
    area->setTotalPoints(shape.totalPoints);

    state->getClipBBox(&clipBBox[0], &clipBBox[1], &clipBBox[2], &clipBBox[3]);
    const _zorFloatPoint min{static_cast<float>(clipBBox[0]), static_cast<float>(clipBBox[1])};
    const _zorFloatPoint max{static_cast<float>(clipBBox[2]), static_cast<float>(clipBBox[3])};
    area->setMinPoint(min);
    area->setMaxPoint(max);
    area->setAbsolutePos(min.x, min.y);
    openClipBlock(state, clipChain);
    if (devTest())
        logStream->log("ClipPath BBOX> SPC=%d, TP=%d, Min=%0.2f, %0.2f Max=%0.2f, %0.2f \r\n", n, shape.totalPoints,
                       min.x, min.y, max.x, max.y);
}

// A pattern painted on a stroke paints the region the pen covers: the
// pictures of its cells are cut to it. The blocks other outputs render
// from the page are cut there by the page's renderer.
void zorIPSOutputDev::clipToStrokePath(GfxState* state)
{
    if (state == nullptr || state->getPath() == nullptr)
        return;
    keepClipPath(state, state->getPath(), false);
    clipStroked = true;
    clipPen = state->getTransformedLineWidth();
    clipCap = static_cast<int>(state->getLineCap());
    clipJoin = static_cast<int>(state->getLineJoin());
    clipMiter = state->getMiterLimit();
}

void zorIPSOutputDev::keepClipPath(GfxState* state, const GfxPath* path, bool evenOdd)
{
    clipStroked = false;
    clipOps.clear();
    clipPoints.clear();
    clipEvenOdd = evenOdd;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        for (int j = 0; j < sub->getNumPoints(); ++j) {
            double x, y;
            state->transform(sub->getX(j), sub->getY(j), &x, &y);
            clipPoints.push_back(x);
            clipPoints.push_back(y);
            if (j == 0)
                clipOps.push_back('m');
            else if (!sub->getCurve(j))
                clipOps.push_back('l');
            else if (j + 2 < sub->getNumPoints() && sub->getCurve(j + 1)) {
                // A curve's three points, one operation.
                for (int k = 1; k <= 2; ++k) {
                    state->transform(sub->getX(j + k), sub->getY(j + k), &x, &y);
                    clipPoints.push_back(x);
                    clipPoints.push_back(y);
                }
                clipOps.push_back('c');
                j += 2;
            } else {
                clipOps.push_back('l');
            }
        }
        if (sub->isClosed())
            clipOps.push_back('h');
    }
}

void zorIPSOutputDev::openClipBlock(GfxState* state, const std::shared_ptr<const zorClipChain>& chain)
{
    if (page == nullptr || chain == nullptr || chain->path == nullptr)
        return;
    clipActive = true;
    if (customer("NoClipping"))
        return;
    clipBegin = new (std::nothrow) zorBeginControlObject();
    if (clipBegin == nullptr)
        return;
    clipBegin->setFlags(CTRL_CLIP_BEGIN);
    clipBegin->addFlags(CTRL_PDF_MARK1 | CTRL_PDF_MARK2);
    // Where the block starts, so that a block left empty goes again; the
    // end of a block just closed tells that this one follows it at once.
    zorLinkedList<zorGraphicObject>* objects = page->getObjectList();
    clipBeforeBlock = objects != nullptr ? objects->getLast() : nullptr;
    if (zorEndControlObject* before = clipEndBefore())
        before->addFlags(CTRL_CLIP_FOLLOWED);
    page->addObject(clipBegin);
    clipBegin->setClipChain(chain);
    clipBegin->setUnitsPerInch(page->getResolution());
    state->getClipBBox(&clipBBox[0], &clipBBox[1], &clipBBox[2], &clipBBox[3]);
    clipBegin->setBBox(_zorFloatPoint{static_cast<float>(clipBBox[0]), static_cast<float>(clipBBox[1])},
                       _zorFloatPoint{static_cast<float>(clipBBox[2]), static_cast<float>(clipBBox[3])});
}

zorEndControlObject* zorIPSOutputDev::clipEndBefore() const
{
    zorGraphicObject* object = clipBeforeBlock != nullptr ? clipBeforeBlock->getInfo() : nullptr;
    if (object == nullptr || object->getType() != GOT_ENDCONTROL)
        return nullptr;
    auto* end = static_cast<zorEndControlObject*>(object);
    return (end->getFlags() & CTRL_CLIP_END) != 0 ? end : nullptr;
}

void zorIPSOutputDev::chkAndEndClipping()
{
    if (clipBegin == nullptr && !clipActive)
        return;
    clipOps.clear();
    clipPoints.clear();
    clipStroked = false;
    PATH_TRACE("End clip\r\n");
    clipActive = false;
    if (clipBegin == nullptr || page == nullptr) {
        clipBegin = nullptr;
        return;
    }
    // A block that holds nothing is left out, and the block before it
    // ends as if none had followed: every output would open and close it
    // around nothing, and a chain of nested clips would write each of its
    // paths for each clip of the chain.
    zorLinkedList<zorGraphicObject>* objects = page->getObjectList();
    if (objects != nullptr && objects->getLast() != nullptr && objects->getLast()->getInfo() == clipBegin) {
        if (clipBeforeBlock != nullptr)
            objects->removeAllAfter(clipBeforeBlock);
        else
            objects->removeAll();
        clipBegin = nullptr;
        if (zorEndControlObject* before = clipEndBefore())
            before->removeFlags(CTRL_CLIP_FOLLOWED);
        return;
    }
    auto* end = new (std::nothrow) zorEndControlObject();
    if (end == nullptr)
        return;
    end->setBeginControlRef(clipBegin);
    end->setFlags(CTRL_CLIP_END);
    page->addObject(end);
    clipBegin = nullptr;
}

// ================================================================ shadings

// A shading is not drawn here: PDF output takes a picture of it, the
// other outputs one area to be rasterised over what it can paint, the clip
// box met with the shading's own box.
bool zorIPSOutputDev::addShadingArea(GfxState* state, GfxShading* shading, double tMin, double tMax)
{
    if (state == nullptr || page == nullptr)
        return true;
    double xMin, yMin, xMax, yMax;
    state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
    if (shading != nullptr && shading->getHasBBox()) {
        double b[4];
        shading->getBBox(&b[0], &b[1], &b[2], &b[3]);
        double sxMin, syMin, sxMax, syMax;
        deviceBox(state, b, nullptr, &sxMin, &syMin, &sxMax, &syMax);
        xMin = std::max(xMin, sxMin), yMin = std::max(yMin, syMin);
        xMax = std::min(xMax, sxMax), yMax = std::min(yMax, syMax);
        // Nothing of the shading inside the clip: an empty box.
        if (xMax < xMin)
            xMax = xMin;
        if (yMax < yMin)
            yMax = yMin;
    }
    // Only AFP and the raster formats render what PDF input marks for
    // rasterising: PDF output draws the shading itself, as a picture.
    zorIni* ini = settings();
    const bool pdfOutput = ini != nullptr && (ini->getOutputFormat() & (zorIni::OUT_PDF | zorIni::OUT_PDFA |
                                                                        zorIni::OUT_PDFUA)) != 0;
    // A soft mask's group keeps its shadings for the mask.
    if (pdfOutput && drawingSoftMask()) {
        recordMaskShading(state, shading, tMin, tMax);
        return true;
    }
    if (pdfOutput && drawShadingPicture(state, shading, tMin, tMax, xMin, yMin, xMax, yMax))
        return true;
    if (!pdfOutput) {
        composeShadingArea(xMin, yMin, xMax, yMax);
        return true;
    }
    zorAreaObject* area = newShadingArea(page, xMin, yMin, xMax, yMax);
    if (area == nullptr)
        return true;
    flushShadings();
    page->addObject(area);
    if (undrawnShadings++ == 0)
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 48, zorException::SEVERITY_WARNING,
                                true, static_cast<long>(page->getParseId()));
    PATH_TRACE("Shading Path>BBOX:TL=(%0.2f,%0.2f), BR=(%0.2f,%0.2f)\r\n", area->getMinPoint().x,
               area->getMinPoint().y, area->getMaxPoint().x, area->getMaxPoint().y);
    return true;
}

void zorIPSOutputDev::composeShadingArea(double xMin, double yMin, double xMax, double yMax)
{
    ShadingArea& a = shadingArea;
    if (a.open) {
        // Within the tolerance the raster blocks join their cores by, in
        // page units.
        zorIni* ini = settings();
        const double reach = (ini != nullptr ? std::max(0, ini->getROGTolerance()) : 0) / pelsPerUnit();
        const bool near = xMin <= a.box[2] + reach && a.box[0] <= xMax + reach && yMin <= a.box[3] + reach &&
                          a.box[1] <= yMax + reach;
        if (near || a.placed >= MAX_SHADING_AREAS) {
            a.box[0] = std::min(a.box[0], xMin), a.box[1] = std::min(a.box[1], yMin);
            a.box[2] = std::max(a.box[2], xMax), a.box[3] = std::max(a.box[3], yMax);
            return;
        }
        flushShadings();
    }
    a.open = true;
    a.box[0] = xMin, a.box[1] = yMin, a.box[2] = xMax, a.box[3] = yMax;
}

void zorIPSOutputDev::placeShadingArea()
{
    ShadingArea& a = shadingArea;
    if (!a.open || page == nullptr)
        return;
    a.open = false;
    zorAreaObject* area = newShadingArea(page, a.box[0], a.box[1], a.box[2], a.box[3]);
    if (area == nullptr)
        return;
    ++a.placed;
    zorLinkedList<zorGraphicObject>* objects = page->getObjectList();
    zorNode<zorGraphicObject>* last = objects != nullptr ? objects->getLast() : nullptr;
    if (clipBegin != nullptr && last != nullptr && last->getInfo() == clipBegin) {
        // Before the open block, which holds nothing yet: its clip is what
        // is drawn next, and the shadings' own clips are the page's to
        // render.
        if (zorEndControlObject* end = clipEndBefore())
            end->removeFlags(CTRL_CLIP_FOLLOWED);
        objects->insert(static_cast<zorGraphicObject*>(area), last);
        clipBeforeBlock = last;
    } else {
        page->addObject(area);
    }
    PATH_TRACE("Shading Path>BBOX:TL=(%0.2f,%0.2f), BR=(%0.2f,%0.2f)\r\n", area->getMinPoint().x,
               area->getMinPoint().y, area->getMaxPoint().x, area->getMaxPoint().y);
}

bool zorIPSOutputDev::functionShadedFill(GfxState* state, GfxFunctionShading* shading)
{
    flushGlyphs();
    if (!spend())
        return true;
    return addShadingArea(state, shading);
}

bool zorIPSOutputDev::axialShadedFill(GfxState* state, GfxAxialShading* shading, double tMin, double tMax)
{
    flushGlyphs();
    if (!spend())
        return true;
    return addShadingArea(state, shading, tMin, tMax);
}

bool zorIPSOutputDev::radialShadedFill(GfxState* state, GfxRadialShading* shading, double sMin, double sMax)
{
    flushGlyphs();
    if (!spend())
        return true;
    return addShadingArea(state, shading, sMin, sMax);
}

bool zorIPSOutputDev::gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading* shading)
{
    flushGlyphs();
    if (!spend())
        return true;
    return addShadingArea(state, shading);
}

bool zorIPSOutputDev::patchMeshShadedFill(GfxState* state, GfxPatchMeshShading* shading)
{
    flushGlyphs();
    if (!spend())
        return true;
    return addShadingArea(state, shading);
}

// ================================================================ patterns

bool zorIPSOutputDev::tilingPatternFill(GfxState* state, Gfx* gfx, Catalog*, GfxTilingPattern* pattern,
                                        const double* mat, int x0, int y0, int x1, int y1, double xStep,
                                        double yStep)
{
    flushGlyphs();
    if (leftOutOfSoftMask())
        return true;
    if (!spend())
        return true;
    if (state == nullptr || pattern == nullptr || mat == nullptr || page == nullptr)
        return true;
    const double* bbox = pattern->getBBox();
    PATH_TRACE("TilePattern> PaintType:%s, X0:%d, Y0:%d, X1:%d, Y1:%d, XStep=%.2f, YStep=%.2f "
          "TileBBox:{%.2f, %.2f, %.2f, %.2f)\r\n",
          pattern->getPaintType() == 1 ? "Colored" : "Uncolored", x0, y0, x1, y1, xStep, yStep, bbox[0], bbox[1],
          bbox[2], bbox[3]);
    double xMin, yMin, xMax, yMax;
    deviceBox(state, bbox, mat, &xMin, &yMin, &xMax, &yMax);
    // A cell without width or height paints nothing.
    if (xMin == xMax || yMin == yMax)
        return true;
    const double tileX0 = std::floor(xMin), tileY0 = std::floor(yMin);
    const double tileW = std::ceil(xMax) - tileX0, tileH = std::ceil(yMax) - tileY0;
    // A cell is as large as the pels it covers: turned or skewed, its box
    // on the device holds more than it paints (a cell turned by 45
    // degrees, twice as many). Drawn cell by cell as ordinary content, a
    // turned stencil picture of a cell failed PDF output.
    const double* ctm = state->getCTM();
    const double tileSize = std::fabs((ctm[0] * ctm[3] - ctm[1] * ctm[2]) * (mat[0] * mat[3] - mat[1] * mat[2]) *
                                      (bbox[2] - bbox[0]) * (bbox[3] - bbox[1]));
    const double tiles = (static_cast<double>(x1) - x0) * (static_cast<double>(y1) - y0);
    // On a stroke the cells paint only where the pen goes: a clip ordinary
    // content cannot carry, so they stay one area cut to the pen's region.
    if (tileSize > MAX_TILE_PIXELS && tiles <= MAX_TILES && gfx != nullptr && !clipStroked) {
        Object* cell = pattern->getContentStream();
        Dict* resources = pattern->getResDict();
        for (int iy = y0; iy < y1; ++iy)
            for (int ix = x0; ix < x1; ++ix) {
                const double tx = ix * xStep, ty = iy * yStep;
                const double m[6] = {mat[0], mat[1], mat[2], mat[3], tx * mat[0] + ty * mat[2] + mat[4],
                                     tx * mat[1] + ty * mat[3] + mat[5]};
                gfx->drawForm(cell, resources, m, bbox);
            }
        return true;
    }
    // Only AFP and the raster formats render what PDF input marks for
    // rasterising: PDF output draws the cells itself, as a picture.
    zorIni* ini = settings();
    const bool pdfOutput = ini != nullptr && (ini->getOutputFormat() & (zorIni::OUT_PDF | zorIni::OUT_PDFA |
                                                                        zorIni::OUT_PDFUA)) != 0;
    if (pdfOutput && drawTilesPicture(state, pattern, mat, x0, y0, x1, y1, xStep, yStep))
        return true;
    auto corner = [&](int ix, int iy) {
        const double tx = ix * xStep, ty = iy * yStep;
        double dx, dy;
        state->transformDelta(tx * mat[0] + ty * mat[2], tx * mat[1] + ty * mat[3], &dx, &dy);
        return _zorFloatPoint{static_cast<float>(tileX0 + dx + 0.5), static_cast<float>(tileY0 + dy + 0.5)};
    };
    // The area is the box of every cell drawn, from the first one's
    // corner to the far corner of the last, under the pattern's matrix.
    const double lastX = (x1 - 1.0) * xStep, lastY = (y1 - 1.0) * yStep;
    const double cells[4] = {std::min(x0 * xStep, lastX) + std::min(bbox[0], bbox[2]),
                             std::min(y0 * yStep, lastY) + std::min(bbox[1], bbox[3]),
                             std::max(x0 * xStep, lastX) + std::max(bbox[0], bbox[2]),
                             std::max(y0 * yStep, lastY) + std::max(bbox[1], bbox[3])};
    double cxMin, cyMin, cxMax, cyMax;
    deviceBox(state, cells, mat, &cxMin, &cyMin, &cxMax, &cyMax);
    // Nothing is painted beyond the fill's clip.
    double clipBox[4];
    state->getClipBBox(&clipBox[0], &clipBox[1], &clipBox[2], &clipBox[3]);
    cxMin = std::max(cxMin, clipBox[0]), cyMin = std::max(cyMin, clipBox[1]);
    cxMax = std::max(cxMin, std::min(cxMax, clipBox[2])), cyMax = std::max(cyMin, std::min(cyMax, clipBox[3]));
    const _zorFloatPoint start{static_cast<float>(std::floor(cxMin)), static_cast<float>(std::floor(cyMin))};
    const _zorFloatPoint end{static_cast<float>(std::ceil(cxMax)), static_cast<float>(std::ceil(cyMax))};
    PATH_TRACE("TilePatternArea> TL:(%.2f, %.2f), BR:(%.2f, %.2f) \r\n", start.x, start.y, end.x, end.y);
    auto* area = new (std::nothrow) zorAreaObject();
    if (area == nullptr)
        return true;
    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_NONE;
    unsigned long colour = 0;
    // A coloured cell paints in colours of its own (the engine hands it a
    // stand-in black): with no colour space the area is never taken for a
    // block of that black, which would keep the cell's black pels alone.
    // An uncoloured cell paints in the colour the fill names.
    if (pattern->getPaintType() != 1)
        getColorInfo(state, &space, &colour, true, false);
    placeArea(area, start, end);
    area->setFGColorSpace(space);
    area->setPageInk(true);
    area->setForeColor(static_cast<long>(colour));
    area->setFillType(FILL_NON_ZERO);
    area->setUnitsPerInch(page->getResolution());
    area->setRasterize(true);
    flushShadings();
    page->addObject(area);
    if (devTest() && pdfInfo()) {
        logStream->log("Tile> Pos=(%d,%d), W=%d, H=%d  \r\n", static_cast<int>(tileX0), static_cast<int>(tileY0),
                       static_cast<int>(tileW), static_cast<int>(tileH));
        for (int iy = y0; iy < y1 && tiles <= MAX_TILES; ++iy)
            for (int ix = x0; ix < x1; ++ix) {
                const _zorFloatPoint at = corner(ix, iy);
                logStream->log("TileXPos=%.2f, TileYPos=%.2f\r\n", at.x, at.y);
            }
    }
    return true;
}

// ================================================================ annotations

// A form field the engine cannot lay out is named in a warning, so the
// text it would have shown is not lost without a word.
void zorIPSOutputDev::warnFieldLeftOut(Annot* annot, const char* reason)
{
    Object title = annot->getAnnotObj().isDict() ? annot->getAnnotObj().dictLookup("T") : Object();
    std::string name;
    if (title.isString())
        for (char c : title.getString()->toStr())
            if (c >= 0x20 && c < 0x7F && name.size() < 64)
                name += c;
    if (name.empty())
        name = "(unnamed)";
    zorPDFDocumentParser* parser =
        documentParser != nullptr ? documentParser : zorGlobalDSPool::getSingleton()->getPDFDocumentParser();
    const long page = parser != nullptr ? parser->getCurrentPageNumber() : 0;
    const char* file = parser != nullptr && parser->getFileName() != nullptr ? parser->getFileName() : "";
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 28, zorException::SEVERITY_WARNING, true,
                            name.c_str(), page, file, reason);
}

bool zorIPSOutputDev::startAnnot(Annot* annot)
{
    flushGlyphs();
    if (annot == nullptr)
        return false;
    if (const char* reason = xpdf_annotLeftOutReason(annot)) {
        warnFieldLeftOut(annot, reason);
        return false;
    }
    // An annotation's appearance (a form field's value, a stamp, a note's
    // icon) is drawn as the page shows it. A form field without an action
    // is carried whole that way; every other annotation keeps something the
    // outputs do not carry (a link, a note's contents, an action) and is
    // counted and named as before.
    const LinkAction* action = nullptr;
    if (annot->getType() == Annot::typeLink)
        action = static_cast<AnnotLink*>(annot)->getAction();
    else if (annot->getType() == Annot::typeWidget)
        action = static_cast<AnnotWidget*>(annot)->getAction();
    else if (annot->getType() == Annot::typeScreen)
        action = static_cast<AnnotScreen*>(annot)->getAction();
    const bool drawn = annot->getType() != Annot::typeLink;
    if (annot->getType() == Annot::typeWidget && action == nullptr)
        return true;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorPDFDocumentParser* parser = documentParser != nullptr ? documentParser : pool->getPDFDocumentParser();
    if (parser != nullptr)
        parser->incUnsupportedObjectCount();
    zorLogStream* log = pool->getLogStream();
    if (log == nullptr || (log->getLogLevel() & 0x8000000) == 0)
        return drawn;
    Object subtype = annot->getAnnotObj().isDict() ? annot->getAnnotObj().dictLookup("Subtype") : Object();
    char text[zorPDFDocumentParser::ACTION_TEXT_SIZE] = "";
    if (action != nullptr)
        zorPDFDocumentParser::buildActionLogInfo(pdfDocument, action, text, sizeof text);
    log->log("Warning! Unsupported object. T=Annot, ST=%s%s%s\n", subtype.isName() ? subtype.getName() : "",
             text[0] != '\0' ? ", " : "", text);
    return drawn;
}
