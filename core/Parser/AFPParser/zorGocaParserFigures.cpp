// The figures of a graphics object: the page objects the figure orders
// make, the areas that group them, the images, and the mapping of GOCA
// window points into the object area.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "velmora.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorDataBufferList.h"
#include "zorDocumentParser.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorModcaParser.h"
#include "zorPtocaMedia.h"
#include "zorResGOCA.h"
#include "zorSpillFile.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace
{
// A value outside the enum's range becomes the default mix, so the cast cannot yield a number the
// enum does not name at its two ends.
ColorMixType mixOf(int value)
{
    return value >= MIX_DEFAULT && value <= MIX_AVERAGE ? (ColorMixType)value : MIX_DEFAULT;
}

// Out-of-range values fall back to a solid line rather than to LT_DEFAULT, unlike the mixes and
// patterns, which fall back to their default.
LineType lineTypeOf(int value)
{
    return value >= LT_DEFAULT && value <= LT_INVISIBLE ? (LineType)value : LT_SOLID;
}

// Takes the symbol number of the current attributes; a number outside PS_DEFAULT to PS_SOLID
// selects the default pattern.
PatternSymbolType patternOf(int value)
{
    return value >= PS_DEFAULT && value <= PS_SOLID ? (PatternSymbolType)value : PS_DEFAULT;
}

// GOCA character directions 1 to 4 (0 the default: left to right).
CharacterDirection directionOf(int value)
{
    switch (value) {
    case 2: return CD_TOP_TO_BOTTOM;
    case 3: return CD_RIGHT_TO_LEFT;
    case 4: return CD_BOTTOM_TO_TOP;
    default: return CD_LEFT_TO_RIGHT;
    }
}

// GOCA character precisions 1 to 3 (0 and others: character precision).
CharacterPrecision precisionOf(int value)
{
    switch (value) {
    case 1: return CP_STRING;
    case 3: return CP_STROKE;
    default: return CP_CHARACTER;
    }
}

// Drops the fraction towards zero, so 2.7 gives 2 and -2.7 gives -2. NaN and infinity give 0,
// because converting them to an integer is undefined in C++.
int64_t trunc64(float v)
{
    return std::isfinite(v) ? (int64_t)v : 0;
}
} // namespace

// Takes the attributes as they stand at the moment of the call, so a later colour order does not
// touch objects already made. The colour space is set separately, by finish or by the callers that
// do without it. Lines and text pass the same three values to their constructors instead.
void zorGocaParser::paint(zorGraphicObject* object) const
{
    object->setForeColor((long)current.color);
    object->setForeMix(mixOf(current.foreMix));
    object->setBkgMix(mixOf(current.backMix));
}

// A template because it needs setLineType and setLineWidth on the concrete class; boxes, fillets,
// arcs and areas go through it.
template <class T> void zorGocaParser::stroke(T* object) const
{
    object->setLineType(lineTypeOf(current.lineType));
    object->setLineWidth(pageLineWidth());
    paint(object);
}

// ------------------------------------------------------------ coordinates

_zorFloatPoint zorGocaParser::convertToAFPPoint(_zorFloatPoint p)
{
    // The window's top-left corner is the origin of the object area and y
    // grows downwards there; a drawing scaled to its area scales from it.
    _zorFloatPoint out{(p.x - (float)window.left) * scaleX, ((float)window.top - p.y) * scaleY};
    if (zorLogStream* log = logAt(ZOR_LOG_ALL))
        log->logInfo("GOCA point: X=%ld Y=%ld AFP point: X=%ld Y=%ld", (long)trunc64(p.x), (long)trunc64(p.y),
                     (long)trunc64(out.x), (long)trunc64(out.y));
    // With left 100, top 500 and both scales 2, the point (150, 450) becomes (100, 100): 50 units
    // right of the left edge and 50 below the top, each doubled.
    return out;
}

// All four edges count as inside. The coordinates are truncated first, so with a right edge of 100
// an x of 100.9 is still within the window.
bool zorGocaParser::isWithinRegion(const _zorFloatPoint* p) const
{
    int64_t x = trunc64(p->x), y = trunc64(p->y);
    return window.left <= x && x <= window.right && window.bottom <= y && y <= window.top;
}

// Moves a point in GOCA units, before conversion. Quadrants 1 to 4 check just the signs: a
// coordinate on the wrong side of an axis becomes 0, while one beyond the far edge stays as it is.
// In quadrant 1, (-5, 20) becomes (0, 20). Any other quadrant number clamps to the window edges:
// with edges at -100 and 100, (150, 20) becomes (100, 20).
void zorGocaParser::chkAndAdjustPoint(_zorFloatPoint* p)
{
    zorLogStream* log = logAt(~0u);
    // Both helpers log the old value first, as the assignment below overwrites it.
    auto zeroX = [&] {
        if (log != nullptr)
            log->logInfo("Warning! (%d)setting X to zero", (int)trunc64(p->x));
        p->x = 0;
    };
    auto zeroY = [&] {
        if (log != nullptr)
            log->logInfo("Warning! (%d)setting Y to zero", (int)trunc64(p->y));
        p->y = 0;
    };
    switch (window.quadrant) {
    case 1:
        if (p->x < 0)
            zeroX();
        if (p->y < 0)
            zeroY();
        break;
    case 2:
        if (p->x > 0)
            zeroX();
        if (p->y < 0)
            zeroY();
        break;
    case 3:
        if (p->x > 0)
            zeroX();
        if (p->y > 0)
            zeroY();
        break;
    case 4:
        if (p->x < 0)
            zeroX();
        if (p->y > 0)
            zeroY();
        break;
    // Here the window is not tied to one quadrant, so both coordinates are held between its edges.
    // Equality takes the same branch and changes nothing.
    default:
        if (p->x >= (float)window.right)
            p->x = (float)window.right;
        else if (p->x <= (float)window.left)
            p->x = (float)window.left;
        if (p->y >= (float)window.top)
            p->y = (float)window.top;
        else if (p->y <= (float)window.bottom)
            p->y = (float)window.bottom;
        break;
    }
}

