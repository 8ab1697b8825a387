// AFP output: areas, lines and curves as GOCA graphics objects.
#include "zorAFPVisitor.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "GOCAOrders.h"
#include "Graphics.h"
#include "zorColor.h"
#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

// In monochrome output white and grey are the named colors that stay as they are;
// addGOCAColorOrder turns every other named color into black.
const int64_t GOCA_SOCA_WHITE = 7;
const int64_t GOCA_SOCA_BLACK = 8;
const int64_t GOCA_SOCA_GREY = 15;
// Written in place of white for colors mapped to named ones under LEVEL_MODCAIS2.
const unsigned GOCA_SOCA_MEDIUM = 0xFF08;
// Stands in when there are no settings or their factor is not positive, since
// addGOCALineWidthOrder divides by it.
const float DEFAULT_LINE_WIDTH_FACTOR = 0.01f;
const int MIN_CURVE_SAMPLES = 2;
// The most pieces a dashed line is walked in: a million line orders.
const double MAX_DASH_PIECES = 1000000;

short gocaX(float x, float factor) { return zorAFPVisitor::toShort(x * factor); }
// GOCA's y axis points up while the page's points down, so y is negated: with a factor of 0.5 a y
// of 300 becomes -150. The sign changes after toShort, so the range check sees the page's own
// value.
short gocaY(float y, float factor) { return static_cast<short>(-zorAFPVisitor::toShort(y * factor)); }

// The same grey in all three bytes of an RGB value: 0x80 gives 0x808080.
int64_t gocaGreyTriple(unsigned char g) { return g + g * 256 + g * 65536; }

} // namespace

// ---- order builders

void zorAFPVisitor::addGOCAOrder(zor::afp::GOCAOrder* order)
{
    // The caller hands the order over with the call and must not use it afterwards: without an
    // open graphics object it is deleted here.
    if (currentGOCA == nullptr) {
        delete order;
        return;
    }
    currentGOCA->addOrder(order);
}

// Draws from an explicit start point, so it depends on no order before it. The factor takes the
// caller's units to the page's resolution: at 1440 units an inch and a resolution of 720 it is
// 0.5. Zero units an inch count as 1 to keep the division defined.
void zorAFPVisitor::addGOCALineOrder(_zorFloatPoint start, _zorFloatPoint end, long unitsPerInch)
{
    if (currentGOCA == nullptr)
        return;
    float f = static_cast<float>(pageResolution) / static_cast<float>(unitsPerInch != 0 ? unitsPerInch : 1);
    // The points first: one that does not fit its field ends the run with
    // E201 before the order is made.
    const auto x0 = gocaX(start.x, f);
    const auto y0 = gocaY(start.y, f);
    const auto x1 = gocaX(end.x, f);
    const auto y1 = gocaY(end.y, f);
    auto* order = new zor::afp::LineOrder();
    order->setFirstLineStartPoint(x0, y0);
    order->addEndPoint(x1, y1);
    addGOCAOrder(order);
}

// Carries the end point only; the line starts where the previous order left the current position.
// The caller must therefore have written an order that ends at the start point, which is why the
// start parameter has no name. As above, the point is converted before the order is allocated.
void zorAFPVisitor::addGOCALineAtCPOrder(_zorFloatPoint, _zorFloatPoint end, long unitsPerInch)
{
    if (currentGOCA == nullptr)
        return;
    float f = static_cast<float>(pageResolution) / static_cast<float>(unitsPerInch != 0 ? unitsPerInch : 1);
    const auto x1 = gocaX(end.x, f);
    const auto y1 = gocaY(end.y, f);
    auto* order = new zor::afp::LineAtCPOrder();
    order->addEndPoint(x1, y1);
    addGOCAOrder(order);
}

