// The triplets that say what an object is and where it goes: its class and
// registered object identifier, its area's units and size, its position,
// the medium's orientation and overlays, and its colour.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
// Registered object identifiers, tried in this order: the first whose
// hexadecimal text occurs in the identifier's text gives the type.
struct RegisteredObject {
    // Eighteen hexadecimal digits, that is nine bytes, in each row. The text searched has at most
    // 32 digits, so a longer entry could never match.
    const char* oid;
    const char* name;
    IOBObjIdentifier code;
};

// PNG and BMP have no row here; those two types can only be found through kObjectTypeNames.
const RegisteredObject kRegisteredObjects[] = {
    {"06072B12000401010D", "EPS", IOB_EPS},
    {"06072B12000401010E", "TIFF", IOB_TIFF},
    {"06072B120004010111", "Windows DIB", IOB_WIN_DIB},
    {"06072B120004010112", "OS/2 DIB", IOB_OS2_DIB},
    {"06072B120004010113", "PCX", IOB_PCX},
    {"06072B120004010116", "GIF", IOB_GIF},
    {"06072B120004010117", "JPEG", IOB_JPEG},
    {"06072B120004010122", "PCL", IOB_PCL},
    {"06072B12000401013A", "JPEG2000", IOB_JPEG2000},
    {"06072B120004010105", "IOCA FS 10", IOB_IOCA_FS10},
    {"06072B12000401010B", "IOCA FS 11", IOB_IOCA_FS11},
    {"06072B12000401010C", "IOCA FS 45", IOB_IOCA_FS45},
    {"06072B12000401010F", "COM Setup File", IOB_COM_SETUP},
    {"06072B120004010110", "Tape Label Setup File", IOB_TAPE_LABEL_SETUP},
    {"06072B120004010114", "Color Mapping Table", IOB_COLOR_MAPPING_TABLE},
    {"06072B120004010118", "AnaStack Control Record", IOB_ANACSTACK},
    {"06072B120004010119", "PDF Single Page Object", IOB_PDF_SINGLE_PAGE},
    {"06072B12000401011A", "PDF Resource Object", IOB_PDF_RESOURCE},
    {"06072B12000401012D", "IOCA FS 42", IOB_IOCA_FS42},
    {"06072B12000401012E", "Resident Color Profile", IOB_RESIDENT_COLOR_PROFILE},
    {"06072B12000401012F", "IOCA FS 45 Tile", IOB_IOCA_FS45_TILE},
    {"06072B120004010130", "EPS With Transparency", IOB_EPS_TRANSPARENCY},
    {"06072B120004010131", "PDF With Transparency", IOB_PDF_TRANSPARENCY},
    {"06072B120004010133", "TrueType/OpenType Font", IOB_TRUETYPE},
    {"06072B120004010135", "TrueType/OpenType Font Collection", IOB_TRUETYPE_COLLECTION},
    {"06072B120004010136", "Resource Access Table", IOB_RESOURCE_ACCESS_TABLE},
    {"06072B120004010137", "IOCA FS 40", IOB_IOCA_FS40},
    {"06072B120004010138", "UP3i Print Data", IOB_UP3I_PRINT_DATA},
    {"06072B120004010139", "Color Management Resource", IOB_COLOR_MANAGEMENT_RESOURCE},
};

// Object type names that stand in for an identifier that matched no row.
const struct {
    // Compared as a whole string without regard to case, so "TIFF" matches but "TIFF 6" does not.
    // Two names, "jp2" and "jpx", lead to the same code.
    const char* name;
    IOBObjIdentifier code;
} kObjectTypeNames[] = {
    {"eps", IOB_EPS}, {"tiff", IOB_TIFF}, {"win dib", IOB_WIN_DIB}, {"os/2 dib", IOB_OS2_DIB},
    {"pcx", IOB_PCX}, {"gif", IOB_GIF},   {"jpeg", IOB_JPEG},       {"pcl", IOB_PCL},
    {"png", IOB_PNG}, {"bmp", IOB_BMP},   {"jp2", IOB_JPEG2000},    {"jpx", IOB_JPEG2000},
};

