// zorVisitor: the object log. Every engine records, object by object, what it
// read ("\n==>" lines) and what it wrote ("\n-->" lines) in one format. Each
// length and position is printed in its own units and, in brackets, in mm at
// the resolution that applies to it.
#include "zorVisitor.h"

#include <algorithm>
#include <cstring>

#include "zorBarcodeObject.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorPage.h"
#include "zorRes.h"
#include "zorResOverlay.h"
#include "zorString.h"

namespace {

const char* const NO_NAME = "No Name";
const char* const UNKNOWN = "Unknown";

// The stream is looked up again for each line and can be null, so line() and the two message()
// forms test it before they write.
zorLogStream* theLog() { return zorGlobalDSPool::getSingleton()->getLogStream(); }

// Resolution of the shared coordinate system, or 0 when there is none. mm() turns that 0 into
// 0.00mm, so a log line is still written before the coordinate system exists.
float systemResolution()
{
    zorCoordinateSystem* cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
    return cs ? static_cast<float>(cs->getResolution()) : 0.0f;
}

// A length in mm at a resolution in units per inch; 0 where no resolution
// is known.
double mm(double value, double resolution) { return resolution > 0 ? value * 25.4 / resolution : 0.0; }

// Guards the %s conversions, for which a null pointer is undefined. Only null is replaced: an
// empty name is printed as it is, empty.
const char* orNoName(const char* name) { return name != nullptr ? name : NO_NAME; }
const char* orUnknown(const char* text) { return text != nullptr ? text : UNKNOWN; }

// The log writes nothing while its mask is 0; these lines test no bit.
template <class... Args> void line(const char* format, Args... args)
{
    // The argument types must match the conversions in the format, because nothing converts them
    // on the way. That is why the callers cast to int, long or unsigned before they call.
    if (zorLogStream* log = theLog()) {
        // A text without arguments goes through "%s", so a percent sign inside it is printed and
        // not read as a conversion.
        if constexpr (sizeof...(Args) == 0)
            log->log("%s", format);
        else
            log->log(format, args...);
    }
}

// The same scheme as line(), but through logInfo, which the warnings of this code use.
template <class... Args> void message(const char* format, Args... args)
{
    if (zorLogStream* log = theLog()) {
        if constexpr (sizeof...(Args) == 0)
            log->logInfo("%s", format);
        else
            log->logInfo(format, args...);
    }
}

// Overload resolution prefers this plain function to the template for a single text, so the
// warnings for null objects arrive here. It returns void, which lets a caller write "return
// message(...)" as its whole early exit.
void message(const char* text)
{
    if (zorLogStream* log = theLog())
        log->logInfo("%s", text);
}

// The input flag matters for space 0 alone: NONE on the reading side, an empty text on the writing
// side. A code outside 0 to 5 also gives an empty text, so the line is still printed with nothing
// after "ColorSpace=".
const char* colorSpaceName(int space, bool input)
{
    switch (space) {
    case 0: return input ? "NONE" : "";
    case 1: return "RGB";
    case 2: return "CMYK";
    case 3: return "HIGHLIGHT";
    case 4: return "CIELAB";
    case 5: return "SOCA";
    default: return "";
    }
}

// outOfPageBounds puts this text directly before the word Object, so GOT_TEXT reads "TextObject".
// A kind that is not listed gives an empty text and leaves "Object" alone.
const char* objectKindName(int kind)
{
    switch (kind) {
    case GOT_TEXT: return "Text";
    case GOT_LINE: return "Line";
    case GOT_IMAGE: return "Image";
    case GOT_OBJECTCONTAINER: return "Object Container";
    case GOT_AREA: return "GOCA Area";
    case GOT_BOX: return "GOCA Box";
    case GOT_CURVEDLINE: return "GOCA Curved Line";
    case GOT_FULLARC: return "GOCA Full Arc";
    case GOT_PARTIALARC: return "GOCA Partial Arc";
    case GOT_FILLET: return "GOCA Fillet";
    case GOT_MARKER: return "GOCA Marker";
    case GOT_BARCODE: return "Barcode";
    default: return "";
    }
}

// The begin or end tag of an overlay, page segment or object container.
const char* resourceTag(zorRes::ResType type, bool begin)
{
    // The empty text for any other type has a second use: the begin line of an included resource
    // tests for it and then writes nothing. A new type added here therefore starts to be logged
    // there too.
    switch (type) {
    case zorRes::RES_OVERLAY: return begin ? "BMO" : "EMO";
    case zorRes::RES_PAGESEGMENT: return begin ? "BPS" : "EPS";
    case zorRes::RES_OBJECTCONTAINER: return begin ? "BOC" : "EOC";
    default: return "";
    }
}

const char* barcodeTypeName(int type)
{
    // Codes without a case are reported as "unknown", so a barcode of another type still gets its
    // begin line.
    switch (type) {
    case 1: return "Code39";
    case 17: return "Code128";
    case 28: return "DataMatrix";
    default: return "unknown";
    }
}

} // namespace