// Chooses the order in steps whose sequence matters: named (SOCA) colors first, whatever the
// compliance level, then LEVEL_MODCAIS2 with the full color range allowed, then LEVEL_MODCAIS2
// without it, then everything else. Color space 0 with color 0 counts as no color given, and no
// order is written.
void zorAFPVisitor::addGOCAColorOrder(int colorSpace, int64_t color)
{
    if (currentGOCA == nullptr || (colorSpace == 0 && color == 0))
        return;
    // Without settings the output is in color.
    bool colorOn = settings == nullptr || settings->isColor();
    auto extended = [&](int64_t value) {
        auto* order = new zor::afp::SetExtendedColorOrder();
        order->setColor(static_cast<zor::afp::SetExtendedColorOrder::eColor>(value));
        addGOCAOrder(order);
    };
    auto process = [&](zor::afp::SetProcessColorOrder::eColorSpace space, int64_t value) {
        auto* order = new zor::afp::SetProcessColorOrder();
        order->setColor(space, static_cast<unsigned long>(value));
        addGOCAOrder(order);
    };
    // In monochrome the value is reduced to one grey level and still written as RGB, with three
    // equal components.
    auto rgbOrGrey = [&](int64_t value) {
        process(zor::afp::SetProcessColorOrder::RGB,
                colorOn ? value : gocaGreyTriple(zorColor::RGB2GS(static_cast<long>(value))));
    };
    // Monochrome changes the color space too: the grey made from a CMYK value is written as RGB,
    // not as CMYK.
    auto cmykOrGrey = [&](int64_t value) {
        if (colorOn)
            process(zor::afp::SetProcessColorOrder::CMYK, value);
        else
            process(zor::afp::SetProcessColorOrder::RGB, gocaGreyTriple(zorColor::CMYK2GS(static_cast<long>(value))));
    };
    if (colorSpace == zorGraphicObject::COLOR_SPACE_SOCA) {
        extended(colorOn || color == GOCA_SOCA_WHITE || color == GOCA_SOCA_GREY ? color : GOCA_SOCA_BLACK);
        return;
    }
    bool fullRange = settings != nullptr && settings->isIS2AllowFullRangeOfColorsForGOCA();
    // Only with this setting does LEVEL_MODCAIS2 output get process colors; otherwise the block
    // below maps each color to a named one.
    if (complianceLevel == LEVEL_MODCAIS2 && fullRange) {
        if (colorSpace == zorGraphicObject::COLOR_SPACE_RGB)
            rgbOrGrey(color);
        else if (colorSpace == zorGraphicObject::COLOR_SPACE_CMYK)
            cmykOrGrey(color);
        else
            process(zor::afp::SetProcessColorOrder::RGB, color);
        return;
    }
    if (complianceLevel == LEVEL_MODCAIS2) {
        int64_t soca = socaOf(colorSpace, color, "GOCA object");
        // This has to follow the mapping, because white and grey can only be told from other
        // colors once the color is a named one. White then still passes through the replacement
        // below.
        if (!colorOn && soca != GOCA_SOCA_WHITE && soca != GOCA_SOCA_GREY)
            soca = GOCA_SOCA_BLACK;
        extended(soca == GOCA_SOCA_WHITE ? GOCA_SOCA_MEDIUM : soca);
        return;
    }
    switch (colorSpace) {
    case zorGraphicObject::COLOR_SPACE_RGB:
        rgbOrGrey(color);
        break;
    case zorGraphicObject::COLOR_SPACE_CMYK:
        cmykOrGrey(color);
        break;
    case zorGraphicObject::COLOR_SPACE_HIGHLIGHT:
        process(zor::afp::SetProcessColorOrder::HIGHLIGHT, color);
        break;
    case zorGraphicObject::COLOR_SPACE_CIELAB:
        process(zor::afp::SetProcessColorOrder::CIELAB, color);
        break;
    default:
        process(zor::afp::SetProcessColorOrder::RGB, color);
        break;
    }
}