// Leaves the pair alone when both ends are inside the window, otherwise adjusts just the ends that
// are outside. Each end is moved on its own and the line is not cut at the edge, so the slope of a
// slanting line can change.
void zorGocaParser::chkAndAdjustCoords(_zorFloatPoint* p1, _zorFloatPoint* p2)
{
    const bool in1 = isWithinRegion(p1), in2 = isWithinRegion(p2);
    if (in1 && in2)
        return;
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        if (!in1)
            log->logInfo("Warning! Point1 (%d(0x%x), %d(0x%x)) is out of region", (int)trunc64(p1->x),
                         (unsigned int)trunc64(p1->x), (int)trunc64(p1->y), (unsigned int)trunc64(p1->y));
        if (!in2)
            log->logInfo("Warning! Point2 (%d(0x%x), %d(0x%x)) is out of region", (int)trunc64(p2->x),
                         (unsigned int)trunc64(p2->x), (int)trunc64(p2->y), (unsigned int)trunc64(p2->y));
    }
    // Compares the ends as they came in, so it has to stand before the adjustments. It affects the
    // log and nothing else.
    if (p1->x != p2->x && p1->y != p2->y)
        if (zorLogStream* log = logAt(~0u))
            log->logInfo("Warning! slanting line\n");
    if (!in1)
        chkAndAdjustPoint(p1);
    if (!in2)
        chkAndAdjustPoint(p2);
}

// Unlike a line's ends, both corners are adjusted without a window test first. Each coordinate is
// handled separately, so the box stays parallel to the axes.
void zorGocaParser::chkAndAdjustBoxCoords(_zorFloatPoint* p1, _zorFloatPoint* p2)
{
    chkAndAdjustPoint(p1);
    chkAndAdjustPoint(p2);
}

// Expects converted points: with y growing downwards the smaller x and y are the top-left corner,
// which would not hold in GOCA units. The corners (50, 10) and (20, 40) become (20, 10) and (50,
// 40). If either pointer is null, neither point changes.
void zorGocaParser::modifyBoxPositionToTopLeft(_zorFloatPoint* p1, _zorFloatPoint* p2)
{
    if (p1 == nullptr || p2 == nullptr)
        return;
    // Both results are worked out before either point is written, since each of them needs both
    // inputs.
    _zorFloatPoint a{std::fmin(p1->x, p2->x), std::fmin(p1->y, p2->y)};
    _zorFloatPoint b{std::fmax(p1->x, p2->x), std::fmax(p1->y, p2->y)};
    *p1 = a;
    *p2 = b;
}

// ------------------------------------------------------------ common steps

float zorGocaParser::pageLineWidth() const
{
    // The resolution is the units per inch given to the objects, so the width comes out in the
    // same units as their positions. For a resolution of 1440, a factor of 0.01 and a line width
    // of 2 the result is 28.8. The drawing's scales are left out.
    return (float)resolution * lineWidthFactor * current.lineWidth;
}

// True when an area is open, the figure starts at the current position and the last boundary
// figure ended exactly there. The pair (-1, -1) means that nothing has been drawn in the area yet.
// Markers and text move the current position but not the boundary: after a line to (10, 10) and a
// marker at (30, 30), the next line at the current position starts a new figure.
bool zorGocaParser::startsConsecutive(bool atCP) const
{
    return atCP && inArea && !(boundaryX == -1 && boundaryY == -1) && boundaryX == cpX && boundaryY == cpY;
}

// Outside an area there is no boundary to follow, so the call does nothing.
void zorGocaParser::moveBoundary(int64_t x, int64_t y)
{
    if (inArea) {
        boundaryX = x;
        boundaryY = y;
    }
}

// Last step for boxes, lines, markers, fillets and arcs. It hands the object over through add, so
// the caller no longer owns it afterwards. Text, images and areas set their units and rotations
// themselves and call add directly.
void zorGocaParser::finish(zorGraphicObject* object, bool rotate)
{
    object->setIAbsolute(true);
    object->setBAbsolute(true);
    object->setUnitsPerInch(resolution);
    object->setFGColorSpace((zorGraphicObject::zorColorSpace)getColorSpecSpace());
    if (rotate) {
        object->setTurnsAboutInclude(true);
        object->setIAxisRot((unsigned short)xRotation);
        object->setBAxisRot((unsigned short)yRotation);
        object->setRotation((float)(unsigned short)xRotation, 0);
    }
    add(object);
}