// ---- name tables

const char* zorVisitor::fetchLineTypeAsString(LineType type)
{
    // The position in this table is the numeric value of the LineType, so the order must follow
    // the enum: 0 is Default, 7 is Solid and 9, the last, is the extended type.
    static const char* const names[] = {"Default", "Dotted", "Short Dashed", "Dash Dot", "Double Dot",
                                        "Long Dash", "Dash Double Dot", "Solid", "Invisible",
                                        "Extended WithStart Pos"};
    // The bound comes from the table itself, so adding a name at the end widens the range without
    // a second change. The test for negative values comes before the cast to an unsigned size.
    if (type >= 0 && static_cast<size_t>(type) < sizeof names / sizeof *names)
        return names[type];
    // Reached when the value missed the table. The rule type gets its own words here, and whatever
    // else is left is Unknown.
    return type == LT_PTOCA_RULE ? "Not Applicable" : "Unknown";
}

// Symbols 0 to 10 come from the table, where 0 and 1 both mean Cross. Symbol 64 is Blank, and the
// others, such as 11 or 65, are Unknown.
const char* zorVisitor::fetchMarkerSymbolAsString(unsigned char symbol)
{
    static const char* const names[] = {"Cross", "Cross", "Plus", "Diamond", "Square", "6 PT Star",
                                        "8 PT Star", "Fill Diamond", "Fill Square", "Dot", "Circle"};
    if (symbol < sizeof names / sizeof *names)
        return names[symbol];
    return symbol == 64 ? "Blank" : "Unknown";
}

// ---- container lines

void zorVisitor::logContainerBegin(zorPage* page)
{
    // A null object gives one warning and no begin line. The other begin and end methods follow
    // the same pattern.
    if (page == nullptr)
        return message("Warning! Invalid page to log");
    // The page is measured in its own resolution, not that of the coordinate system. A width of
    // 2040 at 240 units per inch is 8.5 inches and prints as 2040[215.90mm].
    const double r = static_cast<double>(pageResolution);
    line("\n==>BPG Name=%s, Size=(W:%d[%0.2fmm], H:%d[%0.2fmm])", orNoName(page->getName()),
         static_cast<int>(pageWidth), mm(pageWidth, r), static_cast<int>(pageHeight), mm(pageHeight, r));
}

void zorVisitor::logContainerEnd(zorPage* page)
{
    if (page == nullptr)
        return message("Warning! Invalid page to log");
    line("\n==>EPG Name=%s", orNoName(page->getName()));
}

// The caller passes the resolution that its position is measured in. An overlay's size is
// converted with the same value, so both must be in the same units.
void zorVisitor::logContainerBegin(zorRes* res, _zorFloatPoint position, float resolution, bool medium)
{
    if (res == nullptr)
        return message("Warning! Invalid Resource to log");
    const zorRes::ResType type = res->getType();
    const char* tag = resourceTag(type, true);
    const char* origin = medium ? "M" : res->isSFResource() ? "SF" : "I";
    const char* name = orNoName(res->getName());
    // Overlays alone have a size in their begin line. The static cast below rests on this test: an
    // object that reports RES_OVERLAY must really be a zorResOverlay.
    if (type == zorRes::RES_OVERLAY) {
        tagSIZE size = static_cast<zorResOverlay*>(res)->getPresentationSize();
        line("\n==>%s Name=%s, Size=(W:%ld[%0.2fmm], H=%ld[%0.2fmm]), Pos=(X:%0.2f[%0.2fmm], Y=%0.2f[%0.2fmm]), "
             "Type=%s",
             tag, name, static_cast<long>(size.cx), mm(size.cx, resolution), static_cast<long>(size.cy),
             mm(size.cy, resolution), position.x, mm(position.x, resolution), position.y,
             mm(position.y, resolution), origin);
        return;
    }
    // Page segments and object containers come here. A type that resourceTag does not know comes
    // here as well and is logged with an empty tag.
    line("\n==>%s Name=%s, Pos=(X:%0.2f[%0.2fmm], Y=%0.2f[%0.2fmm]), Type=%s", tag, name, position.x,
         mm(position.x, resolution), position.y, mm(position.y, resolution), origin);
}

