// The drawing orders of a graphics object: the order stream over the
// collected data fields (an order cut by the end of one field is joined
// with the start of the next), the attribute orders, segments, prologs and
// comments. The figure orders go to zorGocaParserFigures.cpp.
#include <cstring>
#include <vector>

#include "velmora.h"
#include "zorDataBufferList.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorGraphicObject.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorPtocaMedia.h"
#include "zorResGOCA.h"
#include "zorUtils.h"

namespace
{
// The largest order a split can rebuild: the length of one field's data.
constexpr size_t kMaxJoined = 65535;

// Fixed two-byte orders that are read and not supported.
const unsigned char kUnsupportedFixed[] = {0x09, 0x1A, 0x1B, 0x3F, 0x48, 0x49, 0x4A, 0x4C, 0x4D, 0x58, 0x59,
                                           0x5A, 0x5B, 0x69, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7F};
// Long orders that are read and not supported.
const unsigned char kUnsupportedLong[] = {0x03, 0x07, 0x14, 0x15, 0x23, 0x24, 0x25, 0x27, 0x31, 0x32, 0x43,
                                          0x51, 0x54, 0x55, 0x61, 0x62, 0x64, 0x65, 0x66, 0x67, 0x74, 0x75,
                                          0x77, 0x86, 0xA0, 0xA4, 0xA5, 0xA6, 0xA7, 0xB1, 0xB4, 0xC6, 0xD0,
                                          0xD2, 0xD3, 0xD6, 0xD7, 0xD8, 0xE0, 0xE4, 0xE5, 0xE6, 0xE7, 0xF1};

// Scans the table byte by byte, so the tables need no sorting. memchr compares only the low eight
// bits of the code, so callers must pass a one-byte code. The four-digit extended codes do not
// come through here.
bool listed(const unsigned char* table, size_t n, unsigned int code)
{
    return memchr(table, (int)code, n) != nullptr;
}

// Turns a type into text for the log only; lineType returns the raw number whatever this says. The
// range test keeps the index inside the nine-entry table, so 9 and above, or a negative value,
// give the reserved text.
const char* lineTypeName(int type)
{
    static const char* const kNames[] = {"Default ( Solid )", "Dotted line",         "Short dashed line",
                                         "Dash-dot line",     "Double dotted line",  "Long dashed line",
                                         "Dash-double-dot line", "Solid line",       "Invisible line"};
    return type >= 0 && type <= 8 ? kNames[type] : "Reserved Value";
}

// Entries are indexed by the symbol as it stands in the stream, before patternSymbol remaps it.
// Symbol 64 lies far outside the table and is answered on its own.
const char* patternName(int symbol)
{
    static const char* const kNames[] = {"Drawing Default(Solid Fill)",
                                         "Dotted Patterns of 1st intensity",
                                         "Dotted Patterns of 2nd intensity",
                                         "Dotted Patterns of 3rd intensity",
                                         "Dotted Patterns of 4th intensity",
                                         "Dotted Patterns of 5th intensity",
                                         "Dotted Patterns of 6th intensity",
                                         "Dotted Patterns of 7th intensity",
                                         "Dotted Patterns of 8th intensity",
                                         "Vertical Lines",
                                         "Horizontal Lines",
                                         "Diagnoal Lines <bottom left - top right> 1",
                                         "Diagnoal Lines <bottom left - top right> 2",
                                         "Diagnoal Lines <Top left - Bottom right> 1",
                                         "Diagnoal Lines <Top left - Bottom right> 2",
                                         "No Fill",
                                         "Solid Fill"};
    if (symbol >= 0 && symbol <= 16)
        return kNames[symbol];
    return symbol == 64 ? "Blank( No Fill)." : "Reserved Value";
}

// Same scheme as patternName: a direct index for 0 to 10, a separate answer for 64, and the
// reserved text for all the rest. A new name has to be matched by a change to the upper bound.
const char* markerName(int symbol)
{
    static const char* const kNames[] = {"Drawing Default", "Cross",          "Plus",           "Diamond",
                                         "Square",          "6 Point star",   "8 Point star",   "Filled Diamond",
                                         "Filled Square",   "Dot",            "Small circle"};
    if (symbol >= 0 && symbol <= 10)
        return kNames[symbol];
    return symbol == 64 ? "Blank" : "Reserved Value";
}
} // namespace