// Passes ownership to the open area, or to the resource when no area is open. Outside an area goca
// must already be set. The object position is applied after the hand-over, to objects inside an
// area as well as to the area itself.
void zorGocaParser::add(zorGraphicObject* object)
{
    if (inArea && pendingArea != nullptr)
        pendingArea->addObject(object);
    else
        goca->addObject(object);
    // Every object takes the object's position, so a window centred in the
    // object area moves all of them alike.
    object->setIncludePos(_zorFloatPoint{(float)objectX, (float)objectY});
}

// ------------------------------------------------------------ figures

void zorGocaParser::createBox(Params& in, bool atCP)
{
    // Reads flags, a reserved byte, the first corner unless it is the current position, the
    // opposite corner and the optional corner ellipse. Neither the current position nor the
    // boundary moves, so a following figure at the current position starts where it would have
    // started without the box.
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    unsigned int flags = in.u8();
    if (in.u8() != 0 && log != nullptr)
        log->logInfo("Reserved Byte is not zero");
    _zorFloatPoint first = atCP ? getCurrentPosition() : in.point();
    _zorFloatPoint diagonal = in.point();
    // The ellipse is optional, and its presence shows in the bytes left over. With two bytes left,
    // one length serves both axes; with four, the second gives the y axis. A single stray byte
    // does not make the box rounded.
    bool rounded = in.left >= 2;
    unsigned int xAxis = 0, yAxis = 0;
    if (rounded) {
        xAxis = yAxis = in.u16();
        if (in.left >= 2)
            yAxis = in.u16();
    }
    if (log != nullptr) {
        log->logInfo(atCP ? "Box at current position" : "Box at given position");
        log->logInfo("First corner point: %li,%li", (long)trunc64(first.x), (long)trunc64(first.y));
        log->logInfo("Diagonal corner point: %li,%li", (long)trunc64(diagonal.x), (long)trunc64(diagonal.y));
        if (rounded) {
            log->logInfo("Rounded Corner");
            log->logInfo("Length in X-axis direction of ellipse:%i", (int)xAxis);
            log->logInfo("Length in Y-axis direction of ellipse:%i", (int)yAxis);
        }
        log->logInfo("DrawControlFlags: %d ( 0x%02X )", flags, flags);
        log->logInfo("Fill:%s", (flags & 0x40) ? "Yes" : "No");
        log->logInfo("Draw Boundary:%s", (flags & 0x20) ? "Yes" : "No");
    }
    // The order of these steps matters: the limits are in GOCA units, so the corners are adjusted
    // before conversion, and they are sorted after it because the conversion turns y over.
    chkAndAdjustBoxCoords(&first, &diagonal);
    _zorFloatPoint a = convertToAFPPoint(first), b = convertToAFPPoint(diagonal);
    modifyBoxPositionToTopLeft(&a, &b);
    auto* box = new zorBoxObject();
    box->setCorners(a, b);
    box->setAbsolutePos(a);
    // The ellipse lengths are extents, not points, so they take the scales but not the window's
    // origin.
    box->setRounding((float)xAxis * scaleX, (float)yAxis * scaleY);
    box->setRounded(rounded);
    box->setControlFlags((unsigned char)flags);
    box->setFill((flags & 0x40) != 0);
    box->setBoundary((flags & 0x20) != 0);
    stroke(box);
    box->setAreaFlag(inArea);
    finish(box, true);
}

void zorGocaParser::createLine(Params& in, bool atCP)
{
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo(atCP ? "Line at current position" : "Line at given position");
    // The start is adjusted together with the end, so a given first point outside the window is
    // corrected before the first segment is made.
    drawSegments(in, atCP, [this](Params& from, _zorFloatPoint* start) {
        _zorFloatPoint end = from.point();
        chkAndAdjustCoords(start, &end);
        return end;
    });
}

void zorGocaParser::createRelativeLine(Params& in, bool atCP)
{
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo(atCP ? "Relative Line at current position" : "Relattive Line at given position");
    // Offsets are signed bytes; the window does not bound them.
    drawSegments(in, atCP, [](Params& from, _zorFloatPoint* start) {
        // The first byte is the x offset, so it is read before the y offset. From (100, 100) the
        // bytes 05 FB lead to (105, 95), as FB is -5 when signed.
        float dx = (float)from.s8();
        return _zorFloatPoint{start->x + dx, start->y + (float)from.s8()};
    });
}