// Turns the width into a multiple of a base width, which is the factor in inches. With a factor of
// 0.01 and 1440 units an inch the base is 14.4 units, so a width of 28.8 is written as 2.
void zorAFPVisitor::addGOCALineWidthOrder(float width, long unitsPerInch)
{
    if (currentGOCA == nullptr)
        return;
    float factor = settings != nullptr ? settings->getGOCALineWidthFactor() : DEFAULT_LINE_WIDTH_FACTOR;
    if (factor <= 0)
        factor = DEFAULT_LINE_WIDTH_FACTOR;
    // The width in multiples of the factor's inches, at least the least
    // printable multiple.
    float m = width / (static_cast<float>(unitsPerInch != 0 ? unitsPerInch : 1) * factor);
    int least = settings != nullptr ? settings->getGOCALineWidth() : 1;
    // The minimum applies to the magnitude, so a negative width keeps its sign; a width of zero is
    // raised to the minimum as well.
    if (m >= 0 && m < least)
        m = static_cast<float>(least);
    else if (m < 0 && m > -least)
        m = static_cast<float>(-least);
    int integral = toShort(m);
    // At this level only the whole multiple is written, and the fraction is dropped.
    if (complianceLevel == LEVEL_MODCAIS2) {
        auto* order = new zor::afp::SetLineWidthOrder();
        order->setIntegralMultiplier(static_cast<unsigned char>(integral));
        addGOCAOrder(order);
        return;
    }
    auto* order = new zor::afp::SetFractionalLineWidthOrder();
    order->setIntegralMultiplier(static_cast<unsigned char>(integral));
    // The fraction is what the whole multiple leaves, in 256ths: 2.25 is written as 2 and 64. If
    // the conversion to a whole number went up, the rest is negative and the fraction is 0.
    float rest = m - static_cast<float>(integral);
    order->setFractionalMultiplier(rest > 0 ? static_cast<unsigned char>(toShort(rest * 256) % 256) : 0);
    addGOCAOrder(order);
}

void zorAFPVisitor::addGOCALineTypeOrder(int lineType)
{
    if (currentGOCA == nullptr)
        return;
    auto* order = new zor::afp::SetLineTypeOrder();
    order->setLineType(static_cast<zor::afp::SetLineTypeOrder::eLineType>(lineType));
    addGOCAOrder(order);
}

void zorAFPVisitor::addGOCAPatternSymbolOrder(zorAreaObject* area)
{
    if (currentGOCA == nullptr || area == nullptr)
        return;
    // The symbol is looked up in the current pattern set, so the set comes first; local ID 0
    // selects the default one.
    auto* set = new zor::afp::SetPatternSetOrder();
    set->setLocalID(0);
    addGOCAOrder(set);
    auto* symbol = new zor::afp::SetPatternSymbolOrder();
    symbol->setSymbolCodePoint(static_cast<zor::afp::SetPatternSymbolOrder::eSymbolCodePoint>(area->getPatternSymbol()));
    addGOCAOrder(symbol);
}

// ---- graphics objects

void zorAFPVisitor::openGOCAObject()
{
    // The count makes names on one page distinct: object 12 on page 3 is named G0003012.
    ++gocaObjectCount;
    char name[32];
    std::snprintf(name, sizeof name, "G%04d%03d", currentPageNo, gocaObjectCount);
    // Resolutions are given in units per ten inches, so 240 pels an inch become 2400.
    auto units = static_cast<unsigned short>(pageResolution * 10);
    // The drawing window spans the whole page, with the height negated to match the negative y
    // values gocaY makes. Coordinates can therefore be page positions, without an offset for each
    // object.
    auto* goca = new zor::afp::GOCA(name, 0, 0, 0, 0, units, units, 0, 90, 0, 0, units, units, 0, 0,
                                    static_cast<short>(pageWidth), static_cast<short>(-pageHeight), 0, 0x50, 0xB0, 2,
                                    0, 1, 0);
    goca->setObjectAreaDescriptorDetails(1, static_cast<unsigned short>(pageWidth),
                                         static_cast<unsigned short>(pageHeight), 0, 1, 1, 0x10, 2, 0,
                                         zor::afp::ColorSpecificationTriplet::CS_NONE);
    // The page holds the object from here on, and currentGOCA only points to it. Closing an object
    // means clearing that pointer, never deleting it. Callers must have checked that afpPage is
    // not null.
    afpPage->addGraphicObject(goca);
    currentGOCA = goca;
}

