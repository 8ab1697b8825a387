// zorPDFVisitor: vector drawing. Presentation-text rules, GOCA lines, boxes,
// arcs, fillets, markers and areas become PDF path operators; GOCA line
// types become dash arrays; areas fill solid or with the library's
// predefined patterns; link annotations become URI links.
//
// Positions are native page pixels (origin bottom left); the page's plot
// domain maps them to points. Widths and dash lengths are written in points.

#include "zorPDFVisitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zorAnnotationObject.h"
#include "zorControlObjects.h"
#include "zorCoordinateSystem.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorUtils.h"

namespace {
const uint32_t LOG_INFO = 0x2;
const int DRAW_LINE_TYPE_INVISIBLE = 8;
// Degrees to radians as the arc drawing has always used it (3.14 / 180).
const double DRAW_DEGREE = 0.017444445;
// Resolution assumed when the coordinate system has none.
const float DRAW_DEFAULT_RESOLUTION = 240;
// The dash buffer of one line type (the longest array has 6 entries).
const int DASH_BUFFER = 10;
// PKEY switch: areas in the standard OCA colour Gray fill light grey and
// pattern 7 is a dot pattern.
const char GREY_AREA_SWITCH[] = "GRAYAREA";
const unsigned long OCA_GRAY = 0x000F;
const unsigned long LIGHT_GREY = 0xB4B4B4;
// Built-in RGB of the standard OCA colour Gray: the pattern colour of
// areas whose colour converts to 0.
const unsigned long DEFAULT_PATTERN_GREY = 0x838383;
const int DOT_PATTERN = 7;
const int PATTERN_STROKE_ONLY = 15;

zorLogStream* detailLog() { return zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS); }

void logInfo(const char* text)
{
    if (zorLogStream* out = zorGlobalDSPool::logWith(LOG_INFO))
        out->log("%s", text);
}

// Logs a point clamped into the page.
void logAdjusted(const char* format, _zorFloatPoint before, _zorFloatPoint after)
{
    if (zorLogStream* out = detailLog())
        out->log(format, before.x, before.y, after.x, after.y);
}

// Pixels per object unit; an object without units is taken in pixels.
float unitFactorOf(float resolution, zorGraphicObject* object)
{
    const unsigned short units = object->getUnitsPerInch();
    return units == 0 ? 1 : resolution / units;
}

GraphObjectType kindOf(zorGraphicObject* object) { return static_cast<GraphObjectType>(object->getType()); }
} // namespace

// ---- Shared pieces

float zorPDFVisitor::drawingResolution() const
{
    const float resolution = coordinateSystem != nullptr ? coordinateSystem->getResolution() : 0;
    return resolution == 0 ? DRAW_DEFAULT_RESOLUTION : resolution;
}

std::string zorPDFVisitor::getDashSpec(const float* dashArray, int count, float resolution, float unitFactor)
{
    std::string text = "[";
    char entry[48];
    for (int i = 0; i < count; ++i) {
        std::snprintf(entry, sizeof(entry), i + 1 < count ? "%f " : "%f",
                      static_cast<double>(dashArray[i] * unitFactor * 72 / resolution));
        text += entry;
    }
    text += "]0";
    return text;
}

bool zorPDFVisitor::setLineTypeDash(int lineType, float resolution, float unitFactor, const char* label)
{
    float dashes[DASH_BUFFER];
    const int count = zorLineObject::getDashSpec(lineType, dashes);
    // The dash state is solid between drawings: a solid line sets nothing.
    if (count == 0)
        return false;
    zpdf_setdash(pdfDoc, getDashSpec(dashes, count, resolution, unitFactor).c_str());
    checkLibraryCall(label);
    // A dot is a dash of length 0, which butt caps leave unpainted: dotted
    // types are stroked with round caps until the dash is reset.
    for (int i = 0; i < count; i += 2)
        if (dashes[i] == 0) {
            zpdf_setlinecap(pdfDoc, 1);
            roundCapsSet = true;
            break;
        }
    return true;
}

void zorPDFVisitor::setLineWidthPoints(float width, const char* label)
{
    // A page starts with the default width; unchanged widths are not written
    // again on the same page.
    if (lineWidthPage == currentPageNo && lineWidth == width)
        return;
    zpdf_setlinewidth(pdfDoc, width);
    checkLibraryCall(label);
    lineWidth = width;
    lineWidthPage = currentPageNo;
}

void zorPDFVisitor::resetDash(bool dashSet, const char* label)
{
    if (!dashSet)
        return;
    zpdf_nodash(pdfDoc);
    checkLibraryCall(label);
    if (roundCapsSet) {
        zpdf_setlinecap(pdfDoc, 0);
        roundCapsSet = false;
    }
}

float zorPDFVisitor::beginFigure(zorGraphicObject* figure, float lineWidthUnits, int lineType, const char* widthLabel,
                                 const char* dashLabel, bool* dashSet)
{
    *dashSet = false;
    const float resolution = drawingResolution();
    const float unitFactor = unitFactorOf(resolution, figure);
    const float width = std::fabs(lineWidthUnits * unitFactor);
    if (width == 0 || areaFlag)
        return width;
    setZPDFColor(figure);
    setLineWidthPoints(width / resolution * 72, widthLabel);
    if (lineType != DRAW_LINE_TYPE_INVISIBLE)
        *dashSet = setLineTypeDash(lineType, resolution, unitFactor, dashLabel);
    return width;
}

// ---- Lines

void zorPDFVisitor::writeLineObject(zorLineObject* line)
{
    // Segments inside an area build its path: no marked content there.
    if (!areaFlag)
        markContent(line, MARK_ARTIFACT_ONLY);
    writeLineObject2(line);
}

