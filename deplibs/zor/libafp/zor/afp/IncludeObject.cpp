/*
 * Writes the fields that place an object, a page overlay or a page segment on a page by name. The
 * three classes share name, offsets and rotation through the base class, and each write patches a
 * copy of its own template before sending introducer and bytes. Only the general object include
 * adds triplets, which it attaches on its first write and sends after the fixed part. The rotation
 * encoding here also serves the IM image output control.
 */
#include "IncludeObject.h"

#include <cstring>

#include "DataStream.h"
#include "Logger.h"
#include "SFITemplates.h"

namespace zor {
namespace afp {

// The code is the angle times 128, so its high byte is half the degrees: 90 gives 0x2D (45), 270
// gives 0x87 (135). Other angles, such as 45, 360 or -90, are written as 0.
unsigned short IncludeObject::rotationCode(int degrees)
{
    switch (degrees) {
    case 90:
        return 0x2D00;
    case 180:
        return 0x5A00;
    case 270:
        return 0x8700;
    default:
        return 0x0000;
    }
}

// Fills three bytes from at onwards, so neighbouring offsets lie three apart. 300 becomes
// X'00012C'.
void IncludeObject::putOffset(unsigned char* at, short value)
{
    // Sign-extended, as readers take the three bytes as one signed number:
    // -10 is X'FFFFF6'.
    put24(at, (unsigned long)(long)value & 0xFFFFFFUL);
}

IncludeObject::IncludeObject(const char* name, short xOffset, short yOffset, short rotation)
    : xOffset(xOffset), yOffset(yOffset), rotation(rotation)
{
    _ao_logDebugInfo("zor::afp::IncludeObject::IncludeObject");
    setName(name);
    // Starts the length at the fixed part's size. The derived constructors run later and replace
    // it with the size of their own template.
    setTotalLength(sizeof SFI_IOB);
}

int IncludeObject::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::IncludeObject::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // The triplets are attached once, with the values of the first write; a repeated write sends
    // the same ones instead of adding them again. Classification and mapping option are always
    // present.
    if (!tripletsAttached) {
        tripletsAttached = true;
        addTriplet(new ObjectClassificationTriplet(objectType));
        // One nonzero value is enough for the triplet, which then carries all four, zeros
        // included. The area size below works alike: sizes 0 and 500 are both sent.
        if (xoaBase != 0 || yoaBase != 0 || xoaUnits != 0 || yoaUnits != 0)
            addTriplet(new MeasurementUnitsTriplet(xoaBase, yoaBase, xoaUnits, yoaUnits));
        if (xoaSize != 0 || yoaSize != 0)
            addTriplet(new ObjectAreaSizeTriplet(sizeType, xoaSize, yoaSize));
        addTriplet(new MappingOptionTriplet(mappingOption));
    }
    unsigned char bytes[sizeof SFI_IOB];
    std::memcpy(bytes, SFI_IOB, sizeof bytes);
    // Read only now, after the triplets have been attached, since the length field has to cover
    // them as well.
    put16(bytes, getTotalLength());
    // 0x40 is the EBCDIC blank: bytes that a short name does not fill stay blank.
    std::memset(bytes + 8, 0x40, 8);
    putName(bytes + 8);
    bytes[16] = 0x00;
    bytes[17] = 0x92; // other object data
    putOffset(bytes + 18, xOffset);
    putOffset(bytes + 21, yOffset);
    // These come from the two orientation values, not from the rotation given to the constructor,
    // which the page overlay uses.
    put16(bytes + 24, rotationCode(xOrientation));
    put16(bytes + 26, rotationCode(yOrientation));
    putOffset(bytes + 28, xContentOrigin);
    putOffset(bytes + 31, yContentOrigin);
    bytes[34] = refCoordinateSystem;
    // The order is fixed: introducer, fixed part, then the triplets that the length already
    // counts.
    writeIntroducer(stream, flags);
    int result = stream->write(bytes, (int)sizeof bytes);
    _ao_logInfoVA("Include Object: %s", getName() != nullptr ? getName() : "");
    _ao_logInfoVA("XOffset : %d", xOffset);
    _ao_logInfoVA("YOffset : %d", yOffset);
    int last = writeTriplets(stream, flags);
    return last != -1 ? last : result;
}

IncludePageOverlay::IncludePageOverlay(const char* name, short xOffset, short yOffset, short rotation)
    : IncludeObject(name, xOffset, yOffset, rotation)
{
    setTotalLength(sizeof SFI_IPO);
}

int IncludePageOverlay::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::IncludePageOverlay::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    unsigned char bytes[sizeof SFI_IPO];
    // The length bytes stay as in the template, because this field is written without triplets.
    std::memcpy(bytes, SFI_IPO, sizeof bytes);
    std::memset(bytes + 8, 0x40, 8);
    putName(bytes + 8);
    // Name in bytes 8 to 15, offsets in 16 to 18 and 19 to 21, rotation in 22 and 23.
    putOffset(bytes + 16, getXOffSet());
    putOffset(bytes + 19, getYOffSet());
    put16(bytes + 22, rotationCode(getRotation()));
    writeIntroducer(stream, flags);
    _ao_logInfoVA("Include Page Overaly : %s", getName() != nullptr ? getName() : "");
    _ao_logInfoVA("XOffset : %d", getXOffSet());
    _ao_logInfoVA("YOffset : %d", getYOffSet());
    return stream->write(bytes, (int)sizeof bytes);
}

// A page segment include carries no rotation: the base gets 0, and write leaves it out.
IncludePageSegment::IncludePageSegment(const char* name, short xOffset, short yOffset)
    : IncludeObject(name, xOffset, yOffset, 0)
{
    setTotalLength(sizeof SFI_IPS);
}

int IncludePageSegment::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::IncludePageSegment::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    unsigned char bytes[sizeof SFI_IPS];
    std::memcpy(bytes, SFI_IPS, sizeof bytes);
    std::memset(bytes + 8, 0x40, 8);
    putName(bytes + 8);
    // Same places as in the page overlay field, but nothing is patched after byte 21.
    putOffset(bytes + 16, getXOffSet());
    putOffset(bytes + 19, getYOffSet());
    writeIntroducer(stream, flags);
    _ao_logInfoVA("Include Page Segment : %s", getName() != nullptr ? getName() : "");
    _ao_logInfoVA("XOffset : %d", getXOffSet());
    _ao_logInfoVA("YOffset : %d", getYOffSet());
    return stream->write(bytes, (int)sizeof bytes);
}

} // namespace afp
} // namespace zor