// ------------------------------------------------------------ order stream

void zorGocaParser::parseGraphicsDataCollection(tagZOR_DATA_BUFFER_LIST* list)
{
    if (list == nullptr || list->totalSize == 0)
        return;
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    // The front of an order cut by the end of the previous buffer.
    std::vector<unsigned char> carry;
    // Kept apart from carry because p points into joined while an order is being read. When that
    // buffer again ends in a cut order, the tail is copied from joined into carry before joined is
    // rebuilt, so no vector is overwritten while it is being read.
    std::vector<unsigned char> joined;
    for (tagZOR_DATA_BUFFER* node = list->head; node != nullptr; node = node->next) {
        const unsigned char* p = node->data;
        // A node without data counts as empty whatever its length field says, so the inner loop
        // does not touch its null pointer.
        long left = node->data != nullptr ? (long)node->length : 0;
        // Puts the saved front before the whole of the new buffer. If 4 bytes of a 6-byte order
        // were saved and this buffer holds 100, the loop runs over 104 bytes and the order starts
        // at the first of them.
        if (!carry.empty()) {
            joined = carry;
            joined.insert(joined.end(), p, p + left);
            carry.clear();
            p = joined.data();
            left = (long)joined.size();
        }
        while (left > 0) {
            // Bytes of an unchained segment are dropped before any of them is taken for an order
            // code. The count lives in the parser and not in a local, so it carries over buffer
            // ends: with 300 to skip and 120 left here, 180 remain for the next buffer. Skipped
            // bytes do not add to orderCount.
            if (pendingSkip > 0) {
                long n = pendingSkip < left ? pendingSkip : left;
                p += n;
                left -= n;
                pendingSkip -= n;
                continue;
            }
            const unsigned int code = p[0];
            // head is the number of bytes before the parameters and length the number of parameter
            // bytes. The one-byte orders keep these starting values.
            long head = 1, length = 0;
            bool missing = false;
            unsigned int extended = 0;
            // These two codes must be tested first: 0x00 would otherwise fall into the long form
            // below and take the following byte as its length.
            if (code == 0x00 || code == 0xFF) {
                length = 0;
            } else if (code == 0xFE) {
                // Extended form: 0xFE, a second code byte, then a two-byte length with the high
                // byte first. Length bytes 0x01 0x2C mean 300 parameter bytes, 304 with the
                // header. The second code byte is picked up even when the length is cut off, so
                // that the error message can name the order.
                head = 4;
                missing = left < 4;
                if (left >= 2)
                    extended = 0xFE00 + p[1];
                if (!missing)
                    length = (long)((p[2] << 8) | p[3]);
            } else if ((code & 0x88) == 0x08) {
                // High bit clear and bit 0x08 set marks a fixed order with one parameter byte and
                // no length byte. 0x19 passes the test (0x19 & 0x88 is 0x08); 0x21 does not and is
                // read as a long order.
                length = 1;
            } else {
                // Long form: the code, one length byte, then up to 255 parameter bytes. The length
                // byte may itself lie beyond the buffer's end, so it is read only if it is there.
                head = 2;
                missing = left < 2;
                if (!missing)
                    length = p[1];
            }
            // The order is incomplete, either in its header or in its parameters. Nothing of it
            // has been consumed yet, so p still stands on the code byte and the whole front can be
            // saved.
            if (missing || head + length > left) {
                tagZOR_DATA_BUFFER* next = node->next;
                if (next != nullptr && next->data != nullptr && next->length > 0) {
                    // The joined block would hold the saved front and all of the next buffer, not
                    // just the missing bytes, so the sum of both is tested. With 10 bytes left, a
                    // next buffer of 65525 still passes and one of 65526 does not. Over the limit,
                    // parsing of the whole list ends here.
                    if ((size_t)left + next->length > kMaxJoined) {
                        if (log != nullptr) {
                            if (code == 0xFE)
                                log->logInfo("Error! Too much data (%d) to adjust when processing interleaved "
                                             "order 0x%04X",
                                             (int)next->length, extended);
                            else
                                log->logInfo("Error! Too much data (%d) to adjust when processing interleaved "
                                             "order 0x%02X",
                                             (int)next->length, code);
                        }
                        return;
                    }
                    // Leaves only the inner loop; the outer loop then moves to the next node,
                    // which the test above found to hold data. An order longer than two buffers
                    // goes through this step again with a longer front.
                    carry.assign(p, p + left);
                    break;
                }
                // No bytes can be fetched to finish the order. A following node that is empty is
                // reported through a different log request than the plain end of the list, which
                // uses the detail log.
                zorLogStream* report = next != nullptr ? logAt(~0u) : log;
                if (report != nullptr) {
                    // An extended code of 0 means that 0xFE was the very last byte and its second
                    // code byte was not seen, so only the one-byte code can be named.
                    if (code == 0xFE && extended != 0)
                        report->logInfo("Error! Data missing for order 0x%04X", extended);
                    else
                        report->logInfo("Error! Data missing for order 0x%02X", code);
                }
                // The cut order is counted too, although it is not carried out.
                ++orderCount;
                return;
            }
            ++orderCount;
            // The handler gets its own cursor over just this order's parameters. How much it reads
            // has no effect on p.
            Params in{p + head, length};
            if (code == 0xFE) {
                // Extended orders do not reach dispatch; they are passed over by their length.
                if ((extended == 0xFEB0 || extended == 0xFEF0) && log != nullptr)
                    log->logInfo("Unsupported Extended format order 0x%04X: Length=%d", extended, (int)length);
            } else {
                dispatch(code, in, length);
            }
            // The step rests on the declared length alone. This lets a handler ignore trailing or
            // unsupported parameters without putting the stream out of step.
            p += head + length;
            left -= head + length;
        }
    }
}