void zorAFPVisitor::beginAreaObject(zorAreaObject* area)
{
    if (area == nullptr || afpPage == nullptr || inRasterizedClip)
        return;
    // No graphics object is opened for such an area. The flag makes curves and control objects
    // skip their output until endAreaObject clears it.
    if (area->hasTobeRasterized()) {
        inRasterizedArea = true;
        return;
    }
    if (area->isSuppressed()) {
        if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
            log->log("\n @(%.2f,%.2f) Begin Area Object is Skipped!", area->getAbsoluteXPos(), area->getAbsoluteYPos());
        return;
    }
    // Counted only here, past the early returns, so that areas which are rasterized or suppressed
    // do not lead to a warning.
    countUnsaidStroke(area);
    // currentArea is set for the control objects that follow: they read its fill type to decide
    // whether to write the begin and end area orders. Color, pattern and width are written now so
    // that they are in effect before the first figure.
    currentArea = area;
    inGOCAArea = true;
    openGOCAObject();
    addGOCAColorOrder(area->getShownColorSpace(), area->getShownColor());
    addGOCAPatternSymbolOrder(area);
    // A width of zero writes no order, which leaves the line width of the new object at its
    // default.
    if (area->getLineWidth() != 0)
        addGOCALineWidthOrder(area->getLineWidth(), area->getUnitsPerInch());
}

// GOCA strokes with butt ends and square corners and a round pen, and its
// line types are not the page's dashes: a dashed straight line is written
// as its dashes, a dashed curve cannot be. Such strokes (an oval pen, which
// the page's matrix stretches, among them), and text whose letters the
// page outlines, are counted for one warning a document.
void zorAFPVisitor::countUnsaidStroke(zorAreaObject* area)
{
    // An area that is filled without its boundary shows no stroke, so its stroke style does not
    // matter.
    if (area->getPatternSymbol() != PS_NO_SHADING && !area->isDrawBoundary())
        return;
    const zorStrokeStyle& style = area->getStrokeStyle();
    bool unsaid = style.cap != zorStrokeStyle::CAP_BUTT || style.join != zorStrokeStyle::JOIN_MITER ||
                  !style.isRoundPen();
    // Only curves matter here, because dashed straight lines are written dash by dash in
    // writeGOCADashedLineObject. The list is searched only until the first curve.
    if (!unsaid && style.isDashed() && area->getObjectList() != nullptr)
        for (zorNode<zorGraphicObject>* n = area->getObjectList()->getFirst(); n != nullptr && !unsaid;
             n = n->getNextNodePtr())
            unsaid = n->getInfo() != nullptr && n->getInfo()->getType() == GOT_CURVE;
    // The page is noted only while the count is still zero, so it stays the first one. Areas,
    // texts and too finely dashed lines share this count.
    if (unsaid && strokesUnsaid++ == 0)
        firstStrokeUnsaidPage = currentPageNo;
}

void zorAFPVisitor::countUnsaidStroke(zorTextObject* text)
{
    // Text that puts no outlined letters on the page cannot lose its outline, so it is not
    // counted.
    if (!text->isStroked() || text->isInvisible() || text->isRemoved() || text->isSuppressed() ||
        text->getTextLen() == 0)
        return;
    // Outlines stroked by a path of their own over letters the page fills
    // too are drawn as the page draws them; letters the page only outlines
    // are still filled.
    if (text->isStrokeDrawnApart() && text->isStrokeFilled())
        return;
    if (strokesUnsaid++ == 0)
        firstStrokeUnsaidPage = currentPageNo;
}