// Turns a list of points into separate line objects: a given start A followed by B and C makes A-B
// and B-C. With no bytes after the start no line is made, yet the current position still moves to
// the start. nextEnd must read at least one byte on each call, or the loop would not end.
void zorGocaParser::drawSegments(Params& in, bool atCP,
                                 const std::function<_zorFloatPoint(Params&, _zorFloatPoint*)>& nextEnd)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    _zorFloatPoint start = atCP ? getCurrentPosition() : in.point();
    // Has to be asked before the loop, while cpX and cpY still hold the position from before this
    // order.
    bool consecutive = startsConsecutive(atCP);
    _zorFloatPoint end = start;
    while (in.left > 0) {
        end = nextEnd(in, &start);
        if (log != nullptr)
            log->logInfo("Line from ( %d, %d ) to ( %d, %d )", (int)trunc64(start.x), (int)trunc64(start.y),
                         (int)trunc64(end.x), (int)trunc64(end.y));
        auto* line = new zorLineObject(convertToAFPPoint(start), convertToAFPPoint(end),
                                       lineTypeOf(current.lineType), pageLineWidth(), (long)current.color,
                                       mixOf(current.foreMix), mixOf(current.backMix));
        line->setGOCALine(true);
        line->setConsecutive(consecutive);
        // The first segment may or may not join an earlier figure, but the later ones always
        // continue the segment before them.
        consecutive = true;
        finish(line, true);
        // Takes the end as nextEnd returned it, including any adjustment, so that neighbouring
        // segments meet exactly.
        start = end;
    }
    cpX = trunc64(end.x);
    cpY = trunc64(end.y);
    moveBoundary(cpX, cpY);
    if (log != nullptr)
        log->logInfo("Current Position moved to ( %d, %d )", (int)cpX, (int)cpY);
}

// Draws one marker at the first point and one at each further point in the order, so even an order
// without parameters at the current position draws one. The points are not adjusted to the window.
// The current position ends at the last marker, and the area boundary is not moved.
void zorGocaParser::createMarker(Params& in, bool atCP)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo(atCP ? "Marker at current position" : "Marker at given position");
    _zorFloatPoint point = atCP ? getCurrentPosition() : in.point();
    for (;;) {
        if (log != nullptr)
            log->logInfo("Marker symbol id 0x%x drawn at ( %d, %d )", (unsigned int)current.markerSymbol,
                         (int)trunc64(point.x), (int)trunc64(point.y));
        auto* marker = new zorMarkerObject();
        marker->setAbsolutePos(convertToAFPPoint(point));
        marker->setSymbol(current.markerSymbol);
        marker->setMarkerSet(current.markerSet);
        marker->setPrecision(current.markerPrecision);
        paint(marker);
        finish(marker, true);
        if (in.left <= 0)
            break;
        point = in.point();
    }
    cpX = trunc64(point.x);
    cpY = trunc64(point.y);
}

