// The triplets that describe an object rather than place or name it: time
// stamps, checksums, origin, comments, the interchange set of a document and
// object function sets. They store nothing; they check, trace and warn, and
// throw only for the values that make a field unusable.
#include <cstdio>
#include <cstring>
#include <string>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorResGroupParser.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
const uint16_t kModcaFunctionSet = 0x8000;

// Every log bit: lines that are written whatever the decoder's level.
const uint32_t kAnyLogLevel = 0xFFFFFFFFu;
} // namespace

// n EBCDIC characters as text, stripped; empty when the triplet holds fewer.
static std::string ebcdicPart(zorTriplet* triplet, long left, int n, bool strip)
{
    // With fewer than n bytes left nothing is read, so the cursor stays where it was and the
    // caller gets an empty part.
    if (triplet == nullptr || left < n || n <= 0)
        return std::string();
    std::string text((size_t)n, '\0');
    triplet->getChars(&text[0], n);
    zorUtils::XlateData(&text[0], n);
    // XlateData works in place on n characters. The text is then cut at its first zero byte, so
    // padding with zeros does not reach the log.
    text.resize(std::strlen(text.c_str()));
    if (strip) {
        size_t first = text.find_first_not_of(' ');
        // Text of blanks alone gives npos here and becomes empty. Otherwise, for two blanks, "AB"
        // and one blank, first is 2, last is 3 and substr(2, 2) keeps "AB".
        size_t last = text.find_last_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    return text;
}

// Reads 14 bytes from the cursor: the hundreds byte, two year digits, three for the day of the
// year and two each for hour, minute, second and hundredths. The caller must have consumed
// everything before the hundreds byte. Nothing is stored, and a part that is missing shows as
// empty in the traced line.
void zorTripletParser::traceTimeStamp(bool foca)
{
    // Taken before the read, which changes what is left. It keeps the century warning for a byte
    // that is really there and has a bad value, not for a stamp that ends early.
    bool hasCentury = left() >= 1;
    unsigned char hundreds = readByte();
    std::string century;
    // X'F1' to X'F9' count centuries on from 20: X'F1' with the year digits 24 gives 2024, and
    // X'F3' would give 22 as the century. X'F0' means 19 and the EBCDIC blank X'40' means 18, in
    // both forms of the stamp.
    if (hundreds >= 0xF1 && hundreds <= 0xF9)
        century = std::to_string(20 + (hundreds - 0xF1));
    else if (hundreds == 0xF0)
        century = "19";
    else if (hundreds == 0x40)
        century = "18";
    else if (foca && hundreds == 0)
        century = "19";
    else if (foca && hundreds == 1)
        century = "2";
    else if (foca && hasCentury)
        trace("Warning! Invalid Century Value");
    // The two digits are read even if the century is unknown and the year is then dropped;
    // otherwise the day would start two bytes too early.
    std::string year = ebcdicPart(triplet, left(), 2, false);
    if (!century.empty())
        year = century + year;
    else
        year.clear();
    std::string day = ebcdicPart(triplet, left(), 3, false);
    std::string hour = ebcdicPart(triplet, left(), 2, false);
    std::string minute = ebcdicPart(triplet, left(), 2, false);
    std::string second = ebcdicPart(triplet, left(), 2, false);
    std::string hundredths = ebcdicPart(triplet, left(), 2, false);
    trace("Year: %s, Day of Year: %s, Time: %s:%s:%s:%s", year.c_str(), day.c_str(), hour.c_str(),
          minute.c_str(), second.c_str(), hundredths.c_str());
}

void zorTripletParser::objectDateAndTimeStampTriplet()
{
    dateAndTimeStamp(false);
}

void zorTripletParser::objectDateAndTimeStampTriplet_Foca()
{
    dateAndTimeStamp(true);
}

void zorTripletParser::dateAndTimeStamp(bool foca)
{
    // 17 is the length byte, the identifier, the stamp type and the 14 bytes that traceTimeStamp
    // reads.
    validateIDAndLength(__FILE__, __LINE__, 0x62, 17, "Object Date And Time Stamp");
    trace("%s", foca ? "Object Date And Time Stamp Triplet (FOCA)" : "Object Date And Time Stamp Triplet");
    unsigned char type = readByte();
    switch (type) {
    case 0: trace("Object creation data and time"); break;
    case 1: trace("%s", foca ? "APSRMARK time stamp type" : "Retired data and time stamp type"); break;
    case 3: trace("Object revision data and time"); break;
    // An unknown type ends the decoding here: the bytes after it are not traced as a time.
    default: warn("Warning! Invalid Stamp Type Value: 0x%x", type); return;
    }
    traceTimeStamp(foca);
}

// The shortest triplet, 6 bytes, is the length, the identifier, the format, a two-byte checksum
// and the flags. A format other than 1 or 2 gets no line of its own, but the values after it are
// still read and traced. The checksum is not compared with the object's data.
void zorTripletParser::objectChecksumTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x63, 6, 254, "Object Checksum");
    trace("Object Checksum Triplet :");
    unsigned char format = readByte();
    if (format == 1)
        trace("Format : Object Cyclic Redundancy Check (CRC) ");
    else if (format == 2)
        trace("Format : Retired for private use ");
    trace("Object CRC check sum: 0x%x", readShort());
    trace("ClassFlags: 0x%x", readByte());
    if (left() > 0)
        trace("Excess data in Object Checksum triplet");
}

