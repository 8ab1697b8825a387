/*
 * Turns the triplets of a structured field into objects and can gather them in a list.
 * fetchTriplet reads length and identifier, limits the content to what the field still holds and
 * passes it to the process method for that identifier. That method checks that enough bytes are
 * there, logs the values and returns a new triplet, or null if the content is too short. Unread
 * content is then skipped, except for the colour triplet, so the next fetch starts at a triplet
 * boundary. Values outside the known sets are mostly reported and still stored.
 */
#include "zorAFPTripletParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "FontColorTriplets.h"
#include "PageMapTriplets.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"
#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorUtils.h"

namespace {

// The identifiers of MO:DCA triplets that are known but not converted;
// every other identifier is invalid here.
const unsigned char kKnownNotHandled[] = {0x01, 0x04, 0x10, 0x18, 0x1F, 0x20, 0x21, 0x25, 0x26, 0x2D, 0x36, 0x43,
                                          0x45, 0x4B, 0x4C, 0x4D, 0x50, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5D, 0x5E,
                                          0x62, 0x65, 0x68, 0x70, 0x71, 0x72, 0x74, 0x75, 0x78, 0x80, 0x81, 0x82,
                                          0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x8B, 0x8E};

// The identifier comes from a single byte, so memchr's conversion to unsigned char loses nothing.
// The table is scanned from the start and need not be sorted.
bool isKnownNotHandled(unsigned int id)
{
    return std::memchr(kKnownNotHandled, (int)id, sizeof kKnownNotHandled) != nullptr;
}

// What a Fully Qualified Name of each type names.
struct FqnTypeText {
    unsigned char type;
    // Passed to the log as a printf format with the name as its one argument, so each text needs
    // exactly one %s and no other conversion.
    const char* format;
};
// Serves the log only. A type without a row is reported as invalid, but its triplet is still
// built.
const FqnTypeText kFqnTypes[] = {
    {0x01, "This GID replaces the first parameter in the structured field that contains a GID name. : %s"},
    {0x07, "Font Family Name: %s"},
    {0x08, "Font TypeFace Name: %s"},
    {0x09, "The triplet specifies a reference to the MO:DCA resource hierarchy: %s"},
    {0x0A, "The triplet contains a GID reference to a Begin Resource Group structured field: %s"},
    {0x0B, "The triplet contains the GID of a document attribute: %s"},
    {0x0C, "The triplet contains the GID of a process element: %s"},
    {0x0D, "The triplet contains a GID reference to a Begin Named Page Group structured field: %s"},
    {0x83, "The triplet contains a GID reference to a Begin Document structured field: %s"},
    {0x84, "Resource Object Reference: %s"},
    {0x85, "Code Page Name Reference: %s"},
    {0x86, "Font Character Set Name Reference: %s"},
    {0x87, "The triplet contains a GID reference to a Begin Page structured field: %s"},
    {0x8D, "The triplet contains a GID reference to a Begin Medium Map structured field: %s"},
    {0x8E, "Coded Font Name Reference: %s"},
    {0x98, "The triplet contains a GID reference to a Begin Document Index structured field: %s"},
    {0xB0, "The triplet contains a GID reference to a Begin Overlay structured field: %s"},
    {0xCA, "This triplet contains the GID of an Index Element structured field: %s"},
    {0xCE, "The triplet contains a GID reference to other object data (optionally defined by an IBM presentation "
           "architecture): %s"},
};

const uint32_t kDetail = ZOR_LOG_DETAIL;

// A warning for the console (unless quiet) and the log, both only when the
// log takes details.
void warnTriplet(const char* consoleText, const char* logText)
{
    if (zorGlobalDSPool::logWith(kDetail) == nullptr)
        return;
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "%s\n", consoleText);
    // The text goes through "%s" so that a percent sign in it is not taken for a conversion.
    zorGlobalDSPool::logIf(kDetail, "%s", logText);
}

} // namespace