// Works in stages: find the text's length, pick the mapped font, translate the bytes to readable
// text, then build the object. The current position ends at the start of the string, not behind
// its last character.
void zorGocaParser::createText(Params& in, long length, bool atCP)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    _zorFloatPoint at = atCP ? getCurrentPosition() : in.point();
    if (log != nullptr)
        log->logInfo(atCP ? "Character string at current position (X=%f Y=%f)"
                          : "Character string at given position (X=%f Y=%f)",
                     at.x, at.y);
    // The order's length counts the four bytes of a given position, so a length of 14 leaves 10
    // bytes of text. The bytes really left in the order are the upper limit.
    long textLength = atCP ? length : length - 4;
    if (textLength > in.left)
        textLength = in.left;
    // The limit of 255 lets the text and its closing zero fit the 256-byte buffers below. A
    // rejected string still sets the current position.
    if (textLength < 1 || textLength > 255) {
        if (log != nullptr)
            log->logInfo("Warning! GOCA defined text has unsupported length (%d), so text ignored", (int)textLength);
        cpX = trunc64(at.x);
        cpY = trunc64(at.y);
        return;
    }
    // The object's own font mapping goes first; the page or overlay around it is asked when the
    // object has none.
    zorMappedRes* mapped = goca->getActiveMappedRes();
    if (mapped == nullptr && parentMedia != nullptr)
        mapped = parentMedia->getActiveMappedRes();
    zorAFPFont* font = nullptr;
    zorCodePage* codePage = nullptr;
    zorMapCodedFont* mcf = nullptr;
    if (mapped != nullptr && mapped->getMappedResType() == zorRes::RES_FONT) {
        font = dynamic_cast<zorAFPFont*>(mapped->getMappedRes());
        codePage = mapped->getMappedCodePage();
        mcf = mapped->getMapCodedFont();
    }
    char original[256];
    memcpy(original, in.data, (size_t)textLength);
    original[textLength] = 0;
    in.skip(textLength);
    char converted[256];
    memset(converted, 0, sizeof converted);
    bool done = false;
    // Without a coded font both schemes are 0, which matches none of the tests below, so the text
    // goes straight to the single-byte path.
    const unsigned int userScheme = mcf != nullptr ? mcf->getEncodingSchemeForUserData() : 0;
    const unsigned int pageScheme = mcf != nullptr ? mcf->getEncodingSchemeForCodePage() : 0;
    auto nibble = [](unsigned int s, int shift) { return (s >> shift) & 0xF; };
    // The second hex digit from the top must be 2 for double-byte text, and the top digit then
    // picks the translation: 0x7200 selects UTF-16BE and 0x8200 selects UCS-2. Either of the two
    // schemes may satisfy each test, and UTF-16BE is tried first.
    if (nibble(userScheme, 8) == 2 || nibble(pageScheme, 8) == 2) {
        int (*translate)(unsigned char*, int, char*, int) = nullptr;
        if (nibble(userScheme, 12) == 7 || nibble(pageScheme, 12) == 7)
            translate = zorUtils::translateUTF16BEtoCP1252;
        else if (nibble(userScheme, 12) == 8 || nibble(pageScheme, 12) == 8)
            translate = zorUtils::translateUCS2toCP1252;
        if (translate != nullptr) {
            // One byte less than the buffer is offered, which keeps the last byte as a closing
            // zero.
            int result = translate(reinterpret_cast<unsigned char*>(original), (int)textLength, converted,
                                   (int)sizeof converted - 1);
            done = result >= 0;
            if (!done) {
                // A failed translation may have written part of its output. The buffer is cleared
                // so that the fallback below starts from zeros.
                memset(converted, 0, sizeof converted);
                if (zorLogStream* warn = logAt(ZOR_LOG_WARNINGS)) {
                    const char* reason = result == -7    ? "Insufficient space on output buffer"
                                         : result == -84 ? "Invalid multibyte sequence has been encountered in the input"
                                         : result == -22
                                             ? "Incomplete multibyte sequence has been encountered in the input"
                                             : nullptr;
                    if (reason != nullptr)
                        warn->logInfo("Warning! Unable to translate double byte text in PTX. Reason: %s", reason);
                    else
                        warn->logInfo("Warning! Unable to translate double byte text in PTX. Translation returned %d",
                                      result);
                }
            }
        }
    }
    // Reached for single-byte text and after a failed translation. The font's code page maps the
    // bytes if there is one; otherwise the general table conversion works on a copy in place,
    // which keeps the original bytes for the text object.
    if (!done) {
        if (codePage != nullptr) {
            codePage->mapData(reinterpret_cast<unsigned char*>(original), reinterpret_cast<unsigned char*>(converted),
                              (unsigned long)textLength);
        } else {
            memcpy(converted, original, (size_t)textLength);
            zorUtils::XlateData(converted, (int)textLength);
        }
    }
    converted[255] = 0;
    _zorFloatPoint position = convertToAFPPoint(at);
    auto* text = new zorTextObject(position, mapped, original, reinterpret_cast<unsigned char*>(converted),
                                   (unsigned short)textLength, current.cellWidth, current.cellHeight,
                                   (unsigned short)current.charAngle, directionOf(current.charDirection),
                                   precisionOf(current.charPrecision), (long)current.color, mixOf(current.foreMix),
                                   mixOf(current.backMix));
    text->setAbsolutePos(position);
    if (log != nullptr) {
        log->logInfo("Text at ( %f, %f)", position.x, position.y);
        log->logInfo("Text Value : %s", converted);
    }
    // mcf is read from mapped, so mapped is not null whenever mcf is not, and the call on it below
    // relies on that.
    if (mcf != nullptr) {
        text->setCodePageName(mcf->getCodePageNameReference());
        if (font != nullptr && !mapped->isFGIDFont()) {
            text->setCurrentFontWidth(mcf->getFontWidth());
            text->setCurrentFontHeight(mcf->getFontHeight());
        }
        text->setCharRotation(mcf->getCharRotation());
    }
    if (font != nullptr)
        text->setAfpFont(font);
    // The outputs find the characters a font shows in its used-characters
    // record, as for presentation text: without it a graphics string has
    // no widths and no subset in a PDF font.
    text->fillCodePageUsedChar();
    text->setIAbsolute(true);
    text->setBAbsolute(true);
    text->setUnitsPerInch(resolution);
    text->setFGColorSpace((zorGraphicObject::zorColorSpace)getColorSpecSpace());
    text->setIAxisRot((unsigned short)xRotation);
    // Text turns by its character angle, where the other figures turn by the object's x rotation.
    // This is why the string sets its properties here and does not go through finish.
    text->setRotation((float)current.charAngle, 0);
    add(text);
    cpX = trunc64(at.x);
    cpY = trunc64(at.y);
    if (log != nullptr)
        log->logInfo("Current Position moved to ( %f, %f )", at.x, at.y);
}

// All points of the order go into a single fillet object, in contrast to lines, which get one
// object per segment. An order with just a start point makes no object but still moves the current
// position and the boundary.
void zorGocaParser::createFillet(Params& in, bool atCP)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo(atCP ? "Fillet at current position" : "Fillet at given position");
    _zorFloatPoint point = atCP ? getCurrentPosition() : in.point();
    if (in.left > 0) {
        auto* fillet = new zorFilletObject();
        stroke(fillet);
        fillet->setConsecutive(startsConsecutive(atCP));
        // The fillet is handed over before its points are filled in; the loop below goes on using
        // the pointer, so the new owner must keep this very object.
        finish(fillet, true);
        int index = 0;
        for (;;) {
            if (log != nullptr)
                log->logInfo("Fillet Point %i:(%d,%d)", index, (int)trunc64(point.x), (int)trunc64(point.y));
            _zorFloatPoint converted = convertToAFPPoint(point);
            // The first point also serves as the fillet's position, and like the others it is
            // added to the point list.
            if (index++ == 0)
                fillet->setAbsolutePos(converted);
            fillet->addPoint(converted);
            if (in.left <= 0)
                break;
            point = in.point();
        }
    }
    cpX = trunc64(point.x);
    cpY = trunc64(point.y);
    moveBoundary(cpX, cpY);
}