void zorPDFVisitor::writeLineObject2(zorLineObject* line)
{
    if (line == nullptr || pdfDoc == nullptr || line->isRemoved())
        return;
    if (line->isGOCALine()) {
        writeGocaLineObject(line);
        return;
    }
    zorCoordinateSystem* cs = coordinateSystem;
    moveAbsolutePosition(line);
    if (line->getLineLength() == 0 && line->getLineWidth() == 0)
        return;
    const float rawResolution = cs->getResolution();
    const float unitFactor = unitFactorOf(rawResolution, line);
    // Whole units, as the rule's field holds them, but kept in floating point:
    // a rule longer than a 16-bit field (819.2 points at 40 units a point)
    // spans the page it spans in the input.
    const float length = std::trunc(line->getLineLength() * unitFactor);
    float width = line->getLineWidth() * unitFactor;
    setZPDFColor(line);
    if (width == 0)
        width = 1;
    const float resolution = rawResolution == 0 ? DRAW_DEFAULT_RESOLUTION : rawResolution;
    const float half = width / 2;
    width = std::fabs(width);
    setLineWidthPoints(width / resolution * 72, "writeLineObject()->zpdf_setlinewidth()");

    const _zorFloatPoint p0 = cs->getNativePos();
    _zorFloatPoint p1{0, 0};
    if (line->isILine()) {
        cs->incrementIValue(length);
        p1 = cs->getNativePos();
        cs->setNativePos(p0);
    } else if (line->isBLine()) {
        cs->incrementBValue(length);
        p1 = cs->getNativePos();
        cs->setNativePos(p0);
    }
    // The stroke runs along the centre line of the rule.
    _zorFloatPoint shift{0, 0};
    const bool iLine = line->isILine();
    switch (line->getIAxisRot()) {
    case 0:
        shift = iLine ? _zorFloatPoint{0, -half} : _zorFloatPoint{half, 0};
        break;
    case 90:
        shift = iLine ? _zorFloatPoint{-half, 0} : _zorFloatPoint{0, -half};
        break;
    case 180:
        shift = iLine ? _zorFloatPoint{0, half} : _zorFloatPoint{-half, 0};
        break;
    case 270:
        shift = iLine ? _zorFloatPoint{half, 0} : _zorFloatPoint{0, half};
        break;
    default:
        break;
    }
    const _zorFloatPoint start{p0.x + shift.x, p0.y + shift.y};
    const _zorFloatPoint end{p1.x + shift.x, p1.y + shift.y};
    if (isPresentable(line) > 0) {
        zpdf_moveto(pdfDoc, start.x, start.y);
        checkLibraryCall("writeLineObject()->zpdf_moveto()");
        zpdf_lineto(pdfDoc, end.x, end.y);
        checkLibraryCall("writeLineObject()->zpdf_lineto()");
        zpdf_stroke(pdfDoc);
        checkLibraryCall("writeLineObject()->zpdf_stroke()");
    }
    line->setIncludePos(0, 0);
    if (detailLog() != nullptr && !(length == 0 && line->getLineWidth() == 0)) {
        logIPLineDetails(line, p0);
        logOPLineDetails(iLine ? "HLine" : "VLine", width, length, start.x, start.y);
    }
    outOfPageBounds(p0, p1, static_cast<unsigned short>(line->getRotation()),
                    reinterpret_cast<const unsigned char*>(iLine ? "ILine" : "BLine"), kindOf(line));
}

void zorPDFVisitor::writeGocaLineObject(zorLineObject* line)
{
    const float resolution = drawingResolution();
    const float unitFactor = unitFactorOf(resolution, line);
    const float width = std::fabs(line->getLineWidth() * unitFactor);
    // Inside an area the segment is part of the path whatever its width:
    // the area strokes it with its own pen (0 the thinnest line).
    if (width == 0 && !areaFlag)
        return;
    const int lineType = line->getLineType();
    if (!areaFlag) {
        setZPDFColor(line);
        // The width is in pixels at the drawing resolution (the GOCA line
        // width multiplier already made a length by the reader): in points
        // like the boxes, arcs and fillets, so a line is as wide as the
        // raster output draws it whatever the page's resolution.
        setLineWidthPoints(width / resolution * 72, "writeLineObject()->zpdf_setlinewidth()");
    }
    _zorFloatPoint p0 = getAbsolutePosition(line, _zorFloatPoint{line->getAbsoluteXPos(), line->getAbsoluteYPos()});
    _zorFloatPoint p1 = getAbsolutePosition(line, line->getLineTo());
    // A segment with no place (a NaN from degenerate geometry) is not drawn.
    if (std::isnan(p0.x) || std::isnan(p0.y) || std::isnan(p1.x) || std::isnan(p1.y))
        return;
    // Whole pixels of the run, kept in floating point: a rectangle far taller
    // than the page spans more pixels than an int holds.
    const float dx = std::trunc(p1.x - p0.x);
    const float dy = std::trunc(p1.y - p0.y);
    if (dy == 0)
        line->setILine(true);
    if (dx == 0)
        line->setBLine(true);
    const _zorFloatPoint before0 = p0, before1 = p1;
    if (chkAndAdjustPoint(&p0))
        logAdjusted("\nWarning! -->GLine starting point(%0.2f, %0.2f) is out of page, so adjusted to (%0.2f, %0.2f)",
                    before0, p0);
    if (chkAndAdjustPoint(&p1))
        logAdjusted("\nWarning! -->GLine ending point(%0.2f, %0.2f) is out of page, so adjusted to (%0.2f, %0.2f)",
                    before1, p1);
    // A segment that goes on from the last one inside an area keeps its
    // direction (turned round it would leave the path at the wrong end);
    // any other slanted segment is drawn from its left end.
    const bool continuesPath = line->isConsecutive() && areaFlag;
    if (dx != 0 && dy != 0 && dx < 0 && !continuesPath)
        std::swap(p0, p1);
    bool dashSet = false;
    if (!areaFlag && lineType != DRAW_LINE_TYPE_INVISIBLE)
        dashSet = setLineTypeDash(lineType, resolution, unitFactor, "writeLineObject()->zpdf_setdash()");
    // A consecutive segment goes on from the last one only inside an area:
    // elsewhere the last one was stroked and left no current point.
    if (!continuesPath) {
        zpdf_moveto(pdfDoc, p0.x, p0.y);
        checkLibraryCall("writeLineObject()->zpdf_moveto( 1 )");
    }
    if (detailLog() != nullptr) {
        const char* orientation = dy == 0 ? "HLine" : dx == 0 ? "VLine" : "";
        const float length = dy == 0 ? static_cast<float>(dx) : dx == 0 ? static_cast<float>(dy) : 0;
        logGOCAIPLineObjectDetails(line->getLineWidth(), length, before0.x, before0.y, before1.x, before1.y,
                                   orientation, resolution, line->getLineType());
        logGOCAOPLineObjectDetails(width, length, p0.x, p0.y, p1.x, p1.y, orientation, resolution,
                                   line->getLineType());
    }
    zpdf_lineto(pdfDoc, p1.x, p1.y);
    checkLibraryCall("writeLineObject()->zpdf_lineto( 1 )");
    areaHasPath = areaHasPath || areaFlag;
    if (!areaFlag) {
        zpdf_stroke(pdfDoc);
        checkLibraryCall("writeLineObject()->zpdf_stroke( 1 )");
        resetDash(dashSet, "writeLineObject()->zpdf_nodash( 1 )");
    }
    coordinateSystem->setNativePos(p0);
    line->setIncludePos(0, 0);
    outOfPageBounds(p0, p1, static_cast<unsigned short>(line->getRotation()),
                    reinterpret_cast<const unsigned char*>(line->isILine() ? "ILine" : "BLine"), kindOf(line));
}

