// The repeating groups that map fonts and data-object resources: a Map Coded
// Font group fills one zorMapCodedFont, a Map Data Resource group fills one
// _zor_MDRRepeatingGroup and is checked for a complete name.
#include <cstdio>
#include <cstring>
#include <vector>

#include "zorAFPParser.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
// Mask bits of the Map Coded Font walk.
const struct {
    unsigned char id;
    // The bit that stands for the identifier in the callers' masks. It does not follow from the
    // identifier's value: X'24' is bit 12 but X'25' is bit 17. A changed row must be matched by
    // the callers that build the masks.
    long bits;
} kMCFRows[] = {
    {0x01, 1L << 0},  {0x02, 1L << 1},  {0x1D, 1L << 28}, {0x1F, 1L << 15}, {0x20, 1L << 16},
    {0x24, 1L << 12}, {0x25, 1L << 17}, {0x26, 1L << 18}, {0x50, 1L << 19}, {0x5D, 1L << 20},
};

// Name types that the walks treat specially. Under X'84' the triplet carries numbers or a
// reference that needs no object classification.
const unsigned char kFQNGlobalId = 0x84;
// Types X'CE' and X'DE' both name a resource and both oblige the group to carry an Object
// Classification triplet.
const unsigned char kFQNOtherData = 0xCE;
const unsigned char kFQNExternal = 0xDE;
// Does not count as a name for the group; it supplies the internal reference that a data-object
// font may need.
const unsigned char kFQNInternal = 0xBE;
// The object class at which parseMDRRepeatingTriplets asks for the internal reference.
const unsigned char kDataObjectFont = 0x41;
// Font sizes from 32768 on are not valid (the top bit is reserved).
const uint16_t kLargestFontSize = 32767;

// Indexed directly by the weight byte, 0 to 9. The bound of 10 is written out where the table is
// used, so both must change together; the same holds for kWidthNames.
const char* const kWeightNames[] = {
    "Font Width Not Specified", "Font Width:Ultra-light", "Font Width:Extra-light", "Font Width:Light",
    "Font Width:Semi-light", "Font Width:Medium (normal)", "Font Width:Semi-bold", "Font Width:Bold",
    "Font Width:Extra-bold", "Font Width:Ultra-bold",
};
const char* const kWidthNames[] = {
    "Width to Height Ratio Not Specified", "Width to Height Ratio: Ultra-condensed ",
    "Width to Height Ratio: Extra-condensed ", "Width to Height Ratio: Condensed ",
    "Width to Height Ratio: Semi-condensed ", "Width to Height Ratio: Medium (normal) ",
    "Width to Height Ratio: Semi-expanded ", "Width to Height Ratio: Expanded ",
    "Width to Height Ratio: Extra-expanded ", "Width to Height Ratio: Ultra-expanded ",
};

// Half a size in 1440ths of an inch, rounded: the unit the fonts keep.
int halfOf(uint16_t size)
{
    // A size of 240, a sixth of an inch, becomes 120.
    return (int)zorUtils::round(size * 0.5);
}

// Runs a cleanup when the walk leaves, by return or by exception.
template <class F> struct ScopeExit {
    F cleanup;
    // A destructor does not let exceptions out by default, so a cleanup that throws would end the
    // program. The cleanups here merely set a pointer to null.
    ~ScopeExit() { cleanup(); }
};
// The result has to be kept in a named variable. A discarded one would be destroyed at the end of
// the statement and run the cleanup at once.
template <class F> ScopeExit<F> onExit(F f)
{
    return ScopeExit<F>{f};
}
} // namespace

// ------------------------------------------------------------ Map Coded Font

