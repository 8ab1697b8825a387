// Raster blocks of a PDF page for coded output. Each object that must be
// rendered from the PDF (the core of a block) grows a rectangle by taking
// in the objects that overlap it, or that must be rasterised and lie
// within the ROGTolerance of it; the objects taken in are rasterised with
// it. The raster output renders the blocks' area once and places each
// block as an image; everything outside the blocks stays coded.
#include "zorPDFPage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

// Invisible text is never drawn: it makes no raster block, as suppressed
// objects make none.
bool isInvisibleText(zorGraphicObject* object)
{
    return object->getType() == GOT_TEXT && static_cast<zorTextObject*>(object)->isInvisible();
}

// The box an object's blocks must hold: a text's ink, which may reach past
// its advances, cut off at the block's edge otherwise.
const _BBox* drawnBox(zorGraphicObject* object)
{
    return object->getType() == GOT_TEXT ? static_cast<zorTextObject*>(object)->getInkBox() : object->getBBox();
}

const int BIND_RASTER_BLOCKS = 128;
// Log level ALL: the exact mask of the token.
const unsigned int LOG_ALL = 0x0800EFFF;
const unsigned int LOG_PDFINFO = 0x100;

zorIni* rasterSettings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// The output resolution (option Resolution), 240 when unset.
int outputResolution()
{
    zorIni* ini = rasterSettings();
    return ini != nullptr && ini->getPageResolution() > 0 ? ini->getPageResolution() : 240;
}

// Output pels in page units.
float pelUnits(unsigned short mediaResolution)
{
    return static_cast<float>(mediaResolution) / static_cast<float>(outputResolution());
}

bool overlaps(const _BBox& a, const _BBox& b)
{
    return a.topLeft.x <= b.bottomRight.x && a.topLeft.y <= b.bottomRight.y && b.topLeft.x <= a.bottomRight.x &&
           b.topLeft.y <= a.bottomRight.y;
}

_BBox grown(const _BBox& b, float by)
{
    return _BBox{{b.topLeft.x - by, b.topLeft.y - by}, {b.bottomRight.x + by, b.bottomRight.y + by}};
}

void unite(_BBox* into, const _BBox& b)
{
    into->topLeft.x = std::min(into->topLeft.x, b.topLeft.x);
    into->topLeft.y = std::min(into->topLeft.y, b.topLeft.y);
    into->bottomRight.x = std::max(into->bottomRight.x, b.bottomRight.x);
    into->bottomRight.y = std::max(into->bottomRight.y, b.bottomRight.y);
}

// As far as an object's ink may reach: a text's glyphs beyond its ascent
// and advance (an accent, a tall capital, an italic overhang) and half the
// pen of its stroked outlines. Only what lies wholly beyond the clip is
// left out; what reaches into it is drawn through the clip.
_BBox reachOf(zorGraphicObject* object, const _BBox& box)
{
    if (object->getType() != GOT_TEXT)
        return box;
    auto* text = static_cast<zorTextObject*>(object);
    _BBox reach = box;
    if (const _BBox* ink = text->getInkBox())
        if (ink->bottomRight.x > ink->topLeft.x || ink->bottomRight.y > ink->topLeft.y)
            unite(&reach, *ink);
    const float pen = std::fabs(text->getStrokeWidth());
    return text->isStroked() && std::isfinite(pen) ? grown(reach, pen / 2) : reach;
}

// Text whose outlines are stroked inks in its stroke colour (and its fill
// colour too): no block of one colour, the fill's, draws it.
bool oneColour(zorGraphicObject* object)
{
    return object->getType() != GOT_TEXT || !static_cast<zorTextObject*>(object)->isStroked();
}

bool sameColour(zorGraphicObject* object, const _RBBox& block)
{
    return oneColour(object) && static_cast<int>(object->getFGColorSpace()) == block.colorSpace &&
           object->getForeColor() == block.color;
}

} // namespace

// One analysed object: a copy of its box, which grows while it is a core,
// and its places in the two sorted lists.
struct zorPDFPage::_BBoxNode {
    _BBox bbox;
    int type;
    zorGraphicObject* object;
    std::list<_BBoxNode*>::iterator tlNode;
    std::list<_BBoxNode*>::iterator brNode;
};

struct zorPDFPage::RasterAnalysis {
    // In blocks: the nodes of a page of many glyphs cost no allocation each.
    std::deque<_BBoxNode> nodes;
    std::list<_BBoxNode*> tlSortedBBoxList;
    std::list<_BBoxNode*> brSortedBBoxList;
    std::vector<zorGraphicObject*> skipObjectList;
    float tRog = 0;
    float tImage = 0;

    void remove(_BBoxNode* node)
    {
        tlSortedBBoxList.erase(node->tlNode);
        brSortedBBoxList.erase(node->brNode);
    }
};

bool zorPDFPage::mustRasterize(zorGraphicObject* object)
{
    if (!object->hasTobeRasterized())
        object->setRasterize(hasTobeRasterized(object));
    if (object->getType() == GOT_AREA && !object->hasTobeRasterized())
        setGOCAObjectCount(getGOCAObjectCount() + static_cast<zorAreaObject*>(object)->getGOCAObjectCount());
    return object->hasTobeRasterized();
}