// ---- Figures

void zorPDFVisitor::writeBoxObject(zorBoxObject* box)
{
    if (box == nullptr || pdfDoc == nullptr)
        return;
    markContent(box, MARK_ARTIFACT_ONLY);
    bool dashSet = false;
    const float resolution = drawingResolution();
    const float unitFactor = unitFactorOf(resolution, box);
    if (box->getLineWidth() * unitFactor == 0)
        return;
    _zorFloatPoint a = getAbsolutePosition(box, box->getCorner1());
    _zorFloatPoint c = getAbsolutePosition(box, box->getCorner2());
    const _zorFloatPoint beforeA = a, beforeC = c;
    if (chkAndAdjustPoint(&a))
        logAdjusted("\nWarning! -->GBox first corner point(%0.2f, %0.2f) is out of page, so adjusted to (%0.2f, %0.2f)",
                    beforeA, a);
    if (chkAndAdjustPoint(&c))
        logAdjusted(
            "\nWarning! -->GBox diagonal corner point(%0.2f, %0.2f) is out of page, so adjusted to (%0.2f, %0.2f)",
            beforeC, c);
    float x1 = a.x, y1 = a.y, x2 = c.x, y2 = c.y;
    // A box given from its right corner is the same box: only one of no
    // width cannot be drawn.
    if (x1 == x2) {
        logInfo("Warning! Box Object co ordinates are not valid");
        return;
    }
    if (x1 > x2)
        std::swap(x1, x2);
    beginFigure(box, box->getLineWidth(), box->getLineType(), "writeBoxObject()->zpdf_setlinewidth()",
                "writeLineObject()->zpdf_setdash()", &dashSet);
    const float rx = box->getHRounding() * unitFactor;
    float ry = box->getVRounding() * unitFactor;
    if (ry == 0)
        ry = rx;
    if (!box->isRounded() || (rx == 0 && ry == 0)) {
        zpdf_rect(pdfDoc, x1, y1, x2 - x1, y2 - y1);
        checkLibraryCall("writeBox()->zpdf_rect(1)");
    } else {
        zpdf_moveto(pdfDoc, x1 + rx, y2);
        checkLibraryCall("writeBox()->zpdf_moveto( 1 )");
        zpdf_lineto(pdfDoc, x2 - rx, y2);
        checkLibraryCall("writeBox()->zpdf_lineto( 1 )");
        zpdf_curveto(pdfDoc, x2, y2, x2, y2 + ry, x2, y2 + ry);
        checkLibraryCall("writeBox()->zpdf_curveto(1)");
        zpdf_lineto(pdfDoc, x2, y1 - ry);
        checkLibraryCall("writeBox()->zpdf_lineto( 2 )");
        zpdf_curveto(pdfDoc, x2, y1, x2 - rx, y1, x2 - rx, y1);
        checkLibraryCall("writeBox()->zpdf_curveto(2)");
        zpdf_lineto(pdfDoc, x1 + rx, y1);
        checkLibraryCall("writeBox()->zpdf_lineto( 3 )");
        zpdf_curveto(pdfDoc, x1, y1, x1, y1 - ry, x1, y1 - ry);
        checkLibraryCall("writeBox()->zpdf_curveto(3)");
        zpdf_lineto(pdfDoc, x1, y2 + ry);
        checkLibraryCall("writeBox()->zpdf_lineto( 4 )");
        zpdf_curveto(pdfDoc, x1, y2, x1 + rx, y2, x1 + rx, y2);
        checkLibraryCall("writeBox()->zpdf_curveto(4)");
    }
    areaHasPath = areaHasPath || areaFlag;
    if (!areaFlag) {
        // The fill flag fills the box, the boundary flag outlines it; a box
        // with neither is outlined.
        if (box->isFill() && box->isBoundary()) {
            zpdf_eofillAndStroke(pdfDoc);
            checkLibraryCall("writeBoxObject()->zpdf_eofillAndStroke()");
        } else if (box->isFill()) {
            zpdf_eofill(pdfDoc);
            checkLibraryCall("writeBoxObject()->zpdf_eofill()");
        } else {
            zpdf_stroke(pdfDoc);
            checkLibraryCall("writeBoxObject()->zpdf_stroke()");
        }
        resetDash(dashSet, "writeBoxObject()->zpdf_nodash()");
    }
    box->setIncludePos(0, 0);
    outOfPageBounds(a, c, static_cast<unsigned short>(box->getRotation()), nullptr, kindOf(box));
}