// The content bytes of one triplet: reads never pass the triplet's own
// length nor the field's data.
class zorAFPTripletParser::Content {
public:
    // Keeps a pointer to the field and a count of the triplet's unread bytes. The length must
    // already be cut to what the field holds, as fetchTriplet does, because the reads do not check
    // the field again.
    Content(zorStructuredField* field, unsigned int length) : field(field), left(length) {}
    bool has(unsigned int n) const { return left >= n; }
    unsigned int remaining() const { return left; }
    unsigned char byte()
    {
        // Callers must ask has() before each read: the count is unsigned, so taking a byte at 0
        // would wrap it to a huge number and skipRest would go far past the triplet.
        left--;
        return field->getByte();
    }
    unsigned short number()
    {
        left -= 2;
        return field->getShort();
    }
    unsigned long number32()
    {
        left -= 4;
        return field->getInt();
    }
    // n bytes of EBCDIC as ASCII, white space stripped.
    std::string name(unsigned int n)
    {
        // One extra byte holds the terminating zero that stripSpaces and the string conversion
        // rely on. With n of 0 the result is an empty string.
        std::unique_ptr<char[]> text(new char[n + 1]);
        field->getChars(text.get(), (int)n);
        text[n] = '\0';
        left -= n;
        // Translation comes before stripping because an EBCDIC blank is 0x40 and becomes the ASCII
        // blank 0x20 only here.
        zorUtils::XlateData(text.get(), (int)n);
        zorUtils::stripSpaces(text.get());
        return text.get();
    }
    // The rest of the triplet, so the next read starts at the next triplet.
    void skipRest()
    {
        if (left > 0)
            field->skipBytes((int)left);
        left = 0;
    }

private:
    zorStructuredField* field;
    unsigned int left;
};

zorAFPTripletParser::zorAFPTripletParser() : zorAFPParser(true) {}

zorAFPTripletParser::~zorAFPTripletParser() {}

// Reads one triplet from the field's current position. Null has several meanings: the field is at
// its end, the triplet has no identifier or too little content, or its identifier is not
// converted.
zor::afp::Triplet* zorAFPTripletParser::fetchTriplet(zorStructuredField* field)
{
    if (bytesLeft(field) <= 0)
        return nullptr;
    // The length byte counts itself: 1 leaves no identifier, and 0 reads as
    // 256, which the field's end then cuts.
    unsigned char n = (unsigned char)(field->getByte() - 1);
    if (n == 0 || bytesLeft(field) <= 0)
        return nullptr;
    unsigned int id = field->getByte();
    // Takes the identifier off as well, leaving the content length. A length byte of 0x06 gives n
    // = 5 and 4 content bytes; a length byte of 2 gives an empty content.
    unsigned int length = (unsigned char)(n - 1);
    // A triplet that claims more than the field holds is cut to the rest of the field. The rest is
    // then smaller than a length of at most 254, so the mask changes nothing.
    if (bytesLeft(field) < (long)length)
        length = (unsigned int)bytesLeft(field) & 0xFF;
    Content in(field, length);
    zor::afp::Triplet* triplet = nullptr;
    switch (id) {
    case 0x02: triplet = processFullyQualifiedNameTriplet(in); break;
    case 0x22: triplet = processExtendedResourceLocalIdentifierTriplet(in); break;
    case 0x24: triplet = processResourceLocalIdentifierTriplet(in); break;
    case 0x46: triplet = processPageOverlayConditionalProcessingTriplet(in); break;
    case 0x47: triplet = processResourceUsageTriplet(in); break;
    case 0x6C: triplet = processResourceObjectIncludeTriplet(in); break;
    case 0x7C: triplet = processPageCountControlTriplet(in); break;
    case 0x7F: triplet = processMarginDefinitionTriplet(in); break;
    // Returns past skipRest on purpose: length and identifier are consumed, and the field stands
    // at the first content byte of the colour triplet.
    case 0x4E:
        // Colour is taken from the field by other means: left unread.
        return nullptr;
    // Both kinds of unconverted identifier give null and are skipped; they differ only in the log
    // line.
    default:
        if (isKnownNotHandled(id))
            zorGlobalDSPool::logIf(kDetail, "Warning! Triplet 0x%02X (%d) is not handled", id, id);
        else
            zorGlobalDSPool::logIf(kDetail, "Warning! Invalid triplet to process Id=0x%02X (%d)", id, id);
        break;
    }
    // Runs after early null returns too, so a triplet that is too short or has extra bytes at its
    // end does not shift the start of the next one.
    in.skipRest();
    return triplet;
}