void zorPDFPage::bindObjects()
{
    zorLinkedList<zorGraphicObject>* objects = getObjectList();
    if (objects == nullptr || (getBindFlags() & BIND_RASTER_BLOCKS) != 0)
        return;
    RasterAnalysis analysis;
    const float pel = pelUnits(getResolution());
    zorIni* ini = rasterSettings();
    analysis.tRog = static_cast<float>(ini != nullptr ? ini->getROGTolerance() : 0) * pel;
    analysis.tImage = pel;
    // The last object a clip area's walk has decided already.
    zorNode<zorGraphicObject>* decidedThrough = nullptr;
    zorLogStream* infoLog = zorGlobalDSPool::logWith(LOG_PDFINFO);
    if (infoLog != nullptr)
        infoLog->log("\nFind bounding box for objects");
    // GOCA orders of every area the walk meets, vector or not.
    int pageGOCAOrders = 0;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        const bool decided = decidedThrough != nullptr;
        if (n == decidedThrough)
            decidedThrough = nullptr;
        if (object == nullptr || object->isSuppressed() || isInvisibleText(object) ||
            object->getType() == GOT_ENDCONTROL)
            continue;
        if (isClipArea(object)) {
            // A clip area the clip path really cuts is rendered whole with
            // its content; otherwise its content is analysed as any other
            // objects are, so what must be rendered inside still gets a
            // block.
            zorNode<zorGraphicObject>* walk = n;
            clipWalkEnd = nullptr;
            object->setRasterize(hasClipAreaTobeRasterized(&walk));
            if (!object->hasTobeRasterized()) {
                decidedThrough = clipWalkEnd;
                continue;
            }
            n = walk;
        } else if (object->getType() == GOT_BEGINCONTROL) {
            continue;
        } else {
            if (!decided)
                mustRasterize(object);
            if (object->getType() == GOT_AREA)
                pageGOCAOrders += static_cast<zorAreaObject*>(object)->getGOCAObjectCount();
        }
        const _BBox* box = drawnBox(object);
        if (box == nullptr) {
            if (infoLog != nullptr)
                infoLog->log("\nWarning! Bounding box value is NULL.");
            continue;
        }
        _BBoxNode& node = analysis.nodes.emplace_back();
        node.bbox = *box;
        node.type = object->getType();
        node.object = object;
    }
    if (infoLog != nullptr)
        infoLog->log("\nTotal GOCA orders on page: %d, GOCA orders allowed based on MaxVectorObject value: %d",
                     pageGOCAOrders, getGOCAObjectCount());
    // Blocks grow from objects that must be rendered: a page without any
    // (text alone, however many glyphs) needs no sorted lists.
    const bool cores = std::any_of(analysis.nodes.begin(), analysis.nodes.end(),
                                   [](const _BBoxNode& node) { return node.object->hasTobeRasterized(); });
    if (!analysis.nodes.empty() && !cores) {
        keepTextOverRasterBlocks();
    } else if (!analysis.nodes.empty()) {
        std::vector<_BBoxNode*> order;
        order.reserve(analysis.nodes.size());
        for (_BBoxNode& node : analysis.nodes)
            order.push_back(&node);
        // Stable: objects with equal corners keep their page order, so that
        // every run cuts the same blocks.
        std::stable_sort(order.begin(), order.end(), [](const _BBoxNode* a, const _BBoxNode* b) {
            return a->bbox.topLeft.y != b->bbox.topLeft.y ? a->bbox.topLeft.y < b->bbox.topLeft.y
                                                          : a->bbox.topLeft.x < b->bbox.topLeft.x;
        });
        for (_BBoxNode* node : order)
            node->tlNode = analysis.tlSortedBBoxList.insert(analysis.tlSortedBBoxList.end(), node);
        std::stable_sort(order.begin(), order.end(), [](const _BBoxNode* a, const _BBoxNode* b) {
            return a->bbox.bottomRight.y != b->bbox.bottomRight.y ? a->bbox.bottomRight.y < b->bbox.bottomRight.y
                                                                  : a->bbox.bottomRight.x < b->bbox.bottomRight.x;
        });
        for (_BBoxNode* node : order)
            node->brNode = analysis.brSortedBBoxList.insert(analysis.brSortedBBoxList.end(), node);
        findNonOverlappingRasterBlocks(&analysis);
        keepTextOverRasterBlocks();
    }
    setBind(BIND_RASTER_BLOCKS);
}

void zorPDFPage::findNonOverlappingRasterBlocks(RasterAnalysis* a)
{
    auto blocks = std::make_unique<zorLinkedList<_RBBox>>(true);
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    zorIni* ini = rasterSettings();
    const bool diagnostics =
        log != nullptr && ((ini != nullptr && ini->isDevTest()) || log->getLogLevel() == LOG_ALL);
    int counter = 0;
    for (auto it = a->tlSortedBBoxList.begin(); it != a->tlSortedBBoxList.end();) {
        _BBoxNode* core = *it;
        if (!core->object->hasTobeRasterized()) {
            ++it;
            continue;
        }
        pruneAbove(a, core);
        auto block = std::make_unique<_RBBox>();
        block->singleColor = oneColour(core->object);
        block->colorSpace = static_cast<int>(core->object->getFGColorSpace());
        block->color = core->object->getForeColor();
        block->socaColor = isSOCAColor(core->object);
        block->objectCount = 1;
        const bool blankCore =
            core->type == GOT_TEXT && static_cast<zorTextObject*>(core->object)->isBlank();
        while (mergeOverlapedBBox(a, core, block.get()) > 0) {
        }
        block->bbox = new _BBox(core->bbox);
        ++it;
        a->remove(core);
        if (block->objectCount == 1 && blankCore) {
            if (diagnostics)
                log->log("\nRasterBlock is not considered since it has only one blank text");
            continue;
        }
        ++counter;
        checkAndAdjustRBBoundaryWithinPage(block.get());
        chkSkipObjects(a, block.get());
        if (diagnostics)
            log->log("\nId=%d, UniqueColor=%s, SOCAColor=%s, TL:(%.2f,%.2f), BR:(%.2f,%.2f), Color=0x%08X", counter,
                     block->singleColor ? "Y" : "N", block->socaColor ? "Y" : "N", block->bbox->topLeft.x,
                     block->bbox->topLeft.y, block->bbox->bottomRight.x, block->bbox->bottomRight.y,
                     static_cast<unsigned>(block->color));
        blocks->add(block.release());
    }
    if (blocks->getCount() == 0)
        return;
    chkAndDeleteEmbeddedRasterBlocks(blocks.get(), a->tRog);
    setRasterBlocks(blocks.release());
}