// The tag is chosen from the same table as the begin line, so the two stay a pair: BMO with EMO,
// BPS with EPS, BOC with EOC.
void zorVisitor::logContainerEnd(zorRes* res)
{
    if (res == nullptr)
        return message("Warning! Invalid Resource to log");
    line("\n==>%s Name=%s", resourceTag(res->getType(), false), orNoName(res->getName()));
}

void zorVisitor::logContainerBegin(zorIncludedRes* include)
{
    if (include == nullptr)
        return message("Warning! Invalid Include Resource info to log");
    // Other kinds of includes (medium maps among them) are not logged.
    const char* tag = resourceTag(include->getResType(), true);
    if (*tag == '\0')
        return;
    // The include position is in page units, so it is converted with the page resolution.
    const _zorFloatPoint p = include->getIncludePos();
    const double r = static_cast<double>(pageResolution);
    line("\n==>%s Name=%s Pos=(X:%.2f[%0.2fmm], Y=%.2f[%0.2ffmm]), Type=I", tag, orNoName(include->getResName()),
         p.x, mm(p.x, r), p.y, mm(p.y, r));
}

void zorVisitor::logContainerEnd(zorIncludedRes* include)
{
    if (include == nullptr)
        return message("Warning! Invalid Include Resource info to log");
    const char* name = include->getResName();
    // The three kinds that get a begin line get an end line, and the rest write nothing, so begin
    // and end stay paired. A missing name is printed as "(null)" here but as "No Name" in the
    // begin line.
    switch (include->getResType()) {
    case zorRes::RES_OVERLAY: line("\n==>EMO Name=%s", name ? name : "(null)"); break;
    case zorRes::RES_PAGESEGMENT: line("\n==>EPS Name=%s ", name ? name : "(null)"); break;
    case zorRes::RES_OBJECTCONTAINER: line("\n==>EOC Name=%s ", name ? name : "(null)"); break;
    default: break;
    }
}

// This overload logs a container that is itself an object of the page, so its type is fixed as SF
// and its position is converted with the page resolution.
void zorVisitor::logContainerBegin(zorContainerObject* container)
{
    if (container == nullptr)
        return message("Warning! Invalid Container object info to log");
    const char* name = container->getName() ? container->getName() : "null";
    const _zorFloatPoint p = container->getIncludePos();
    const double r = static_cast<double>(pageResolution);
    line("\n==>BOC Name=%s Pos=(X:%.2f[%0.2fmm], Y=%.2f[%0.2ffmm]), Type=SF", name, p.x, mm(p.x, r), p.y,
         mm(p.y, r));
}

void zorVisitor::logContainerEnd(zorContainerObject* container)
{
    if (container == nullptr)
        return message("Warning! Invalid Container object info to log");
    line("\n==>EOC Name=%s ", container->getName() ? container->getName() : "null");
}

void zorVisitor::logContainerBegin(zorBarcodeObject* barcode, _zorFloatPoint position)
{
    if (barcode == nullptr)
        return message("Warning! Invalid Barcode object to log");
    // A barcode's size and position are converted with the resolution of the coordinate system,
    // unlike the includes above, which use the page's.
    const double r = systemResolution();
    // Width and height are cut to whole units first and the mm are computed from the cut value, so
    // the two numbers printed side by side belong together.
    const long w = static_cast<long>(barcode->getWidth());
    const long h = static_cast<long>(barcode->getHeight());
    line("\n==>BBC Name=%s Size=(W:%ld[%0.2fmm], H=%ld[%0.2fmm]), Pos=(X:%0.2f[%0.2fmm], Y=%0.2f[%0.2fmm]), "
         "Type=%s",
         orNoName(barcode->getName()), w, mm(w, r), h, mm(h, r), position.x, mm(position.x, r), position.y,
         mm(position.y, r), barcodeTypeName(barcode->getBarcodeType()));
}