// Expects a complete order with in placed on its first parameter byte. Attribute orders change
// current, which later orders draw on; the others are handed to their own methods. length is the
// declared parameter length, passed on where a handler chooses its layout by it or logs it.
void zorGocaParser::dispatch(unsigned int code, Params& in, long length)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    switch (code) {
    case 0x00:
    case 0xFF:
        if (log != nullptr)
            log->logInfo("Fixed 1 byte format order 0x%02X", code);
        break;
    case 0x01: commentDrawOrder(in, length); break;
    case 0x04:
        if (log != nullptr) {
            log->logInfo("Segment characteristics not applicable for AFP GOCA");
            log->logInfo("Unsupported Long format order 0x%02X: Length=%d", code, (int)length);
        }
        break;
    case 0x08:
        current.patternSet = (int)in.u8();
        if (log != nullptr)
            log->logInfo("Set Pattern Set : 0x%x", (unsigned int)current.patternSet);
        break;
    case 0x0A: {
        unsigned int index = in.u8();
        // Widens the one-byte index to the two-byte form that order 0x26 stores directly: index 2
        // becomes 0xFF02. Whoever reads current.color then sees one format for both orders, and
        // the colour space has to be set along with it.
        current.color = 0xFF00 + index;
        setColorSpecSpace(zorGraphicObject::COLOR_SPACE_SOCA);
        if (log != nullptr)
            log->logInfo("Set Color (Color index value in OCA Table): 0x%x", index);
        break;
    }
    case 0x0C:
        current.foreMix = (int)in.u8();
        if (log != nullptr)
            log->logInfo("Set Mix: 0x%x", (unsigned int)current.foreMix);
        break;
    case 0x0D:
        current.backMix = (int)in.u8();
        if (log != nullptr)
            log->logInfo("Set Background Mix: 0x%x", (unsigned int)current.backMix);
        break;
    // Shares lineWidth with 0x19; the flag tells it to read a whole and a fraction byte instead of
    // a single one.
    case 0x11: current.lineWidth = lineWidth(in, true, defaults.lineWidth); break;
    case 0x18: current.lineType = lineType(in); break;
    case 0x19: current.lineWidth = lineWidth(in, false, defaults.lineWidth); break;
    case 0x21:
        cpX = in.s16();
        cpY = in.s16();
        if (log != nullptr)
            log->logInfo("Set Current position: %li, %li", (long)cpX, (long)cpY);
        break;
    case 0x22: arcParameters(in, &current.majorAxis, &current.minorAxis); break;
    case 0x26: {
        unsigned int colour = in.u16();
        current.color = colour;
        setColorSpecSpace(zorGraphicObject::COLOR_SPACE_SOCA);
        if (log != nullptr)
            log->logInfo("Set Extented Color(Color index value in OCA Table): 0x%x", colour);
        break;
    }
    case 0x28: current.patternSymbol = patternSymbol(in); break;
    case 0x29: current.markerSymbol = markerSymbol(in); break;
    case 0x33: charCellSize(in, length, &current.cellWidth, &current.cellHeight); break;
    case 0x34: current.charAngle = charAngle(in); break;
    case 0x35:
        if (log != nullptr)
            log->logInfo("Char Shear Angle not applicable for AFP GOCA");
        break;
    case 0x37:
        if (log != nullptr)
            log->logInfo("Set Marker Cell:Not Applicable for AFP GOCA ");
        break;
    case 0x38: current.charSet = charSet(in); break;
    case 0x39: current.charPrecision = charPrecision(in); break;
    case 0x3A: current.charDirection = charDirection(in); break;
    case 0x3B: current.markerPrecision = markerPrecision(in); break;
    case 0x3C: current.markerSet = markerSet(in); break;
    case 0x3E: endProlog(in); break;
    case 0x60: endArea(); break;
    case 0x68: beginArea(in); break;
    case 0x70: beginSegment(in); break;
    case 0x71: break;
    // From here on, drawing orders come in pairs whose codes differ by 0x40. The flag is true for
    // the lower code, the GOCA form that starts at the current position; the higher code carries
    // its own start position in its parameters.
    case 0x80:
    case 0xC0: createBox(in, code == 0x80); break;
    case 0x81:
    case 0xC1: createLine(in, code == 0x81); break;
    case 0x82:
    case 0xC2: createMarker(in, code == 0x82); break;
    case 0x83:
    case 0xC3: createText(in, length, code == 0x83); break;
    case 0x85:
    case 0xC5: createFillet(in, code == 0x85); break;
    case 0x87:
    case 0xC7: createFullArc(in, code == 0x87); break;
    case 0x91:
    case 0xD1: beginImage(in, code == 0x91); break;
    case 0x92: imageData(in); break;
    case 0x93: endImage(in); break;
    case 0xA1:
    case 0xE1: createRelativeLine(in, code == 0xA1); break;
    case 0xA3:
    case 0xE3: createPartialArc(in, code == 0xA3); break;
    case 0xB2: current.color = processColor(in); break;
    default:
        // Reached by codes without a case above. The tables separate known but unsupported orders,
        // which are only logged, from codes that count as unexpected. A code that gains a case
        // above no longer gets here, so its table entry then has no effect.
        if ((code & 0x88) == 0x08 && listed(kUnsupportedFixed, sizeof kUnsupportedFixed, code)) {
            unsigned int value = in.u8();
            if (log != nullptr)
                log->logInfo("Unsupported Fixed 2 byte format order 0x%02X: Value=0x%02X", code, value);
        } else if (listed(kUnsupportedLong, sizeof kUnsupportedLong, code)) {
            if (log != nullptr)
                log->logInfo("Unsupported Long format order 0x%02X: Length=%d", code, (int)length);
        } else {
            unknownDrawOrder(code, in, (code & 0x88) == 0x08);
        }
        break;
    }
}

