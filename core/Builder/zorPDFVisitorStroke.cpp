// zorPDFVisitor: how a page's stroked paths and outlined text are stroked
// beyond width and colour. An area read from a page carries its dash
// pattern, line ends, corners and miter limit; they are written before its
// path and given back to the defaults (solid, butt ends, miter corners,
// limit 10) at its end, which every other drawing of the writer assumes.
// A text whose outlines the page strokes is written in a stroking mode
// with its own stroke colour and pen.

#include "zorPDFVisitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "zorGOCAObjects.h"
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
        const size_t n = style.dashes.size();
        dash.reserve(n * 10 + 24);
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(entry, sizeof entry, i + 1 < n ? "%.4f " : "%.4f",
                          static_cast<double>(std::fabs(style.dashes[i] * toPoints)));
            dash += entry;
        }
        std::snprintf(entry, sizeof entry, "] %.4f", static_cast<double>(std::fabs(style.phase * toPoints)));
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

zorPDFVisitor::StrokedText::StrokedText(zorPDFVisitor* v, zorTextObject* text) : visitor(v)
{
    if (visitor == nullptr || visitor->pdfDoc == nullptr || text == nullptr || text->isInvisible() ||
        !text->isStroked())
        return;
    _zpdf_doc* doc = visitor->pdfDoc;
    const zorGraphicObject::zorColorSpace space = text->getStrokeColorSpace();
    const uint64_t value = zorUtils::toRGB(space, static_cast<unsigned long>(text->getStrokeColour()));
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