// Collects triplets until a fetch gives null. A field without a first triplet gives null instead
// of an empty list, so callers must test the pointer.
zor::DLinkedList<zor::afp::Triplet>* zorAFPTripletParser::parse(zorStructuredField* field)
{
    if (field == nullptr)
        return nullptr;
    zor::afp::Triplet* triplet = fetchFirst(field);
    if (triplet == nullptr)
        return nullptr;
    auto* list = new zor::DLinkedList<zor::afp::Triplet>(false);
    for (; triplet != nullptr; triplet = fetchNext(field))
        list->add(triplet);
    return list;
}

// Needs the type and format bytes; everything after them is the name, which may be empty. The
// format decides only the log line, while type and name go into the triplet.
zor::afp::Triplet* zorAFPTripletParser::processFullyQualifiedNameTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Fully Qualified Name Triplet");
    if (!in.has(1))
        return nullptr;
    unsigned char type = in.byte();
    zorGlobalDSPool::logIf(kDetail, "FQNType: 0x%02x", type);
    if (!in.has(1))
        return nullptr;
    unsigned char format = in.byte();
    // The format is logged at any level of the log.
    switch (format) {
    case 0x00: zorGlobalDSPool::logIf(0xFFFFFFFFu, "FQNFormat: 0x00 (Character string)"); break;
    case 0x10: zorGlobalDSPool::logIf(0xFFFFFFFFu, "FQNFormat: 0x10 (OID)"); break;
    case 0x20: zorGlobalDSPool::logIf(0xFFFFFFFFu, "FQNFormat: 0x20 (URL)"); break;
    default: zorGlobalDSPool::logIf(0xFFFFFFFFu, "Warning! Invalid FQNFormat (0x%02X)", format); break;
    }
    std::string name = in.name(in.remaining());
    auto* triplet = new zor::afp::FQNTriplet(type, name.c_str());
    triplet->setEBCDICTranslationEncoding(true);
    const char* text = nullptr;
    // The loop does not stop at a match, so the last row for a type would win; the types in the
    // table are distinct.
    for (const FqnTypeText& row : kFqnTypes)
        if (row.type == type)
            text = row.format;
    if (text != nullptr) {
        zorGlobalDSPool::logIf(kDetail, text, name.c_str());
    } else {
        // An unlisted type is worth a warning but not a rejection: the triplet is returned with
        // the type as read.
        char line[96];
        std::snprintf(line, sizeof line, "Warning! Invalid type in Fully Qualified Name: 0x%x", type);
        warnTriplet(line, line);
    }
    return triplet;
}

zor::afp::Triplet* zorAFPTripletParser::processExtendedResourceLocalIdentifierTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Extended Resource Local Identifier Triplet");
    // One byte of resource type and four bytes of local identifier. The type is logged but not
    // stored; the triplet carries just the identifier.
    if (!in.has(5))
        return nullptr;
    unsigned int type = in.byte();
    zorGlobalDSPool::logIf(kDetail, "Resource Type: 0x%02X (%d)", type, type);
    unsigned long id = in.number32();
    zorGlobalDSPool::logIf(kDetail, "Resource Local Id: 0x%08lX (%lu)", id, id);
    auto* triplet = new zor::afp::ERLITriplet();
    triplet->setLocalId(id);
    return triplet;
}