// Repeats the tests of beginAreaObject in the same order, so that an area which opened nothing
// closes nothing. A change to the conditions there has to be made here too.
void zorAFPVisitor::endAreaObject(zorAreaObject* area)
{
    if (area == nullptr || inRasterizedClip)
        return;
    if (inRasterizedArea) {
        inRasterizedArea = false;
        return;
    }
    if (area->isSuppressed()) {
        if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
            log->log("\n @(%.2f,%.2f) End Area Object is Skipped!", area->getAbsoluteXPos(), area->getAbsoluteYPos());
        return;
    }
    inGOCAArea = false;
    // The order total is added up only at the full log level; at other levels gocaOrderCount does
    // not grow here.
    if (currentGOCA != nullptr && log != nullptr && log->logLevel == ZOR_LOG_ALL) {
        gocaOrderCount += currentGOCA->getOrderCount();
        log->log("\n==>GOCA=%s, Order Count=%d", currentGOCA->getName() != nullptr ? currentGOCA->getName() : "(NoName)",
                 currentGOCA->getOrderCount());
    }
    currentGOCA = nullptr;
    currentArea = nullptr;
}

void zorAFPVisitor::beginControlObject(zorBeginControlObject* control)
{
    if (control == nullptr || inRasterizedClip)
        return;
    int flags = control->getFlags();
    // From here on areas, curves and control objects are dropped until endControlObject meets
    // CTRL_CLIP_END.
    if (control->hasTobeRasterized() && (flags & CTRL_CLIP_BEGIN) != 0) {
        inRasterizedClip = true;
        return;
    }
    if (control->isSuppressed())
        return;
    if ((flags & CTRL_RASTER_BEGIN) != 0 && settings != nullptr && settings->isDevTest() && log != nullptr)
        log->log("\nProgramError: zorAFPVisitor::initializeRasterBlock called");
    // One begin area order encloses all subpaths of the figure, so it is written at the first
    // subpath only. Areas without a fill get none, and their lines are then drawn as plain lines.
    if ((flags & CTRL_FIRST_SUBPATH) != 0 && currentArea != nullptr && currentArea->getFillType() != FILL_NONE &&
        currentGOCA != nullptr) {
        auto* order = new zor::afp::BeginAreaOrder();
        // The two values differ in bit 0x40, which asks for the boundary to be drawn as well.
        order->setFlags((flags & CTRL_BOUNDARY) != 0 ? 0xC0 : 0x80);
        addGOCAOrder(order);
    }
}

void zorAFPVisitor::endControlObject(zorEndControlObject* control)
{
    if (control == nullptr)
        return;
    int flags = control->getFlags();
    // Unlike beginControlObject, this cannot simply return while a clip is being skipped: the end
    // of the clip arrives here, and without clearing the flag all later areas and curves would be
    // lost.
    if (inRasterizedArea || inRasterizedClip) {
        if ((flags & CTRL_CLIP_END) != 0)
            inRasterizedClip = false;
        return;
    }
    if (control->isSuppressed())
        return;
    if ((flags & CTRL_RASTER_END) != 0 && settings != nullptr && settings->isDevTest() && log != nullptr)
        log->log("\nProgramError: zorAFPVisitor::finalizeRasterBlock called");
    // The same conditions as for the begin area order, so that the two orders stay paired.
    if ((flags & CTRL_LAST_SUBPATH) != 0 && currentArea != nullptr && currentArea->getFillType() != FILL_NONE &&
        currentGOCA != nullptr)
        addGOCAOrder(new zor::afp::EndAreaOrder());
}

// ---- curves