// These four field lengths add up to 88. With the 8 bytes that come before the identifier they
// make 96, the maximum that objectClassification accepts.
const int kIdentifierBytes = 16;
const int kTypeNameBytes = 32;
const int kReleaseLevelBytes = 8;
const int kCompanyNameBytes = 32;

// Two upper-case hexadecimal digits per byte.
void hexText(const unsigned char* bytes, int n, char* out)
{
    // Each call writes two digits and a terminator, and the next call overwrites that terminator.
    // The caller's buffer must therefore hold 2 * n + 1 characters: bytes 2B 12 become "2B12" and
    // need five.
    for (int i = 0; i < n; ++i)
        std::snprintf(out + 2 * i, 3, "%02X", bytes[i]);
    // Needed for n equal to 0, where the loop writes nothing and the result must still be an empty
    // string.
    out[2 * n] = '\0';
}

bool containsIgnoringCase(const char* text, const char* part)
{
    size_t n = std::strlen(part);
    // An empty text gives false without a comparison. Near the end of the text strncasecmp stops
    // at the terminator, so a part longer than the remainder is a mismatch and not an overrun.
    for (const char* p = text; *p != '\0'; ++p)
        if (strncasecmp(p, part, n) == 0)
            return true;
    return false;
}

// The colour spaces of a Color Specification: the space stored, the value
// bytes it needs and its trace name.
struct ColorSpaceRow {
    unsigned char space;
    zorGraphicObject::zorColorSpace stored;
    long valueBytes;
    const char* name;
};

const ColorSpaceRow kColorSpaces[] = {
    {0x01, zorGraphicObject::COLOR_SPACE_RGB, 3, "RGB Color Space"},
    {0x04, zorGraphicObject::COLOR_SPACE_CMYK, 4, "CMYK Color Space"},
    {0x06, zorGraphicObject::COLOR_SPACE_HIGHLIGHT, 2, "HighLight Color Space <not handled>"},
    {0x08, zorGraphicObject::COLOR_SPACE_CIELAB, 3, "CIELAB Color Space <not handled>"},
    {0x40, zorGraphicObject::COLOR_SPACE_SOCA, 2, "Standard OCA Color Space"},
};
} // namespace

// ------------------------------------------------------------ classification

void zorTripletParser::ObjectIdentifier(const char* oid, int length)
{
    // The upper limit protects the text buffer, which has room for 16 bytes as 32 digits and a
    // terminator. Rejected input and an identifier without a matching row both leave
    // objectIdentifier untouched, so the caller has to set its default first.
    if (oid == nullptr || length <= 0 || length > kIdentifierBytes)
        return;
    char text[2 * kIdentifierBytes + 1];
    hexText(reinterpret_cast<const unsigned char*>(oid), length, text);
    for (const RegisteredObject& row : kRegisteredObjects) {
        if (containsIgnoringCase(text, row.oid)) {
            trace(" Object Identifier (OID) : %s (%s)", text, row.name);
            objectIdentifier = row.code;
            return;
        }
    }
}