void zorVisitor::logContainerEnd(zorBarcodeObject* barcode)
{
    if (barcode == nullptr)
        return message("Warning! Invalid Resource to log");
    line("\n==>EBC Name=%s", barcode->getName() ? barcode->getName() : "(null)");
}

// The position of a graphics area is printed in units alone, without mm: no resolution is passed
// in or looked up for it.
void zorVisitor::logContainerBegin(zorAreaObject* area)
{
    if (area == nullptr)
        return message("Warning! Invalid GOCA object to log");
    const _zorFloatPoint p = area->getIncludePos();
    line("\n==>BGR Pos=(X:%.2f, Y=%.2f)", p.x, p.y);
}

void zorVisitor::logContainerEnd(zorAreaObject* area)
{
    if (area == nullptr)
        return message("Warning! Invalid GOCA object to log");
    line("\n==>EGR");
}

// ---- object lines

void zorVisitor::logIPLineDetails(zorLineObject* object, _zorFloatPoint start)
{
    if (object == nullptr)
        return message("Warning! Invalid Line object to log");
    const float width = object->getLineWidth();
    const float length = object->getLineLength();
    // A baseline-direction rule runs down the page, an inline one across.
    const bool vertical = object->isBLine();
    // The end point is worked out here. From (100,200) with width 4 and length 500, a vertical
    // rule ends at (104,700) and a horizontal one at (600,204).
    _zorFloatPoint end = vertical ? _zorFloatPoint{start.x + width, start.y + length}
                                  : _zorFloatPoint{start.x + length, start.y + width};
    // Input rules are converted with the resolution of the coordinate system, while the output
    // rules in logOPLineDetails use the page's. Equal unit values can therefore show different mm
    // on the two sides.
    const double r = systemResolution();
    line("\n==>Line Orn=%s, Width=%0.2f[%0.2fmm], Length=%0.2f[%0.2fmm], StartPos=(X:%0.2f[%0.2fmm], "
         "Y:%0.2f[%0.2fmm]), EndPos=(X:%0.2f[%0.2fmm], Y:%0.2f[%0.2fmm])",
         vertical ? "VLine" : "HLine", width, mm(width, r), length, mm(length, r), start.x, mm(start.x, r), start.y,
         mm(start.y, r), end.x, mm(end.x, r), end.y, mm(end.y, r));
}

void zorVisitor::logOPLineDetails(const char* orientation, float width, float length, float x, float y)
{
    // The end stays at (0,0) when the orientation is null or neither of the two known texts. The
    // line is still written, so such an end in the log points to an unknown orientation and not to
    // a real position.
    _zorFloatPoint end{0, 0};
    if (orientation != nullptr && zorString::compare(orientation, "HLine", true))
        end = _zorFloatPoint{x + length, y + width};
    else if (orientation != nullptr && zorString::compare(orientation, "VLine", true))
        end = _zorFloatPoint{x + width, y + length};
    const double r = static_cast<double>(pageResolution);
    // The length is printed as a whole number, but its mm come from the full value: 100.6 prints
    // as 100 with the mm of 100.6.
    line("\n-->Line Orn=%s, Width=%0.2f[%0.2fmm], Length=%lld[%0.2fmm], StartPos=(X:%0.2f[%0.2fmm], "
         "Y:%0.2f[%0.2fmm]), EndPos=(X:%0.2f[%0.2fmm], Y:%0.2f[%0.2fmm])",
         orientation ? orientation : "", width, mm(width, r), static_cast<long long>(length), mm(length, r), x, mm(x, r), y, mm(y, r),
         end.x, mm(end.x, r), end.y, mm(end.y, r));
}