bool zorPDFVisitor::beginArc(zorFullArcObject* arc, const char* widthLabel, const char* dashLabel, ArcShape* shape)
{
    const float unitFactor = unitFactorOf(drawingResolution(), arc);
    if (arc->getLineWidth() * unitFactor == 0)
        return false;
    // The major-axis point (P, S) carries the extent along x, the minor-axis
    // point (R, Q) the one along y.
    shape->major = _zorFloatPoint{arc->getAxisQ().x * unitFactor, arc->getAxisQ().y * unitFactor};
    shape->minor = _zorFloatPoint{arc->getAxisP().x * unitFactor, arc->getAxisP().y * unitFactor};
    float a = 0, b = 0;
    shape->rotation = 0;
    // The rotation found is not applied to a full arc.
    findArcRotationAndMajorMinorAxes(shape->major, shape->minor, &a, &b, &shape->rotation);
    shape->rx = arc->getMultiplier() * std::abs(static_cast<int>(a));
    shape->ry = arc->getMultiplier() * std::abs(static_cast<int>(b));
    shape->centre = getAbsolutePosition(arc, arc->getCenter());
    beginFigure(arc, arc->getLineWidth(), arc->getLineType(), widthLabel, dashLabel, &shape->dashSet);
    return true;
}

void zorPDFVisitor::writeFullArcObject(zorFullArcObject* arc)
{
    markContent(arc, MARK_ARTIFACT_ONLY);
    ArcShape shape;
    if (arc == nullptr || pdfDoc == nullptr ||
        !beginArc(arc, "writeFullArcObject()->zpdf_setlinewidth()", "writeFullArcObject()->zpdf_setdash()", &shape))
        return;
    const _zorFloatPoint centre = shape.centre;
    const float rx = shape.rx, ry = shape.ry;
    for (int i = 0; i <= 360; ++i) {
        const float x = centre.x + rx * static_cast<float>(std::cos(i * DRAW_DEGREE));
        const float y = centre.y + ry * static_cast<float>(std::sin(i * DRAW_DEGREE));
        if (i == 0) {
            if (!arc->isConsecutive() || !areaFlag) {
                zpdf_moveto(pdfDoc, x, y);
                checkLibraryCall("writeFullArc()->zpdf_moveto( 2 )");
            }
        } else {
            zpdf_lineto(pdfDoc, x, y);
            checkLibraryCall("writeFullArc()->zpdf_lineto( 1 )");
        }
    }
    areaHasPath = areaHasPath || areaFlag;
    if (!areaFlag) {
        zpdf_stroke(pdfDoc);
        checkLibraryCall("writeFullArcObject()->zpdf_stroke( 1 )");
        resetDash(shape.dashSet, "writeFullArcObject()->zpdf_nodash( 1 )");
    }
    arc->setIncludePos(0, 0);
    outOfPageBounds(shape.major, shape.minor, static_cast<unsigned short>(shape.rotation), nullptr, kindOf(arc));
}

void zorPDFVisitor::writePartialArcObject(zorPartialArcObject* arc)
{
    markContent(arc, MARK_ARTIFACT_ONLY);
    ArcShape shape;
    if (arc == nullptr || pdfDoc == nullptr ||
        !beginArc(arc, "writePartialArcObject()->zpdf_setlinewidth()", "writePartialArcObject()->zpdf_setdash()",
                  &shape))
        return;
    const _zorFloatPoint centre = shape.centre;
    const float rx = shape.rx, ry = shape.ry;
    const int rotation = shape.rotation;
    const _zorFloatPoint s = getAbsolutePosition(arc, arc->getStartPoint());
    const double start = arc->getStartAngle();
    const double end = start + arc->getSweepAngle();
    const double cosR = std::cos(rotation * DRAW_DEGREE), sinR = std::sin(rotation * DRAW_DEGREE);
    const bool turned = rotation != 0 && rotation != 360;
    _zorFloatPoint first{0, 0}, last{0, 0};
    bool any = false;
    for (int i = static_cast<int>(start); i <= end; ++i) {
        double x = rx * std::cos(i * DRAW_DEGREE), y = ry * std::sin(i * DRAW_DEGREE);
        if (turned) {
            const double tx = x * cosR - y * sinR;
            y = x * sinR + y * cosR;
            x = tx;
        }
        _zorFloatPoint point{centre.x + static_cast<float>(x), centre.y + static_cast<float>(y)};
        if (rotation == 90 || rotation == 270)
            point.y = centre.y - static_cast<float>(y);
        if (!any && i == start) {
            zpdf_moveto(pdfDoc, s.x, s.y);
            checkLibraryCall("writePartialArc()->zpdf_moveto( 1 )");
        }
        zpdf_lineto(pdfDoc, point.x, point.y);
        checkLibraryCall("writePartialArc()->zpdf_lineto( 1 )");
        if (!any)
            first = point;
        last = point;
        any = true;
    }
    areaHasPath = areaHasPath || (areaFlag && any);
    if (!areaFlag) {
        zpdf_stroke(pdfDoc);
        checkLibraryCall("writePartialArcObject()->zpdf_stroke( 1 )");
        resetDash(shape.dashSet, "writePartialArcObject()->zpdf_nodash( 1 )");
    }
    if (any)
        coordinateSystem->setNativePos(last);
    arc->setIncludePos(0, 0);
    outOfPageBounds(first, last, static_cast<unsigned short>(rotation), nullptr, kindOf(arc));
}