// Only reports. Quiet mode holds back the stderr message but not the log entry.
void zorGocaParser::unknownDrawOrder(unsigned int code, Params&, bool)
{
    // The caller passes over the order's parameters by its length.
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "Warning! Unexpected Draw Order ID: 0x%x", code);
    if (zorLogStream* log = logAt(~0u))
        log->logInfo("Warning! Unexpected Draw Order ID: 0x%x", code);
}

// ------------------------------------------------------------ attributes

float zorGocaParser::lineWidth(Params& in, bool fractional, float fallback)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (fractional) {
        unsigned int whole = in.u8();
        unsigned int fraction = in.u8();
        float width = (float)whole + (float)fraction / 256.0f;
        if (log != nullptr)
            log->logInfo("Set fractional line width : %f Integer: 0x%02X Fractional: 0x%02X", width, whole,
                         fraction);
        return width;
    }
    unsigned int value = in.u8();
    float width = value == 0 ? fallback : (float)value;
    if (log != nullptr)
        log->logInfo("Set line width : %f", width);
    return width;
}

int zorGocaParser::lineType(Params& in)
{
    int type = (int)in.u8();
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Set Line Type : %s", lineTypeName(type));
    return type;
}

// Folds two stream values onto their equals in the pattern table: 0x40 (blank) becomes 15, no
// fill, and 0 (drawing default) becomes 16, solid fill. Other values, reserved ones included, pass
// unchanged. The log line comes first and so shows the value as it was in the stream.
int zorGocaParser::patternSymbol(Params& in)
{
    int symbol = (int)in.u8();
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Pattern Symbol: 0x%x (%s)", (unsigned int)symbol, patternName(symbol));
    if (symbol == 0x40)
        return 15;
    return symbol == 0 ? 16 : symbol;
}