// Reads the fields strictly in sequence and returns at the first one that no longer fits, keeping
// what was stored up to there. The minimum length of 24 ends exactly after the identifier (2 + 1 +
// 1 + 2 + 2 + 16); the type name, release level and company name are optional tails.
void zorTripletParser::objectClassification()
{
    validateIDAndLength(__FILE__, __LINE__, 0x10, 24, 96, "Object Classification");
    trace("Object Classification Triplet (X'10')");
    if (left() < 1)
        return;
    unsigned char reserved = readByte();
    if (reserved != 0)
        trace("Warning! Reserved byte (0x%02X) is not equal to 0x00", reserved);
    if (left() < 1)
        return;
    unsigned char objectClass = readByte();
    // A bound repeating group receives a copy of the fields as they are read. Without one the
    // triplet is still traced and objectIdentifier is still set.
    if (repeatingGroup != nullptr)
        repeatingGroup->objectClass = objectClass;
    // The class only selects a trace text. An unlisted class is passed over silently, and its raw
    // value has already been stored in the group.
    switch (objectClass) {
    case 0x01: trace(" Object Class : Time-invariant Paginated Presentation Object"); break;
    case 0x10: trace(" Object Class : Time-variant Presentation Object"); break;
    case 0x20: trace(" Object Class : Execuatble Program ( Non Presentation Object)"); break;
    case 0x30: trace(" Object Class : Setup File( Non Presentation Object)"); break;
    case 0x40: trace(" Object Class : Secondary Resource"); break;
    case 0x41: trace(" Object Class : Data-object font"); break;
    default: break;
    }
    if (left() < 2)
        return;
    uint16_t reservedPair = readShort();
    if (reservedPair != 0)
        trace("Warning! Reserved bytes (0x%04X) are not equal to 0x0000", reservedPair);
    if (left() < 2)
        return;
    trace(" Structure flags of the Object : 0x%04X", readShort());
    // Must come before ObjectIdentifier, which writes only on a match. Without this reset a type
    // left by an earlier triplet would survive, and the fallback to the type name below would be
    // skipped.
    objectIdentifier = IOB_UNKNOWN;
    if (left() < kIdentifierBytes)
        return;
    // Raw bytes without a terminator, which is why the length is passed along with them
    // everywhere.
    char oid[kIdentifierBytes];
    triplet->getChars(oid, kIdentifierBytes);
    ObjectIdentifier(oid, kIdentifierBytes);
    // Writes 33 characters, 32 digits and the terminator, so the group's field must be at least
    // that large. The identifier is recorded even if no table row matched it.
    if (repeatingGroup != nullptr)
        hexText(reinterpret_cast<unsigned char*>(oid), kIdentifierBytes, repeatingGroup->objectIdentifier);
    // A triplet of 24 bytes ends here. If its identifier matched no row, the type stays
    // IOB_UNKNOWN, with neither the name lookup nor the warning below.
    if (left() < kTypeNameBytes)
        return;
    // The extra zeroed byte terminates the name even when all 32 bytes are in use. The release
    // level and company buffers below rely on the same arrangement.
    char typeName[kTypeNameBytes + 1] = {0};
    triplet->getChars(typeName, kTypeNameBytes);
    zorUtils::XlateData(typeName, kTypeNameBytes);
    // Has to precede the lookup, because strcasecmp compares the entire string and blank padding
    // would defeat every match. The release level and company name are not stripped here.
    zorUtils::stripSpaces(typeName);
    if (repeatingGroup != nullptr)
        _zor_MDRRepeatingGroup::setText(repeatingGroup->objectTypeName, typeName);
    trace(" Name of the Object Type : %s", typeName);
    // The registered identifier takes precedence: a type name that contradicts a matched
    // identifier is ignored, and the name decides only when no row matched.
    if (objectIdentifier == IOB_UNKNOWN) {
        for (const auto& row : kObjectTypeNames)
            if (strcasecmp(typeName, row.name) == 0) {
                objectIdentifier = row.code;
                break;
            }
    }
    if (objectIdentifier == IOB_UNKNOWN) {
        // Reported, not thrown: the object keeps type 0 and the page or
        // overlay that holds it is read on.
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 16,
                                zorException::SEVERITY_WARNING, true,
                                "Object Classification Triplet (X'10') without Object Identifier and Object Type");
    }
    if (left() < kReleaseLevelBytes)
        return;
    char release[kReleaseLevelBytes + 1] = {0};
    triplet->getChars(release, kReleaseLevelBytes);
    zorUtils::XlateData(release, kReleaseLevelBytes);
    if (repeatingGroup != nullptr)
        _zor_MDRRepeatingGroup::setText(repeatingGroup->releaseLevel, release);
    trace(" Release level version of the Object Type : %s", release);
    if (left() < kCompanyNameBytes)
        return;
    char company[kCompanyNameBytes + 1] = {0};
    triplet->getChars(company, kCompanyNameBytes);
    zorUtils::XlateData(company, kCompanyNameBytes);
    if (repeatingGroup != nullptr)
        _zor_MDRRepeatingGroup::setText(repeatingGroup->companyName, company);
    trace(" Name of the company: %s", company);
}