void zorTripletParser::MCF_Triplets(long mandatory, long optional, long length, zorStructuredField* sf,
                                    zorMapCodedFont* font)
{
    // Comes before the font check, so a call without a font still drops the results of the
    // previous walk.
    initialize();
    if (font == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_MAP_CODED_FONT,
                               zorException::SEVERITY_ERROR, true);
    // The handlers reach the font through this member, not through a parameter. They test it for
    // null because outside this walk it is not bound, and then they just trace.
    mappedCodedFont = font->clear();
    // Handlers can throw, for example on an illegal resource type. The guard unbinds the font on
    // that path too, so the parser does not keep a pointer to a font its caller may delete.
    auto unbind = onExit([this] { mappedCodedFont = nullptr; });
    field = sf;
    // Without a field the font has already been cleared, and the required triplets are not asked
    // for.
    if (sf == nullptr)
        return;
    // Computed once, before the first triplet is read, because it is counted from the cursor,
    // which the walk then moves.
    const long groupEnd = groupEndFrom(length);
    // length counts down by the length byte of each triplet: a group of 20 bytes with triplets of
    // 10, 4 and 6 goes to 10, 6 and 0. groupEnd is the second limit, which a triplet may not
    // cross.
    while (length > 0) {
        triplet = nextGroupTriplet(groupEnd);
        // Leaves before the test for required triplets, so a group that breaks off ends with a
        // warning, not with E009.
        if (triplet == nullptr) {
            warn("No Triplet to process in MCF_Triplets()");
            return;
        }
        // Subtracted before the validity test, so that the continue below has also used up its
        // bytes and the loop moves on.
        length -= triplet->getTripletLength();
        unsigned char id = triplet->getTripletID();
        // An invalid triplet is skipped and the walk goes on with the next one. The Map Data
        // Resource walk gives up its group in that case.
        if (!triplet->isValidTriplet()) {
            warn("Invalid Triplet to process in MCF_Triplets()");
            continue;
        }
        // Stays 0 for an identifier without a row. Such a triplet matches neither mask, clears
        // nothing and draws both warnings, the illegal and the unexpected one.
        long bits = 0;
        for (const auto& row : kMCFRows)
            if (row.id == id)
                bits = row.bits;
        // Has to be settled before the bit is cleared from mandatory. If X'02' (bit 1, value 2) is
        // required but not optional, the first one turns mandatory from 2 to 0, and a second one
        // is then reported as unexpected. Bits in optional are not cleared, so optional triplets
        // may repeat.
        bool expected = (mandatory & bits) != 0 || (optional & bits) != 0;
        mandatory &= ~bits;
        switch (id) {
        case 0x01: codedGraphicCharacterSetGlobalIdentifierTriplet(); break;
        case 0x02: MCFFullyQualifiedNameTriplet(); break;
        case 0x1D: MCFTextOrientationTriplet(); break;
        case 0x1F: MCFFontDescriptorSpecificationTriplet(); break;
        case 0x20: MCFFontCodedGraphicCharacterSetGlobalIdTriplet(); break;
        case 0x24: MCFResourceLocalIdentifierTriplet(); break;
        case 0x25: MCFResourceSectionNumberTriplet(); break;
        case 0x26: MCFCharacterRotationTriplet(); break;
        case 0x50: MCFEncodingSchemeIDTriplet(); break;
        case 0x5D: MCFFontHorizontalScaleTriplet(); break;
        default: warn("Warning! Illegal Triplet: 0x%x", id); break;
        }
        // The handler has run by now, so the data of an unexpected triplet is in the font all the
        // same. The warning does not undo it.
        if (!expected)
            warn("Warning! Unexpected Triplet: 0x%x", id);
    }
    // A bit still set here belongs to a required triplet that did not occur in the group.
    if (mandatory != 0)
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_MANDATORY_TRIPLET,
                               zorException::SEVERITY_ERROR, true, (unsigned int)sf->getOffsetInFile());
}