// Returns the stream value as it is, unlike patternSymbol: 0 and 64 are not remapped, so users of
// current.markerSymbol must handle both.
int zorGocaParser::markerSymbol(Params& in)
{
    int symbol = (int)in.u8();
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Marker Symbol: 0x%x (%s)", (unsigned int)symbol, markerName(symbol));
    return symbol;
}

int zorGocaParser::markerPrecision(Params& in)
{
    int precision = (int)in.u8();
    logPrecision("Set Marker Precision", precision, "Reserved Values");
    return precision;
}

int zorGocaParser::markerSet(Params& in)
{
    int set = (int)in.u8();
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        if (set == 0)
            log->logInfo("Set Marker Set Local Id:0x00 (Drawing Default)");
        else
            log->logInfo("Set Marker Set Local Id:0x%02X (Not applicable for AFP GOCA)", (unsigned int)set);
    }
    return set;
}

// Besides returning the id, this switches the active mapped resource. The object's own media is
// used if it has a mapped resource list; otherwise the parent's, if there is one. With neither,
// only the id is kept.
int zorGocaParser::charSet(Params& in)
{
    int id = (int)in.u8();
    zorMedia* own = goca;
    if (own != nullptr && own->getMappedResList() != nullptr)
        own->setActiveMappedRes((unsigned char)id);
    else if (parentMedia != nullptr)
        parentMedia->setActiveMappedRes((unsigned char)id);
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        if (id == 0)
            log->logInfo("Set Char Set Local Id: 0x00 (Drawing Default)");
        else if (id == 0xFF)
            log->logInfo("Set Char Set Local Id: 0xFF (Special char set)");
        else
            log->logInfo("Set Char Set Local Id: 0x%02X", (unsigned int)id);
    }
    return id;
}

int zorGocaParser::charPrecision(Params& in)
{
    int precision = (int)in.u8();
    logPrecision("Set Char Precision", precision, "Reserved Value");
    return precision;
}