// ------------------------------------------------------------ area and position

void zorTripletParser::objectAreaMeasurementUnitsTriplet()
{
    // Eight bytes in total: two leading ones, a base byte for each axis, then a two-byte unit
    // count for each axis. All four values stay in members after the call. The resolution comes
    // from the X count alone, and integer division drops the remainder, so 1445 gives 144.
    validateIDAndLength(__FILE__, __LINE__, 0x4B, 8, "measurement Units ");
    xUnitBase = readByte();
    yUnitBase = readByte();
    xUnits = readShort();
    yUnits = readShort();
    // Whatever the base, so 2400 units per ten inches give 240.
    objectResolution = xUnits / 10;
    // One loop checks both axes. A base other than 0 or 1 produces a warning only; the base, the
    // units and the resolution have been stored by then.
    const struct {
        unsigned char base;
        const char* axis;
    } axes[] = {{xUnitBase, "X"}, {yUnitBase, "Y"}};
    for (const auto& a : axes) {
        if (a.base == 0)
            trace("Base unit for %s Axis (0x%x) : Ten inches", a.axis, a.base);
        else if (a.base == 1)
            trace("Base unit for %s Axis (0x%x) : Ten Centimetres", a.axis, a.base);
        else
            warn("Warning! Invalid value for %s base unit: 0x%x", a.axis, a.base);
    }
    trace("Object area units per unit base for X axis (XoaUnits): %d (0x%x)", xUnits, xUnits);
    trace("Object area units per unit base for Y axis (YoaUnits): %d (0x%x)", yUnits, yUnits);
}

// The size is accepted for size type 2 only. For another type sizeType already holds the rejected
// value, while objectSize keeps its earlier contents.
void zorTripletParser::objectAreaSizeTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x4C, 9, "objectAreaSizeTriplet");
    trace("Object Area Size Triplet");
    sizeType = readByte();
    if (sizeType != 2) {
        trace("Warning! Illegal Size Type: 0x%x in Object Area Size Triplet", sizeType);
        return;
    }
    // Three-byte extents of which the last two count: a larger extent is
    // taken modulo 65536.
    readByte();
    // The byte skipped before each readShort is the high byte of the extent. It has to be consumed
    // to keep the Y extent aligned: 01 00 10, which is 65552, yields 16.
    uint16_t x = readShort();
    readByte();
    uint16_t y = readShort();
    trace("Object Area Extent for X Axis: %d (0x%x)", x, x);
    trace("Object Area Extent for Y Axis: %d (0x%x)", y, y);
    // Assigned in one step after both extents have been read, so width and height come from the
    // same triplet.
    objectSize = tagSIZE{x, y};
}

void zorTripletParser::areaDefinitionTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x4D, 15, "Areadefinition");
    readByte();
    if (readByte() == 0)
        for (int i = 0; i < 4; ++i)
            readInt();
}

// The position identifier stays in descriptorPosition for use after the call. No range is checked
// here.
void zorTripletParser::descriptorPositionTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x43, 3, "Descriptor Position Triplet");
    descriptorPosition = readByte();
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Descriptor Position ID Value: %d (0x%x)", descriptorPosition, descriptorPosition);
}