void zorGocaParser::createFullArc(Params& in, bool atCP)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo(atCP ? "Full arc at current position" : "Full arc at given position");
    _zorFloatPoint centre = atCP ? getCurrentPosition() : in.point();
    // The multiplier is a whole byte followed by 256ths: 01 80 gives 1.5. The whole part is read
    // in its own statement because C++ does not fix the order in which the two sides of an
    // addition are evaluated.
    unsigned int whole = in.u8();
    float multiplier = (float)whole + (float)in.u8() / 256.0f;
    if (log != nullptr) {
        log->logInfo("Center point of an arc:( %d, %d)", (int)trunc64(centre.x), (int)trunc64(centre.y));
        log->logInfo("Arc multiplier:%f", multiplier);
    }
    finishArc(new zorFullArcObject(), centre, multiplier, atCP);
    cpX = trunc64(centre.x);
    cpY = trunc64(centre.y);
    moveBoundary(cpX, cpY);
}

// Shared by full and partial arcs. It hands the arc over at its end, so a partial arc's start
// point and angles are set before the call.
void zorGocaParser::finishArc(zorFullArcObject* arc, _zorFloatPoint centre, float multiplier, bool atCP)
{
    _zorFloatPoint converted = convertToAFPPoint(centre);
    arc->setCenter(converted);
    arc->setAbsolutePos(converted);
    // The axis points are extents along x and y: they scale as the window
    // does.
    const auto scaled = [this](_zorFloatPoint axis) { return _zorFloatPoint{axis.x * scaleX, axis.y * scaleY}; };
    arc->setAxisPoints(scaled(current.minorAxis), scaled(current.majorAxis));
    arc->setMultiplier(multiplier);
    stroke(arc);
    // Compares against the current position from before the order, so callers move cpX and cpY
    // after this function and not earlier.
    arc->setConsecutive(startsConsecutive(atCP));
    finish(arc, true);
}

void zorGocaParser::createPartialArc(Params& in, bool atCP)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo(atCP ? "Partial arc at current position" : "Partial arc at given position");
    _zorFloatPoint start = atCP ? getCurrentPosition() : in.point();
    _zorFloatPoint centre = in.point();
    unsigned int whole = in.u8();
    float multiplier = (float)whole + (float)in.u8() / 256.0f;
    // Angles come in 1/65536 degree; whole degrees modulo 360 are kept.
    int32_t startAngle = (in.s32() / 65536) % 360;
    // The division drops the fraction towards zero: 0x005A8000 is 90.5 degrees and becomes 90, and
    // -90.5 becomes -90.
    int32_t sweepAngle = (in.s32() / 65536) % 360;
    if (log != nullptr) {
        log->logInfo("Line Start point of an arc:( %d, %d)", (int)trunc64(start.x), (int)trunc64(start.y));
        log->logInfo("Center point of an arc:( %d, %d)", (int)trunc64(centre.x), (int)trunc64(centre.y));
        log->logInfo("Arc multiplier:%f", multiplier);
        log->logInfo("Arc Start & Sweep angle:( %f, %f)", (double)startAngle, (double)sweepAngle);
    }
    auto* arc = new zorPartialArcObject();
    arc->setStartPoint(convertToAFPPoint(start));
    arc->setStartAngle((float)startAngle);
    arc->setSweepAngle((float)sweepAngle);
    finishArc(arc, centre, multiplier, atCP);
    const int64_t toMajor = trunc64(centre.x - current.majorAxis.x);
    const int64_t toMinor = trunc64(centre.x - current.minorAxis.x);
    if (toMajor == 0 || toMinor == 0) {
        double dx = (double)llabs(toMajor);
        if (dx == 0)
            dx = (double)llabs(toMinor) * multiplier;
        double dy = (double)llabs(trunc64(centre.y - current.majorAxis.y));
        if (dy == 0)
            dy = (double)llabs(trunc64(centre.y - current.minorAxis.y)) * multiplier;
        // Degrees to radians with pi taken as 3.14.
        double a = (double)(startAngle + sweepAngle) * 0.017444444444444446;
        cpX = (int64_t)(dx / 2 * std::cos(a)) + trunc64(centre.x);
        cpY = (int64_t)(dy / 2 * std::sin(a)) + trunc64(centre.y);
    }
    moveBoundary(cpX, cpY);
}

// ------------------------------------------------------------ areas

