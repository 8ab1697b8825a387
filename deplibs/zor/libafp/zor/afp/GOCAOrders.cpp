/*
 * Turns GOCA drawing orders into bytes on a data stream. The tables give each order's code and
 * size, and the write methods trace the call, fill a local buffer from a table and the object's
 * members, and mostly pass it to emit(), which asks evaluateLength() how many bytes to send.
 * Orders of variable size, the point lists and the process colour, work out their own count and
 * write directly. Two colour and line width orders also depend on the compliance level, where the
 * length reported has to agree with what write() sends.
 */
#include "GOCAOrders.h"

#include <cstring>

#include "DataPool.h"
#include "DataStream.h"
#include "Logger.h"
#include "StructuredField.h"

namespace zor {
namespace afp {

// The first byte is one more than the size of the order and is not itself sent. GSCP starts with
// 7, so six bytes go out: the code 0x21, the parameter length 4 and four bytes of position.
const unsigned char GBAR[3] = {0x03, 0x68, 0x00};
const unsigned char GEAR[3] = {0x03, 0x60, 0x00};
// The elements not listed are zero, and BeginSegmentOrder::write relies on that for the fill
// behind short names.
const unsigned char GBSEG[15] = {0x0F, 0x70, 0x0C};
const unsigned char GSBMX[3] = {0x03, 0x0D, 0x00};
const unsigned char GSCP[7] = {0x07, 0x21, 0x04};
const unsigned char GSECOL[5] = {0x05, 0x26, 0x02};
const unsigned char GSFLW[5] = {0x05, 0x11, 0x02};
const unsigned char GSLT[3] = {0x03, 0x18, 0x00};
const unsigned char GSLW[3] = {0x03, 0x19, 0x00};
const unsigned char GSPS[3] = {0x03, 0x08, 0x00};
const unsigned char GSPT[3] = {0x03, 0x28, 0x00};
const unsigned char GSPCOL[17] = {0x11, 0xB2, 0x0E};
const unsigned char GCLINE[3] = {0x03, 0x81, 0x00};
const unsigned char GLINE[7] = {0x07, 0xC1, 0x04};

// Length plus one, code, then the length of the parameters for long orders.
const unsigned char GNOP1[2] = {0x02, 0x00};
const unsigned char GCOMT[3] = {0x03, 0x01, 0x00};
const unsigned char GSGCH[4] = {0x04, 0x04, 0x01};
const unsigned char GSCOL[3] = {0x03, 0x0A, 0x00};
const unsigned char GSMX[3] = {0x03, 0x0C, 0x00};
const unsigned char GSAP[11] = {0x0B, 0x22, 0x08};
const unsigned char GSBCOL[3] = {0x03, 0x25, 0x00};
const unsigned char GSMT[3] = {0x03, 0x29, 0x00};
const unsigned char GSCC[11] = {0x0B, 0x33, 0x08};
const unsigned char GSCA[7] = {0x07, 0x34, 0x04};
const unsigned char GSCH[7] = {0x07, 0x35, 0x04};
const unsigned char GSMC[7] = {0x07, 0x37, 0x04};
const unsigned char GSCS[3] = {0x03, 0x38, 0x00};
const unsigned char GSCR[3] = {0x03, 0x39, 0x00};
const unsigned char GSCD[3] = {0x03, 0x3A, 0x00};
const unsigned char GSMP[3] = {0x03, 0x3B, 0x00};
const unsigned char GSMS[3] = {0x03, 0x3C, 0x00};
const unsigned char GEPROL[3] = {0x03, 0x3E, 0x00};
const unsigned char GESEG[3] = {0x03, 0x71, 0x00};
const unsigned char GCBOX[13] = {0x0D, 0x80, 0x0A, 0x20};
const unsigned char GCMARK[3] = {0x03, 0x82, 0x00};
const unsigned char GCCHST[3] = {0x03, 0x83, 0x00};
const unsigned char GCFLT[3] = {0x03, 0x85, 0x00};
const unsigned char GCFARC[5] = {0x05, 0x87, 0x02};
const unsigned char GCBIMG[9] = {0x09, 0x91, 0x06};
const unsigned char GIMD[3] = {0x03, 0x92, 0x00};
const unsigned char GEIMG[3] = {0x03, 0x93, 0x00};
const unsigned char GCRLINE[3] = {0x03, 0xA1, 0x00};
const unsigned char GCPARC[17] = {0x11, 0xA3, 0x0E};
const unsigned char GBOX[17] = {0x11, 0xC0, 0x0E, 0x20};
const unsigned char GMRK[7] = {0x07, 0xC2, 0x04};
const unsigned char GCHST[7] = {0x07, 0xC3, 0x04};
const unsigned char GFLT[7] = {0x07, 0xC5, 0x04};
const unsigned char GFARC[9] = {0x09, 0xC7, 0x06};
const unsigned char GBIMG[13] = {0x0D, 0xD1, 0x0A};
const unsigned char GRLINE[7] = {0x07, 0xE1, 0x04};
const unsigned char GPARC[21] = {0x15, 0xE3, 0x12};

// An order that does not override this sends nothing and returns 0, even for a null stream.
int GOCAOrder::write(DataStream*, unsigned short, DNode<WritableContext>*) { return 0; }

void GOCAOrder::traceWrite(const char* qualified, DataStream* stream, unsigned short flags,
                           DNode<WritableContext>* from)
{
    // Testing the level first spares the formatting call when debug output is not taken.
    if (_ao_logTakes(LOG_DEBUG))
        _ao_logDebugInfoVA("%s( DataStream=%p, ControlFlags=%d, LastWrittenContext=%p )", qualified,
                           (void*)stream, (int)flags, (void*)from);
}

// The count comes from evaluateLength() and not from the caller, so the buffer passed in must hold
// at least that many bytes. A null stream gives -1 before anything is logged.
int GOCAOrder::emit(DataStream* stream, const char* info, const unsigned char* bytes)
{
    if (stream == nullptr)
        return -1;
    _ao_logInfo(info);
    return stream->write(bytes, (int)evaluateLength());
}

// The fixed orders: code (and length byte), then the parameters.
int ByteParameterOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite(qualified, stream, f, from);
    // The value follows the code directly, with no length byte between them: with GSMX as the
    // template and a value of 3, the bytes are 0x0C 0x03.
    const unsigned char bytes[2] = {orderTemplate[1], value};
    return emit(stream, info, bytes);
}

// Replaces the data with a private copy; null or a zero count just clears it. The old buffer is
// freed first, so bytes must not point into it.
void EndAreaOrder::setData(const unsigned char* bytes, unsigned char n)
{
    delete[] data;
    data = nullptr;
    count = 0;
    if (bytes == nullptr || n == 0)
        return;
    data = new unsigned char[n];
    std::memcpy(data, bytes, n);
    count = n;
}

int EndAreaOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::EndAreaOrder::write", stream, f, from);
    // count is one byte wide, so 255 data bytes are the most there can be and the buffer holds
    // them all.
    unsigned char bytes[2 + 255] = {GEAR[1], count};
    if (count > 0)
        std::memcpy(bytes + 2, data, count);
    return emit(stream, "GOCA: End Area", bytes);
}

int SetCurrentPositionOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::SetCurrentPositionOrder::write", stream, f, from);
    unsigned char bytes[6] = {GSCP[1], GSCP[2]};
    // The cast keeps the low 16 bits of a signed coordinate, so -2 is sent as 0xFFFE.
    put16(bytes + 2, (unsigned short)x);
    put16(bytes + 4, (unsigned short)y);
    return emit(stream, "GOCA: Set Current Position", bytes);
}

int SetExtendedColorOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::SetExtendedColorOrder::write", stream, f, from);
    unsigned char bytes[4] = {GSECOL[1], GSECOL[2]};
    // Only the low 16 bits of the colour are sent: 0x1FF08 becomes 0xFF08.
    put16(bytes + 2, color & 0xFFFF);
    return emit(stream, "GOCA: Set Extended Color", bytes);
}

// Reports 0 at the IS2 level, where write() sends no bytes, and otherwise 5 - 1 = 4: code, length
// byte, integral and fraction.
unsigned short SetFractionalLineWidthOrder::evaluateLength()
{
    if (levelIsIS2())
        return 0;
    return length = GSFLW[0] - 1;
}

int SetFractionalLineWidthOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    return levelIsIS2() ? writeModcaIS2(stream, f, from) : writeModcaP(stream, f, from);
}

int SetFractionalLineWidthOrder::writeModcaP(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::SetFractionalLineWidthOrder::writeModcaP", stream, f, from);
    const unsigned char bytes[4] = {GSFLW[1], GSFLW[2], integral, fraction};
    return emit(stream, "GOCA: Set Fractional Line Width", bytes);
}

int SetFractionalLineWidthOrder::writeModcaIS2(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::SetFractionalLineWidthOrder::writeModcaIS2", stream, f, from);
    if (stream == nullptr)
        return -1;
    // The order is left out with a warning, and the caller gets -1, the same value as for a null
    // stream.
    _ao_logWarning("GOCA Set Fractional line width order not allowed for MODCA-IS2 AFP Compliance. "
                   "Ignoring the GOCA Order");
    return -1;
}