// The code counts quarter turns downwards from a full circle: 1 stands for 270 degrees, 2 for 180
// and 3 for 90. The byte is kept in temporaryOrientation even if it is none of the four legal
// codes, which only the trace reports.
void zorTripletParser::lineDataObjectPositionMigrationTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x27, 3, "Line Data Object Position Migration Triplet");
    temporaryOrientation = readByte();
    trace("Line Data Object Position Migration Triplet(X'27')");
    // The degree sign is X'B0' of ISO 8859-1.
    switch (temporaryOrientation) {
    // The blank after \xB0 also ends the escape. A hexadecimal digit placed directly behind it
    // would be taken as part of the character code.
    case 0: trace("Standard page origin, 0\xB0 rotation : 0x%02X", temporaryOrientation); break;
    case 1: trace("Lower left origin, 270\xB0 rotation : 0x%02X", temporaryOrientation); break;
    case 2: trace("Lower right origin,  180\xB0 rotation : 0x%02X", temporaryOrientation); break;
    case 3: trace("Upper right origin,  90\xB0 rotation : 0x%02X", temporaryOrientation); break;
    default: trace("Warning! Illegal Temporary Orientation value : 0x%02X", temporaryOrientation); break;
    }
}

// The group number is stored before it is checked, and a value outside 1 to 8 is traced but not
// replaced. Code that uses pgprgIdentifier can therefore meet such a value.
void zorTripletParser::pagePositionInformationTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x81, 3, "Page Position Information Triplet");
    pgprgIdentifier = readByte();
    trace("Page Position Information Triplet(X'81')");
    if (pgprgIdentifier >= 1 && pgprgIdentifier <= 8)
        trace("Page Position Repeating Group Number : 0x%02X", pgprgIdentifier);
    else
        trace("Warning! Illegal Page Position Repeating Group Number : 0x%02X", pgprgIdentifier);
}

// ------------------------------------------------------------ medium

void zorTripletParser::mediumOrientationTriplet()
{
    // The orientation is traced and not stored. The legal codes are not contiguous: 2 and 3 fall
    // between the portrait and landscape pairs and count as illegal.
    validateIDAndLength(__FILE__, __LINE__, 0x68, 3, "Medium Orienation");
    unsigned char orientation = readByte();
    trace("Medium Orientation Triplet");
    trace("Orientation of the Medium Presentation Space: 0x%x", orientation);
    switch (orientation) {
    case 0: trace("Orientation : Portrait"); break;
    case 1: trace("Orientation : Landscape"); break;
    case 4: trace("Orientation : Portrait 90"); break;
    case 5: trace("Orientation : Landscape 90"); break;
    default: trace("Warning! Illegal Orientation Value"); break;
    }
}

// Nothing is stored; the eject control only chooses a log line. Two separate log requests are
// made, so the heading and the details can appear independently of each other.
void zorTripletParser::mediaEjectControlTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x45, 4, "Media Eject Control");
    // Traced under the log's own bits 0 to 3 and 8, whatever this decoder's
    // level.
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Media Eject Control Triplet");
    zorLogStream* log = zorGlobalDSPool::logWith(0x10F);
    unsigned char reserved = readByte();
    if (reserved != 0 && log != nullptr)
        log->logInfo("Warning! Illegal reserved byte (0x%02X", reserved);
    unsigned char control = readByte();
    // Placed after both reads on purpose of order: the triplet's two data bytes are consumed
    // whether or not a log is available.
    if (log == nullptr)
        return;
    switch (control) {
    case 1: log->logInfo("Eject Control (0x01): Eject to new sheet"); break;
    case 2: log->logInfo("Eject Control (0x02): Conditional eject to next partition"); break;
    case 3: log->logInfo("Eject Control (0x03): Conditional eject to next front-side partition"); break;
    case 4: log->logInfo("Eject Control (0x04): Conditional eject to next back-side partition"); break;
    default: log->logInfo("Warning! Illegal Eject Control Value: 0x%02X", control); break;
    }
}

