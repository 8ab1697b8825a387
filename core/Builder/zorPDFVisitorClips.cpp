// The clip paths of a PDF page: each clip block of the page becomes a saved
// graphics state cut by the block's paths (its own and those of the clips
// it was set inside), restored where the block ends.
#include "zorPDFVisitor.h"

#include <cmath>
#include <memory>

#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"

namespace {

bool placed(const _zorFloatPoint& p) { return !std::isnan(p.x) && !std::isnan(p.y); }

} // namespace

void zorPDFVisitor::beginControlObject(zorBeginControlObject* begin)
{
    if (begin == nullptr || pdfDoc == nullptr || areaFlag || (begin->getFlags() & CTRL_CLIP_BEGIN) == 0)
        return;
    openInputClip(begin);
}

void zorPDFVisitor::openInputClip(const zorBeginControlObject* begin)
{
    const std::shared_ptr<const zorClipChain>& chain = begin->getClipChain();
    if (!chain)
        return;
    // Marked content and the saved state nest: a sequence open before the
    // clip ends before it.
    if (universalAccessibility)
        endMarkedContent();
    inputClipStates.emplace_back(begin, writtenState());
    zpdf_gsave(pdfDoc);
    checkLibraryCall("openInputClip()->zpdf_gsave()");
    // Each path cuts the region the ones before left: their order does
    // not matter.
    for (const zorClipChain* link = chain.get(); link != nullptr; link = link->outer.get())
        writeClipPath(link->path.get());
}

void zorPDFVisitor::writeClipPath(zorAreaObject* path)
{
    if (path == nullptr)
        return;
    bool any = false;
    zorLinkedList<zorGraphicObject>* objects = path->getObjectList();
    for (zorNode<zorGraphicObject>* n = objects != nullptr ? objects->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        if (object == nullptr)
            continue;
        if (object->getType() == GOT_LINE) {
            auto* line = static_cast<zorLineObject*>(object);
            const _zorFloatPoint p0 =
                getAbsolutePosition(line, _zorFloatPoint{line->getAbsoluteXPos(), line->getAbsoluteYPos()});
            const _zorFloatPoint p1 = getAbsolutePosition(line, line->getLineTo());
            if (!placed(p0) || !placed(p1))
                continue;
            if (!line->isConsecutive() || !any)
                zpdf_moveto(pdfDoc, p0.x, p0.y);
            zpdf_lineto(pdfDoc, p1.x, p1.y);
            any = true;
        } else if (object->getType() == GOT_CURVE) {
            auto* curve = static_cast<zorCurveObject*>(object);
            _zorFloatPoint p[4];
            int count = 0;
            zorLinkedList<_zorFloatPoint>* points = curve->getPoints();
            for (zorNode<_zorFloatPoint>* q = points != nullptr ? points->getFirst() : nullptr;
                 q != nullptr && count < 4; q = q->getNextNodePtr()) {
                if (q->getInfo() == nullptr)
                    break;
                p[count] = getAbsolutePosition(curve, *q->getInfo());
                if (!placed(p[count]))
                    break;
                ++count;
            }
            if (count != 4)
                continue;
            if (!curve->isConsecutive() || !any)
                zpdf_moveto(pdfDoc, p[0].x, p[0].y);
            zpdf_curveto(pdfDoc, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            any = true;
        } else if (object->getType() == GOT_ENDCONTROL && any &&
                   (static_cast<zorEndControlObject*>(object)->getFlags() & CTRL_CLOSED_SUBPATH) != 0) {
            zpdf_closepath(pdfDoc);
        }
    }
    checkLibraryCall("writeClipPath()->zpdf_lineto()");
    // A clip of no path at all lets nothing through.
    if (!any)
        zpdf_rect(pdfDoc, 0, 0, 0, 0);
    if (path->getFillType() == FILL_EVEN_ODD)
        zpdf_eoclip(pdfDoc);
    else
        zpdf_clip(pdfDoc);
    zpdf_newpath(pdfDoc);
    checkLibraryCall("writeClipPath()->zpdf_clip()");
}

void zorPDFVisitor::closeInputClip()
{
    if (inputClipStates.empty() || pdfDoc == nullptr)
        return;
    if (universalAccessibility)
        endMarkedContent();
    zpdf_grestore(pdfDoc);
    checkLibraryCall("closeInputClip()->zpdf_grestore()");
    restoreWrittenState(inputClipStates.back().second);
    inputClipStates.pop_back();
}