void BeginSegmentOrder::copyName(char* to, const char* name)
{
    // Clearing five bytes and copying at most four leaves the name terminated: "SEGMENT1" is kept
    // as "SEGM", and "AB" is followed by zeros.
    std::memset(to, 0, 5);
    if (name != nullptr)
        std::strncpy(to, name, 4);
}

int BeginSegmentOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::BeginSegmentOrder::write", stream, f, from);
    unsigned char bytes[14];
    // Skips the size byte of the table, so bytes[0] is the code, bytes[1] the parameter length 12,
    // and the twelve parameters start at bytes[2].
    std::memcpy(bytes, GBSEG + 1, sizeof bytes);
    // Taken before translation, and used for both the copy and the conversion. Each name has to
    // stay within the four characters that copyName() allows, or it would run into flag1 or past
    // the end of the array.
    const size_t nameLength = std::strlen(segmentName);
    const size_t neighbourLength = std::strlen(neighbourName);
    std::memcpy(bytes + 2, segmentName, nameLength);
    bytes[6] = flag1;
    bytes[7] = flag2;
    put16(bytes + 8, dataLength);
    std::memcpy(bytes + 10, neighbourName, neighbourLength);
    if (translate) {
        // Only the characters: the X'00' fill stays as it is.
        TranslationTable* table = DataPool::getSingleton()->getTranslationTable();
        table->asciiToEBCDIC(reinterpret_cast<char*>(bytes + 2), (int)nameLength);
        table->asciiToEBCDIC(reinterpret_cast<char*>(bytes + 10), (int)neighbourLength);
    }
    return emit(stream, "GOCA: Begin Segment", bytes);
}

// Returns 1 and drops the point when the list is full, so a caller has to start another order for
// the rest.
int DummyPointsAtCPOrder::addPoint(_SPOINT point)
{
    if ((int)points.size() >= capacity())
        return 1;
    points.push_back(point);
    return 0;
}

unsigned short DummyPointsAtCPOrder::evaluateLength()
{
    if (orderTemplate == nullptr)
        return length = 0;
    // The template already counts the code, the length byte and a leading point where there is
    // one. Three points give 2 + 12 = 14 bytes with GCLINE and 6 + 12 = 18 with GLINE.
    return length = (unsigned short)(orderTemplate[0] - 1 + 4 * points.size());
}

// Writes four bytes, which leadingSize() has to match, because write() places the other points by
// that size.
void DummyPointsOrder::putLeading(unsigned char* at) const
{
    put16(at, (unsigned short)first.x);
    put16(at + 2, (unsigned short)first.y);
}

int DummyPointsAtCPOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::DummyPointsAtCPOrder::write", stream, f, from);
    if (stream == nullptr || orderTemplate == nullptr)
        return -1;
    _ao_logInfoVA("GOCA: %s", displayName != nullptr ? displayName : "");
    // At most 2 + 4 x 63 bytes.
    unsigned char bytes[2 + 4 * 63];
    // With a leading size of 4 and two further points this is 2 + 4 + 8 = 14, and the length byte
    // becomes 12. The leading point shares the room for 63 points, so capacity() has to allow for
    // it.
    const int n = 2 + leadingSize() + 4 * (int)points.size();
    bytes[0] = orderTemplate[1];
    bytes[1] = (unsigned char)(n - 2);
    putLeading(bytes + 2);
    unsigned char* at = bytes + 2 + leadingSize();
    for (const _SPOINT& p : points) {
        put16(at, (unsigned short)p.x);
        put16(at + 2, (unsigned short)p.y);
        at += 4;
    }
    return stream->write(bytes, n);
}

// Splits the packed value into component bytes. RGB has its first component in the lowest byte, so
// 0x030201 gives 1, 2, 3; the other spaces start from the highest byte they use, so CMYK
// 0x01020304 gives 1, 2, 3, 4. Bytes that a space does not use keep their old values, which
// getColor() and fill() do not read for that space.
void SetProcessColorOrder::setColor(eColorSpace value, unsigned long v)
{
    space = value;
    switch (space) {
    case RGB:
        c[0] = (unsigned char)v;
        c[1] = (unsigned char)(v >> 8);
        c[2] = (unsigned char)(v >> 16);
        break;
    case CMYK:
    case HIGHLIGHT:
        c[0] = (unsigned char)(v >> 24);
        c[1] = (unsigned char)(v >> 16);
        c[2] = (unsigned char)(v >> 8);
        c[3] = (unsigned char)v;
        break;
    case CIELAB:
        c[0] = (unsigned char)(v >> 16);
        c[1] = (unsigned char)(v >> 8);
        c[2] = (unsigned char)v;
        break;
    case STANDARD_OCA:
        c[0] = (unsigned char)(v >> 8);
        c[1] = (unsigned char)v;
        break;
    }
}