// Both bytes, type and identifier, must be present before a triplet is built. The checks that
// follow affect the log only.
zor::afp::Triplet* zorAFPTripletParser::processResourceLocalIdentifierTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Resource Local Identifier triplet");
    if (!in.has(1))
        return nullptr;
    unsigned char type = in.byte();
    if (!in.has(1))
        return nullptr;
    unsigned char id = in.byte();
    switch (type) {
    case 0: zorGlobalDSPool::logIf(kDetail, "Resource Type: Usage dependent"); break;
    case 2: zorGlobalDSPool::logIf(kDetail, "Resource Type: Page Overlay"); break;
    case 5: zorGlobalDSPool::logIf(kDetail, "Resource Type: Coded Font"); break;
    case 7: zorGlobalDSPool::logIf(kDetail, "Resource Type: Color Attribute Table"); break;
    default: {
        char line[80];
        std::snprintf(line, sizeof line, "Resource Type: Warning! Illegal Resource Type - 0x%x", type);
        warnTriplet(line, line);
        break;
    }
    }
    // 0 and 255 are outside the range for a local identifier. They are reported, yet passed on in
    // the triplet, so users of it must expect them.
    if (id >= 1 && id <= 254)
        zorGlobalDSPool::logIf(kDetail, "Resource Local ID: 0x%02x", id);
    else
        zorGlobalDSPool::logIf(kDetail, "Warning! Illegal value: 0x%x for Resource local ID", id);
    return new zor::afp::RLITriplet(type, id);
}

zor::afp::Triplet* zorAFPTripletParser::processPageOverlayConditionalProcessingTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Page Overlay Conditional Processing triplet");
    if (!in.has(1))
        return nullptr;
    unsigned char type = in.byte();
    switch (type) {
    case 0: zorGlobalDSPool::logIf(kDetail, "Page Overlay Type: Normal"); break;
    case 1: zorGlobalDSPool::logIf(kDetail, "Page Overlay Type: Annotation"); break;
    case 2: zorGlobalDSPool::logIf(kDetail, "Page Overlay Type: Redaction"); break;
    // The console and the log get different wording, hence two buffers. The type is still cast to
    // the enumeration below and may therefore match none of its named values.
    default: {
        char console[64], line[80];
        std::snprintf(console, sizeof console, "Error! Illegal Page Overlay Type: 0x%x", type);
        std::snprintf(line, sizeof line, "Page Overlay Type:  Error! Illegal Page Overlay Type: 0x%x", type);
        warnTriplet(console, line);
        break;
    }
    }
    // The level byte is optional. When it is missing the triplet gets level 0, which only the log
    // tells apart from a 0 that was read.
    unsigned char level = 0;
    if (!in.has(1)) {
        zorGlobalDSPool::logIf(kDetail, "Level of Overlay is not defined.");
    } else {
        level = in.byte();
        zorGlobalDSPool::logIf(kDetail, "Level of Overlay (Level): %d", level);
    }
    auto* triplet = new zor::afp::POCPTriplet((zor::afp::POCPTriplet::OverlayType)type);
    triplet->setLevel(level);
    return triplet;
}

// Needs a single byte, of which 0x00 and 0xFF are the two defined frequencies. Any other value is
// reported and handed on unchanged in the cast.
zor::afp::Triplet* zorAFPTripletParser::processResourceUsageTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Resource Usage triplet");
    if (!in.has(1))
        return nullptr;
    unsigned char frequency = in.byte();
    if (frequency == 0x00) {
        zorGlobalDSPool::logIf(kDetail, "Frequency of use: Low");
    } else if (frequency == 0xFF) {
        zorGlobalDSPool::logIf(kDetail, "Frequency of use: High");
    } else {
        char console[64], line[80];
        std::snprintf(console, sizeof console, "Warning! Illegal value for Frequency: 0x%x", frequency);
        std::snprintf(line, sizeof line, "Frequency of use: Warning! Illegal value for Frequency: 0x%x", frequency);
        warnTriplet(console, line);
    }
    return new zor::afp::RUATriplet((zor::afp::RUATriplet::Frequency)frequency);
}