// Shared by the marker and character precision orders, which differ in title and reserved text.
// Only the upper bound is tested, so precision must not be negative; both callers pass an unsigned
// byte.
void zorGocaParser::logPrecision(const char* title, int precision, const char* reserved)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log == nullptr)
        return;
    static const char* const kNames[] = {"Drawing Default", "String Precision", "Character Precision",
                                         "Stroke Precision - Not applicable for AFP GOCA"};
    log->logInfo("%s: 0x%02X (%s)", title, (unsigned int)precision, precision <= 3 ? kNames[precision] : reserved);
}

int zorGocaParser::charDirection(Params& in)
{
    int direction = (int)in.u8();
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        static const char* const kNames[] = {"0x00 (Drawing Default)", "0x01 (Left To Right)",
                                             "0x02 (Top to Bottom)", "0x03 (Right To Left)",
                                             "0x03 (Bottom To Top)"};
        if (direction <= 4)
            log->logInfo("Set Char Direction:%s", kNames[direction]);
        else
            log->logInfo("Set Char Direction:0x%x (Reserved Value)", (unsigned int)direction);
    }
    return direction;
}

// The angle comes as a point, and only its direction along an axis counts: (0, 5) gives 90, (-3,
// 0) gives 180 and (0, -1) gives 270. A point on the positive x axis, the origin and any point off
// the axes give 0.
int32_t zorGocaParser::charAngle(Params& in)
{
    int x = in.s16();
    int y = in.s16();
    int32_t angle = 0;
    if (x == 0 && y > 0)
        angle = 90;
    else if (y == 0 && x < 0)
        angle = 180;
    else if (x == 0 && y < 0)
        angle = 270;
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Char Angle: %i Degress", (int)angle);
    return angle;
}

// The whole parts of width and height come first, then, only in the 8-byte form, both fractions in
// 65536ths. A width of 10 with fraction 0x8000 gives 10.5. The fraction is unsigned and always
// added, so -3 with 0x8000 gives -2.5.
void zorGocaParser::charCellSize(Params& in, long length, float* width, float* height)
{
    float w = (float)in.s16();
    float h = (float)in.s16();
    if (length == 8) {
        w += (float)in.u16() / 65536.0f;
        h += (float)in.u16() / 65536.0f;
    }
    *width = w;
    *height = h;
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Char Cell Size: %f,%f", w, h);
}

void zorGocaParser::arcParameters(Params& in, _zorFloatPoint* major, _zorFloatPoint* minor)
{
    // The four values arrive in the order p, q, r, s, but the axes pair them crosswise: 1, 2, 3, 4
    // gives major (1, 4) and minor (3, 2). Separate declarators run from left to right; reads
    // placed in one call's argument list would have no fixed order.
    int p = in.s16(), q = in.s16(), r = in.s16(), s = in.s16();
    *major = _zorFloatPoint{(float)p, (float)s};
    *minor = _zorFloatPoint{(float)r, (float)q};
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Arc Parameters( Major/Minor Axis Point):(%d,%d),(%d,%d)", p, s, r, q);
}