void zorGocaParser::beginArea(Params& in)
{
    // Bit 0x40 asks for the boundary and 0x20 selects the non-zero fill instead of even-odd, so
    // 0x60 gives a boundary with non-zero fill. The other bits are logged when set and otherwise
    // ignored.
    unsigned int flags = in.u8();
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        log->logInfo("Begin Area");
        if (flags & 0x80)
            log->logInfo("Reserved bit is not zero");
        log->logInfo("Draw Boundary:%s", (flags & 0x40) ? "True" : "False");
        log->logInfo((flags & 0x20) ? "Filling Mode:Unspecified mode" : "Filling Mode:Alternate mode");
        if (flags & 0x1F)
            log->logInfo("Reserved bits are not zero");
    }
    // An area that is still open is discarded here without reaching the resource; areas do not
    // nest.
    delete pendingArea;
    inArea = true;
    pendingArea = new zorAreaObject();
    pendingArea->setDrawBoundary((flags & 0x40) != 0);
    pendingArea->setFillType((flags & 0x20) ? FILL_NON_ZERO : FILL_EVEN_ODD);
    // Colour, line and pattern are fixed when the area begins. Orders inside it that change them
    // affect the figures that follow, not the area's own fill.
    stroke(pendingArea);
    pendingArea->setPatternSet(current.patternSet);
    pendingArea->setPatternSymbol(patternOf(current.patternSymbol));
    pendingArea->setFGColorSpace((zorGraphicObject::zorColorSpace)getColorSpecSpace());
    pendingArea->setInline(inPage);
    // Marks the boundary as not started, so the first figure of the area cannot join one left from
    // an earlier area.
    boundaryX = boundaryY = -1;
}

// Closes the area and passes it on as one object that holds the figures added since its beginning.
// Without an open area just the state is reset.
void zorGocaParser::endArea()
{
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo(pendingArea != nullptr ? "End Area" : "End Area without matching Begin Area");
    boundaryX = boundaryY = -1;
    if (pendingArea == nullptr) {
        inArea = false;
        return;
    }
    zorAreaObject* area = pendingArea;
    // The pending area has to be cleared before add is called, or add would put the area into
    // itself.
    pendingArea = nullptr;
    inArea = false;
    area->setUnitsPerInch(resolution);
    area->setFGColorSpace((zorGraphicObject::zorColorSpace)getColorSpecSpace());
    area->setIAxisRot((unsigned short)xRotation);
    area->setBAxisRot((unsigned short)yRotation);
    area->setRotation((float)(unsigned short)xRotation, 0);
    add(area);
}

// ------------------------------------------------------------ images

void zorGocaParser::beginImage(Params& in, bool atCP)
{
    // Prepares the picture and keeps it in image; it reaches the area or the resource at endImage,
    // once its rows are collected. The current position becomes the image's origin.
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    _zorFloatPoint at = atCP ? getCurrentPosition() : in.point();
    unsigned int format = in.u8();
    if (in.u8() != 0 && log != nullptr)
        log->logInfo("Reserved Byte is not zero");
    unsigned int width = in.u16();
    unsigned int height = in.u16();
    if (log != nullptr) {
        log->logInfo(atCP ? "Begin Image at current position" : "Begin Image at given position");
        log->logInfo("Image Origin:(%f,%f)", at.x, at.y);
        log->logInfo("Image Size:(%d,%d)", (int)width, (int)height);
        log->logInfo("Image Format: 0x%x", format);
    }
    // A new image starts with empty data even when the one before it never ended.
    dropImage();
    image = new zorImageObject();
    image->setImageType(zorImageObject::IMG_GOCA);
    image->setImgName("");
    paint(image);
    // The window's own image resolution is used when it fits an unsigned short, otherwise the
    // drawing's resolution.
    unsigned short units = window.imageResolution > 0 && window.imageResolution <= 65535
                               ? (unsigned short)window.imageResolution
                               : resolution;
    // A picture in a scaled drawing keeps its shape: it scales by the
    // smaller of the two scales (the one scale of a drawing fitted to its
    // area).
    const float pictureScale = std::min(scaleX, scaleY);
    if (pictureScale > 0 && pictureScale != 1) {
        // More units per inch make the picture smaller, so the scale divides: 1440 units at a
        // scale of 0.5 become 2880, which halves the size.
        const float scaledUnits = (float)units / pictureScale;
        // The upper limit comes from the tenfold value stored below: 10 times 6553 is 65530, the
        // last multiple that fits an unsigned short. Outside the limits the unscaled units stay.
        units = scaledUnits >= 1 && scaledUnits <= 6553 ? (unsigned short)std::lround(scaledUnits) : units;
    }
    image->setUnitsPerInch(units);
    image->setXUnit((unsigned short)(10u * units));
    image->setSize((int64_t)width, (int64_t)height);
    image->setAbsolutePos(convertToAFPPoint(at));
    image->setIAxisRot((unsigned short)xRotation);
    image->setBAxisRot((unsigned short)yRotation);
    image->setRotation((float)(unsigned short)xRotation, 0);
    char unique[64];
    image->setUniqueImgName(zorUtils::getUniqueImageId(unique, (int)sizeof unique, nullptr));
    imageRows = 0;
    cpX = trunc64(at.x);
    cpY = trunc64(at.y);
}