void zorAFPVisitor::writeCurveObject(zorCurveObject* curve)
{
    if (curve == nullptr || inRasterizedArea || inRasterizedClip || curve->hasTobeRasterized())
        return;
    if (curve->isSuppressed())
        return;
    // Only cubic Bezier curves, with two end points and two control points, are written; other
    // curves are left out without a message.
    if (curve->getCurveType() != CURVE_BEZIER || curve->getPointCount() != 4)
        return;
    // The points are scaled before sampling, so addCurvePoint only has to round them and flip the
    // y axis.
    float f = pageFactor(curve);
    _zorFloatPoint p[4];
    int i = 0;
    for (auto* node = curve->getPoints()->getFirst(); node != nullptr && i < 4; node = node->getNextNodePtr()) {
        const _zorFloatPoint* point = node->getInfo();
        if (point == nullptr)
            return;
        p[i++] = _zorFloatPoint{point->x * f, point->y * f};
    }
    if (i != 4)
        return;
    bool ownObject = openLineGOCAObject();
    // addCurvePoint appends to whatever order it finds, so each curve has to start without one.
    curveOrder = nullptr;
    // Fewer than two samples would divide by zero.
    int samples = settings != nullptr ? settings->getCurveSamplingFactor() : 64;
    if (samples < MIN_CURVE_SAMPLES)
        samples = MIN_CURVE_SAMPLES;
    computeBezierCurvePoints(p[0], p[1], p[2], p[3], samples, curve->isConsecutive());
    // addCurvePoint hands over only full orders, so the last one, usually partly filled, is still
    // pending. It goes into the object here, or is deleted if no object is open.
    if (currentGOCA != nullptr && curveOrder != nullptr)
        currentGOCA->addOrder(curveOrder);
    else
        delete curveOrder;
    // The order now belongs to the object or is gone; a pointer left behind would let the next
    // curve write into it.
    curveOrder = nullptr;
    if (ownObject)
        currentGOCA = nullptr;
}

void zorAFPVisitor::addCurvePoint(float x, float y, bool connected)
{
    if (currentGOCA == nullptr)
        return;
    short px = toShort(x);
    auto py = static_cast<short>(-toShort(y));
    // An unconnected point moves the current position without drawing. It goes straight into the
    // object while connected points wait in curveOrder, so it has to come before the connected
    // points of its curve.
    if (!connected) {
        auto* order = new zor::afp::SetCurrentPositionOrder();
        order->setXPosition(px);
        order->setYPosition(py);
        currentGOCA->addOrder(order);
        return;
    }
    if (curveOrder == nullptr)
        curveOrder = new zor::afp::LineAtCPOrder();
    if (curveOrder->addEndPoint(px, py) != 0) {
        // The order is full: it goes into the object and a new one starts
        // with this point.
        currentGOCA->addOrder(curveOrder);
        curveOrder = new zor::afp::LineAtCPOrder();
        curveOrder->addEndPoint(px, py);
    }
}

// ---- GOCA lines

bool zorAFPVisitor::openLineGOCAObject()
{
    // A line or curve outside an area still needs a graphics object to be
    // drawn in: it gets one of its own.
    if (inGOCAArea || currentGOCA != nullptr || afpPage == nullptr)
        return false;
    // True tells the caller that the object is its own, to be closed by clearing currentGOCA once
    // the figure is written.
    openGOCAObject();
    return true;
}