// Reads a fixed front part (a reserved byte, the colour space, four reserved bytes, four component
// sizes in bits) and then the colour bytes. Returns 0 if the space is not recognised or too few
// colour bytes are left; dispatch stores the result in current.color either way.
uint64_t zorGocaParser::processColor(Params& in)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo("Process Color order");
    // The read stands left of the && so that it happens with logging off as well. Swapping the
    // operands would shift every later field by one byte whenever there is no log.
    if (in.u8() != 0 && log != nullptr)
        log->logInfo("Reserved Byte Not Zero");
    unsigned int space = in.u8();
    if (log != nullptr) {
        switch (space) {
        case 1: log->logInfo("Color Space: RGB"); break;
        case 4: log->logInfo("Color Space: CMYK"); break;
        case 6: log->logInfo("Color Space: Highlight color space"); break;
        case 8: log->logInfo("Color Space: CIELAB"); break;
        case 0x40: log->logInfo("Color Space: Standard OCA color space"); break;
        default: log->logInfo("Invalid Color Space : 0x%02X ", space); break;
        }
    }
    for (int i = 0; i < 4; ++i) {
        unsigned int reserved = in.u8();
        if (reserved != 0 && log != nullptr)
            log->logInfo("Reserved byte is not zero : 0x%02X", reserved);
    }
    unsigned int mask[4];
    for (int i = 0; i < 4; ++i) {
        unsigned int bits = in.u8();
        if (log != nullptr)
            log->logInfo("Number of bits in Component %d : 0x%02X", i + 1, bits);
        // Keeps the low bits of a component: 5 bits give 0x1F and 0 bits give 0. Sizes of 8 and
        // more are capped at 0xFF, since one byte is read per component; this also keeps the shift
        // count small.
        mask[i] = bits >= 8 ? 0xFFu : (1u << bits) - 1;
    }
    int needed = 0;
    unsigned int specSpace = 0;
    switch (space) {
    case 1: needed = 3; specSpace = zorGraphicObject::COLOR_SPACE_RGB; break;
    case 4: needed = 4; specSpace = zorGraphicObject::COLOR_SPACE_CMYK; break;
    case 6: needed = 2; specSpace = zorGraphicObject::COLOR_SPACE_HIGHLIGHT; break;
    case 8: needed = 3; specSpace = zorGraphicObject::COLOR_SPACE_CIELAB; break;
    case 0x40: needed = 2; specSpace = zorGraphicObject::COLOR_SPACE_SOCA; break;
    default:
        if (log != nullptr)
            log->logInfo("Warning! Illegal Color value: 0x%x", 0u);
        break;
    }
    // An unrecognised space leaves the earlier setting in place. A recognised one is set even if
    // the colour bytes turn out to be too few.
    if (specSpace != 0)
        setColorSpecSpace(specSpace);
    uint64_t value = 0;
    if (needed > 0 && in.left >= needed) {
        unsigned int b[4] = {0, 0, 0, 0};
        for (int i = 0; i < needed; ++i) {
            b[i] = in.u8();
            if (log != nullptr)
                log->logInfo("Color Byte %d: 0x%02x", i + 1, b[i]);
        }
        switch (space) {
        // RGB puts the first component in the lowest byte: 0x11, 0x22, 0x33 become 0x332211. CMYK
        // below goes the other way, with the first component on top: 1, 2, 3, 4 become 0x01020304.
        case 1: value = (b[0] & mask[0]) + ((b[1] & mask[1]) << 8) + ((uint64_t)(b[2] & mask[2]) << 16); break;
        case 4:
            value = ((uint64_t)(b[0] & mask[0]) << 24) | ((b[1] & mask[1]) << 16) | ((b[2] & mask[2]) << 8) |
                    (b[3] & mask[3]);
            break;
        case 6:
        // Both spaces take a two-byte value, high byte first, and do not use the masks: 0xFF, 0x02
        // become 0xFF02, the form that order 0x0A also stores.
        case 0x40: value = (b[0] << 8) + b[1]; break;
        default: break;
        }
        if (log != nullptr)
            log->logInfo("Color value in the defined format and encoding : 0x%x", (unsigned int)value);
        if (space != 8) {
            setPPDefColor(value);
            setPPDefColorSpace(specSpace);
        }
    }
    // Only logs the rest; parseGraphicsDataCollection steps over it by the order's length.
    if (in.left > 0 && log != nullptr)
        log->logInfo("Skipping %d bytes", (int)in.left);
    return value;
}

