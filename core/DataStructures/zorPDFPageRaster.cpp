// Raster blocks of a PDF page for coded output. Each object that must be
// rendered from the PDF (the core of a block) grows a rectangle by taking
// in the objects that overlap it, or that must be rasterised and lie
// within the ROGTolerance of it; the objects taken in are rasterised with
// it. The raster output renders the blocks' area once and places each
// block as an image; everything outside the blocks stays coded.
#include "zorPDFPage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

const int BIND_RASTER_BLOCKS = 128;
// Log level ALL: the exact mask of the token.
const unsigned int LOG_ALL = 0x0800EFFF;

zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// Output pels (option Resolution) in page units.
float pelUnits(unsigned short mediaResolution)
{
    zorIni* ini = settings();
    const int resolution = ini != nullptr && ini->getPageResolution() > 0 ? ini->getPageResolution() : 240;
    return static_cast<float>(mediaResolution) / static_cast<float>(resolution);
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

// Containment compared on whole units, as the blocks are cut in pels.
bool within(const _BBox& inner, const _BBox& outer)
{
    auto i = [](float v) { return static_cast<int64_t>(v); };
    return i(inner.topLeft.x) >= i(outer.topLeft.x) && i(inner.topLeft.y) >= i(outer.topLeft.y) &&
           i(inner.bottomRight.x) <= i(outer.bottomRight.x) && i(inner.bottomRight.y) <= i(outer.bottomRight.y);
}

bool sameColour(zorGraphicObject* object, const _RBBox& block)
{
    return static_cast<int>(object->getFGColorSpace()) == block.colorSpace && object->getForeColor() == block.color;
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
    std::vector<std::unique_ptr<_BBoxNode>> nodes;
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

bool zorPDFPage::mustRasterize(zorGraphicObject* object, int* gocaCount)
{
    if (object->getType() != GOT_AREA)
        return object->hasTobeRasterized();
    auto* area = static_cast<zorAreaObject*>(object);
    *gocaCount += area->getGOCAObjectCount();
    if (!object->hasTobeRasterized())
        object->setRasterize(area->hasObjectTobeRasterized(*gocaCount));
    if (!object->hasTobeRasterized())
        setGOCAObjectCount(getGOCAObjectCount() + area->getGOCAObjectCount());
    return object->hasTobeRasterized();
}

void zorPDFPage::bindObjects()
{
    zorLinkedList<zorGraphicObject>* objects = getObjectList();
    if (objects == nullptr || (getBindFlags() & BIND_RASTER_BLOCKS) != 0)
        return;
    RasterAnalysis analysis;
    const float pel = pelUnits(getResolution());
    zorIni* ini = settings();
    analysis.tRog = static_cast<float>(ini != nullptr ? ini->getROGTolerance() : 0) * pel;
    analysis.tImage = pel;
    int gocaCount = 0;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        if (object == nullptr || object->isSuppressed() || object->getType() == GOT_ENDCONTROL)
            continue;
        // Clip blocks take part through their content.
        if (object->getType() == GOT_BEGINCONTROL)
            continue;
        mustRasterize(object, &gocaCount);
        const _BBox* box = object->getBBox();
        if (box == nullptr)
            continue;
        auto node = std::make_unique<_BBoxNode>();
        node->bbox = *box;
        node->type = object->getType();
        node->object = object;
        analysis.nodes.push_back(std::move(node));
    }
    if (!analysis.nodes.empty()) {
        std::vector<_BBoxNode*> order;
        for (auto& node : analysis.nodes)
            order.push_back(node.get());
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
    }
    setBind(BIND_RASTER_BLOCKS);
}

void zorPDFPage::findNonOverlappingRasterBlocks(RasterAnalysis* a)
{
    auto blocks = std::make_unique<zorLinkedList<_RBBox>>(true);
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    zorIni* ini = settings();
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
        block->singleColor = true;
        block->colorSpace = static_cast<int>(core->object->getFGColorSpace());
        block->color = core->object->getForeColor();
        block->socaColor = zorUtils::isSOCAColor(block->colorSpace, static_cast<unsigned long>(block->color), false);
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
        const _BBox* box = object->getBBox();
        if (box == nullptr || !within(*box, *block->bbox))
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
            if (m == n || !within(*inner->bbox, reach)) {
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