namespace {

// One body serves both directions, so the "==>" and "-->" lines cannot drift apart in format and
// can be compared field by field. The end point is taken from the caller and is not derived from
// width and length.
void gocaLine(const char* side, float width, float length, float sx, float sy, float ex, float ey,
              const char* orientation, float r, LineType type)
{
    line("\n%sGLine Orn=%s, Width=%0.2f[%0.2fmm], Length=%0.2f[%0.2fmm], StartPos=(X:%0.2f[%0.2fmm], "
         "Y:%0.2f[%0.2fmm] ), EndPos=(X:%0.2f[%0.2fmm], Y:%0.2f[%0.2fmm] ), LT=%s",
         side, orientation ? orientation : "", width, mm(width, r), length, mm(length, r), sx, mm(sx, r), sy,
         mm(sy, r), ex, mm(ex, r), ey, mm(ey, r), zorVisitor::fetchLineTypeAsString(type));
}

void arc(const char* side, const char* kind, _zorFloatPoint c, float r, LineType type, int hr, int vr, int start,
         int end)
{
    line("\n%sArc T=%s, CP=(%0.2f[%0.2fmm],%0.2f[%0.2fmm]), Hr=%d[%0.2fmm], Vr=%d[%0.2fmm], LT=%s", side,
         kind ? kind : "", c.x, mm(c.x, r), c.y, mm(c.y, r), hr, mm(hr, r), vr, mm(vr, r),
         zorVisitor::fetchLineTypeAsString(type));
    // The angles follow only when both are above 0. Their text has no leading line break, so it
    // continues the arc's own line.
    if (start > 0 && end > 0)
        line(", Start Angle = %d, End Angle = %d", start, end);
}

void box(const char* side, _zorFloatPoint f, _zorFloatPoint d, float r, LineType type, bool rounded, float xr,
         float yr)
{
    // T is R for a box with rounded corners and S for one without.
    line("\n%sBox T=%c, FP=(%0.2f[%0.2fmm], %0.2f[%0.2fmm]), DP=(%0.2f[%0.2fmm],%0.2f[%0.2fmm]), LT=%s", side,
         rounded ? 'R' : 'S', f.x, mm(f.x, r), f.y, mm(f.y, r), d.x, mm(d.x, r), d.y, mm(d.y, r),
         zorVisitor::fetchLineTypeAsString(type));
    // The radii are appended to the same log line for a rounded box alone. For a square one the
    // values passed in are ignored.
    if (rounded)
        line(", XR=(%0.2f[%0.2fmm]), YR=(%0.2f[%0.2fmm])", xr, mm(xr, r), yr, mm(yr, r));
}

void fillet(const char* side, _zorFloatPoint s, _zorFloatPoint e, float r, LineType type)
{
    line("\n%sFillet, SP=(%0.2f[%0.2fmm], %0.2f[%0.2fmm]), EP=(%0.2f[%0.2fmm],%0.2f[%0.2fmm]), LT=%s", side, s.x,
         mm(s.x, r), s.y, mm(s.y, r), e.x, mm(e.x, r), e.y, mm(e.y, r), zorVisitor::fetchLineTypeAsString(type));
}

void marker(const char* side, unsigned char symbol, _zorFloatPoint p, float cw, float ch, float r)
{
    line("\n%sMarker, Name=%s, Pos=(%0.2f[%0.2fmm], %0.2f[%0.2fmm]), CW=%0.2f[%0.2fmm], CH=%0.2f[%0.2fmm]", side,
         zorVisitor::fetchMarkerSymbolAsString(symbol), p.x, mm(p.x, r), p.y, mm(p.y, r), cw, mm(cw, r), ch,
         mm(ch, r));
}

// The two prefixes are the sole difference between an input and an output line made by the helpers
// above. A tool that reads the log can split the two sides by them.
const char* const IN = "==>";
const char* const OUT = "-->";

} // namespace

void zorVisitor::logGOCAIPLineObjectDetails(float width, float length, float startX, float startY, float endX,
                                            float endY, const char* orientation, float resolution, LineType type)
{
    // The public pairs from here to the markers differ only in the prefix they hand on. A change
    // of format belongs in the shared helper and reaches both sides.
    gocaLine(IN, width, length, startX, startY, endX, endY, orientation, resolution, type);
}