void zorAFPVisitor::writeGOCALineObject(zorLineObject* line)
{
    if (line == nullptr || line->isSuppressed())
        return;
    bool ownObject = openLineGOCAObject();
    // Inside an area beginAreaObject has already set color and width; a line on its own has to
    // bring them along.
    if (!inGOCAArea) {
        addGOCAColorOrder(line->getShownColorSpace(), line->getShownColor());
        addGOCALineWidthOrder(line->getLineWidth(), line->getUnitsPerInch());
    }
    _zorFloatPoint start{line->getAbsoluteXPos(), line->getAbsoluteYPos()};
    _zorFloatPoint end = line->getLineTo();
    const float* dashes = line->getDashArray();
    if (dashes != nullptr && line->getDashArrayLength() > 0) {
        writeGOCADashedLineObject(line);
    } else if (line->isConsecutive()) {
        addGOCALineAtCPOrder(start, end, line->getUnitsPerInch());
    } else {
        addGOCALineOrder(start, end, line->getUnitsPerInch());
    }
    if (ownObject)
        currentGOCA = nullptr;
}

// Finds the piece of the pattern that the start offset falls in and how much of it is left. For
// lengths 3, 2 and offset 4 the sums are 3 and 5, so the walk starts in piece 1, a gap, with 1
// left. On unusable input length is -1, and index and isDash keep the caller's values.
int zorAFPVisitor::getStartDashLength(const float* dashes, int count, int startPos, float* length,
                                      unsigned char* isDash, int* index)
{
    *length = -1;
    if (dashes == nullptr || count <= 0 || startPos < 0)
        return *index;
    float sum = 0;
    // The pattern repeats; a pattern without length never passes the offset.
    float period = 0;
    // Negative lengths count as zero, here and in the sum below.
    for (int i = 0; i < count; i++)
        period += dashes[i] > 0 ? dashes[i] : 0;
    if (period <= 0)
        return *index;
    // An odd number of lengths repeats twice before a dash comes back: the
    // walk counts pieces over that whole cycle.
    const int cycle = count % 2 == 1 ? 2 * count : count;
    // The loop has no end condition of its own and relies on the check for a positive period. Even
    // pieces are dashes and odd ones gaps; for the single length 3 and offset 4 the cycle is 2,
    // and the walk starts in the gap with 2 left.
    for (int n = 0;; n = (n + 1) % cycle) {
        sum += dashes[n % count] > 0 ? dashes[n % count] : 0;
        // The comparison is strict, so an offset exactly at the end of a piece starts the next one
        // in full, and pieces of zero length are never chosen.
        if (sum > static_cast<float>(startPos)) {
            *index = n;
            *isDash = (n % 2) == 0 ? 1 : 0;
            *length = sum - static_cast<float>(startPos);
            return n;
        }
    }
}

