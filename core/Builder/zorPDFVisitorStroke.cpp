// zorPDFVisitor: how a page's stroked paths and outlined text are stroked
// beyond width and colour. An area read from a page carries its dash
// pattern, line ends, corners and miter limit; they are written before its
// path and given back to the defaults (solid, butt ends, miter corners,
// limit 10) at its end, which every other drawing of the writer assumes.
// A text whose outlines the page strokes is written in a stroking mode
// with its own stroke colour and pen.

#include "zorPDFVisitor.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "zorCoordinateSystem.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorStrokeStyle.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {
const float DEFAULT_MITER_LIMIT = 10;
// Resolution assumed when the coordinate system has none.
const float STROKE_DEFAULT_RESOLUTION = 240;
} // namespace

void zorPDFVisitor::applyStrokeStyle(zorAreaObject* area, float resolution, float unitFactor)
{
    strokeStyleSet = {};
    if (area == nullptr || pdfDoc == nullptr)
        return;
    const zorStrokeStyle& style = area->getStrokeStyle();
    if (resolution == 0)
        resolution = STROKE_DEFAULT_RESOLUTION;
    // Object units to points.
    const float toPoints = unitFactor * 72 / resolution;
    if (style.isDashed()) {
        std::string dash = "[";
        char entry[48];
        // The pattern whole, however long: cut short it would repeat
        // sooner, and an odd cut would swap its dashes and gaps.
        const std::vector<float>& dashes = *style.dashes;
        const size_t n = dashes.size();
        dash.reserve(n * 10 + 24);
        // A length beyond what a float holds (read as infinite) is written
        // as the longest one it holds, longer than any path: a number the
        // format can read, where "inf" would end the pattern's operator.
        const auto length = [toPoints](float units) {
            const double points = std::fabs(static_cast<double>(units) * toPoints);
            return std::isnan(points) ? 0.0 : std::min(points, static_cast<double>(FLT_MAX));
        };
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(entry, sizeof entry, i + 1 < n ? "%.4f " : "%.4f", length(dashes[i]));
            dash += entry;
        }
        std::snprintf(entry, sizeof entry, "] %.4f", length(style.phase));
        dash += entry;
        zpdf_setdash(pdfDoc, dash.c_str());
        checkLibraryCall("applyStrokeStyle()->zpdf_setdash()");
        strokeStyleSet.dash = true;
    }
    if (style.cap != zorStrokeStyle::CAP_BUTT) {
        zpdf_setlinecap(pdfDoc, style.cap);
        checkLibraryCall("applyStrokeStyle()->zpdf_setlinecap()");
        strokeStyleSet.cap = true;
    }
    if (style.join != zorStrokeStyle::JOIN_MITER) {
        zpdf_setlinejoin(pdfDoc, style.join);
        checkLibraryCall("applyStrokeStyle()->zpdf_setlinejoin()");
        strokeStyleSet.join = true;
    }
    if (style.miterLimit != DEFAULT_MITER_LIMIT && style.miterLimit >= 1) {
        zpdf_setmiterlimit(pdfDoc, style.miterLimit);
        checkLibraryCall("applyStrokeStyle()->zpdf_setmiterlimit()");
        strokeStyleSet.miter = true;
    }
}

void zorPDFVisitor::resetStrokeStyle()
{
    if (pdfDoc == nullptr)
        return;
    if (strokeStyleSet.dash)
        zpdf_nodash(pdfDoc);
    // A dotted line type's round caps stay what that line type set.
    if (strokeStyleSet.cap && !roundCapsSet)
        zpdf_setlinecap(pdfDoc, zorStrokeStyle::CAP_BUTT);
    if (strokeStyleSet.join)
        zpdf_setlinejoin(pdfDoc, zorStrokeStyle::JOIN_MITER);
    if (strokeStyleSet.miter)
        zpdf_setmiterlimit(pdfDoc, DEFAULT_MITER_LIMIT);
    checkLibraryCall("resetStrokeStyle()");
    strokeStyleSet = {};
}