// Decodes one of two layouts, chosen by the type byte: four 16-bit numbers under X'84', or an
// EBCDIC name under the other types. The type also selects which field of the font receives the
// name. Without a bound font everything is still read and traced.
void zorTripletParser::MCFFullyQualifiedNameTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x02, 5, 254, "MCF Fully Qualified Name");
    trace("MCF Fully Qualified Name Triplet");
    unsigned char type = readByte();
    unsigned char format = readByte();
    trace("FQNType: 0x%02x", type);
    // The format byte affects the trace alone. Whatever it says, the bytes that follow are decoded
    // according to the type.
    switch (format) {
    case 0x00: trace("FQNFormat: 0x00 (Character string)"); break;
    case 0x10: trace("FQNFormat: 0x10 (OID)"); break;
    case 0x20: trace("FQNFormat: 0x20 (URL)"); break;
    default: trace("Warning! Invalid FQNFormat (0x%02X)", format); break;
    }
    zorMapCodedFont* font = mappedCodedFont;
    // The four numbers take 8 bytes. With fewer, nothing is read and the font is left as it was,
    // so it cannot end up with half a set of ids.
    if (type == kFQNGlobalId) {
        // Global ids in place of names: GCSGID, CPGID, FGID and the size.
        if (left() < 8) {
            trace("Fully Qunalified Name is less than eight bytes %d", (int)left());
            return;
        }
        uint16_t gcsgidValue = readShort();
        uint16_t cpgidValue = readShort();
        uint16_t fgid = readShort();
        uint16_t size = readShort();
        trace("Graphic Character Set Global Identifier (GCSGID): %d", gcsgidValue);
        trace("Code Page Global Identifier (CPGID): %d", cpgidValue);
        trace("Font Typeface Global ID (FGID): %d", fgid);
        trace("Horizontal font size in 1440ths of an inch: %d", size);
        if (font == nullptr)
            return;
        // Set without looking at the present width, whereas the font descriptor fills in a width
        // just where it is still 0. A size other than 0 given here therefore wins in either order
        // of the two triplets.
        font->setFontWidth(halfOf(size));
        // A 16-bit number has at most five digits, so 65535 and its terminator take 6 of the 8
        // characters. There are no leading zeros: 37 becomes "37". The buffer is used again for
        // the next id and is gone on return, so the setters must not keep the pointer.
        char text[8];
        std::snprintf(text, sizeof text, "%u", cpgidValue);
        font->setCPGID(text);
        std::snprintf(text, sizeof text, "%u", fgid);
        font->setFGID(text);
        std::snprintf(text, sizeof text, "%u", gcsgidValue);
        font->setGCSGID(text);
        return;
    }
    int n = (int)left();
    // The extra zero byte ends the string. With no bytes left the name is the empty string, not an
    // invalid pointer.
    std::vector<char> name((size_t)n + 1, '\0');
    if (n > 0)
        triplet->getChars(name.data(), n);
    // Translation has to come before stripping: a blank is X'40' in EBCDIC, which is '@' in ASCII,
    // and stripSpaces gets no length but depends on the ending zero.
    zorUtils::XlateData(name.data(), n);
    zorUtils::stripSpaces(name.data());
    const char* text = name.data();
    switch (type) {
    case 0x85:
        trace("Code Page Name Reference: %s", text);
        if (font != nullptr)
            font->setCodePageNameReference(text);
        break;
    case 0x86:
        trace("Font Character Set Name Reference: %s", text);
        if (font != nullptr)
            font->setFontCharacterSetNameReference(text);
        break;
    case 0x8E:
        trace("Coded Font Name Reference: %s", text);
        if (font != nullptr)
            font->setCodedFontNameReference(text);
        break;
    case 0x07:
        trace("Font Family Name: %s", text);
        if (font != nullptr)
            font->setFontFamilyName(text);
        break;
    case 0x08:
        trace("Font TypeFace Name: %s", text);
        if (font != nullptr)
            font->setFontTypeFaceName(text);
        break;
    // The name has been read but is not stored, and the walk goes on.
    default: warn("Warning! Invalid type in Fully Qualified Name: 0x%x", type); break;
    }
}

void zorTripletParser::MCFTextOrientationTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x1D, 6, "MCFTextOrientationTriplet");
    trace("MCF Text Orientation Triplet");
    const char* axes[] = {"I Axis Text Orientation: ", "B Axis Text Orientation: "};
    for (const char* axis : axes) {
        uint16_t rotation = readShort();
        // A negative result marks a value that is no valid angle. The loop still goes on, so a bad
        // first axis does not hide the second.
        int degrees = zorAFPParser::getAngleInDegress(rotation);
        if (degrees < 0)
            warn("Warning! Invalid Character Rotation: 0x%x", rotation);
        else
            trace("%s%d Degrees", axis, degrees);
    }
}