void zorVisitor::logGOCAOPLineObjectDetails(float width, float length, float startX, float startY, float endX,
                                            float endY, const char* orientation, float resolution, LineType type)
{
    gocaLine(OUT, width, length, startX, startY, endX, endY, orientation, resolution, type);
}

void zorVisitor::logIPArcDetails(const char* kind, _zorFloatPoint centre, float resolution, LineType type,
                                 int hRadius, int vRadius, int startAngle, int endAngle)
{
    arc(IN, kind, centre, resolution, type, hRadius, vRadius, startAngle, endAngle);
}

void zorVisitor::logOPArcDetails(const char* kind, _zorFloatPoint centre, float resolution, LineType type,
                                 int hRadius, int vRadius, int startAngle, int endAngle)
{
    arc(OUT, kind, centre, resolution, type, hRadius, vRadius, startAngle, endAngle);
}

void zorVisitor::logIPBoxDetails(_zorFloatPoint first, _zorFloatPoint diagonal, float resolution, LineType type,
                                 bool rounded, float xRound, float yRound)
{
    box(IN, first, diagonal, resolution, type, rounded, xRound, yRound);
}

void zorVisitor::logOPBoxDetails(_zorFloatPoint first, _zorFloatPoint diagonal, float resolution, LineType type,
                                 bool rounded, float xRound, float yRound)
{
    box(OUT, first, diagonal, resolution, type, rounded, xRound, yRound);
}

void zorVisitor::logIPFilletDetails(_zorFloatPoint start, _zorFloatPoint end, float resolution, LineType type)
{
    fillet(IN, start, end, resolution, type);
}

void zorVisitor::logOPFilletDetails(_zorFloatPoint start, _zorFloatPoint end, float resolution, LineType type)
{
    fillet(OUT, start, end, resolution, type);
}

void zorVisitor::logIPMarkerDetails(unsigned char symbol, _zorFloatPoint position, float cellWidth,
                                    float cellHeight, float resolution)
{
    marker(IN, symbol, position, cellWidth, cellHeight, resolution);
}

void zorVisitor::logOPMarkerDetails(unsigned char symbol, _zorFloatPoint position, float cellWidth,
                                    float cellHeight, float resolution)
{
    marker(OUT, symbol, position, cellWidth, cellHeight, resolution);
}

void zorVisitor::logIPColorSpace(zorGraphicObject* object)
{
    if (object == nullptr)
        return message("Warning! Invalid Object info to log");
    // The colour is shown as a decimal and as hexadecimal digits of the same value, for example
    // 16711680[0xFF0000]. The hexadecimal part is cut to the width of an unsigned int.
    const unsigned long color = static_cast<unsigned long>(object->getForeColor());
    line("\n==>ColorSpace=%s, Color=%lu[0x%X]", colorSpaceName(object->getFGColorSpace(), true), color,
         static_cast<unsigned>(color));
}

void zorVisitor::logOPColorSpace(int colorSpace, unsigned long color)
{
    // With input set to false, space 0 prints as an empty text here, where logIPColorSpace prints
    // NONE.
    line("\n-->ColorSpace=%s, Color=%lu[0x%X]", colorSpaceName(colorSpace, false), color,
         static_cast<unsigned>(color));
}

// For callers that already hold the name of the colour space. The name goes into the line
// unchanged, and null gives a warning in place of the line.
void zorVisitor::logOPColorSpace(const char* name, unsigned long color)
{
    if (name == nullptr)
        return message("Warning! Invalid Colorspace info to log");
    line("\n-->ColorSpace=%s, Color=%lu[0x%X]", name, color, static_cast<unsigned>(color));
}

// ---- image lines

void zorVisitor::logIPImageDetails(const char* name, float width, float height, const char* type, float x, float y,
                                   float xResolution, float yResolution, const char* compression)
{
    // Two scales meet in this line: the size is converted with the image's own resolutions and the
    // position with the system's. An image 600 pels wide at 300 per inch is 50.80mm, and a
    // position of 240 at 240 is 25.40mm.
    const double r = systemResolution();
    line("\n==>Image=%s, ImgSize=(W:%.2f[%0.2fmm], H:%.2f[%0.2fmm]), Type=%s, Compression=%s, "
         "Pos=(X:%0.2f[%0.2fmm], Y:%0.2f[%0.2fmm])",
         orNoName(name), width, mm(width, xResolution), height, mm(height, yResolution), orUnknown(type),
         orUnknown(compression), x, mm(x, r), y, mm(y, r));
}