// Unlike most checks in these methods, an illegal type or level here stops the parse with an
// exception. The length is 3 or 4 because the level byte is optional.
void zorTripletParser::pageOverlayConditionalProcessingTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x46, 3, 4, " Page Overlay Conditional Processing ");
    trace("Page Overlay Conditional processing Triplet");
    trace("Page Overlay Type: ");
    unsigned char type = readByte();
    switch (type) {
    case 0: trace("Normal"); break;
    case 1: trace("Annotation"); break;
    case 2: trace("Redaction"); break;
    default:
        // Quiet mode suppresses the line on the error stream but not the exception that follows.
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Error! Illegal Page Overlay Type: 0x%x\n", type);
        // The exception is thrown as a pointer, so a handler has to catch zorException*; a handler
        // for a reference or a value would not match.
        throw new zorException(__FILE__, __LINE__, zorException::ILLEGAL_PAGE_OVERLAY_TYPE,
                               zorException::SEVERITY_ERROR, true, (unsigned int)type, lastDataOffset());
    }
    // A triplet of length 3 ends after the type, which is legal and means that no level was given.
    if (left() < 1) {
        trace("Level of Overlay is not defined.");
        return;
    }
    // Levels 1 to 254 are accepted. 0 and 255 raise the same exception code as an illegal type,
    // with the level as the reported value.
    unsigned char level = readByte();
    if (level == 0 || level == 255)
        throw new zorException(__FILE__, __LINE__, zorException::ILLEGAL_PAGE_OVERLAY_TYPE,
                               zorException::SEVERITY_ERROR, true, (unsigned int)level, lastDataOffset());
    trace("Level of Overlay (Level): %d", level);
}

// ------------------------------------------------------------ colour