// The length runs from 9 to 20 because the tail is optional. The length byte, the identifier,
// weight, width and two sizes make 8 bytes, the design flags 9, ten skipped bytes 19 and the usage
// flags 20. A shorter triplet leaves the later fields of the font untouched.
void zorTripletParser::MCFFontDescriptorSpecificationTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x1F, 9, 20, "MCF Font Descriptor Specification");
    trace("MCF Font Descriptor Specification Triplet ");
    unsigned char weight = readByte();
    unsigned char width = readByte();
    uint16_t vertical = readShort();
    uint16_t horizontal = readShort();
    // The comparison guards the table lookup, since the byte can be as high as 255. The next line
    // does the same for the width.
    trace("%s", weight < 10 ? kWeightNames[weight] : "Invalid Font Width");
    trace("%s", width < 10 ? kWidthNames[width] : "Invalid Width to Height Ratio");
    if (vertical > kLargestFontSize)
        trace("Invalid Vertical Font Size: %d", vertical);
    else
        trace("Specifies vertical font size in 1440ths of an inch: %d", vertical);
    if (horizontal > kLargestFontSize)
        trace("Invalid Horizontal Font Size: %d", horizontal);
    else
        trace("Specifies horizontal font size in 1440ths of an inch: %d", horizontal);
    zorMapCodedFont* font = mappedCodedFont;
    if (font != nullptr) {
        // Stored as read, whatever the trace says of their validity.
        font->setFontThickness(weight);
        font->setWidthToHeightRatio(width);
        // MCFFontHorizontalScaleTriplet divides by this height, so in the group this triplet has
        // to come before X'5D' for the scale factor to be set.
        font->setFontHeight(halfOf(vertical));
        // A global-id name earlier in the group gave the width already.
        if (font->getFontWidth() == 0)
            font->setFontWidth(halfOf(horizontal));
    }
    if (left() < 1)
        return;
    unsigned char designFlags = readByte();
    if (font != nullptr)
        font->setFontDsFlags(designFlags);
    // Flags without the full ten bytes behind them mean that there can be no usage flags either.
    if (left() < 10)
        return;
    triplet->skipBytes(10);
    if (left() < 1)
        return;
    unsigned char usageFlags = readByte();
    if (font != nullptr)
        font->setFontEnvironFlags(usageFlags);
}

// Used by both walks. A first word of 0 marks the second as a CCSID: 0 and 1200 mean CCSID 1200.
// Any other first word is a GCSGID, and the second is its code page.
void zorTripletParser::MCFFontCodedGraphicCharacterSetGlobalIdTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x20, 6, "Font Coded Graphic Character Set Global Identifier");
    uint16_t first = readShort();
    uint16_t second = readShort();
    trace("Font Coded Graphic Character Set Global Identifier Triplet X'20'");
    if (first == 0) {
        trace(" Format: CCSID");
        trace(" CCSID: %d", second);
    } else {
        trace(" Format: GCSGID/CPGID");
        trace(" GCSGID: %d", first);
        trace(" CPGID: %d", second);
    }
    // Bound during a Map Data Resource walk; in a Map Coded Font walk the values are traced and
    // not stored. Both words are kept as read, so a gcsgid of 0 tells the reader of the group that
    // cpgid holds a CCSID.
    if (repeatingGroup != nullptr) {
        repeatingGroup->gcsgid = first;
        repeatingGroup->cpgid = second;
    }
}