void zorVisitor::logOPImageDetails(const char* name, float width, float height, float x, float y,
                                   float presentationWidth, float presentationHeight, float xResolution,
                                   float yResolution, const char* compression, int bitsPerPixel)
{
    // The position uses the system resolution. The presentation size is converted with the image's
    // resolutions, just like the image size, so it has to be given in the image's pels.
    const double r = systemResolution();
    line("\n-->Image=%s, ImgSize=(W:%.2f[%0.2fmm], H:%.2f[%0.2fmm]), BPP=%d, Compression=%s, "
         "Pos=(X:%.2f[%0.2fmm], Y:%.2f[%0.2fmm]), PresentationSize=(W:%.2f[%0.2fmm], H:%.2f[%0.2fmm]) ",
         orNoName(name), width, mm(width, xResolution), height, mm(height, yResolution), bitsPerPixel,
         orUnknown(compression), x, mm(x, r), y, mm(y, r), presentationWidth, mm(presentationWidth, xResolution),
         presentationHeight, mm(presentationHeight, yResolution));
}

void zorVisitor::logInputImageDetails(const char* name, float width, float height, float presentationWidth,
                                      float presentationHeight, float x, float y, const char* mapping,
                                      _zorImgInfo* info, float positionResolution, float presentationResolution,
                                      const char* objectType, int tile, int rotation)
{
    // The record is needed for the image's resolutions, its bit depth and its compression, so
    // without it nothing but the warning is written.
    if (info == nullptr)
        return message("Warning! Invalid output image info to log");
    // Position and presentation size each have their own resolution here, and the image size has a
    // third, from the record. A caller that swaps the first two gets right units with wrong mm.
    const double pr = positionResolution, sr = presentationResolution;
    line("\n==>Image=%s, ImgSize=(W:%.2f[%0.2fmm], H:%.2f[%0.2fmm]), Type=%s, BPP=%d, Compression=%s, "
         "Pos=(X:%.2f[%0.2fmm], Y:%.2f[%0.2fmm]), PresentationSize=(W:%.2f[%0.2fmm], H:%.2f[%0.2fmm]), %s, Rot=%d",
         orNoName(name), width, mm(width, info->XResolution), height, mm(height, info->YResolution),
         objectType ? objectType : "", static_cast<int>(info->BitsPerPixel),
         zorImgUtils::getCompressionName(info->Compression), x, mm(x, pr), y, mm(y, pr), presentationWidth,
         mm(presentationWidth, sr), presentationHeight, mm(presentationHeight, sr), orUnknown(mapping), rotation);
    // Tiles count from 1. A value of 0 or less means the image is not tiled and adds nothing. The
    // number continues the same line.
    if (tile >= 1)
        line(", TileNr=%d", tile);
}

void zorVisitor::logOutputImageDetails(const char* name, float width, float height, float presentationWidth,
                                       float presentationHeight, float x, float y, const char* mapping,
                                       _zorImgInfo* info, float positionResolution, float presentationResolution,
                                       const char* compression, int bitsPerPixel, int tile, int rotation)
{
    // On the output side the record supplies the two resolutions alone. Bit depth and compression
    // come as arguments, since the written image may differ from the one read.
    if (info == nullptr)
        return message("Warning! Invalid output image info to log");
    const double pr = positionResolution, sr = presentationResolution;
    line("\n-->Image=%s, ImgSize=(W:%.2f[%0.2fmm], H:%.2f[%0.2fmm]), BPP=%d, Compression=%s, "
         "Pos=(X:%.2f[%0.2fmm], Y:%.2f[%0.2fmm]), PresentationSize=(W:%.2f[%0.2fmm], H:%.2f[%0.2fmm]), %s, Rot=%d",
         orNoName(name), width, mm(width, info->XResolution), height, mm(height, info->YResolution), bitsPerPixel,
         orUnknown(compression), x, mm(x, pr), y, mm(y, pr), presentationWidth, mm(presentationWidth, sr),
         presentationHeight, mm(presentationHeight, sr), orUnknown(mapping), rotation);
    if (tile >= 1)
        line(", TileNr=%d", tile);
}

