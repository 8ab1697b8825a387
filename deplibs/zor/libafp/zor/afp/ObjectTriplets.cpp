/*
 * Turns each triplet object into its bytes on a stream. A write method first answers a call it
 * cannot serve with -1, then fills a local copy of the triplet's template with the object's
 * values, logs them and returns what emit gives back. Three of the methods also let the length
 * member, which evaluateLength sets, decide how many bytes go out, so evaluateLength belongs
 * before write. The classification triplet looks up one byte of its identifier in a table indexed
 * by object type.
 */
#include "ObjectTriplets.h"

#include <cstring>

#include "DataStream.h"
#include "Logger.h"

namespace zor {
namespace afp {

namespace {

const char* const lengthlessStream = "\tStream or valuelength = (NULL";

} // namespace

int MeasurementUnitsTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::MeasurementUnitsTriplet::write", lengthlessStream, true))
        return -1;
    unsigned char bytes[sizeof TRP_MEU];
    std::memcpy(bytes, TRP_MEU, sizeof bytes);
    // Bytes 0 and 1 stay as the template has them; the object's own values start at byte 2.
    bytes[2] = xBase;
    bytes[3] = yBase;
    put16(bytes + 4, xUnits);
    put16(bytes + 6, yUnits);
    _ao_logInfo("MeasurementUnits Triplet");
    _ao_logInfoVA("X-axis Unit Base : %d", xBase);
    _ao_logInfoVA("Y-axis Unit Base : %d", yBase);
    _ao_logInfoVA("Unit per unit base for X-axis : %d", xUnits);
    _ao_logInfoVA("Unit per unit base for Y-axis : %d", yUnits);
    // A length below the buffer size shortens the output. A larger one is capped at the buffer, so
    // emit is never given a count that runs past the end of bytes.
    return emit(stream, bytes, length < sizeof bytes ? length : (int)sizeof bytes);
}

int ObjectAreaSizeTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::ObjectAreaSizeTriplet::write", lengthlessStream, true))
        return -1;
    unsigned char bytes[sizeof TRP_OAS];
    std::memcpy(bytes, TRP_OAS, sizeof bytes);
    bytes[2] = sizeType;
    // Each extent takes three bytes, 3 to 5 and 6 to 8. Only the low two are set here and for
    // ySize below; the high bytes 3 and 6 keep the template's value.
    put16(bytes + 4, xSize);
    put16(bytes + 7, ySize);
    _ao_logInfo("ObjectAreaSize Triplet");
    _ao_logInfoVA("Object area extent for X-axis : %d", xSize);
    _ao_logInfoVA("Object area extent for Y-axis : %d", ySize);
    return emit(stream, bytes, length < sizeof bytes ? length : (int)sizeof bytes);
}

int DescriptorPositionTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::DescriptorPositionTriplet::write", lengthlessStream, true))
        return -1;
    // Only the first two template bytes are taken over; the id follows them, and unlike the
    // triplets above the count passed to emit does not depend on length.
    unsigned char bytes[sizeof TRP_DP] = {TRP_DP[0], TRP_DP[1], positionId};
    _ao_logInfo("DescriptorPosition Triplet");
    _ao_logInfoVA("DescriptorPosition Id: %d", positionId);
    return emit(stream, bytes, (int)sizeof bytes);
}

int MappingOptionTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::MappingOptionTriplet::write", lengthlessStream, false))
        return -1;
    unsigned char bytes[sizeof TRP_MO] = {TRP_MO[0], TRP_MO[1], option};
    _ao_logInfo("MappingOptionTriplet");
    _ao_logInfoVA("Map Value : %d", option);
    return emit(stream, bytes, (int)sizeof bytes);
}

namespace {

// The component ends the object identifier in the triplet; the label goes only to the log.
struct Classification {
    unsigned char component;
    const char* label;
};

// Indexed by the object type, 1 to 21.
const Classification classifications[] = {
    {0x0D, "Encapsulated Post Script"},
    {0x0E, "TIFF"},
    {0x0F, "COM Set-up File"},
    {0x10, "Tape Label Set-up File"},
    {0x11, "Device Independent Bit Map( DIB),Windowa Version"},
    {0x12, "Device Independent Bit Map( DIB),OS/2 PM Version"},
    {0x13, "Paintbrush Picture File Format( PCX )"},
    {0x14, "Color Mapping Table( CMT )"},
    {0x16, "Graphics Interchange Format( GIF )"},
    {0x17, "JPEG File Interchange Format( JIFIF )"},
    {0x18, "Anacomp Anastak Control Record"},
    {0x19, "Portable Document Format(PDF) Single Page Object"},
    {0x1A, "Portable Document Format(PDF) Resource Object"},
    {0x22, "PCL Page Object"},
    {0x2E, "Resident Color Profile Resource Object"},
    {0x2F, "IOCA Tile Resource"},
    {0x30, "Encapsulated Postscript (EPS) Object with Transparency"},
    {0x31, "Portable Document Format (PDF) Single Page with Transparency"},
    {0x33, "True Type/Open Type Font Resource Object"},
    {0x35, "True Type/Open Type Collection Resource Object"},
    {0x36, "Resource Access Table( RAT )"},
};

// The encoded identifier 1.3.18.0.4.1.1 (tag 6, length 7) before nn.
const unsigned char objectIdPrefix[8] = {0x06, 0x07, 0x2B, 0x12, 0x00, 0x04, 0x01, 0x01};

} // namespace