// Checks the resource type before it takes the local id. The type itself is not kept; the font
// receives just the id.
void zorTripletParser::MCFResourceLocalIdentifierTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x24, 4, "MCF Resource Local Identifier");
    trace("Resource Local Identifier Triplet");
    unsigned char type = readByte();
    switch (type) {
    case 0: trace("Resource type: 0x00 (Usage Dependent)"); break;
    case 2: trace("Resource type: 0x02 (Page Overlay)"); break;
    case 5: trace("Resource type: 0x05 (Coded Font)"); break;
    case 7: trace("Resource type: 0x07 (Color Attribute Table)"); break;
    default:
        trace("Invalid resource type: 0x%02X", type);
        // Ends the whole group: the exception passes through MCF_Triplets, whose guard unbinds the
        // font. The local id has not been stored at this point.
        throw new zorException(__FILE__, __LINE__, zorException::ILLEGAL_MCF_RESOURCE_TYPE,
                               zorException::SEVERITY_ERROR, true, lastDataOffset());
    }
    unsigned char localId = readByte();
    if (mappedCodedFont != nullptr)
        mappedCodedFont->setResourceLocalID(localId);
    trace("Resource local id: 0x%02X", localId);
}

// The section number is read for the trace and does not reach the font.
void zorTripletParser::MCFResourceSectionNumberTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x25, 3, "MCFResourceSectionNumberTriplet");
    unsigned char section = readByte();
    trace("MCF Resource Section Number Triplet");
    trace("Resource Section Number: 0x%x", section);
}

void zorTripletParser::MCFCharacterRotationTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x26, 4, "MCFCharacterRotationTriplet");
    uint16_t rotation = readShort();
    int degrees = zorAFPParser::getAngleInDegress(rotation);
    if (degrees < 0) {
        warn("Warning! Invalid Character Rotation: 0x%x", rotation);
        // An invalid rotation is stored as 0 degrees, so the negative marker is not cast to
        // unsigned short and kept as a large angle.
        degrees = 0;
    } else {
        trace("Character Rotation: %d Degrees", degrees);
    }
    if (mappedCodedFont != nullptr)
        mappedCodedFont->setCharRot((unsigned short)degrees);
}

// Splits the 16 bits into the scheme (top 4), the bytes per code point (next 4) and the extension
// method (low 8). A code page value of 0x6100 gives 6, 1 and 0: EBCDIC, fixed single-byte, no
// extensions. It writes to the trace and changes nothing.
void zorTripletParser::traceEncodingScheme(uint16_t scheme, bool userData)
{
    unsigned int top = scheme >> 12;
    unsigned int bytes = (scheme >> 8) & 0xF;
    unsigned int method = scheme & 0xFF;
    const char* schemeName = "Reserved";
    const char* bytesName = "Reserved";
    const char* methodName;
    // The two uses accept different codes, hence two sets of names. A bytes value of 1 is "Fixed
    // single-byte" for a code page but stays "Reserved" for user data; 0x7200 as user data reads
    // as UTF-16BE, fixed double-byte, no extensions.
    if (userData) {
        trace(" Encoding Scheme identifier for user data: %d (0x%04x)", scheme, scheme);
        if (top == 7)
            schemeName = "UTF-16BE (including surrogates)";
        if (bytes == 2)
            bytesName = "Fixed double-byte";
        else if (bytes == 8)
            bytesName = "UTF-n variable number of bytes (self describing)";
        methodName = method == 0 ? "No extensions are specified"
                   : method == 7 ? "UTF-8 Universal Transformation Format" : "Reserved";
    } else {
        trace(" Encoding Scheme identifier for code page: %d (0x%04x)", scheme, scheme);
        switch (top) {
        case 0: schemeName = "Default, use presentation environment encoding"; break;
        case 2: schemeName = "IBM-PC Data"; break;
        case 3: schemeName = "IBM-PC Display"; break;
        case 6: schemeName = "EBCDIC"; break;
        case 7: schemeName = "UTF-16 (including surrogates)"; break;
        case 8: schemeName = "Unicode"; break;
        default: break;
        }
        switch (bytes) {
        case 0: bytesName = "Default, use presentation environment specific value"; break;
        case 1: bytesName = "Fixed single-byte"; break;
        case 2: bytesName = "Fixed double-byte"; break;
        default: break;
        }
        methodName = method == 0 ? "No extensions are specified" : "Invalid value";
    }
    trace("  Encoding scheme: %02X - %s", top, schemeName);
    trace("  Bytes/CodePoint: %02X - %s", bytes, bytesName);
    trace("  Code Extension Method: %02X - %s", method, methodName);
}