void zorPDFVisitor::writeFilletObject(zorFilletObject* fillet)
{
    if (fillet == nullptr || pdfDoc == nullptr)
        return;
    markContent(fillet, MARK_ARTIFACT_ONLY);
    const int n = fillet->getPointCount();
    if (n == 0) {
        logInfo("Warning! No points to draw the fillet curve");
        return;
    }
    if (n == 1) {
        logInfo("Warning! Not enough points to complete the fillet curve");
        return;
    }
    const float unitFactor = unitFactorOf(drawingResolution(), fillet);
    if (fillet->getLineWidth() * unitFactor == 0)
        return;
    bool dashSet = false;
    beginFigure(fillet, fillet->getLineWidth(), fillet->getLineType(), "writeFilletObject()->zpdf_setlinewidth()",
                "writeFilletObject()->zpdf_setdash()", &dashSet);
    coordinateSystem->setIAxisOrientation(fillet->getIAxisRot());
    coordinateSystem->setBAxisOrientation(fillet->getBAxisRot());
    std::vector<_zorFloatPoint> p;
    p.reserve(static_cast<size_t>(n));
    for (zorNode<_zorFloatPoint>* node = fillet->getPoints()->getFirst(); node != nullptr;
         node = node->getNextNodePtr())
        if (_zorFloatPoint* point = node->getInfo())
            p.push_back(getAbsolutePosition(fillet, *point));
    if (p.size() == 2) {
        logInfo("Warning! Only two points in fillet. Straight line drawn.");
        if (!fillet->isConsecutive() || !areaFlag) {
            zpdf_moveto(pdfDoc, p[0].x, p[0].y);
            checkLibraryCall("writeFillet()->zpdf_moveto( 1 )");
        }
        zpdf_lineto(pdfDoc, p[1].x, p[1].y);
        checkLibraryCall("writeFillet()->zpdf_lineto( 1 )");
    } else if (p.size() > 2) {
        // P1, P2, then the midpoint of each inner segment followed by its
        // end, and last Pn: the curve touches the inner midpoints.
        std::vector<_zorFloatPoint> a;
        a.reserve(2 * p.size() - 3);
        a.push_back(p[0]);
        a.push_back(p[1]);
        for (size_t k = 2; k + 1 < p.size(); ++k) {
            a.push_back(_zorFloatPoint{(p[k - 1].x + p[k].x) / 2, (p[k - 1].y + p[k].y) / 2});
            a.push_back(p[k]);
        }
        a.push_back(p.back());
        if (!fillet->isConsecutive() || !areaFlag) {
            zpdf_moveto(pdfDoc, a[0].x, a[0].y);
            checkLibraryCall("writeFillet()->zpdf_moveto( 2)");
        }
        for (size_t k = 0; k + 2 < a.size(); k += 2) {
            zpdf_curveto(pdfDoc, a[k + 1].x, a[k + 1].y, a[k + 2].x, a[k + 2].y, a[k + 2].x, a[k + 2].y);
            checkLibraryCall("writeFillet()->zpdf_curveto( 1 )");
        }
    }
    areaHasPath = areaHasPath || areaFlag;
    if (!areaFlag) {
        zpdf_stroke(pdfDoc);
        checkLibraryCall("writeFilletObject()->zpdf_stroke()");
        resetDash(dashSet, "writeFilletObject()->zpdf_nodash()");
    }
}

