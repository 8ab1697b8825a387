/*
 * Turns five triplet types into bytes. Each write copies a constant template into a stack buffer,
 * puts the object's values at fixed positions over it and hands the buffer to emit(). The
 * refuses() check comes first: when it returns true, write ends with -1 before anything is built.
 * Only the ROI triplet varies in length and owns heap memory; the other four send their whole
 * template size.
 */
#include "PageMapTriplets.h"

#include <cstring>

#include "DataStream.h"
#include "Logger.h"

namespace zor {
namespace afp {

ROITriplet::~ROITriplet() { delete[] name; }

// The copy is made before the old name is freed, so passing the object's own name works and a
// failed allocation leaves the old name in place. The n + 1 bytes include the terminator that
// strlen in write() relies on.
void ROITriplet::setObjectName(const char* text)
{
    char* copy = nullptr;
    if (text != nullptr) {
        size_t n = std::strlen(text);
        copy = new char[n + 1];
        std::memcpy(copy, text, n + 1);
    }
    delete[] name;
    name = copy;
}

int ROITriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::ROITriplet::write", "\tStream or valuelength = (NULL", true))
        return -1;
    _ao_logInfo("Resource Object Include Triplet");
    unsigned char bytes[sizeof TRP_ROI];
    std::memcpy(bytes, TRP_ROI, sizeof bytes);
    // Keeps the template's first two bytes and clears the rest, so a missing or short name is
    // padded without further work.
    std::memset(bytes + 2, 0, sizeof bytes - 2);
    bytes[2] = objectType;
    if (name != nullptr) {
        size_t n = std::strlen(name);
        // OVERLAY123 is cut to OVERLAY1; an uncut name would run into the offsets that start at
        // byte 11.
        if (n > 8)
            n = 8;
        std::memcpy(bytes + 3, name, n);
        toEbcdic(bytes + 3, (int)n);
    }
    put16(bytes + 11, (unsigned short)iOffset);
    put16(bytes + 13, (unsigned short)bOffset);
    if (orientation != NO_ORIENTATION)
        put16(bytes + 15, orientation);
    // A triplet never attached to a field has not had its length evaluated.
    unsigned char n = length == 17 || length == 19 ? length : evaluateLength();
    bytes[0] = n;
    return emit(stream, bytes, n);
}

int MDTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::MDTriplet::write", "\tStream or valuelength = (null)", true))
        return -1;
    _ao_logInfo("Margin Definition Triplet");
    unsigned char bytes[sizeof TRP_MD];
    std::memcpy(bytes, TRP_MD, sizeof bytes);
    std::memset(bytes + 2, 0, sizeof bytes - 2);
    // unsigned long can be 64 bits wide; the mask drops the upper half, so X'10000002D' goes out
    // as X'2D'.
    put32(bytes + 2, textOrientation & 0xFFFFFFFFUL);
    put16(bytes + 6, left);
    put16(bytes + 8, top);
    put16(bytes + 10, right);
    put16(bytes + 12, bottom);
    return emit(stream, bytes, sizeof bytes);
}

int PCCTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::PCCTriplet::write", "\tStream or valuelength = (null)", true))
        return -1;
    _ao_logInfo("Page Count Control Triplet");
    unsigned char bytes[sizeof TRP_PCC];
    std::memcpy(bytes, TRP_PCC, sizeof bytes);
    // This also sets the reserved byte 4, which no later line touches.
    std::memset(bytes + 2, 0, sizeof bytes - 2);
    put16(bytes + 2, pageNumber);
    // Byte 4 is reserved: the AFP input skips it and reads the count control
    // and flags after it.
    bytes[5] = (unsigned char)countControl;
    bytes[6] = countFlags;
    return emit(stream, bytes, sizeof bytes);
}

int POCPTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::POCPTriplet::write", "\tStream or Data = (NULL)", true))
        return -1;
    unsigned char bytes[sizeof TRP_POCP];
    std::memcpy(bytes, TRP_POCP, sizeof bytes);
    // No clearing step is needed: type and level fill both bytes after the template's first two.
    bytes[2] = (unsigned char)overlayType;
    bytes[3] = level;
    return emit(stream, bytes, sizeof bytes);
}

int RUATriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::RUATriplet::write", "\tStream or Data = (NULL)", true))
        return -1;
    unsigned char bytes[sizeof TRP_RUA];
    std::memcpy(bytes, TRP_RUA, sizeof bytes);
    bytes[2] = (unsigned char)frequency;
    return emit(stream, bytes, sizeof bytes);
}

} // namespace afp
} // namespace zor