// The type byte is read before the length check because the least length depends on it. Type 1
// needs 6 bytes. Type 2 needs 21: length, identifier and type, a four-byte value and the 14 bytes
// of a FOCA time stamp. Another type leaves just the heading in the trace, with no length check.
void zorTripletParser::objectChecksumTriplet_Foca()
{
    trace("Resource management Triplet");
    unsigned char type = readByte();
    if (type == 1) {
        trace("Type 1: CRC Resource Management Triplet");
        validateIDAndLength(__FILE__, __LINE__, 0x63, 6, 255, "Object Checksum");
        trace("RM Value: %d", readShort());
        trace("ClassFlags: 0x%x", readByte());
        if (left() > 0)
            trace("Excess data in CRC Resource Management Triplet");
    } else if (type == 2) {
        trace("Type 2: Resource Management triplet for fonts");
        validateIDAndLength(__FILE__, __LINE__, 0x63, 21, 255, "Object Checksum");
        trace("RM Value %d", (int)readInt());
        traceTimeStamp(true);
    }
}

// Reads one byte for the system, then up to three fixed-width EBCDIC texts. There is no length
// check in front; the loop below copes with a triplet that ends early.
void zorTripletParser::objectOriginIdentifierTriplet()
{
    trace("Object Origin Identifier Triplet");
    trace("Originating System : ");
    unsigned char system = readByte();
    switch (system) {
    case 1: trace(" MVS"); break;
    case 2: trace(" VM"); break;
    case 3: trace(" PC-DOS"); break;
    case 4: trace(" VSE"); break;
    default:
        // Goes to the log directly instead of through trace, so that the decoder's own level does
        // not hold the line back.
        if (zorLogStream* log = zorGlobalDSPool::logWith(kAnyLogLevel))
            log->logInfo("Reserved Bytes");
        break;
    }
    const struct {
        int bytes;
        const char* label;
    } parts[] = {{8, "System ID and Serial Number: "}, {6, "Storage Media ID: "}, {44, "Data set ID: "}};
    // The parts lie back to back, so the first one that does not fit ends the loop. With 10 bytes
    // left, the first part takes 8, and the remaining 2 are too few for the 6 of the next.
    for (const auto& part : parts) {
        if (left() < part.bytes)
            return;
        trace("%s%s", part.label, ebcdicPart(triplet, left(), part.bytes, true).c_str());
    }
}

void zorTripletParser::commentTriplet()
{
    // A FOCA resource allows a comment without data.
    if (zorGlobalDSPool::getSingleton()->getResGroupParser()->isFoca())
        validateIDAndLength(__FILE__, __LINE__, 0x65, 2, 255, "Comment");
    else
        validateIDAndLength(__FILE__, __LINE__, 0x65, 3, 254, "Comment");
    trace("Comment Triplet");
    int n = (int)left();
    // A triplet of 2 bytes is length and identifier alone, so there is no text to trace.
    if (n < 1)
        return;
    trace("Comment: %s", ebcdicPart(triplet, n, n, true).c_str());
}