void zorPDFPage::pruneAbove(RasterAnalysis* a, _BBoxNode* core)
{
    // Something before the core that reaches into it may still join a
    // later block: nothing goes then.
    for (_BBoxNode* n : a->tlSortedBBoxList) {
        if (n == core)
            break;
        if (overlaps(n->bbox, core->bbox))
            return;
    }
    // Everything that ends above the core can join no later block either:
    // the cores come in top-left order.
    while (!a->brSortedBBoxList.empty()) {
        _BBoxNode* n = a->brSortedBBoxList.front();
        if (n == core || !(n->bbox.bottomRight.y < core->bbox.topLeft.y))
            break;
        a->remove(n);
    }
}

int zorPDFPage::mergeOverlapedBBox(RasterAnalysis* a, _BBoxNode* core, _RBBox* block)
{
    _BBox& b = core->bbox;
    int merged = 0;
    bool adjacent = false;
    int previousType = 32;
    _BBox previousImage{};
    for (auto it = a->tlSortedBBoxList.begin(); it != a->tlSortedBBoxList.end();) {
        _BBoxNode* c = *it;
        if (c == core) {
            ++it;
            continue;
        }
        zorGraphicObject* object = c->object;
        const bool raster = object->hasTobeRasterized();
        if (c->type != GOT_IMAGE)
            adjacent = raster && overlaps(c->bbox, grown(b, a->tRog));
        // The list is in top-left order: nothing further down can touch.
        if (!adjacent && c->bbox.topLeft.y > b.bottomRight.y)
            break;
        int verdict = 0;
        if (c->type == GOT_IMAGE && raster) {
            verdict = overlaps(c->bbox, grown(b, a->tImage)) ? 1 : 0;
            // Images tiled side by side go together.
            if (verdict == 0 && previousType == GOT_IMAGE && c->bbox.topLeft.x == previousImage.bottomRight.x &&
                (c->bbox.topLeft.y == previousImage.topLeft.y ||
                 c->bbox.bottomRight.y == previousImage.bottomRight.y))
                verdict = 1;
        } else if (c->type == GOT_TEXT && !raster && static_cast<zorTextObject*>(object)->isBlank()) {
            verdict = 0;
        } else if (c->type == GOT_LINE && !raster &&
                   zorUtils::isWhite(static_cast<int>(object->getFGColorSpace()),
                                     static_cast<unsigned long>(object->getForeColor()))) {
            verdict = 0;
        } else if (c->type == GOT_AREA && !raster) {
            verdict = 0;
        } else {
            verdict = overlaps(c->bbox, b) ? 1 : (adjacent ? 2 : 0);
        }
        previousType = c->type;
        if (c->type == GOT_IMAGE)
            previousImage = c->bbox;
        if (verdict == 0) {
            a->skipObjectList.push_back(object);
            ++it;
            continue;
        }
        object->setRasterize(true);
        if (!sameColour(object, *block) ||
            (c->type == GOT_BEGINCONTROL &&
             (static_cast<zorBeginControlObject*>(object)->getFlags() & CTRL_PDF_MARK2) != 0))
            block->singleColor = false;
        ++block->objectCount;
        unite(&b, c->bbox);
        ++merged;
        ++it;
        a->remove(c);
    }
    return merged;
}

void zorPDFPage::chkSkipObjects(RasterAnalysis* a, _RBBox* block)
{
    for (zorGraphicObject* object : a->skipObjectList) {
        const _BBox* box = drawnBox(object);
        if (box == nullptr || !isWithinOnWholeUnits(*box, *block->bbox))
            continue;
        object->setRasterize(true);
        if (!sameColour(object, *block))
            block->singleColor = false;
    }
    a->skipObjectList.clear();
}

void zorPDFPage::checkAndAdjustRBBoundaryWithinPage(_RBBox* block)
{
    _BBox& b = *block->bbox;
    b.topLeft.x = std::max(b.topLeft.x, 0.0f);
    b.topLeft.y = std::max(b.topLeft.y, 0.0f);
    b.bottomRight.x = std::min(b.bottomRight.x, static_cast<float>(getWidth()));
    b.bottomRight.y = std::min(b.bottomRight.y, static_cast<float>(getHeight()));
}