// Serves both walks and stores into whichever target is bound, the font or the Map Data Resource
// group. The first word, for the code page, is needed; the second, for user data, is there in a
// triplet of 6 bytes but not in one of 4.
void zorTripletParser::MCFEncodingSchemeIDTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x50, 4, 6, "Encoding Scheme ID");
    trace("Encoding Scheme ID Triplet (X'50')");
    if (left() < 2) {
        trace(" Warning! Missing mandatory field (Encoding Scheme identifier for code page)");
        return;
    }
    uint16_t codePage = readShort();
    if (mappedCodedFont != nullptr)
        mappedCodedFont->setEncodingSchemeForCodePage(codePage);
    if (repeatingGroup != nullptr)
        repeatingGroup->encodingSchemeCodePage = codePage;
    traceEncodingScheme(codePage, false);
    // Without the second word the user data scheme keeps the value it had before this triplet.
    if (left() < 2)
        return;
    uint16_t userData = readShort();
    if (mappedCodedFont != nullptr)
        mappedCodedFont->setEncodingSchemeForUserData(userData);
    if (repeatingGroup != nullptr)
        repeatingGroup->encodingSchemeUserData = userData;
    traceEncodingScheme(userData, true);
}

// Halves the scale in the same way as the stored height, so the two are in the same unit. With a
// vertical size of 200 and a scale of 240 the factor is 120 / 100 = 1.2.
void zorTripletParser::MCFFontHorizontalScaleTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x5D, 4, "Font Horizontal Scale ");
    uint16_t scale = readShort();
    trace("MCF Font Horizontal Scale Factor Triplet");
    trace("Font Horizontal Scale Factor in 1440ths of an inch: 0x%x", scale);
    // The ratio of the scaled width to the height: without a height there is
    // none, and the factor stays unset.
    if (mappedCodedFont != nullptr && mappedCodedFont->getFontHeight() != 0)
        mappedCodedFont->setFontHorizontalScaleFactor((float)halfOf(scale) / (float)mappedCodedFont->getFontHeight());
}

// ------------------------------------------------------------ Map Data Resource