void zorGocaParser::commentDrawOrder(Params& in, long length)
{
    char text[256];
    // Leaves one byte of the 256 for the terminator. A 300-byte comment is logged with its first
    // 255 bytes, and the log line shows both lengths. An empty comment gives an empty string.
    long n = in.left < 255 ? in.left : 255;
    memcpy(text, in.data, (size_t)n);
    text[n] = 0;
    in.skip(n);
    zorUtils::XlateData(text, (int)n);
    // Runs after the translation, so zero bytes produced by it are caught as well. A zero left
    // inside would end the %s output early.
    for (long i = 0; i < n; ++i)
        if (text[i] == 0)
            text[i] = ' ';
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Comment Length: %d, ReadLength=%d Comment : %s ", (int)length, (int)n, text);
}

// Ends the prolog even if the reserved byte is not zero or no segment is open; both cases are only
// logged.
void zorGocaParser::endProlog(Params& in)
{
    unsigned int value = in.u8();
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL)) {
        if (value == 0)
            log->logInfo("End Prolog");
        else
            log->logInfo("End Prolog: 0x%02X (Invalid reserved value)", value);
        if (!segmentOpen)
            log->logInfo("Prolog not in the segment");
    }
    prolog = false;
}

// Reads the segment's header and settles two states, prolog and segmentOpen. The header is a
// 4-byte name, one unused byte, the flags, a 2-byte data length and a second 4-byte name. The
// segment's own orders are not among these parameters but follow in the stream.
void zorGocaParser::beginSegment(Params& in)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL);
    char name[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        name[i] = (char)in.u8();
    // Passes over the unused byte; without this read the flags would be taken from the wrong
    // position.
    in.u8();
    unsigned int flags = in.u8();
    unsigned int dataLength = in.u16();
    char other[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        other[i] = (char)in.u8();
    zorUtils::XlateData(name, 4);
    zorUtils::XlateData(other, 4);
    // Bit 0x80 set means not chained. The two bits of 0x06 decide between new (both clear) and
    // appended (both set); a single one is reserved and makes both false. Flags 0x16 thus mean a
    // chained, appended segment with a prolog.
    const bool chained = (flags & 0x80) == 0;
    const bool segmentProlog = (flags & 0x10) != 0;
    bool isNew = (flags & 0x06) == 0;
    bool appended = (flags & 0x06) == 0x06;
    if (log != nullptr) {
        log->logInfo("Begin Segment %s", name);
        log->logInfo(chained ? "Segment Chained: true" : "Segment Chained: false. Segment ignored");
        log->logInfo(segmentProlog ? "Segment Prolog: true" : "Segment Prolog: false");
        log->logInfo(isNew ? "Segment New: true" : "Segment New: false");
        log->logInfo(appended ? "Segment Appended: true" : "Segment Appended: false");
        if (!isNew && !appended)
            log->logInfo("Segment Append Flag : 0x%i Reserved Value", (int)(flags & 0x06));
        log->logInfo("Segment Data Length: 0x%x", dataLength);
        log->logInfo("Segment Predecessor/Successor Name: %s", other);
    }
    // With no open segment there is nothing to append to, so the segment is started as new. Must
    // come before the isNew test further down, or prolog and segmentOpen would not be set.
    if (!segmentOpen && appended) {
        if (log != nullptr) {
            log->logInfo("No Segment exists to append the current segment");
            log->logInfo("Segment treated as new segment");
        }
        isNew = true;
    }
    if (!chained) {
        if (prolog && log != nullptr)
            log->logInfo("New unchainged Segment begins. Old Prolog does not terminate");
        prolog = segmentOpen = false;
        // The segment's orders follow this order and are passed over unread.
        pendingSkip = (long)dataLength;
        // The skip starts once parseGraphicsDataCollection has stepped over this order itself, so
        // the count covers just the segment's data.
        return;
    }
    // An appended segment, or one with the reserved flag value, leaves both states as the previous
    // segment set them.
    if (isNew) {
        if (prolog && log != nullptr)
            log->logInfo("New Segment begins. Old Prolog does not terminate");
        prolog = segmentProlog;
        segmentOpen = true;
    }
}