void zorPDFPage::chkAndDeleteEmbeddedRasterBlocks(zorLinkedList<_RBBox>* blocks, float tRog)
{
    for (zorNode<_RBBox>* n = blocks->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        _RBBox* keeper = n->getInfo();
        const _BBox reach = grown(*keeper->bbox, tRog);
        zorNode<_RBBox>* previous = nullptr;
        for (zorNode<_RBBox>* m = blocks->getFirst(); m != nullptr;) {
            zorNode<_RBBox>* next = m->getNextNodePtr();
            _RBBox* inner = m->getInfo();
            if (m == n || !isWithinOnWholeUnits(*inner->bbox, reach)) {
                previous = m;
                m = next;
                continue;
            }
            unite(keeper->bbox, *inner->bbox);
            keeper->objectCount += inner->objectCount;
            if (!(keeper->singleColor && keeper->socaColor && inner->singleColor && inner->socaColor &&
                  keeper->colorSpace == inner->colorSpace && keeper->color == inner->color))
                keeper->singleColor = keeper->socaColor = false;
            blocks->remove(previous, m);
            m = next;
        }
    }
}

// ---- Clip areas

namespace {

bool devTestLog(zorLogStream** log)
{
    *log = zorGlobalDSPool::getSingleton()->getLogStream();
    zorIni* ini = rasterSettings();
    return *log != nullptr && ini != nullptr && ini->isDevTest();
}

bool logAll(zorLogStream** log)
{
    *log = zorGlobalDSPool::getSingleton()->getLogStream();
    return *log != nullptr && (*log)->getLogLevel() == LOG_ALL;
}

// On whole units, a and b meet (touching edges count).
bool meet(const _BBox& a, const _BBox& b)
{
    return wholeUnitsOf(a.topLeft.x) <= wholeUnitsOf(b.bottomRight.x) &&
           wholeUnitsOf(b.topLeft.x) <= wholeUnitsOf(a.bottomRight.x) &&
           wholeUnitsOf(a.topLeft.y) <= wholeUnitsOf(b.bottomRight.y) &&
           wholeUnitsOf(b.topLeft.y) <= wholeUnitsOf(a.bottomRight.y);
}

// On whole units, a and b overlap with some area in common.
bool overlapStrictly(const _BBox& a, const _BBox& b)
{
    return wholeUnitsOf(a.topLeft.x) < wholeUnitsOf(b.bottomRight.x) &&
           wholeUnitsOf(b.topLeft.x) < wholeUnitsOf(a.bottomRight.x) &&
           wholeUnitsOf(a.topLeft.y) < wholeUnitsOf(b.bottomRight.y) &&
           wholeUnitsOf(b.topLeft.y) < wholeUnitsOf(a.bottomRight.y);
}

// One box on the log, after label (which carries its line break).
void logBox(zorLogStream* log, const char* label, const _BBox& b, const char* suffix = "")
{
    log->log("%s TL=%0.2f, %0.2f BR=%0.2f, %0.2f%s", label, b.topLeft.x, b.topLeft.y, b.bottomRight.x,
             b.bottomRight.y, suffix);
}

// The clip path's box and the box of what the clip area draws.
void logClipBoxes(zorLogStream* log, const _BBox& path, const _BBox& content, const char* pathSuffix)
{
    logBox(log, "\nClipPathBox>", path, pathSuffix);
    logBox(log, "\n\tClipContentBox>", content);
}

// The clip path's box; false without clip path.
bool clipPathBox(zorBeginControlObject* clip, _BBox* box)
{
    zorAreaObject* area = clip != nullptr ? clip->getClipObject() : nullptr;
    if (area == nullptr)
        return false;
    *box = _BBox{area->getMinPoint(), area->getMaxPoint()};
    return true;
}

// ---- Whether a clip path holds a box whole

struct OutlinePoint {
    double x, y;
};

// The segments of a clip path (device units), each subpath closed as a
// fill closes it: lines, and cubic curves by their four points.
class ClipOutline {
public:
    explicit ClipOutline(zorAreaObject* path)
    {
        if (path == nullptr)
            return;
        // A fill closes every subpath, marked closed or not.
        path->forEachSegment([this](const zorAreaObject::Segment& segment) {
            if (segment.points == 0)
                return;
            std::array<OutlinePoint, 4> p{};
            for (int i = 0; i < segment.points; ++i)
                p[static_cast<size_t>(i)] = {segment.p[i].x, segment.p[i].y};
            add(segment.consecutive, p, segment.points);
        });
        closeSubpath();
    }

    bool empty() const { return segments.empty(); }

    // Whether some subpath bounds a region: a point, a line and a box of
    // no width or height bound none, and a clip by them cuts everything.
    bool bounds() const { return bounding; }

    // One subpath of four lines along the axes between the corners of its
    // box: the region is the box itself.
    bool isBox() const
    {
        if (subpaths != 1)
            return false;
        double x0 = segments[0].p[0].x, x1 = x0, y0 = segments[0].p[0].y, y1 = y0;
        for (const Segment& s : segments) {
            if (s.points != 2)
                return false;
            for (int i = 0; i < 2; ++i)
                x0 = std::min(x0, s.p[i].x), x1 = std::max(x1, s.p[i].x), y0 = std::min(y0, s.p[i].y),
                y1 = std::max(y1, s.p[i].y);
        }
        const double e = 0.01;
        auto corner = [&](const OutlinePoint& p) {
            return (std::fabs(p.x - x0) < e || std::fabs(p.x - x1) < e) &&
                   (std::fabs(p.y - y0) < e || std::fabs(p.y - y1) < e);
        };
        int sides = 0;
        for (const Segment& s : segments) {
            const double dx = std::fabs(s.p[1].x - s.p[0].x), dy = std::fabs(s.p[1].y - s.p[0].y);
            if (dx < e && dy < e)
                continue;
            if ((dx >= e && dy >= e) || !corner(s.p[0]) || !corner(s.p[1]))
                return false;
            ++sides;
        }
        return sides == 4;
    }