void zorTripletParser::parseMDRRepeatingTriplets(unsigned short length, zorStructuredField* sf,
                                                 _zor_MDRRepeatingGroup* group, unsigned char context)
{
    // Returns before any reset: the earlier results and the caller's group stay as they are, so a
    // group of length 0 is not cleared either.
    if (length == 0 || sf == nullptr || group == nullptr)
        return;
    initialize();
    group->reset();
    // Handlers shared with other walks store into the group through this member and leave it alone
    // when it is null.
    repeatingGroup = group;
    // Covers the early returns and the exceptions, after which the caller may free its group.
    auto unbind = onExit([this] { repeatingGroup = nullptr; });
    field = sf;
    // Notes of what the walk has met; the checks after the loop rest on them. An X'BE' reference
    // sets internal but not named.
    bool named = false, classified = false, external = false, otherData = false, internal = false;
    const long groupEnd = groupEndFrom(length);
    // A signed copy, because subtracting from the unsigned short could wrap to a large value,
    // while here anything at or below 0 ends the loop.
    long remaining = length;
    while (remaining > 0) {
        triplet = validGroupTriplet(groupEnd, "Invalid Triplet to process in Map Data Resource repeating group of triplets");
        // The group is abandoned with the field already at its end, and the completeness checks
        // are skipped. A group that has bytes left but no triplet does not come here: that case
        // throws.
        if (triplet == nullptr)
            return;
        unsigned char id = triplet->getTripletID();
        remaining -= triplet->getTripletLength();
        switch (id) {
        case 0x01: codedGraphicCharacterSetGlobalIdentifierTriplet(); break;
        case 0x02:
            fullyQualifiedNameTriplet();
            // The handler leaves the type of the name it has just read in lastFQNType, so it has
            // to be looked at before another name is decoded. With several names, the last of type
            // X'84', X'CE' or X'DE' decides referenceType; an X'BE' leaves it alone.
            switch (lastFQNType) {
            case kFQNGlobalId:
                group->referenceType = kFQNGlobalId;
                named = true;
                break;
            case kFQNOtherData:
                group->referenceType = kFQNOtherData;
                named = otherData = true;
                break;
            case kFQNExternal:
                group->referenceType = kFQNExternal;
                named = external = true;
                break;
            case kFQNInternal: internal = true; break;
            default: break;
            }
            break;
        case 0x10:
            objectClassification();
            classified = true;
            break;
        case 0x20: MCFFontCodedGraphicCharacterSetGlobalIdTriplet(); break;
        case 0x50: MCFEncodingSchemeIDTriplet(); break;
        case 0x5A: objectOffsetTriplet(); break;
        case 0x8B: dataObjectFontDescriptor(); break;
        case 0x8C: localeSelector(); break;
        case 0x91: colorManagementResourceDescriptor(); break;
        default:
            warn("Warning! Illegal Triplet: 0x%02X", id);
            // Moves past the undecoded rest, so that the caller's next group starts at the right
            // byte. Unlike the Map Coded Font walk, this one stops at an unknown identifier, and
            // the completeness checks are not made.
            leaveAtGroupEnd(groupEnd);
            return;
        }
    }
    repeatingGroup = nullptr;
    // The checks trace what they find and the exception follows once at the end, so the log can
    // name several missing triplets for one group.
    bool complete = true;
    if (!named) {
        trace("Missing mandatory Fully Qualified Name Triplet (of type X'84' or X'CE' or X'DE') in Map Data Resource repeating group");
        complete = false;
    }
    // A group named by X'84' alone passes without a classification.
    if ((otherData || external) && !classified) {
        trace("Missing mandatory Object Classification Triplet in Map Data Resource repeating group");
        complete = false;
    }
    // Applies to a resource named by X'DE' whose class is X'41'. In context 2 such a group is
    // incomplete without an X'BE' name; in context 0 it is accepted.
    if (!internal && external && group->objectClass == kDataObjectFont && context >= 1 && context <= 3) {
        trace("Missing mandatory Fully Qualified Name Triplet (of type X'BE') in Map Data Resource repeating group");
        complete = false;
    }
    if (!complete)
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_MANDATORY_TRIPLET,
                               zorException::SEVERITY_ERROR, true, (unsigned int)sf->getOffsetInFile());
}