// The inverse of setColor(), so bits that the space does not use come back as 0. The casts come
// before the shifts because a byte of 0x80 or more shifted by 24 would not fit in an int.
unsigned long SetProcessColorOrder::getColor() const
{
    switch (space) {
    case RGB:
        return (unsigned long)c[0] | (unsigned long)c[1] << 8 | (unsigned long)c[2] << 16;
    case CMYK:
    case HIGHLIGHT:
        return (unsigned long)c[0] << 24 | (unsigned long)c[1] << 16 | (unsigned long)c[2] << 8 | c[3];
    case CIELAB:
        return (unsigned long)c[0] << 16 | (unsigned long)c[1] << 8 | c[2];
    case STANDARD_OCA:
        return (unsigned long)c[0] << 8 | c[1];
    }
    return 0;
}

bool SetProcessColorOrder::refusedAtLevel()
{
    OutputProfile* profile = DataPool::getSingleton()->getOutputProfile();
    // Both conditions are needed: at the IS2 level the profile can still permit the full range of
    // colours.
    return profile->getActiveComplianceLevel() == OutputProfile::MODCA_IS2 &&
           !profile->isAllowFullRangeOfColorsForGOCA();
}

// Builds the whole order in out, which must have room for 16 bytes, and returns the number used.
// Bytes 8 to 11 give the size in bits of each component, and the values start at byte 12. RGB
// therefore ends at 15, with a length byte of 13.
int SetProcessColorOrder::fill(unsigned char* out) const
{
    std::memset(out, 0, 16);
    out[0] = GSPCOL[1];
    out[3] = space;
    int n = 12;
    switch (space) {
    case RGB:
    case CIELAB:
        out[8] = out[9] = out[10] = 8;
        std::memcpy(out + 12, c, 3);
        n = 15;
        break;
    case CMYK:
        out[8] = out[9] = out[10] = out[11] = 8;
        std::memcpy(out + 12, c, 4);
        n = 16;
        break;
    case HIGHLIGHT:
        // Colour number, then coverage and shading when given.
        out[8] = 16;
        out[12] = c[0];
        out[13] = c[1];
        n = 14;
        // A zero coverage or shading is left out, with its size staying 0, so shading alone moves
        // up to byte 14. The order ends at 14, 15 or 16 bytes.
        if (c[2] != 0) {
            out[9] = 8;
            out[n++] = c[2];
        }
        if (c[3] != 0) {
            out[10] = 8;
            out[n++] = c[3];
        }
        break;
    case STANDARD_OCA:
        out[8] = 16;
        out[12] = c[0];
        out[13] = c[1];
        n = 14;
        break;
    default:
        // No component defined: the 16 bytes of the template.
        n = 16;
        break;
    }
    out[1] = (unsigned char)(n - 2);
    return n;
}

unsigned short SetProcessColorOrder::evaluateLength()
{
    if (refusedAtLevel())
        return 0;
    // Runs the real fill into a scratch buffer, so that the length cannot drift from what
    // writeModcaP() sends.
    unsigned char bytes[16];
    return length = (unsigned short)fill(bytes);
}

int SetProcessColorOrder::write(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    if (stream == nullptr)
        return -1;
    return levelIsIS2() ? writeModcaIS2(stream, f, from) : writeModcaP(stream, f, from);
}

int SetProcessColorOrder::writeModcaIS2(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::SetProcessColorOrder::writeModcaIS2", stream, f, from);
    // A refused colour is dropped without a warning and returns 0, in step with the length of 0
    // from evaluateLength().
    if (refusedAtLevel())
        return 0;
    return writeModcaP(stream, f, from);
}

int SetProcessColorOrder::writeModcaP(DataStream* stream, unsigned short f, DNode<WritableContext>* from)
{
    traceWrite("zor::afp::SetProcessColorOrder::writeModcaP", stream, f, from);
    if (stream == nullptr)
        return -1;
    _ao_logInfo("GOCA: Set Process Color");
    unsigned char bytes[16];
    const int n = fill(bytes);
    if (_ao_logTakes(LOG_INFO)) {
        const char* title = space == RGB ? "\tRGB:" : space == CMYK ? "\tCMYK:" : space == HIGHLIGHT ? "\tHighlight:"
                            : space == CIELAB ? "\tCIELab:" : space == STANDARD_OCA ? "\tStandard OCA:" : nullptr;
        if (title != nullptr)
            _ao_logInfo(title);
        // Starts at 12 to list only the component values, not the header and sizes in front of
        // them.
        for (int i = 12; i < n; i++)
            _ao_logInfoVA("\t0x%02X", bytes[i]);
    }
    // Uses the count from fill() directly instead of going through emit(), which would work the
    // length out again.
    return stream->write(bytes, n);
}

} // namespace afp
} // namespace zor