    // Whether every point of box lies inside the region the path bounds
    // by the rule: no segment meets the box, and its centre is inside.
    // Doubt (a curve that grazes the box closer than can be told) says no.
    bool holds(const _BBox& box, bool evenOdd) const
    {
        const Box b{box.topLeft.x, box.topLeft.y, box.bottomRight.x, box.bottomRight.y};
        const OutlinePoint c{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
        long winding = 0;
        long budget = MAX_SPLITS;
        for (const Segment& s : segments) {
            if (s.points == 2) {
                if (lineMeets(s.p[0], s.p[1], b))
                    return false;
                if (crossesRight(s.p[0], s.p[1], c))
                    winding += s.p[0].y <= c.y ? 1 : -1;
            } else if (!curveWinding(s.p, b, c, 0, &winding, &budget)) {
                return false;
            }
        }
        return evenOdd ? (winding & 1) != 0 : winding != 0;
    }

private:
    struct Segment {
        std::array<OutlinePoint, 4> p;
        int points;
    };
    struct Box {
        double x0, y0, x1, y1;
    };
    // Splits of curves near a box, for one judgement.
    static const long MAX_SPLITS = 4096;

    void add(bool consecutive, const std::array<OutlinePoint, 4>& p, int points)
    {
        if (!consecutive || !open) {
            closeSubpath();
            first = p[0];
            open = true;
            ++subpaths;
            along = OutlinePoint{0, 0};
        }
        // Every point on one line through the subpath's first: no region.
        for (int i = 0; i < points && !bounding; ++i) {
            const double dx = p[static_cast<size_t>(i)].x - first.x, dy = p[static_cast<size_t>(i)].y - first.y;
            const double length = std::hypot(along.x, along.y);
            if (length == 0)
                along = OutlinePoint{dx, dy};
            else
                bounding = std::fabs(along.x * dy - along.y * dx) / length > 0.01;
        }
        segments.push_back(Segment{p, points});
        last = p[static_cast<size_t>(points - 1)];
    }

    void closeSubpath()
    {
        if (open && (last.x != first.x || last.y != first.y))
            segments.push_back(Segment{{{last, first}}, 2});
        open = false;
    }

    static bool inside(const OutlinePoint& p, const Box& b)
    {
        return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1;
    }

    // The segment a-b meets the closed box.
    static bool lineMeets(const OutlinePoint& a, const OutlinePoint& b, const Box& box)
    {
        double t0 = 0, t1 = 1;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
        return true;
    }

    // The segment a-b crosses the ray from c to the right (an end on the
    // ray's line counts as above it).
    static bool crossesRight(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c)
    {
        if ((a.y <= c.y) == (b.y <= c.y))
            return false;
        return a.x + (c.y - a.y) * (b.x - a.x) / (b.y - a.y) > c.x;
    }

    // Adds the curve's crossings of the ray from c to the right; false
    // when it meets the box (or may, after the splits allowed).
    static bool curveWinding(const std::array<OutlinePoint, 4>& p, const Box& b, const OutlinePoint& c, int depth,
                             long* winding, long* budget)
    {
        Box hull{p[0].x, p[0].y, p[0].x, p[0].y};
        for (const OutlinePoint& q : p)
            hull.x0 = std::min(hull.x0, q.x), hull.y0 = std::min(hull.y0, q.y), hull.x1 = std::max(hull.x1, q.x),
            hull.y1 = std::max(hull.y1, q.y);
        const bool meets = hull.x0 <= b.x1 && b.x0 <= hull.x1 && hull.y0 <= b.y1 && b.y0 <= hull.y1;
        if (!meets) {
            // The curve stays in its points' hull: one wholly right of c
            // crosses the ray as its ends say; one that reaches left of c
            // meets the box's rows above or below c only.
            if (hull.x0 > c.x && (p[0].y <= c.y) != (p[3].y <= c.y))
                *winding += p[0].y <= c.y ? 1 : -1;
            return true;
        }
        if (inside(p[0], b) || inside(p[3], b) || depth >= 24 || --*budget < 0)
            return false;
        // Halves by de Casteljau's construction.
        auto mid = [](const OutlinePoint& u, const OutlinePoint& v) { return OutlinePoint{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
        const OutlinePoint a = mid(p[0], p[1]), m = mid(p[1], p[2]), d = mid(p[2], p[3]);
        const OutlinePoint ab = mid(a, m), md = mid(m, d), centre = mid(ab, md);
        return curveWinding({p[0], a, ab, centre}, b, c, depth + 1, winding, budget) &&
               curveWinding({centre, md, d, p[3]}, b, c, depth + 1, winding, budget);
    }

    std::vector<Segment> segments;
    int subpaths = 0;
    bool open = false;
    bool bounding = false;
    OutlinePoint first{0, 0}, last{0, 0}, along{0, 0};
};

// The clips a block judges path by path; one nested deeper is rendered.
const int MAX_JUDGED_CLIPS = 64;

// Whether content lies wholly inside every path of the clip's chain that
// is not a box of its own (a box holds what its box holds, which the
// callers judge on the boxes).
bool chainHolds(const zorBeginControlObject* clip, const _BBox& content);

// Whether a path of the clip's chain bounds no region: then nothing within
// the clip is drawn.
bool chainBare(const zorBeginControlObject* clip)
{
    int judged = 0;
    for (const zorClipChain* link = clip->getClipChain().get(); link != nullptr; link = link->outer.get()) {
        if (++judged > MAX_JUDGED_CLIPS)
            return false;
        // A path known by its box alone is judged on the box.
        const ClipOutline outline(link->path.get());
        if (!outline.empty() && !outline.bounds())
            return true;
    }
    return false;
}

bool chainHolds(const zorBeginControlObject* clip, const _BBox& content)
{
    int judged = 0;
    for (const zorClipChain* link = clip->getClipChain().get(); link != nullptr; link = link->outer.get()) {
        if (++judged > MAX_JUDGED_CLIPS)
            return false;
        const ClipOutline outline(link->path.get());
        if (outline.empty() || outline.isBox())
            continue;
        if (!outline.holds(content, link->path->getFillType() == FILL_EVEN_ODD))
            return false;
    }
    return true;
}

} // namespace

bool zorPDFPage::isClipArea(zorGraphicObject* object)
{
    return object != nullptr && object->getType() == GOT_BEGINCONTROL &&
           (static_cast<zorBeginControlObject*>(object)->getFlags() & CTRL_CLIP_BEGIN) != 0;
}

bool zorPDFPage::outsideClipPath(const _BBox& p, const _BBox& box)
{
    const bool inside = meet(p, box);
    zorLogStream* log;
    if (!inside && devTestLog(&log))
        log->log("Clip Object is outside Clip Area\n\tClipPath TL=%0.2f,%0.2f BR=%0.2f,%0.2f\n", p.topLeft.x,
                 p.topLeft.y, p.bottomRight.x, p.bottomRight.y);
    return !inside;
}

std::unique_ptr<_BBox> zorPDFPage::findClipObjectsBBox(zorNode<zorGraphicObject>** node)
{
    auto* clip = static_cast<zorBeginControlObject*>((*node)->getInfo());
    // The clip path's box, taken once for all that it clips.
    _BBox path;
    const bool hasPath = clipPathBox(clip, &path);
    const bool bare = chainBare(clip);
    std::unique_ptr<_BBox> content;
    clipWalkInked = false;
    zorNode<zorGraphicObject>* last = *node;
    for (zorNode<zorGraphicObject>* n = (*node)->getNextNodePtr(); n != nullptr; n = n->getNextNodePtr()) {
        last = n;
        zorGraphicObject* object = n->getInfo();
        if (object == nullptr || object->isSuppressed() || isInvisibleText(object))
            continue;
        if (object->getType() == GOT_ENDCONTROL &&
            (static_cast<zorEndControlObject*>(object)->getFlags() & CTRL_CLIP_END) != 0)
            break;
        mustRasterize(object);
        clipWalkEnd = n;
        const _BBox* box = object->getBBox();
        if (box == nullptr) {
            zorLogStream* log;
            if (logAll(&log))
                log->log("\n Warning! Bounding box value is NULL");
            return nullptr;
        }
        const _BBox reach = reachOf(object, *box);
        if (bare || (hasPath && outsideClipPath(path, reach))) {
            object->setSuppress(true);
            continue;
        }
        // Text kept only by the ink that reaches the clip where its box does
        // not: the clipped block holds that ink.
        const _BBox& held = hasPath && outsideClipPath(path, *box) ? reach : *box;
        const _BBox& ink = *drawnBox(object);
        if (!clipWalkInked)
            clipWalkInk = ink;
        unite(&clipWalkInk, ink);
        clipWalkInked = true;
        // Outlined text inks in its pen's colour too: no block of one colour.
        const bool soca = oneColour(object) && isSOCAColor(object);
        if (!content) {
            content = std::make_unique<_BBox>(held);
            clip->setUniqueColor(soca);
            clip->setSOCAColor(soca);
            clip->setFGColorSpace(zorGraphicObject::COLOR_SPACE_NONE);
            if (soca) {
                clip->setFGColorSpace(object->getFGColorSpace());
                clip->setForeColor(object->getForeColor());
            }
            continue;
        }
        unite(content.get(), held);
        if (clip->isUniqueColor() && clip->isSOCAColor() &&
            (!soca || object->getFGColorSpace() != clip->getFGColorSpace() ||
             object->getForeColor() != clip->getForeColor())) {
            clip->setUniqueColor(false);
            clip->setSOCAColor(false);
            clip->setFGColorSpace(zorGraphicObject::COLOR_SPACE_NONE);
        }
    }
    clipWalkEnd = last;
    if (content)
        *node = last;
    return content;
}

std::unique_ptr<_BBox> zorPDFPage::getResizedClipBBox(const _BBox* content, zorBeginControlObject* clip)
{
    _BBox p;
    if (content == nullptr || !clipPathBox(clip, &p))
        return nullptr;
    auto box = std::make_unique<_BBox>();
    box->topLeft.x = std::max(p.topLeft.x, content->topLeft.x);
    box->topLeft.y = std::max(p.topLeft.y, content->topLeft.y);
    box->bottomRight.x = std::min(p.bottomRight.x, content->bottomRight.x);
    box->bottomRight.y = std::min(p.bottomRight.y, content->bottomRight.y);
    return box;
}

bool zorPDFPage::hasClipAreaTobeRasterized(zorNode<zorGraphicObject>** node)
{
    if (node == nullptr || *node == nullptr || !isClipArea((*node)->getInfo()))
        return false;
    auto* clip = static_cast<zorBeginControlObject*>((*node)->getInfo());
    zorLogStream* log;
    const bool devTest = devTestLog(&log);
    if (devTest)
        log->log("\nProcessing Objects within Clip Area");
    std::unique_ptr<_BBox> content = findClipObjectsBBox(node);
    if (!content)
        return false;
    const bool rasterize = hasClipAreaTobeRasterized(content.get(), clip);
    if (rasterize) {
        // Cut to the ink of what it draws: whether the path cuts it is
        // judged on the advances, which the font's box overstates.
        std::unique_ptr<_BBox> resized = getResizedClipBBox(clipWalkInked ? &clipWalkInk : content.get(), clip);
        if (resized) {
            clip->setBBox(*resized);
            if (logAll(&log))
                logBox(log, "\n\tResizedClipPathBox>", *resized, " RF=Y");
        }
    }
    if (devTest)
        log->log("\nProcessing completed");
    return rasterize;
}

bool zorPDFPage::hasClipAreaTobeRasterized(const _BBox* content, zorBeginControlObject* clip)
{
    _BBox p;
    if (content == nullptr || !clipPathBox(clip, &p))
        return false;
    const _BBox& c = *content;
    zorLogStream* log;
    const bool devTest = devTestLog(&log);
    auto say = [&](bool result, const char* message) {
        if (devTest)
            log->log("%s", message);
        return result;
    };
    if (devTest)
        logClipBoxes(log, p, c, "");
    if (p.bottomRight.x - p.topLeft.x < 1 || p.bottomRight.y - p.topLeft.y < 1)
        return say(false, "\n\tClip Area width or height is zero. Rasterization not done.");
    zorAreaObject* area = clip->getClipObject();
    if (area->getFillType() == FILL_NON_ZERO && area->getSubPathCount() > 1)
        return say(true, "\n\tClip path is rasterized since Subpathcount is greater than one");
    // A curve, or a polygon that is not its own box, may cut what lies
    // within its box: only content inside every such path is left alone.
    const bool held = chainHolds(clip, c);
    if (held && isWithinOnWholeUnits(c, p))
        return say(false, "\n\tClip Area Content is completely within Clip Box. Rasterization not done.");
    zorIni* ini = rasterSettings();
    const int scaled = static_cast<int>(getResolution()) * (ini != nullptr ? ini->getClipTolerance() : 0);
    const float tClip = static_cast<float>(scaled) / static_cast<float>(outputResolution());
    const _BBox tolerant = grown(p, tClip);
    if (devTest)
        logBox(log, "\n\tNewClipPathBox>", tolerant);
    if (held && isWithinOnWholeUnits(c, tolerant)) {
        if (devTest)
            log->log("\n\tClip Area Content is completely within New Clip Path Box created with tolerance %0.2f of in "
                     "output resolution. Rasterization not done.",
                     static_cast<double>(tClip));
        return false;
    }
    if (c.bottomRight.x - c.topLeft.x < 1 || c.bottomRight.y - c.topLeft.y < 1)
        return say(false, "\n\tClip Area Content width or height is zero. Rasterization not done.");
    if (!overlapStrictly(p, c))
        return say(false, "\n\tClip Path Box is outside Clip Content Box. Rasterization not done.");
    // A page-sized rectangle cuts nothing that is on the page.
    if (p.topLeft.x < 1 && p.topLeft.y < 1 && p.bottomRight.x >= static_cast<float>(getWidth()) &&
        p.bottomRight.y >= static_cast<float>(getHeight()) && area->isPathRectangle())
        return say(false, "\n\tClip Path is rectangle and has same size as Page. Rasterization not done.");
    if (!devTest && logAll(&log))
        logClipBoxes(log, p, c, " RF=Y");
    return say(true, "\n\tClip Path is Rasterized");
}

// ---- Text over raster blocks

namespace {

// The runs of a word are written together: a text over the blocks goes
// onto the page after them, so a run the input joins to it (the exponent
// after a letter the bar of a radical covers, the letter before it) that
// stayed coded in its place would come a whole page of text apart from
// its word, and a reader would part the word. Such runs go over the
// blocks with it, where nothing the page draws later reaches into them.
// A text in a clip area rendered whole (clipped[i]) stays in its block.
void keepWordsTogether(const std::vector<zorGraphicObject*>& drawn, const std::vector<char>& clipped,
                       std::vector<char>& over,
                       const std::function<bool(zorTextObject*)>& writable,
                       const std::function<void(zorTextObject*)>& keepOver)
{
    const size_t count = drawn.size();
    auto objectAt = [&](size_t i) { return drawn[i]; };
    // The words: texts in drawing order, each run joined to the text
    // before it by its seam. Their runs still coded are the candidates.
    std::vector<char> candidate(count, 0);
    std::vector<size_t> texts;
    for (size_t i = 0; i < count; ++i)
        if (objectAt(i)->getType() == GOT_TEXT)
            texts.push_back(i);
    bool any = false;
    size_t from = 0;
    while (from < texts.size()) {
        size_t to = from + 1;
        while (to < texts.size() &&
               static_cast<zorTextObject*>(objectAt(texts[to]))->getSeamBefore() != zorTextObject::SEAM_UNJUDGED)
            ++to;
        const bool some = std::any_of(texts.begin() + static_cast<std::ptrdiff_t>(from),
                                      texts.begin() + static_cast<std::ptrdiff_t>(to),
                                      [&](size_t i) { return over[i] != 0; });
        for (size_t k = from; some && k < to; ++k) {
            const size_t i = texts[k];
            auto* text = static_cast<zorTextObject*>(objectAt(i));
            candidate[i] = over[i] == 0 && clipped[i] == 0 && !text->hasTobeRasterized() && writable(text) ? 1 : 0;
            any = any || candidate[i] != 0;
        }
        from = to;
    }
    if (!any)
        return;
    // From the last drawn object back, as the blocks' own texts were kept:
    // a candidate goes over the blocks where nothing drawn after it that
    // stays in its place (or in a block) reaches into it.
    std::vector<const _BBox*> above;
    for (size_t i = count; i-- > 0;) {
        if (over[i] != 0)
            continue;
        const _BBox* box = objectAt(i)->getBBox();
        bool free = candidate[i] != 0;
        for (size_t k = 0; free && k < above.size(); ++k)
            free = !overlapStrictly(*box, *above[k]);
        if (free) {
            keepOver(static_cast<zorTextObject*>(objectAt(i)));
            over[i] = 1;
            continue;
        }
        above.push_back(box);
    }
}

} // namespace

// A text taken into a raster block only because it lies in the block's
// room (or in a clip area rendered whole whose rectangle does not cut it)
// is written as text over the block, and the block is rendered without
// its glyphs, when nothing the page draws after it reaches into its box:
// the text is then the top of what the page shows there. Text drawn from
// the page for its own sake (its font, colour, turn or rendering mode)
// stays in the block.
void zorPDFPage::keepTextOverRasterBlocks()
{
    stringsOverRaster.clear();
    zorIni* ini = rasterSettings();
    zorLinkedList<zorGraphicObject>* objects = getObjectList();
    if (ini == nullptr || objects == nullptr || ini->getOutputFormat() != zorIni::OUT_AFP)
        return;
    struct Drawn {
        zorGraphicObject* object;
        zorBeginControlObject* clip; // the rendered clip area it lies in
    };
    std::vector<Drawn> drawn;
    zorBeginControlObject* clip = nullptr;
    bool candidates = false;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        if (object == nullptr || object->isSuppressed() || isInvisibleText(object))
            continue;
        if (object->getType() == GOT_ENDCONTROL) {
            if ((static_cast<zorEndControlObject*>(object)->getFlags() & CTRL_CLIP_END) != 0)
                clip = nullptr;
            continue;
        }
        if (object->getType() == GOT_BEGINCONTROL) {
            if (isClipArea(object) && object->hasTobeRasterized())
                clip = static_cast<zorBeginControlObject*>(object);
            continue;
        }
        if (object->getBBox() == nullptr)
            continue;
        drawn.push_back({object, clip});
        candidates = candidates || (object->getType() == GOT_TEXT && (object->hasTobeRasterized() || clip != nullptr));
    }
    if (!candidates)
        return;
    auto keepOver = [&](zorTextObject* text) {
        text->setRasterize(false);
        text->setOverRaster(true);
        stringsOverRaster[text->getShowOrdinal()] = text->getShownBytes();
        for (const auto& joined : text->getJoinedStrings())
            stringsOverRaster[joined.first] = joined.second;
    };
    auto writable = [&](zorTextObject* text) {
        return text->getShowOrdinal() >= 0 && !text->isRasterizedItself() && text->getTextLen() > 0 &&
               !text->isBlank() && text->getAfpFont() != nullptr && !hasTextTobeRasterized(text);
    };
    // From the last drawn object back: each box not kept above the blocks
    // stands in the way of any text drawn before it.
    std::vector<_BBox> above;
    // Per drawn object: written over the blocks (or coded where it is).
    std::vector<char> over(drawn.size(), 0);
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        zorGraphicObject* object = it->object;
        const _BBox& box = *object->getBBox();
        bool keep = false;
        if (object->getType() == GOT_TEXT && (object->hasTobeRasterized() || it->clip != nullptr)) {
            auto* text = static_cast<zorTextObject*>(object);
            keep = writable(text);
            if (keep && it->clip != nullptr) {
                _BBox path;
                zorAreaObject* area = it->clip->getClipObject();
                keep = area != nullptr && area->isPathRectangle() && area->getSubPathCount() <= 1 &&
                       clipPathBox(it->clip, &path) && isWithinOnWholeUnits(box, path);
            }
            for (size_t k = 0; keep && k < above.size(); ++k)
                keep = !overlapStrictly(box, above[k]);
            if (keep) {
                keepOver(text);
                over[static_cast<size_t>(drawn.rend() - it) - 1] = 1;
                continue;
            }
        }
        above.push_back(box);
    }
    std::vector<zorGraphicObject*> objectsDrawn;
    std::vector<char> clipped;
    for (const Drawn& d : drawn) {
        objectsDrawn.push_back(d.object);
        clipped.push_back(d.clip != nullptr ? 1 : 0);
    }
    keepWordsTogether(objectsDrawn, clipped, over, writable, keepOver);
}