// Reads the fields in their fixed order and tests before each read that enough bytes are left. A
// triplet that ends early thus keeps what was read, and the later fields of the group stay as they
// were. Values are stored raw, even those that the trace calls reserved or invalid.
void zorTripletParser::dataObjectFontDescriptor()
{
    validateIDAndLength(__FILE__, __LINE__, 0x8B, 16, "Data Object Font Descriptor Triplet");
    trace("Data Object Font Descriptor Triplet (X'8B')");
    _zor_MDRRepeatingGroup* group = repeatingGroup;
    if (left() < 1)
        return;
    unsigned char flags = readByte();
    trace(" Flags: 0x%02X (b:%d%d%d%d%d%d%d%d)", flags, (flags >> 7) & 1, (flags >> 6) & 1, (flags >> 5) & 1,
          (flags >> 4) & 1, (flags >> 3) & 1, (flags >> 2) & 1, (flags >> 1) & 1, flags & 1);
    // The top bit is the MICR choice and the next one the search location: 0xC0 means MICR
    // printing with a search anywhere, 0x40 the same search without MICR.
    trace("%s", (flags & 0x80) != 0 ? "  Font is to be used for MICR printing"
                                    : "  Font is to be used for non-MICR printing");
    trace("%s", (flags & 0x40) != 0 ? "  Font search location: Anywhere"
                                    : "  Font search location: Inline resource group");
    if (group != nullptr)
        group->fontFlags = flags;
    if (left() < 1)
        return;
    unsigned char technology = readByte();
    trace(" Font Technology: 0x%02X (%s)", technology, technology == 0x20 ? "TrueType/OpenType" : "Reserved");
    if (group != nullptr)
        group->fontTechnology = technology;
    if (left() < 2)
        return;
    uint16_t vertical = readShort();
    trace(" Vertical Font Size: 0x%04X (%d)", vertical, vertical);
    if (group != nullptr)
        group->verticalFontSize = vertical;
    if (left() < 2)
        return;
    uint16_t scale = readShort();
    trace(" Horizontal Scale Factor: 0x%04X (%d)", scale, scale);
    if (group != nullptr)
        group->horizontalScaleFactor = scale;
    if (left() < 2)
        return;
    uint16_t rotation = readShort();
    static const char* const kRotations[] = {"0 degrees", "90 degrees", "180 degrees", "270 degrees"};
    int degrees = zorAFPParser::getAngleInDegress(rotation);
    // Dividing by 90 turns 0, 90, 180 and 270 into the indexes 0 to 3. This relies on
    // getAngleInDegress returning one of these or a negative number; a negative one does not reach
    // the table.
    trace(" Clockwise Character Rotation: 0x%04X (%s)", rotation, degrees < 0 ? "Invalid value" : kRotations[degrees / 90]);
    // Keeps the value as it stands in the triplet, not degrees. MCFCharacterRotationTriplet, in
    // contrast, stores degrees and replaces a bad value by 0.
    if (group != nullptr)
        group->characterRotation = rotation;
    if (left() < 2)
        return;
    uint16_t environment = readShort();
    trace(" Encoding Environment: 0x%04X (%s)", environment, environment == 3 ? "Microsoft" : "Reserved");
    if (group != nullptr)
        group->encodingEnvironment = environment;
    if (left() < 2)
        return;
    uint16_t encoding = readShort();
    // The encoding id has a meaning just together with the environment: 1 is Unicode under
    // environment 3 and is traced as invalid under any other.
    trace(" Encoding ID: 0x%04X (%s)", encoding, environment == 3 && encoding == 1 ? "Unicode" : "Invalid");
    if (group != nullptr)
        group->encodingIdentifier = encoding;
}

// Checks identifier and length and notes the triplet in the trace; the locale data is neither read
// nor stored.
void zorTripletParser::localeSelector()
{
    validateIDAndLength(__FILE__, __LINE__, 0x8C, 36, 254, "Locale Selector");
    trace("Locale Selector Triplet (X'8C')");
}

// The 5 bytes are length, identifier, a reserved byte, the processing mode and the scope. They are
// traced but not put into the group.
void zorTripletParser::colorManagementResourceDescriptor()
{
    validateIDAndLength(__FILE__, __LINE__, 0x91, 5, "Color Management Resource Descriptor Triplet");
    trace("Color Management Resource Descriptor Triplet (X'91')");
    unsigned char reserved = readByte();
    if (reserved != 0)
        trace(" Warning! Invalid reserved byte value (0x%02X)", reserved);
    static const char* const kModes[] = {" Processing mode: Audit CMR", " Processing mode: Instruction CMR",
                                         " Processing mode: Link CMR"};
    unsigned char mode = readByte();
    // Modes count from 1 and the table from 0: mode 2 takes entry 1, the instruction CMR. The test
    // keeps 0 and values above 3 away from the table, and these leave no line in the trace.
    if (mode >= 1 && mode <= 3)
        trace("%s", kModes[mode - 1]);
    static const char* const kScopes[] = {" CMR Scope: Data Object", " CMR Scope: Page or Overlay",
                                          " CMR Scope: Document", " CMR Scope: Print File",
                                          " CMR Scope: Page/Sheet group"};
    unsigned char scope = readByte();
    // The same shift by one, for scopes 1 to 5: scope 4 takes entry 3, the print file.
    if (scope >= 1 && scope <= 5)
        trace("%s", kScopes[scope - 1]);
}