// The type decides how the identifier is read: X'0C00' is IS/2 in a presentation document but
// MO:DCA-L in a resource document. An unknown type is warned about and ends the handler, while an
// unknown identifier under a known type throws.
void zorTripletParser::MODCAInterchangeSetTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x18, 5, "MODCA Interchange Set Triplet");
    trace("MODCA Interchange Set Triplet");
    unsigned char type = readByte();
    uint16_t id = readShort();
    const char* name = nullptr;
    if (type == 1) {
        trace("Interchange Set Type: Presentation Document");
        // IS/3 is a superset of IS/2 that current presentation documents
        // declare; it is read like the others.
        name = id == 0x0900 ? "MO:DCA-P IS/1" : id == 0x0C00 ? "MO:DCA-P IS/2" : id == 0x0D00 ? "MO:DCA-P IS/3" : nullptr;
    } else if (type == 3) {
        trace("Interchange Set Type: Resource Document");
        name = id == 0x0C00 ? "MO:DCA-L" : nullptr;
    } else {
        warn("Error! Invalid InterchangeSetTriplet Type 0x%x in function", type);
        return;
    }
    // Reached with a null name when the identifier does not belong to the type, for example
    // X'0900' under type 3. The exception carries the identifier and the offset of the field's
    // last data byte.
    if (name == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_INTERCHANGE_SET,
                               zorException::SEVERITY_ERROR, true, (unsigned int)id, lastDataOffset());
    trace("Interchange set identifier (ISid): %s", name);
}

// The 8 bytes of the shortest triplet are length, identifier, object type, architecture version
// and two 16-bit function set ids, read in that order. A bad object type or OCA set throws; a bad
// version or MO:DCA set is just traced.
void zorTripletParser::objectFunctionSetSpecificationTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x21, 8, 254, "object Function Set Specification Triplet");
    trace("Object Function Set Specification Triplet :");
    trace("content ignored. Only for MO:DCA-P IS/1 streams.");
    trace("This triplet should NOT occur in this stream.");
    unsigned char type = readByte();
    switch (type) {
    case 2: trace("Object type: Presentation Text (0x02)"); break;
    case 3: trace("Object type: Graphics (0x03)"); break;
    case 5: trace("Object type: Retired value (0x05)"); break;
    case 6: trace("Object type: Image (0x06)"); break;
    default:
        // The exception carries the file offset but not the value, so this warning is what records
        // the bad type. The OCA branch below does the same.
        warn("Error! Invalid Object Type Value: 0x%x in objectFunctionSetSpecificationTriplet()", type);
        throw new zorException(__FILE__, __LINE__, zorException::ILLEGAL_RESERVED_VALUE,
                               zorException::SEVERITY_ERROR, true, lastDataOffset());
    }
    if (readByte() != 0)
        trace("Warning! Archive version is not zero!");
    if (readShort() != kModcaFunctionSet)
        trace("Warning! MODCA Function set ID is not 0x8000!");
    uint16_t oca = readShort();
    switch (oca) {
    case 0x0000: trace("OCA function set: PTOCA PT1 (0x0000)"); break;
    case 0x4000: trace("OCA function set: GOCA DR/2V0 (0x4000)"); break;
    case 0x8000: trace("OCA function set: IOCA FS10 (0x8000)"); break;
    default:
        warn("Error! Invalid OCA function set Value: 0x%x in objectFunctionSetSpecificationTriplet()", oca);
        throw new zorException(__FILE__, __LINE__, zorException::ILLEGAL_RESERVED_VALUE,
                               zorException::SEVERITY_ERROR, true, lastDataOffset());
    }
}

void zorTripletParser::parameterValueTriplet()
{
    // The triplet's own length serves as the upper limit, so in effect the identifier and the
    // minimum of 4 bytes are what is checked. Without a triplet the limit falls back to 4, which
    // avoids reading through null.
    validateIDAndLength(__FILE__, __LINE__, 0x82, 4, triplet != nullptr ? triplet->getTripletLength() : 4,
                        "Parameter Value");
    unsigned char reserved = readByte();
    if (reserved != 0)
        trace("Error. Reserved Byte is %d (0x%x), should be 0x00", reserved, reserved);
    readByte(); // the syntax, named by getParamSyntax
}

// Returns string literals, which the caller must not free or change. Codes outside 1 to 6 give
// "undefined" rather than null, so the result can go straight into a format string.
const char* zorTripletParser::getParamSyntax(unsigned char syntax)
{
    switch (syntax) {
    case 1: return "Unsigned Binary Number";
    case 2: return "Signed Binary Number";
    case 3: return "Bit String - BITS";
    case 4: return "Defined Constant - BYTE";
    case 5: return "character String ";
    case 6: return "Name - string";
    default: return "undefined";
    }
}