void zorPDFVisitor::beginAreaPen(zorAreaObject* area)
{
    areaPenSet = false;
    if (area == nullptr || pdfDoc == nullptr || area->getStrokeStyle().isRoundPen())
        return;
    // The pen is in the units of the area's segments: their placing on
    // the page, and the page onto points, turn it into the page's own.
    zorGraphicObject* segment = nullptr;
    zorLinkedList<zorGraphicObject>* objects = area->getObjectList();
    for (zorNode<zorGraphicObject>* n = objects != nullptr ? objects->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorGraphicObject* object = n->getInfo();
        if (object != nullptr && (object->getType() == GOT_LINE || object->getType() == GOT_CURVE)) {
            segment = object;
            break;
        }
    }
    zorCoordinateSystem* cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
    if (segment == nullptr || cs == nullptr)
        return;
    // Measuring moves the current position: it is given back.
    const _zorFloatPoint saved = cs->getNativePos();
    // A step of this many units along each axis: long enough that the
    // points' float rounding stays far below the pen's own precision.
    const float step = 1000;
    auto onPage = [&](float x, float y) {
        const _zorFloatPoint p = getAbsolutePosition(segment, _zorFloatPoint{x, y});
        return std::array<double, 2>{x_Domain2Points(pdfDoc, p.x), y_Domain2Points(pdfDoc, p.y)};
    };
    const std::array<double, 2> o = onPage(0, 0), ex = onPage(step, 0), ey = onPage(0, step);
    cs->setNativePos(saved);
    // The segments' units onto points (t), and the pen taken through it:
    // t pen t^-1.
    const double t[4] = {(ex[0] - o[0]) / step, (ex[1] - o[1]) / step, (ey[0] - o[0]) / step, (ey[1] - o[1]) / step};
    const double det = t[0] * t[3] - t[2] * t[1];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return;
    const double inv[4] = {t[3] / det, -t[1] / det, -t[2] / det, t[0] / det};
    const float* pen = area->getStrokeStyle().pen;
    // Column-major 2x2: {m00, m10, m01, m11}, x' = m00 x + m01 y.
    auto times = [](const double* l, const double* r) {
        return std::array<double, 4>{l[0] * r[0] + l[2] * r[1], l[1] * r[0] + l[3] * r[1], l[0] * r[2] + l[2] * r[3],
                                     l[1] * r[2] + l[3] * r[3]};
    };
    const double p[4] = {pen[0], pen[1], pen[2], pen[3]};
    const std::array<double, 4> tp = times(t, p);
    const std::array<double, 4> m = times(tp.data(), inv);
    areaPenSet = zpdf_beginPen(pdfDoc, m[0], m[1], m[2], m[3]) != 0;
    checkLibraryCall("beginAreaPen()->zpdf_beginPen()");
}

void zorPDFVisitor::endAreaPen()
{
    if (!areaPenSet || pdfDoc == nullptr)
        return;
    areaPenSet = false;
    zpdf_endPen(pdfDoc);
    checkLibraryCall("endAreaPen()->zpdf_endPen()");
}

zorPDFVisitor::StrokedText::StrokedText(zorPDFVisitor* v, zorTextObject* text) : visitor(v)
{
    if (visitor == nullptr || visitor->pdfDoc == nullptr || text == nullptr || text->isInvisible() ||
        !text->isStroked())
        return;
    _zpdf_doc* doc = visitor->pdfDoc;
    // An archival file holds no inks: a PDF page's CMYK pen goes in as the
    // red, green and blue the page shows it in, as its fill does.
    const zorGraphicObject::zorColorSpace given = text->getStrokeColorSpace();
    const bool shown = doc->pdfaEnabled && text->isPageInk() && given == zorGraphicObject::COLOR_SPACE_CMYK;
    const zorGraphicObject::zorColorSpace space = shown ? zorGraphicObject::COLOR_SPACE_RGB : given;
    const uint64_t value =
        shown ? static_cast<uint64_t>(text->rgbOf(given, text->getStrokeColour()) & 0xFFFFFF)
              : zorUtils::toRGB(space, static_cast<unsigned long>(text->getStrokeColour()));
    if (space != visitor->strokeColorSpace || value != visitor->strokeColor) {
        visitor->setZPDFColor(space, static_cast<unsigned long>(value), 2, 0, 0);
        visitor->strokeColorSpace = space;
        visitor->strokeColor = value;
    }
    float resolution = visitor->drawingResolution();
    const unsigned short units = text->getUnitsPerInch();
    const float unitFactor = units == 0 ? 1 : resolution / units;
    // Width 0 is the thinnest line the viewer can draw, as on the page.
    visitor->setLineWidthPoints(std::fabs(text->getStrokeWidth() * unitFactor) * 72 / resolution,
                                "StrokedText()->zpdf_setlinewidth()");
    // The clipping modes are written without their clip: the writer keeps
    // no clip of glyphs, and one left in force would hide what follows.
    zpdf_setTextRenderingMode(doc, text->isStrokeFilled() ? 2 : 1);
    visitor->checkLibraryCall("StrokedText()->zpdf_setTextRenderingMode()");
    on = true;
}

zorPDFVisitor::StrokedText::~StrokedText()
{
    if (on)
        zpdf_setTextRenderingMode(visitor->pdfDoc, 0);
}