void zorPDFVisitor::writeMarkerObject(zorMarkerObject* marker)
{
    if (marker == nullptr || pdfDoc == nullptr)
        return;
    markContent(marker, MARK_ARTIFACT_ONLY);
    coordinateSystem->setIAxisOrientation(marker->getIAxisRot());
    coordinateSystem->setBAxisOrientation(marker->getBAxisRot());
    const _zorFloatPoint p =
        getAbsolutePosition(marker, _zorFloatPoint{marker->getAbsoluteXPos(), marker->getAbsoluteYPos()});
    setZPDFColor(marker);
    // The marker cell is read in whole pixels.
    const int cx = static_cast<int>(p.x), cy = static_cast<int>(p.y);
    const int cw = settings != nullptr ? static_cast<int>(settings->getMarkerCellWd()) : 0;
    const int ch = settings != nullptr ? static_cast<int>(settings->getMarkerCellHt()) : 0;
    const int x1 = cx - cw / 2, y1 = cy - ch / 2, x2 = cx + cw / 2, y2 = cy + ch / 2;
    int moves = 0, lines = 0;
    char label[64];
    auto move = [&](int x, int y) {
        zpdf_moveto(pdfDoc, static_cast<float>(x), static_cast<float>(y));
        std::snprintf(label, sizeof(label), "writeMarkerObject()->zpdf_moveto( %d )", ++moves);
        checkLibraryCall(label);
    };
    auto line = [&](int x, int y) {
        zpdf_lineto(pdfDoc, static_cast<float>(x), static_cast<float>(y));
        std::snprintf(label, sizeof(label), "writeMarkerObject()->zpdf_lineto( %d )", ++lines);
        checkLibraryCall(label);
    };
    auto fillAndStroke = [&]() {
        zpdf_eofillAndStroke(pdfDoc);
        checkLibraryCall("writeMarkerObject()->zpdf_eofillAndStroke( 1 )");
    };
    auto diamond = [&]() {
        move(cx, y1);
        line(x2, cy);
        line(cx, y2);
        line(x1, cy);
        line(cx, y1);
    };
    auto square = [&]() {
        zpdf_rect(pdfDoc, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                  static_cast<float>(y2 - y1));
        checkLibraryCall("writeMarkerObject()->zpdf_rect( 1 )");
    };
    auto circle = [&](int radius) {
        zpdf_circle(pdfDoc, static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(radius));
        checkLibraryCall("writeMarkerObject()->zpdf_circle( 1 )");
    };
    auto sixPointStar = [&]() {
        move(x1, y1);
        line(x2, y2);
        move(x2, y1);
        line(x1, y2);
        move(cx, y1);
        line(cx, y2);
    };
    const int symbol = marker->getSymbol();
    const bool open = symbol <= 6 || symbol == 10;
    switch (symbol) {
    case 0:
    case 1:
        move(x1, y1);
        line(x2, y2);
        move(x2, y1);
        line(x1, y2);
        break;
    case 2:
        move(cx, y1);
        line(cx, y2);
        move(x1, cy);
        line(x2, cy);
        break;
    case 3:
        diamond();
        break;
    case 4:
        square();
        break;
    case 5:
        sixPointStar();
        break;
    case 6:
        moves = lines = 3;
        move(x1, cy);
        line(x2, cy);
        moves = lines = 0;
        sixPointStar();
        break;
    case 7:
        diamond();
        fillAndStroke();
        break;
    case 8:
        square();
        fillAndStroke();
        break;
    case 9:
        circle(cw / 4);
        fillAndStroke();
        break;
    case 10:
        circle(cw / 2);
        break;
    default:
        break;
    }
    // The filled symbols painted their path already; a blank symbol has
    // none: only an open path is stroked.
    if (open) {
        zpdf_stroke(pdfDoc);
        checkLibraryCall("writeMarkerObject()->zpdf_stroke()");
    }
}

// ---- Curves