// Takes one order as one row and adds its bytes to the open image. Rows stay in memory up to the
// configured cache size; the row that would exceed it moves the whole image to a spill file, and
// later rows follow it there.
void zorGocaParser::imageData(Params& in)
{
    // Counts empty rows and rows without an open image too; beginImage sets the count back to 0.
    ++imageRows;
    const long n = in.left;
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Image Data Length : 0x%x", (unsigned int)n);
    if (zorLogStream* log = logAt(ZOR_LOG_HEXDUMP)) {
        std::string line;
        char hex[4];
        for (long i = 0; i < n; ++i) {
            snprintf(hex, sizeof hex, "%02X ", in.data[i]);
            line += hex;
            // Prints 40 bytes to a line and the rest on a last one, so 100 bytes make lines of 40,
            // 40 and 20.
            if ((i + 1) % 40 == 0 || i + 1 == n) {
                log->logInfo("%s", line.c_str());
                line.clear();
            }
        }
    }
    // The pointer is saved first because skip moves the reader past the data.
    const unsigned char* bytes = in.data;
    in.skip(n);
    if (image == nullptr || n <= 0)
        return;
    if (imageList == nullptr)
        imageList = new tagZOR_DATA_BUFFER_LIST();
    if (spill != nullptr) {
        spill->write(bytes, (uint64_t)n);
        // endImage takes the length of the picture from this total, so bytes written to the file
        // are counted here as well.
        imageList->totalSize += (uint64_t)n;
        return;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Without settings the limit is the largest possible number, so the data stays in memory.
    const uint64_t limit = ini != nullptr ? ini->getImageMaxCacheSize() : UINT64_MAX;
    // The test includes the new row: with a limit of 1000 and 990 bytes held, a row of 20 starts
    // the spill file.
    if (imageList->totalSize + (uint64_t)n > limit) {
        spill = new zorSpillFile();
        spill->create(ini != nullptr ? ini->getTempPath() : nullptr, "goca");
        // The rows already held are written ahead of the new one, so the file keeps them in the
        // order they arrived.
        for (tagZOR_DATA_BUFFER* b = imageList->head; b != nullptr; b = b->next)
            spill->write(b->data, b->length);
        imageList->deleteList();
        spill->write(bytes, (uint64_t)n);
        imageList->totalSize += (uint64_t)n;
        return;
    }
    // The bytes belong to the order stream, so the list gets a copy of its own.
    auto* copy = new unsigned char[(size_t)n];
    memcpy(copy, bytes, (size_t)n);
    imageList->add(copy, (uint64_t)n);
}

// Completes the open image with its collected data and passes it on. With no image open it just
// reads past the order's bytes.
void zorGocaParser::endImage(Params& in)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    while (in.left > 0)
        if (in.u8() != 0 && log != nullptr)
            log->logInfo("End Image: Reserved byte is not zero");
    if (image == nullptr) {
        if (log != nullptr)
            log->logInfo("End Image");
        return;
    }
    if (log != nullptr) {
        log->logInfo("End Image");
        // A row count that differs from the height is logged, and the image is still used.
        if (imageRows != image->getSize().cy)
            log->logInfo("Warning: Only %d rows of Image Data is received.", (int)imageRows);
        log->logInfo("Current Position moved to ( %.2f, %.2f )", image->getAbsoluteXPos(), image->getAbsoluteYPos());
    }
    zorImageObject* done = image;
    // Cleared so that dropImage below frees the collected data but not the finished picture. The
    // unique_ptr holds the picture until add takes it over.
    image = nullptr;
    std::unique_ptr<zorImageObject> owned(done);
    done->setFGColorSpace((zorGraphicObject::zorColorSpace)getColorSpecSpace());
    // The colour in force at the end of the image replaces the one painted on at its beginning.
    done->setForeColor((long)current.color);
    uint64_t total = imageList != nullptr ? imageList->totalSize : 0;
    unsigned char* data = nullptr;
    // Once a spill file exists it holds all the rows, including those moved out of memory, so it
    // is asked before the list.
    if (spill != nullptr)
        data = spill->readAll();
    else if (imageList != nullptr)
        data = imageList->getMergedBuffer();
    if (data != nullptr)
        done->setData(data, total);
    // Must come after the data has been read, as it deletes the list and the spill file.
    dropImage();
    add(owned.release());
}

// Resets image, list, spill file and row count together, so the next image cannot pick up rows of
// this one. Calling it with nothing open does no harm, because deleting a null pointer has no
// effect.
void zorGocaParser::dropImage()
{
    delete image;
    image = nullptr;
    delete imageList;
    imageList = nullptr;
    delete spill;
    spill = nullptr;
    imageRows = 0;
}

// Handles the area and the image independently, so an image left open inside an open area gives
// two warnings and two counts.
void zorGocaParser::dropOpenObjects()
{
    auto drop = [](const char* what) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        // The count is kept by the MO:DCA parser and is skipped when no instance of it has been
        // created.
        if (pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER))
            pool->getModcaParser()->incUnsupportedObjectCount();
        char text[96];
        snprintf(text, sizeof text, "Warning! GOCA %s not ended before End Graphics Object: dropped", what);
        // Quiet mode silences the error stream but not the log entry below.
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "%s\n", text);
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            log->logInfo("%s", text);
    };
    if (pendingArea != nullptr) {
        drop("area");
        delete pendingArea;
        pendingArea = nullptr;
    }
    // Cleared even when no area was pending; if it stayed set, later figures outside an area would
    // still record a boundary.
    inArea = false;
    if (image != nullptr) {
        drop("image");
        dropImage();
    }
}