void zorVisitor::logEmptyImageBuffer(const char* name, tagSIZE size, float x, float y)
{
    // All four values are converted with the system resolution. The text has neither a line break
    // nor an arrow in front, so it continues whatever line the log is on.
    const double r = systemResolution();
    line("Image=%s, ImgSize=(W:%ld[%0.2fmm], H:%ld[%0.2fmm]), Pos=(X:%.2f[%0.2fmm], Y:%.2f[%0.2fmm])",
         orNoName(name), static_cast<long>(size.cx), mm(size.cx, r), static_cast<long>(size.cy), mm(size.cy, r), x,
         mm(x, r), y, mm(y, r));
}

// ---- page bounds

void zorVisitor::outOfPageBounds(_zorFloatPoint start, _zorFloatPoint end, unsigned short rotation,
                                 const unsigned char* name, GraphObjectType kind)
{
    // The page size becomes float so that it compares directly with the corners, which must be in
    // the same page units.
    const float w = static_cast<float>(pageWidth);
    const float h = static_cast<float>(pageHeight);
    bool out = false;
    // The rotation decides which corner is the low one. At 0, 270 and 360 it is start, at 90 and
    // 180 it is end. On a page 2040 wide at 0 degrees, an object from x 2000 to 2100 is out
    // because its end passes 2040. Other angles are not tested and give no warning.
    switch (rotation) {
    case 0:
    case 270:
    case 360:
        out = start.x < 0 || end.x > w || start.y < 0 || end.y > h;
        break;
    case 90:
    case 180:
        out = end.x < 0 || start.x > w || end.y < 0 || start.y > h;
        break;
    default:
        break;
    }
    zorLogStream* log = theLog();
    // The warning needs the detail bit of the log level, unlike the other warnings here, which
    // test no bit.
    if (!out || log == nullptr || (log->logLevel & ZOR_LOG_DETAIL) == 0)
        return;
    // The corners are cut to whole units for printing. A start at -0.5 is out of the page but
    // shows as 0.
    log->logInfo("Warning! %s %sObject is Out Of Page Bounds St.pos:(%ld,%ld)  End.pos:(%ld,%ld)",
                 name ? reinterpret_cast<const char*>(name) : "", objectKindName(kind), static_cast<long>(start.x),
                 static_cast<long>(start.y), static_cast<long>(end.x), static_cast<long>(end.y));
}

// Counts the pictures that reach outside the page and remembers the page of the first one. It
// writes nothing itself.
void zorVisitor::notePictureBox(const zorGraphicObject* picture, _zorFloatPoint a, _zorFloatPoint b)
{
    zorCoordinateSystem* cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
    // A picture drawn in several steps can come here more than once in a row. Comparing it with
    // the last one counted keeps it from counting twice. The pointer is compared and not followed.
    if (cs == nullptr || picture == nullptr || picture == lastPictureOffPage)
        return;
    // The page's extents along the native axes: a page turned a quarter has
    // its I extent down the native y axis.
    const int turn = cs->getIAxisOrientation() % 360;
    const bool across = turn == 90 || turn == 270;
    const double width = across ? cs->getBExtent() : cs->getIExtent();
    const double height = across ? cs->getIExtent() : cs->getBExtent();
    // Written as a negation so that an extent that is not a number is refused together with zero
    // and negative ones. Without a page size nothing can be judged.
    if (!(width > 0) || !(height > 0))
        return;
    // The two corners may come in any order, because rotation and mirroring swap them, so the box
    // is sorted first.
    const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const double low = std::min(a.y, b.y), high = std::max(a.y, b.y);
    // One unit of tolerance on each side: on a page 2040 wide a right edge at 2041 still passes
    // and one at 2041.5 does not. Rounding alone should not count as off the page.
    const double slack = 1.0;
    if (left >= -slack && low >= -slack && right <= width + slack && high <= height + slack)
        return;
    lastPictureOffPage = picture;
    // The count is raised for each such picture, but the page number is stored when the count was
    // still 0, so it stays that of the first.
    if (picturesOffPage++ == 0)
        firstPictureOffPage = currentPageNo;
}