void zorTripletParser::colorSpecificationTriplet()
{
    // The fixed part takes 12 bytes: two leading ones, a reserved byte, the space, four more
    // reserved bytes and four component sizes. That leaves 2 to 4 value bytes, so a two-byte value
    // gives length 14, RGB gives 15 and CMYK gives 16.
    validateIDAndLength(__FILE__, __LINE__, 0x4E, 14, 16, "ColorSpecification");
    trace("Color Specification Triplet");
    if (readByte() != 0)
        trace("Warning! Reserved bytes not equal to 0x00\n");
    unsigned char space = readByte();
    unsigned char reserved[4] = {0, 0, 0, 0};
    if (left() >= 4)
        for (unsigned char& r : reserved)
            r = readByte();
    // One size in bits per component, in the order of the value's components. All four are present
    // even for a space with fewer components.
    unsigned char sizes[4];
    for (unsigned char& size : sizes)
        size = readByte();

    // Value bytes each space needs; an illegal space needs none.
    long needs = 0;
    // The loop runs on after a hit, which is harmless to the result because each space code occurs
    // once in the table. A null row afterwards means an illegal space.
    const ColorSpaceRow* row = nullptr;
    for (const ColorSpaceRow& r : kColorSpaces)
        if (r.space == space)
            row = &r;
    // An illegal space leaves colorSpecSpace unchanged and needs at 0. It therefore passes the
    // length check below and ends in the default case of the switch, which returns before
    // colorSpecValue is assigned.
    if (row != nullptr) {
        colorSpecSpace = row->stored;
        needs = row->valueBytes;
        trace("%s : %d (0x%02x)", row->name, space, space);
    } else {
        warn("Warning! Illegal Color Space: %d (0x%x)", space, space);
    }
    if (reserved[0] != 0 || reserved[1] != 0 || reserved[2] != 0)
        trace("Warning! Reserved bytes not equal to 0x00\n");
    for (int i = 0; i < 4; ++i)
        trace("No. of bits in Component %d: %d (0x%02x)", i + 1, sizes[i], sizes[i]);
    if (left() < needs)
        return;

    uint64_t value = 0;
    switch (space) {
    case 0x01:
    case 0x04:
    case 0x08: {
        // Four slots cover the largest space. RGB and CIELAB fill three of them, and the last
        // stays 0.
        unsigned int bytes[4] = {0, 0, 0, 0};
        for (long i = 0; i < needs; ++i) {
            // Each byte is reduced by the mask for its own declared component size before it is
            // traced or combined.
            bytes[i] = readByte() & componentMask(sizes[i]);
            trace("Color Byte %ld: 0x%02X (%d)", i + 1, bytes[i], bytes[i]);
        }
        // The two spaces are packed in opposite orders. RGB puts its first component in the lowest
        // byte, so 11 22 33 becomes 0x332211; CMYK puts its first component in the highest, so 01
        // 02 03 04 becomes 0x01020304.
        if (space == 0x01)
            value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
        else if (space == 0x04)
            value = ((uint64_t)bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
        // CIELAB is traced only: its value stays 0.
        break;
    }
    case 0x06: {
        unsigned int number = readShort() & (sizes[0] == 16 ? 0xFFFFu : 0u);
        unsigned char coverage = readByte() & (sizes[1] == 8 ? 0xFF : 0);
        unsigned char shading = readByte() & (sizes[2] == 8 ? 0xFF : 0);
        trace("Color value: 0x%04X (%d)", number, number);
        trace("Coverage percentage: 0x%02X (%d)", coverage, coverage);
        trace("Shading percentage: 0x%02X (%d)", shading, shading);
        value = number;
        // The two percentages are written for this space alone. After any other space they still
        // hold what an earlier triplet left, so they mean something only together with the
        // highlight space.
        colorPercentage = coverage;
        shadingPercentage = shading;
        break;
    }
    case 0x40: {
        // The two bytes are consumed in any case, but the number survives only if the first
        // component is declared as 16 bits. With 00 06 the result is 6 for a size of 16 and 0 for
        // a size of 8.
        unsigned int number = readShort() & (sizes[0] == 16 ? 0xFFFFu : 0u);
        trace("Color value: 0x%04X (%d)", number, number);
        value = number;
        break;
    }
    default:
        trace("Warning! Illegal Color value: 0x%08X", 0u);
        return;
    }
    // Reached only for the five spaces of the table. CIELAB arrives here as well and stores 0,
    // which replaces the value of an earlier triplet.
    colorSpecValue = value;
    if (space == 0x06)
        trace("Color value in the defined format and encoding : 0x%04X (%d)", (unsigned int)value, (int)value);
    else
        trace("Color value in the defined format and encoding : 0x%08X (%d)", (unsigned int)value, (int)value);
}

// Only the highest bit of the flag counts, so 0x80 and 0xC0 are both traced as "Do not reset". The
// flag is not stored.
void zorTripletParser::presentationSpaceResetMixingTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x70, 3, "Presentation Space Mixing");
    unsigned char flag = readByte();
    trace("Presentation Space Reset Mixing Triplet");
    trace("Background Mixing Flag: 0x%x", flag);
    trace("%s", (flag & 0x80) != 0 ? "Do not reset to the color of the Medium" : "Reset to the color of the Medium");
}

// The data is a list of two-byte pairs of keyword and rule. The lengths 2 to 10 allow for none up
// to four pairs, and an empty list is legal.
void zorTripletParser::presentationSpaceMixingRulesTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x71, 2, 10, "Presentation Space Mixing");
    while (left() >= 1) {
        // The rule byte is read even when the keyword is illegal, so that the next round starts on
        // a keyword again. Keywords 0x70 to 0x73 pass; another one draws a warning and the loop
        // goes on.
        unsigned char keyword = readByte();
        readByte(); // the rule, not checked
        if (keyword < 0x70 || keyword > 0x73)
            warn("Warning! Illegal Mixing value: 0x%x", keyword);
    }
}

// Returns string literals, so the caller must not free or modify the result. It is never null: a
// rule outside 1, 2, 3 and 255 gives the text for an illegal value.
const char* zorTripletParser::getMixingRule(unsigned char rule)
{
    switch (rule) {
    case 1: return "Overpaint";
    case 2: return "Underpaint";
    case 3: return "Blend";
    case 255: return "Default Mixing Rule";
    default: return "Illegal Mixing Value";
    }
}