void ObjectClassificationTriplet::setObjectType(ObjectType type)
{
    _ao_logDebugInfo("zor::afp::ObjectClassificationTriplet::setObjectType");
    objectType = type;
}

// Returning 0 agrees with write, which puts out nothing for an unclassified object, so a sum of
// lengths does not count bytes that never come.
unsigned char ObjectClassificationTriplet::evaluateLength()
{
    if (objectType == OT_NONE)
        return 0;
    return length = sizeof TRP_OC;
}

int ObjectClassificationTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    // An unclassified triplet gives -1 just as a null stream does, so the result alone does not
    // tell the two apart.
    if (objectType == OT_NONE || stream == nullptr)
        return -1;
    // Types count from 1 and the table from 0: OT_JFIF is 10, so it reads entry 9 and gets
    // component X'17'. A new type needs its row at the matching place.
    int index = (int)objectType - 1;
    // A number outside the enum can still be cast to ObjectType. It then gets component 0 and an
    // empty label instead of a read outside the table.
    bool known = index >= 0 && index < (int)(sizeof classifications / sizeof classifications[0]);
    unsigned char bytes[sizeof TRP_OC];
    std::memcpy(bytes, TRP_OC, sizeof bytes);
    bytes[3] = objectClass;
    put16(bytes + 6, structureFlags);
    // The prefix fills bytes 8 to 15 and the component byte 16. The length 7 inside the prefix
    // counts its last six bytes plus that component.
    std::memcpy(bytes + 8, objectIdPrefix, sizeof objectIdPrefix);
    bytes[16] = known ? classifications[index].component : 0x00;
    _ao_logInfo("Object Classification Triplet : ");
    _ao_logInfoVA("Object Type : %s", known ? classifications[index].label : "");
    return emit(stream, bytes, (int)sizeof bytes);
}

int MediumOrientationTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::MediumOrientationTriplet::write", "\tStream is (null) or Length is zero", true))
        return -1;
    unsigned char bytes[sizeof TRP_MOT] = {TRP_MOT[0], TRP_MOT[1], (unsigned char)orientation};
    _ao_logInfo("Medium Orientation Triplet");
    _ao_logInfoVA("\tMedium Orientation: %d", (int)orientation);
    return emit(stream, bytes, (int)sizeof bytes);
}

namespace {

// Picks the log format for a resource type. Every format, the default too, must hold exactly one
// %d, because the type is passed as the single argument. An unknown type changes only the log
// line; its byte is still written.
const char* rotLine(unsigned char type)
{
    switch (type) {
    case 0x03: return "Graphics Object: %d";
    case 0x05: return "Bar Code Object: %d";
    case 0x06: return "Image Object: %d";
    case 0x40: return "Font Character Set Object: %d";
    case 0x41: return "Code Page Object: %d";
    case 0x42: return "Coded Font Object: %d";
    case 0x92: return "Object Container: %d";
    case 0xA8: return "Document Object: %d";
    case 0xFB: return "Page Segment Object: %d";
    case 0xFC: return "Overlay Object: %d";
    case 0xFD: return "PageDef Object: %d";
    case 0xFE: return "FormDef Object: %d";
    default: return "Invalid type: %d";
    }
}

} // namespace

int ROTTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::ROTTriplet::write", "\tStream or Data = (NULL)", true))
        return -1;
    unsigned char bytes[sizeof TRP_ROT];
    std::memcpy(bytes, TRP_ROT, sizeof bytes);
    bytes[2] = resourceType;
    _ao_logInfoVA(rotLine(resourceType), resourceType);
    return emit(stream, bytes, length < sizeof bytes ? length : (int)sizeof bytes);
}

} // namespace afp
} // namespace zor