// Writes each dash as a solid line and each gap as an invisible one, the gaps being needed to move
// the current position. For a line from 0 to 10 with lengths 3, 2 and offset 4 the pieces end at
// 1, 4, 6, 9 and 10, beginning and ending with a gap.
void zorAFPVisitor::writeGOCADashedLineObject(zorLineObject* line)
{
    const float* dashes = line->getDashArray();
    int count = line->getDashArrayLength();
    if (dashes == nullptr || count <= 0)
        return;
    _zorFloatPoint s{line->getAbsoluteXPos(), line->getAbsoluteYPos()};
    _zorFloatPoint e = line->getLineTo();
    long upi = line->getUnitsPerInch();
    // Only the first piece may need an explicit start point; each later one begins where the piece
    // before it ended.
    bool startLine = !line->isConsecutive();
    float period = 0;
    for (int i = 0; i < count; i++)
        period += dashes[i] > 0 ? dashes[i] : 0;
    if (period <= 0) {
        // A pattern of no length has nothing to repeat: the line is solid.
        if (startLine)
            addGOCALineOrder(s, e, upi);
        else
            addGOCALineAtCPOrder(s, e, upi);
        return;
    }
    // The walk runs along the line from s to e by the pattern's pieces.
    const double dx = static_cast<double>(e.x) - s.x, dy = static_cast<double>(e.y) - s.y;
    const double total = std::sqrt(dx * dx + dy * dy);
    // A line of more pieces than the walk writes (dashes far finer than a
    // pel, each a line order of its own) is drawn solid, as viewers show a
    // pattern too fine to see, and named with the strokes AFP cannot
    // dash.
    const double pieces = std::isfinite(total) ? total / period * count : HUGE_VAL;
    if (pieces > MAX_DASH_PIECES) {
        if (strokesUnsaid++ == 0)
            firstStrokeUnsaidPage = currentPageNo;
        if (startLine)
            addGOCALineOrder(s, e, upi);
        else
            addGOCALineAtCPOrder(s, e, upi);
        return;
    }
    float length = -1;
    unsigned char isDash = 0;
    int index = 0;
    getStartDashLength(dashes, count, line->getDashStartPos(), &length, &isDash, &index);
    double done = 0;
    _zorFloatPoint current = s;
    // The guard counts pieces, because pieces of zero length do not bring the walk forward.
    for (double guard = 0;; guard++) {
        const double step = length > 0 ? length : 0;
        done += step;
        // Past the pieces the pattern can take (its zero-length pieces
        // among them), the rest is one last piece.
        bool last = done >= total || guard >= 2 * MAX_DASH_PIECES;
        if (last)
            done = total;
        // Each point is computed from the distance covered since the start, not from the point
        // before, so rounding errors do not add up along the line. A line of zero length goes
        // straight to its end, which avoids dividing by zero.
        _zorFloatPoint next =
            total > 0 ? _zorFloatPoint{static_cast<float>(s.x + dx * done / total), static_cast<float>(s.y + dy * done / total)}
                      : e;
        // The last piece ends exactly on the line's end point, so that a following consecutive
        // line joins it.
        if (last)
            next = e;
        addGOCALineTypeOrder(isDash != 0 ? zor::afp::SetLineTypeOrder::SOLID : zor::afp::SetLineTypeOrder::INVISIBLE);
        if (startLine) {
            addGOCALineOrder(current, next, upi);
            startLine = false;
        } else {
            addGOCALineAtCPOrder(current, next, upi);
        }
        if (last)
            break;
        current = next;
        // An odd pattern changes roles on its second pass: the single length 3 gives a dash of 3
        // at index 0 and a gap of 3 at index 1. The index therefore runs over both passes, and the
        // length is taken modulo the count.
        index = (index + 1) % (count % 2 == 1 ? 2 * count : count);
        length = dashes[index % count];
        isDash = (index % 2) == 0 ? 1 : 0;
    }
    // What follows in the object is drawn solid again.
    if (isDash == 0)
        addGOCALineTypeOrder(zor::afp::SetLineTypeOrder::SOLID);
}

// ---- figures GOCA output does not draw

void zorAFPVisitor::warnNotDrawn(int kind, const char* name)
{
    // Once per kind and document, so that nothing vanishes unnoticed.
    if ((figuresWarned & kind) != 0)
        return;
    // The bit is set even when nothing is logged.
    figuresWarned |= kind;
    if (log != nullptr && (log->logLevel & ZOR_LOG_WARNINGS) != 0)
        log->log("\nWarning! %s objects are not written in AFP output", name);
}

// Each kind is a bit of its own in figuresWarned, so a new one needs an unused power of two; with
// a shared bit the warning for one kind would silence the other.
void zorAFPVisitor::writeBarcodeObject(zorBarcodeObject*) { warnNotDrawn(1, "Bar code"); }
void zorAFPVisitor::writeBoxObject(zorBoxObject*) { warnNotDrawn(2, "Box"); }
void zorAFPVisitor::writeFilletObject(zorFilletObject*) { warnNotDrawn(4, "Fillet"); }
void zorAFPVisitor::writeFullArcObject(zorFullArcObject*) { warnNotDrawn(8, "Full arc"); }
void zorAFPVisitor::writeMarkerObject(zorMarkerObject*) { warnNotDrawn(16, "Marker"); }
void zorAFPVisitor::writePartialArcObject(zorPartialArcObject*) { warnNotDrawn(32, "Partial arc"); }