void zorPDFVisitor::writeCurveObject(zorCurveObject* curve)
{
    if (curve == nullptr || pdfDoc == nullptr || curve->getCurveType() != CURVE_BEZIER ||
        curve->getPointCount() != 4)
        return;
    // A curve outside an area is a figure of its own, stroked as a fillet is.
    const float unitFactor = unitFactorOf(drawingResolution(), curve);
    if (!areaFlag && curve->getLineWidth() * unitFactor == 0)
        return;
    _zorFloatPoint p[4];
    int n = 0;
    for (zorNode<_zorFloatPoint>* node = curve->getPoints()->getFirst(); node != nullptr && n < 4;
         node = node->getNextNodePtr()) {
        const _zorFloatPoint* point = node->getInfo();
        if (point == nullptr)
            return;
        p[n] = getAbsolutePosition(curve, *point);
        // A point with no place (a NaN from degenerate geometry) draws nothing.
        if (std::isnan(p[n].x) || std::isnan(p[n].y))
            return;
        ++n;
    }
    if (n != 4)
        return;
    bool dashSet = false;
    if (!areaFlag) {
        markContent(curve, MARK_ARTIFACT_ONLY);
        beginFigure(curve, curve->getLineWidth(), curve->getLineType(), "writeCurveObject()->zpdf_setlinewidth()",
                    "writeCurveObject()->zpdf_setdash()", &dashSet);
    }
    // Inside an area a curve that goes on from the segment before it keeps
    // the subpath's current point; any other starts a subpath at its start.
    if (!curve->isConsecutive() || !areaFlag) {
        zpdf_moveto(pdfDoc, p[0].x, p[0].y);
        checkLibraryCall("writeCurveObject()->zpdf_moveto()");
    }
    zpdf_curveto(pdfDoc, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
    checkLibraryCall("writeCurveObject()->zpdf_curveto()");
    areaHasPath = areaHasPath || areaFlag;
    if (!areaFlag) {
        zpdf_stroke(pdfDoc);
        checkLibraryCall("writeCurveObject()->zpdf_stroke()");
        resetDash(dashSet, "writeCurveObject()->zpdf_nodash()");
    }
    coordinateSystem->setNativePos(p[3]);
}

// ---- Areas

void zorPDFVisitor::beginAreaObject(zorAreaObject* area)
{
    if (area != nullptr && pdfDoc != nullptr && !areaFlag)
        markContent(area, MARK_ARTIFACT_ONLY);
    areaFlag = true;
    if (area == nullptr || pdfDoc == nullptr)
        return;
    if (detailLog() != nullptr)
        logContainerBegin(area);
    float resolution = coordinateSystem != nullptr ? coordinateSystem->getResolution() : 0;
    const float unitFactor = unitFactorOf(resolution, area);
    float width = area->getLineWidth() * unitFactor;
    const auto space = area->getFGColorSpace();
    unsigned long patternValue = zorUtils::toRGB(space, static_cast<unsigned long>(area->getForeColor()));
    if (patternValue == 0)
        patternValue = DEFAULT_PATTERN_GREY;
    const bool greyAreas = settings != nullptr && settings->isCustomer(GREY_AREA_SWITCH);
    if (greyAreas && space == zorGraphicObject::COLOR_SPACE_SOCA &&
        static_cast<unsigned long>(area->getForeColor()) == OCA_GRAY) {
        patternValue = LIGHT_GREY;
        setZPDFColor(zorGraphicObject::COLOR_SPACE_RGB, LIGHT_GREY, 3, 0, 0);
        strokeColorSpace = fillColorSpace = zorGraphicObject::COLOR_SPACE_RGB;
        strokeColor = fillColor = LIGHT_GREY;
    } else {
        setZPDFColor(area);
    }
    if (resolution == 0)
        resolution = DRAW_DEFAULT_RESOLUTION;
    width = std::fabs(width);
    zpdf_newpath(pdfDoc);
    checkLibraryCall("writeBeginAreaObject()->zpdf_newpath()");
    areaHasPath = false;
    areaSubpathsMarked = false;

    int patternSpace = 2;
    if (settings == nullptr || settings->isColor()) {
        if (space == zorGraphicObject::COLOR_SPACE_CMYK)
            patternSpace = 3;
    } else {
        auto byte = [&](int shift) { return ((patternValue >> shift) & 0xFF) / 255.0f; };
        float grey;
        if (space == zorGraphicObject::COLOR_SPACE_CMYK)
            grey = 1 - std::min(1.0f, 0.299f * byte(24) + 0.587f * byte(16) + 0.114f * byte(8) + byte(0));
        else
            grey = 0.3f * byte(0) + 0.59f * byte(8) + 0.11f * byte(16);
        const auto g = static_cast<unsigned long>(grey * 255 + 0.5f);
        patternValue = g | (g << 8) | (g << 16);
    }
    const int symbol = area->getPatternSymbol();
    if (symbol >= 1 && symbol <= 14) {
        if (greyAreas && symbol == DOT_PATTERN)
            setAreaPattern7(pdfDoc, DOT_PATTERN, patternSpace, static_cast<long>(patternValue));
        else
            zpdf_setPredefinedPattern(pdfDoc, symbol, patternSpace, static_cast<uint32_t>(patternValue));
        checkLibraryCall("writeBeginAreaObject()->zpdf_setPredefinedPattern()");
    }
    setLineWidthPoints(width / resolution * 72, "writeBeginAreaObject()->zpdf_setlinewidth()");
    areaDashSet = false;
    if (area->getLineType() != DRAW_LINE_TYPE_INVISIBLE)
        areaDashSet = setLineTypeDash(area->getLineType(), resolution, unitFactor,
                                      "writeBeginAreaObject()->zpdf_setdash()");
    applyStrokeStyle(area, resolution, unitFactor);
    beginAreaPen(area);
}

void zorPDFVisitor::endAreaObject(zorAreaObject* area) { endAreaObject2(area); }

void zorPDFVisitor::endControlObject(zorEndControlObject* end)
{
    if (end != nullptr && !areaFlag && (end->getFlags() & CTRL_CLIP_END) != 0) {
        // Only the end of the block opened last closes it; its clips stay
        // written for a block that follows it at once.
        if (openClipBlock != nullptr && openClipBlock == end->getBeginControlRef() && pdfDoc != nullptr) {
            openClipBlock = nullptr;
            if ((end->getFlags() & CTRL_CLIP_FOLLOWED) == 0)
                settleInputClips(nullptr);
        }
        return;
    }
    if (end == nullptr || pdfDoc == nullptr || !areaFlag)
        return;
    const int flags = end->getFlags();
    if ((flags & (CTRL_OPEN_SUBPATH | CTRL_CLOSED_SUBPATH)) == 0)
        return;
    areaSubpathsMarked = true;
    // A stroked subpath left open (a curve, a zigzag) is stroked open; a
    // closed one joins its ends.
    if ((flags & CTRL_CLOSED_SUBPATH) != 0 && areaHasPath) {
        zpdf_closepath(pdfDoc);
        checkLibraryCall("endControlObject()->zpdf_closepath()");
    }
}

void zorPDFVisitor::endAreaObject2(zorAreaObject* area)
{
    if (!areaFlag)
        return;
    areaFlag = false;
    if (area == nullptr || pdfDoc == nullptr)
        return;
    // An area without boundary segments has no path to close or paint.
    if (areaHasPath) {
        if (!areaSubpathsMarked) {
            zpdf_closepath(pdfDoc);
            checkLibraryCall("writeEndAreaObject()->zpdf_closepath( 1 )");
        }
        // The area's own rule: a nonzero winding fill paints the inside of
        // contours that run the same way (a letter's outline, a frame drawn
        // twice), which the even-odd rule would leave as holes.
        const bool nonZero = area->getFillType() == FILL_NON_ZERO;
        if (area->getPatternSymbol() == PATTERN_STROKE_ONLY) {
            zpdf_stroke(pdfDoc);
        } else if (area->isDrawBoundary()) {
            if (nonZero)
                zpdf_fillAndStroke(pdfDoc);
            else
                zpdf_eofillAndStroke(pdfDoc);
            checkLibraryCall("writeEndAreaObject()->zpdf_eofillAndStroke( 1 )");
        } else {
            if (nonZero)
                zpdf_fill(pdfDoc);
            else
                zpdf_eofill(pdfDoc);
            checkLibraryCall("writeEndAreaObject()->zpdf_eofill( 1 )");
        }
    }
    endAreaPen();
    resetDash(areaDashSet, "writeEndAreaObject()->zpdf_nodash( 1 )");
    areaDashSet = false;
    resetStrokeStyle();
    resetZPDFColor();
    if (detailLog() != nullptr)
        logContainerEnd(area);
}

int zorPDFVisitor::setAreaPattern7(_zpdf_doc* doc, int index, int colourSpace, long value)
{
    if (doc == nullptr || index < 1 || index > 16)
        return -1;
    const auto v = static_cast<unsigned long>(value);
    auto byte = [&](int shift) { return ((v >> shift) & 0xFF) / 255.0f; };
    float first, second, third, fourth;
    if (colourSpace == 3) {
        first = byte(24);
        second = byte(16);
        third = byte(8);
        fourth = byte(0);
    } else {
        first = byte(0);
        second = byte(8);
        third = byte(16);
        fourth = 0;
    }
    int pattern = doc->predefinedPatterns[index];
    if (pattern == -1) {
        pattern = createAreaPattern7(doc);
        if (pattern != -1)
            doc->predefinedPatterns[index] = pattern;
    }
    if (pattern == -1)
        return -1;
    return zpdf_setUncoloredPattern(doc, pattern, colourSpace, first, second, third, fourth);
}

int zorPDFVisitor::createAreaPattern7(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return -1;
    const int pattern = zpdf_beginPattern(doc, 2, 1, "1 0 0 1 0 0", nullptr, 3.5f, 3.5f, 3.5f, 3.5f);
    if (pattern < 0)
        return -1;
    // Two dots of 1 by 1 (a horizontal bar, a vertical bar and a centre
    // square each), the second moved by 1.75 both ways: neighbouring cells
    // stagger their dots.
    static const float dots[6][4] = {
        {0, 0.25f, 1, 0.5f},      {0.25f, 0, 0.5f, 1},      {0.125f, 0.125f, 0.75f, 0.75f},
        {1.75f, 2, 1, 0.5f},      {2, 1.75f, 0.5f, 1},      {1.875f, 1.875f, 0.75f, 0.75f},
    };
    for (const auto& r : dots)
        zpdf_rawRect(doc, r[0], r[1], r[2], r[3]);
    zpdf_fillAndStroke(doc);
    zpdf_endPattern(doc, pattern);
    return pattern;
}

// ---- Links

void zorPDFVisitor::writeAnnotationObject(zorAnnotationObject* annotation)
{
    if (annotation == nullptr || pdfDoc == nullptr)
        return;
    // The library would write an empty URI: a link without one is left out.
    const char* url = annotation->getUrlText();
    if (url == nullptr || *url == '\0') {
        if (zorLogStream* out = detailLog())
            out->log("\n\tWarning! Link annotation without URL skipped.");
        return;
    }
    const unsigned long rgb = zorUtils::toRGB(annotation->getFGColorSpace(),
                                              static_cast<unsigned long>(annotation->getForeColor()));
    char border[64];
    const float borderPoints =
        static_cast<float>(static_cast<double>(annotation->getBorderWidth()) * unitFactorOf(72, annotation));
    std::snprintf(border, sizeof(border), "[0 0 %f]", static_cast<double>(borderPoints));
    _zpdf_annot_attributes attributes{};
    attributes.flags = static_cast<int>(annotation->getFlags());
    attributes.options = static_cast<int>(annotation->getActionFlags());
    attributes.border = border;
    attributes.borderStyle = nullptr;
    attributes.red = (rgb & 0xFF) / 255.0f;
    attributes.green = ((rgb >> 8) & 0xFF) / 255.0f;
    attributes.blue = ((rgb >> 16) & 0xFF) / 255.0f;
    moveAbsolutePosition(annotation);
    const _zorFloatPoint p = coordinateSystem->getNativePos();
    const float s = unitFactorOf(drawingResolution(), annotation);
    const float w = annotation->getWidth() * s, h = annotation->getHeight() * s;
    zpdf_setActionURL(pdfDoc, url, &attributes, p.x, p.y - h, p.x + w, p.y);
    checkLibraryCall("writeAnnotationObject()->zpdf_setActionURL()");
}

// ---- Drawings trimmed to their area

zorPDFVisitor::WrittenState zorPDFVisitor::writtenState() const
{
    return WrittenState{strokeColorSpace, fillColorSpace, strokeColor,      fillColor,
                        horizontalScaling, activeBlendMode, currentCodePageName, lineWidth,
                        lineWidthPage,     roundCapsSet,    currentAFPFont,  currentFontHeight,
                        currentFontSubsetId};
}

void zorPDFVisitor::restoreWrittenState(const WrittenState& state)
{
    strokeColorSpace = state.strokeColorSpace;
    fillColorSpace = state.fillColorSpace;
    strokeColor = state.strokeColor;
    fillColor = state.fillColor;
    horizontalScaling = state.horizontalScaling;
    activeBlendMode = state.activeBlendMode;
    currentCodePageName = state.codePageName;
    lineWidth = state.lineWidth;
    lineWidthPage = state.lineWidthPage;
    roundCapsSet = state.roundCapsSet;
    currentAFPFont = state.font;
    currentFontHeight = state.fontHeight;
    currentFontSubsetId = state.fontSubsetId;
    // The restore gives back the font of before the save too, which the
    // library does not know: the next text selects its own again (else a
    // font chosen inside is taken as current and the text has none).
    forgetCurrentFont();
}

void zorPDFVisitor::beginGOCAObject(zorGOCAObject* drawing)
{
    if (drawing == nullptr || pdfDoc == nullptr || drawingClipOpen || !drawing->clipsToArea())
        return;
    // Marked content and the saved state nest: a sequence open before the
    // clip ends before it.
    if (universalAccessibility)
        endMarkedContent();
    const WrittenState before = writtenState();
    if (!clipToObjectArea(drawing))
        return;
    checkLibraryCall("beginGOCAObject()->zpdf_clip()");
    drawingClipState = before;
    drawingClipOpen = true;
}

void zorPDFVisitor::endGOCAObject(zorGOCAObject* drawing)
{
    if (drawing != nullptr && drawing->getRole() == zorGOCAObject::CLIP_END)
        closeDrawingClip();
}

void zorPDFVisitor::closeDrawingClip()
{
    if (!drawingClipOpen || pdfDoc == nullptr)
        return;
    if (universalAccessibility)
        endMarkedContent();
    zpdf_grestore(pdfDoc);
    checkLibraryCall("endGOCAObject()->zpdf_grestore()");
    restoreWrittenState(drawingClipState);
    drawingClipOpen = false;
}