zor::afp::Triplet* zorAFPTripletParser::processResourceObjectIncludeTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Resource Object Include Triplet");
    // Type, name, two offsets and the orientation: all or nothing.
    if (!in.has(15))
        return nullptr;
    unsigned char type = in.byte();
    if (type == 0x5F)
        zorGlobalDSPool::logIf(kDetail, "Object Type: 0x5F <Page Segment>");
    else if (type == 0xDF)
        zorGlobalDSPool::logIf(kDetail, "Object Type: 0xDF <Overlay>");
    else
        zorGlobalDSPool::logIf(kDetail, "Object Type: 0x%02X <Unknown>", type);
    // Eight bytes are consumed whatever the name's real length, so the offsets are read from the
    // right place even when blanks are stripped: "OVL1" and four blanks become a four-character
    // name.
    std::string name = in.name(8);
    zorGlobalDSPool::logIf(kDetail, "Resource Name: 0x%s", name.c_str());
    // The cast makes the offset signed: 0xFFF0 is read as 65520 and becomes -16. The orientation
    // below stays unsigned and is not checked.
    short iOffset = (short)in.number();
    zorGlobalDSPool::logIf(kDetail, "Relative I Axis Offset: 0x%04X (%d)", (unsigned short)iOffset, iOffset);
    short bOffset = (short)in.number();
    zorGlobalDSPool::logIf(kDetail, "Relative B Axis Offset: 0x%04X (%d)", (unsigned short)bOffset, bOffset);
    unsigned short orientation = in.number();
    zorGlobalDSPool::logIf(kDetail, "Object Orientation: 0x%04X (%d)", orientation, orientation);
    auto* triplet = new zor::afp::ROITriplet();
    triplet->setObjectType(type);
    triplet->setObjectName(name.c_str());
    triplet->setRelativeIAxisOffset(iOffset);
    triplet->setRelativeBAxisOffset(bOffset);
    triplet->setObjectOrientation(orientation);
    return triplet;
}

zor::afp::Triplet* zorAFPTripletParser::processPageCountControlTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Page Count Control Triplet");
    // Two bytes of page number, then one each for the reserved byte, the count control and the
    // flags make 5.
    if (!in.has(5))
        return nullptr;
    unsigned short page = in.number();
    zorGlobalDSPool::logIf(kDetail, "Initial page number: 0x%04X (%d)", page, page);
    // Read and dropped; without this the reserved byte would be taken for the count control.
    in.byte(); // reserved
    unsigned char control = in.byte();
    static const char* const kControls[] = {"Stop", "Resume", "Continue", "Reset"};
    // The range test guards the index into the four names. A control above 3 is logged as Unknown
    // and still stored in the triplet.
    zorGlobalDSPool::logIf(kDetail, "Count control: 0x%02X <%s>", control, control <= 3 ? kControls[control] : "Unknown");
    unsigned char countFlags = in.byte();
    zorGlobalDSPool::logIf(kDetail, "Count Flags: 0x%02X", countFlags);
    auto* triplet = new zor::afp::PCCTriplet();
    triplet->setPageNumber(page);
    triplet->setCountControl((zor::afp::PCCTriplet::eCountControl)control);
    triplet->setCountFlags(countFlags);
    return triplet;
}

zor::afp::Triplet* zorAFPTripletParser::processMarginDefinitionTriplet(Content& in)
{
    zorGlobalDSPool::logIf(kDetail, "Margin Definition Triplet");
    // Four bytes of text orientation and four margins of two bytes each make 12. A shorter triplet
    // yields null, not a partly filled one.
    if (!in.has(12))
        return nullptr;
    unsigned long orientation = in.number32();
    zorGlobalDSPool::logIf(kDetail, "Text Orientation: 0x%08lX (%lu)", orientation, orientation);
    unsigned short margins[4];
    static const char* const kNames[] = {"Left", "Top", "Right", "Bottom"};
    // The margins arrive as left, top, right, bottom. The names above and the indexes in the
    // setters below follow that same order, so change them together.
    for (int i = 0; i < 4; ++i) {
        margins[i] = in.number();
        zorGlobalDSPool::logIf(kDetail, "%s Margin: 0x%02X (%d)", kNames[i], margins[i], margins[i]);
    }
    auto* triplet = new zor::afp::MDTriplet();
    triplet->setTextOrientation(orientation);
    triplet->setLeftMargin(margins[0]);
    triplet->setTopMargin(margins[1]);
    triplet->setRightMargin(margins[2]);
    triplet->setBottomMargin(margins[3]);
    return triplet;
}
