/*
 * Decodes the triplets of a structured field and keeps their values in the parser object. A walk,
 * parse() for a whole field or repeatedTriplets() for one repeating group, resets the results,
 * then takes triplets one by one: lookup() gives the mask bit and handle() calls the decoder,
 * which reads through readByte(), readShort() and readInt(). Results are read after the walk and
 * have to be taken before the next one clears them. Some decoders also write into objects set
 * beforehand, such as the index element, the attribute element and the repeating group. Bad values
 * are mostly warned about and decoding goes on; a missing mandatory triplet throws.
 */
#include "zorTripletParser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorResGroupParser.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"
#include "zorUtils.h"

namespace {
const unsigned int kBeginResource = 0xA8CE;
// CCSID 1200 is UTF-16 big-endian; nameText() converts such names to Windows-1252.
const uint16_t kCCSIDUnicode = 1200;
// A name of this type is a binary local identifier, so nameText() keeps it out of the UTF-16
// conversion.
const unsigned char kFQNTypeLocalReference = 0xBE;

// Begin Code Page and Begin Font carry the FOCA forms of X'62' and X'63'.
const unsigned int kBeginCodePage = 0xA887;
const unsigned int kBeginFont = 0xA889;

// One row of the walk's dispatch: the identifier, its mask bits and whether
// the repeating-group walk takes it too.
struct Row {
    unsigned char id;
    // Tested against the mandatory and optional masks that the caller of a walk passes in.
    long bits;
    bool repeated;
};

// Several identifiers share a bit, for example X'10' and X'2D' (bit 27) or X'70' and X'71' (bit
// 9), so a bit has a meaning only together with the field being parsed, and either triplet
// satisfies it. X'68' carries two bits and is accepted when one of them is asked for. A new
// identifier needs a row here and a case in handle(). X'21' has no row because its bit depends on
// the field; lookup() deals with it.
const Row kRows[] = {
    {0x01, 1L << 0, true},
    {0x02, 1L << 1, true},
    {0x04, 1L << 23, false},
    {0x10, 1L << 27, false},
    {0x18, 1L << 2, true},
    {0x24, 1L << 12, true},
    {0x27, 1L << 30, false},
    {0x2D, 1L << 27, false},
    {0x36, 1L << 13, true},
    {0x43, 1L << 4, true},
    {0x45, 1L << 25, true},
    {0x46, 1L << 10, true},
    {0x47, 1L << 11, true},
    {0x4B, 1L << 5, true},
    {0x4C, 1L << 6, true},
    {0x4E, 1L << 29, false},
    {0x56, 1L << 28, false},
    {0x57, 1L << 29, false},
    {0x58, 1L << 30, false},
    {0x59, 1L << 31, false},
    {0x5A, 1L << 25, false},
    {0x5E, 1L << 26, false},
    {0x62, 1L << 7, true},
    {0x63, 1L << 21, false},
    {0x64, 1L << 22, false},
    {0x65, 1L << 8, true},
    {0x68, (1L << 21) | (1L << 22), false},
    {0x6C, 1L << 24, true},
    {0x6D, 1L << 28, false},
    {0x70, 1L << 9, true},
    {0x71, 1L << 9, false},
    {0x80, 1L << 14, true},
    {0x81, 1L << 31, false},
};
} // namespace

// The value 255 in mappingOption matches no option that mappingOptionTriplet() knows, so it tells
// "no such triplet seen" from option 0, Position.
zorTripletParser::zorTripletParser()
    : logLevel(2), field(nullptr), triplet(nullptr), gcsgid(0), cpgid(0), ccsid(0), logStream(nullptr),
      mappedCodedFont(nullptr), replaceFirstGID(nullptr), resourceLocalId(0), resourceName(nullptr),
      indexElement(nullptr), attributeElement(nullptr), invalidTripletData(nullptr),
      fullyQualifiedName(nullptr), resourceType(0), includeList(nullptr), mappingOption(255), lastFQNType(0),
      temporaryOrientation(255), pgprgIdentifier(0), descriptorPosition(0), sizeType(0), xUnitBase(0),
      yUnitBase(0), xUnits(0), yUnits(0), objectResolution(0), objectSize{0, 0}, colorSpecValue(0),
      colorSpecSpace(zorGraphicObject::COLOR_SPACE_SOCA), colorPercentage(0), shadingPercentage(0),
      objectIdentifier(IOB_UNKNOWN), repeatingGroup(nullptr), resExt(nullptr)
{
    std::memset(mediumMapName, 0, sizeof mediumMapName);
}

zorTripletParser::~zorTripletParser()
{
    // resExt is freed separately because freeResults() leaves it alone: it outlives a walk. The
    // index and attribute elements are not deleted, their pointers are just cleared.
    freeResults();
    delete[] resExt;
    resExt = nullptr;
    indexElement = nullptr;
    attributeElement = nullptr;
}

// Pointers are set to null after the delete, so the function can run again at the next
// initialize() and in the destructor without a double free.
void zorTripletParser::freeResults()
{
    delete[] replaceFirstGID;
    replaceFirstGID = nullptr;
    delete[] resourceName;
    resourceName = nullptr;
    delete[] invalidTripletData;
    invalidTripletData = nullptr;
    delete[] fullyQualifiedName;
    fullyQualifiedName = nullptr;
    delete includeList;
    includeList = nullptr;
    std::memset(mediumMapName, 0, sizeof mediumMapName);
}

// Runs at the start of both walks. The index element, attribute element, repeating group and
// resExt are left as they are, so a caller can set them before the walk and have the decoders fill
// them.
void zorTripletParser::initialize()
{
    triplet = nullptr;
    mappedCodedFont = nullptr;
    logStream = zorGlobalDSPool::getSingleton()->getLogStream();
    freeResults();
    gcsgid = cpgid = ccsid = 0;
    resourceLocalId = 0;
    resourceType = 0;
    mappingOption = 255;
    objectResolution = 0;
    objectSize = tagSIZE{0, 0};
    temporaryOrientation = 255;
    pgprgIdentifier = 0;
    colorSpecValue = 0;
    colorSpecSpace = zorGraphicObject::COLOR_SPACE_SOCA;
    xUnitBase = yUnitBase = 0;
    xUnits = yUnits = 0;
    objectIdentifier = IOB_UNKNOWN;
}

// ------------------------------------------------------------ accessors

void zorTripletParser::setReplaceFirstGID(const char* name)
{
    // freeResults() releases this text with delete[], so copyText() has to return an array
    // allocated with new[].
    replaceFirstGID = zorUtils::copyText(replaceFirstGID, name);
}

void zorTripletParser::setResourceName(const char* name)
{
    resourceName = zorUtils::copyText(resourceName, name);
}

void zorTripletParser::setResExt(const char* extension)
{
    resExt = zorUtils::copyText(resExt, extension);
}

void zorTripletParser::setMediumMapName(const char* name)
{
    // Clearing the whole array first and copying one byte less than its size keeps the name
    // terminated; a longer name is cut. A null name leaves it empty.
    std::memset(mediumMapName, 0, sizeof mediumMapName);
    if (name != nullptr)
        std::strncpy(mediumMapName, name, sizeof mediumMapName - 1);
}

void zorTripletParser::resetMediumMapName()
{
    std::memset(mediumMapName, 0, sizeof mediumMapName);
}

// Takes over the pointer instead of copying, so the caller must pass a new[] array and not free it
// afterwards. The comparison keeps a call with the pointer already held from freeing it.
void zorTripletParser::setFullyQualifiedName(char* name)
{
    if (name != fullyQualifiedName)
        delete[] fullyQualifiedName;
    fullyQualifiedName = name;
}

void zorTripletParser::setInvalidTripletData()
{
    // The old copy goes before the test for a triplet, so without a current triplet the result is
    // null. When several triplets of a field are invalid, the last one's data remains.
    delete[] invalidTripletData;
    invalidTripletData = nullptr;
    if (triplet == nullptr)
        return;
    int n = triplet->getTripletDataLength();
    const char* data = n > 0 ? reinterpret_cast<const char*>(triplet->getTripletData()) : "";
    invalidTripletData = zorUtils::newText(data, (size_t)n);
}

// The parser keeps a pointer to the element but does not delete it: a second call overwrites the
// pointer and the destructor clears it. Whoever receives the element has to see to its lifetime.
zorIndexElement* zorTripletParser::createIndexElement()
{
    indexElement = new zorIndexElement();
    return indexElement;
}

// Same ownership as createIndexElement(): the receiver has to delete the element, and must not do
// so while a walk may still write names into it.
zorAttributeElement* zorTripletParser::createAttributeElement()
{
    attributeElement = new zorAttributeElement();
    return attributeElement;
}

// ------------------------------------------------------------ messages

namespace
{
// The message row of the triplet decoder's warnings.
const int kTripletWarning = 67;
} // namespace

zorLogStream* zorTripletParser::traceLog() const
{
    // Before the first initialize() logStream is null, so the pool's stream is used.
    zorLogStream* log = logStream != nullptr ? logStream : zorGlobalDSPool::getSingleton()->getLogStream();
    // The levels are bit masks, not ranks. With logLevel 2, a stream level of 3 passes (3 & 2 is
    // 2), while 4 gives 0 and no trace.
    return log != nullptr && (log->logLevel & logLevel) != 0 ? log : nullptr;
}

void zorTripletParser::trace(const char* format, ...)
{
    zorLogStream* log = traceLog();
    // Returning here saves the formatting when tracing is off. The arguments at the call are
    // evaluated all the same.
    if (log == nullptr)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text goes in as an argument, not as the format, because decoded names in it may contain
    // a percent sign.
    log->logInfo("%s", text);
}

void zorTripletParser::warn(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A numbered warning, so that a field of thousands of triplets (or
    // thousands of such fields) writes a few lines and a count, not a line
    // for each.
    if (!zorGlobalDSPool::isQuietMode()) {
        // Callers pass texts with and without the prefix. Its 9 characters are skipped here, so
        // "Warning! Illegal Triplet: 0x5" is handed on as "Illegal Triplet: 0x5"; the trace below
        // keeps the full text.
        const char* shown = std::strncmp(text, "Warning! ", 9) == 0 ? text + 9 : text;
        // The exception is built and deleted on the spot, not thrown, so a warning does not end
        // the walk.
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, kTripletWarning,
                                zorException::SEVERITY_WARNING, false, shown);
    }
    if (zorLogStream* log = traceLog())
        log->logInfo("%s", text);
}

bool zorTripletParser::isIDCorrect(int id, const char* name)
{
    if (triplet != nullptr && triplet->getTripletID() == id)
        return true;
    trace("Method %s cannot parse triplet 0x%x", name, triplet != nullptr ? triplet->getTripletID() : 0);
    return false;
}

bool zorTripletParser::isLengthCorrect(int length, const char* name)
{
    // The length counts the length byte and the identifier byte too: a triplet with one data byte
    // has length 3.
    if (triplet != nullptr && triplet->getTripletLength() == length)
        return true;
    trace("Triplet %s should be of length 0x%x", name, (unsigned int)length);
    return false;
}

bool zorTripletParser::isLengthCorrect(int min, int max, const char* name)
{
    // Without a triplet the length is -1, which lies below the minimum of any sensible range, so
    // the check fails without a case of its own.
    int length = triplet != nullptr ? triplet->getTripletLength() : -1;
    if (length >= min && length <= max)
        return true;
    trace("Length %s should be in range (0x%x to 0x%x)", name, (unsigned int)min, (unsigned int)max);
    return false;
}

static void missingTriplet(zorStructuredField* field, const char* name)
{
    // An empty field has no last data offset to ask for, so 0 is reported.
    long at = field != nullptr && field->getSFDataLength() > 0 ? field->getLastDataFileOffset() : 0;
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Warning! Missing (%s) Triplet (at 0x%x )", name, (unsigned int)at);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "Warning! Missing (%s) Triplet (at 0x%lx )\n", name, at);
}

void zorTripletParser::validateIDAndLength(const char*, int, int id, int length, const char* name)
{
    // A failed check is reported and nothing more: the decoder that called goes on, and values the
    // triplet is too short for read as 0. The identifier is tested first, and a wrong one skips
    // the length test.
    if (!isIDCorrect(id, name) || !isLengthCorrect(length, name))
        missingTriplet(field, name);
}

void zorTripletParser::validateIDAndLength(const char*, int, int id, int min, int max, const char* name)
{
    if (!isIDCorrect(id, name) || !isLengthCorrect(min, max, name))
        missingTriplet(field, name);
}

// ------------------------------------------------------------ data reads

// A value that the triplet is too short to hold reads as 0.
long zorTripletParser::left()
{
    // Testing the data length first makes a triplet without data, like a null triplet, count as 0
    // bytes left.
    return triplet != nullptr && triplet->getTripletDataLength() > 0 ? triplet->getAvailableBytes() : 0;
}

unsigned char zorTripletParser::readByte()
{
    return left() >= 1 ? triplet->getByte() : 0;
}

uint16_t zorTripletParser::readShort()
{
    // With a single byte left the result is 0 and that byte stays unread, so half a number is
    // never returned.
    return left() >= 2 ? triplet->getShort() : 0;
}

uint32_t zorTripletParser::readInt()
{
    return left() >= 4 ? (uint32_t)triplet->getInt() : 0;
}

// ------------------------------------------------------------ walks

bool zorTripletParser::lookup(unsigned char id, bool repeated, long& bits) const
{
    if (id == 0x21) {
        // Inside a Begin Resource the identifier names the resource's object
        // type; elsewhere it is the object function set.
        bits = !repeated && field != nullptr && field->getSFTypeID() == kBeginResource ? 1L << 26 : 1L << 3;
        return true;
    }
    for (const Row& row : kRows)
        if (row.id == id) {
            // The bits are set even when the function then returns false, so a caller may use them
            // only after a true result.
            bits = row.bits;
            // A row that is not marked as repeated is refused inside a group. X'04', for example,
            // is decoded by parse() but is illegal to repeatedTriplets().
            return !repeated || row.repeated;
        }
    return false;
}

void zorTripletParser::handle(unsigned char id, bool repeated)
{
    // True only when a whole Begin Code Page or Begin Font is walked; it selects the FOCA decoders
    // for X'62' and X'63'.
    bool foca = !repeated && field != nullptr &&
                (field->getSFTypeID() == kBeginCodePage || field->getSFTypeID() == kBeginFont);
    switch (id) {
    case 0x01: codedGraphicCharacterSetGlobalIdentifierTriplet(); break;
    case 0x02: fullyQualifiedNameTriplet(); break;
    case 0x04: mappingOptionTriplet(); break;
    case 0x21:
        // The same test as in lookup(). The two must agree, or the bit checked off would belong to
        // a different triplet from the one decoded.
        if (!repeated && field != nullptr && field->getSFTypeID() == kBeginResource)
            resourceObjectTypeTriplet();
        else
            objectFunctionSetSpecificationTriplet();
        break;
    case 0x10: objectClassification(); break;
    case 0x18: MODCAInterchangeSetTriplet(); break;
    case 0x24: resourceLocalIdentifierTriplet(); break;
    case 0x27: lineDataObjectPositionMigrationTriplet(); break;
    case 0x2D: directByteOffsetTriplet(); break;
    case 0x36: attributeValueTriplet(); break;
    case 0x43: descriptorPositionTriplet(); break;
    case 0x45: mediaEjectControlTriplet(); break;
    case 0x46: pageOverlayConditionalProcessingTriplet(); break;
    case 0x47: resourceUsageAttributeTriplet(); break;
    case 0x4B: objectAreaMeasurementUnitsTriplet(); break;
    case 0x4C: objectAreaSizeTriplet(); break;
    case 0x4E: colorSpecificationTriplet(); break;
    case 0x56: mediumMapPageNumberTriplet(); break;
    case 0x57: objectByteExtentTriplet(); break;
    case 0x58: objectStructuredFieldOffsetTriplet(); break;
    case 0x59: objectStructuredFieldExtentTriplet(); break;
    case 0x5A: objectOffsetTriplet(); break;
    case 0x5E: objectCountTriplet(); break;
    case 0x62:
        if (foca)
            objectDateAndTimeStampTriplet_Foca();
        else
            objectDateAndTimeStampTriplet();
        break;
    case 0x63:
        if (foca)
            objectChecksumTriplet_Foca();
        else
            objectChecksumTriplet();
        break;
    case 0x64: objectOriginIdentifierTriplet(); break;
    case 0x65: commentTriplet(); break;
    case 0x68: mediumOrientationTriplet(); break;
    case 0x6C: resourceObjectIncludeTriplet(); break;
    case 0x6D: extensionFontTriplet(); break;
    case 0x70: presentationSpaceResetMixingTriplet(); break;
    case 0x71: presentationSpaceMixingRulesTriplet(); break;
    case 0x80: attributeQualifierTriplet(); break;
    case 0x81: pagePositionInformationTriplet(); break;
    default: break;
    }
}

void zorTripletParser::parse(long& mandatory, long& optional, zorStructuredField* sf)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    bool devTrace = ini != nullptr && (ini->getDevTestLevel() & 1) != 0;
    if (devTrace)
        std::fprintf(pSTDERR, "[TripletParser]: (Begin): parse\n");
    // Done before the null test, so a call without a field still clears the results of the
    // previous walk. It then returns with both masks unchanged and throws nothing.
    initialize();
    if (sf == nullptr)
        return;
    field = sf;
    while (field->getSFDataLength() > 0 && field->getAvailableBytes() > 0) {
        triplet = field->getTriplet();
        if (triplet == nullptr) {
            warn("Invalid Triplet to process in zorTripletParser::parse()");
            // Leaves the walk without the check for mandatory triplets; the caller can still see
            // the missing ones in its mask.
            return;
        }
        unsigned char id = triplet->getTripletID();
        if (!triplet->isValidTriplet()) {
            // Skipped by its length: the triplets after it are still decoded.
            warn("Invalid Triplet (0x%x) to process in zorTripletParser::parse()", id);
            // The bit of an invalid triplet is not checked off. If it was mandatory and no valid
            // one follows, the walk ends in the exception below.
            setInvalidTripletData();
            continue;
        }
        long bits = 0;
        if (!lookup(id, false, bits)) {
            warn("Warning! Illegal Triplet: 0x%x", id);
            continue;
        }
        // Both masks are the caller's own variables and lose the bit at the first match. With
        // X'02' asked for once and present twice, the first is expected and the second draws the
        // warning.
        bool expected = (mandatory & bits) != 0 || (optional & bits) != 0;
        if (expected) {
            mandatory &= ~bits;
            optional &= ~bits;
        }
        // Decoded before the warning and whether expected or not, so an unexpected triplet can
        // still overwrite an earlier result.
        handle(id, false);
        if (!expected)
            warn("Warning! Unexpected Triplet: 0x%x", id);
    }
    // What remains here was asked for and not found. The exception is thrown as a pointer, so it
    // must be caught as zorException*.
    if (mandatory != 0)
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_MANDATORY_TRIPLET,
                               zorException::SEVERITY_ERROR, true, (unsigned int)field->getOffsetInFile());
    if (devTrace)
        std::fprintf(pSTDERR, "[TripletParser]: (End): parse\n");
}

void zorTripletParser::repeatedTriplets(long mandatory, long optional, int length, zorStructuredField* sf)
{
    // The masks are passed by value here, so unlike after parse() the caller cannot see which
    // triplets were found.
    initialize();
    field = sf;
    if (sf == nullptr)
        return;
    // Whatever the group holds, the field is left at the end of the group.
    const long groupEnd = groupEndFrom(length);
    // length counts down the bytes of the group: a group of 10 bytes with triplets of 4 and 6 goes
    // 10, 6, 0. The field's position moves along with it as the triplets are taken.
    while (length > 0) {
        triplet = validGroupTriplet(groupEnd, "Invalid Triplet to process in zorTripletParser::repeatedTriplets()");
        // An invalid triplet gives up the rest of the group, and the check for mandatory triplets
        // with it. validGroupTriplet() has already moved the field to the group's end.
        if (triplet == nullptr)
            return;
        unsigned char id = triplet->getTripletID();
        long bits = 0;
        if (!lookup(id, true, bits)) {
            warn("Warning! Illegal Triplet: 0x%x", id);
            leaveAtGroupEnd(groupEnd);
            return;
        }
        bool expected = (mandatory & bits) != 0 || (optional & bits) != 0;
        // Only the mandatory bit is checked off. An optional triplet may therefore occur several
        // times in a group without a warning.
        mandatory &= ~bits;
        handle(id, true);
        length -= triplet->getTripletLength();
        if (!expected)
            warn("Warning! Unexpected Triplet: 0x%x", id);
    }
    if (mandatory != 0) {
        trace("Missing triplet: 0x%lx", mandatory);
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_MANDATORY_TRIPLET,
                               zorException::SEVERITY_ERROR, true, (unsigned int)sf->getOffsetInFile());
    }
}

unsigned int zorTripletParser::lastDataOffset() const
{
    return (unsigned int)(field != nullptr && field->getSFDataLength() > 0 ? field->getLastDataFileOffset() : 0);
}

// The end is the current position plus the length, cut to the field's data. At index 4 with length
// 20 and 16 data bytes it is 16, not 24; the walk then still has 8 bytes to go when the data ends,
// and validGroupTriplet() throws.
long zorTripletParser::groupEndFrom(long length) const
{
    long start = field->getSFDataLength() > 0 ? (long)field->getSFDataIndex() : 0;
    long end = start + (length > 0 ? length : 0);
    return end < (long)field->getSFDataLength() ? end : (long)field->getSFDataLength();
}

void zorTripletParser::leaveAtGroupEnd(long groupEnd)
{
    // Puts the position where the next repeating group starts, so one bad group does not shift the
    // groups after it. An empty field has no position to set.
    if (field->getSFDataLength() > 0)
        field->setSFDataIndex((unsigned int)groupEnd);
}

// Three outcomes: a valid triplet is returned; an invalid one gives a warning and null, with the
// field moved to the group's end; no triplet that fits the group throws.
zorTriplet* zorTripletParser::validGroupTriplet(long groupEnd, const char* invalidMessage)
{
    zorTriplet* next = nextGroupTriplet(groupEnd);
    if (next == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::REPEATED_TRIPLETS_ERROR,
                               zorException::SEVERITY_ERROR, true, lastDataOffset());
    if (next->isValidTriplet())
        return next;
    warn("%s", invalidMessage);
    leaveAtGroupEnd(groupEnd);
    return nullptr;
}

zorTriplet* zorTripletParser::nextGroupTriplet(long groupEnd)
{
    // An empty field counts as already at its end, which yields length 0 below and so no triplet.
    long at = field->getSFDataLength() > 0 ? (long)field->getSFDataIndex() : groupEnd;
    // A triplet that runs past its group would take the next group's bytes;
    // a length byte below 3 holds no triplet.
    unsigned char length = at < groupEnd ? field->getSFData()[at] : 0;
    // The length byte is looked at before the triplet is taken. With the group ending at 20 and
    // the position at 15, a length of 5 fits exactly, while 6 would reach 21 and is refused.
    if (length < 3 || at + length > groupEnd) {
        leaveAtGroupEnd(groupEnd);
        return nullptr;
    }
    return field->getTriplet();
}

// ------------------------------------------------------------ names

void zorTripletParser::codedGraphicCharacterSetGlobalIdentifierTriplet()
{
    trace("Coded Graphic Character Set Global Identifier Triplet");
    // A later triplet of this kind replaces the earlier one completely, so a GCSGID/CPGID pair
    // switches off a CCSID set before it.
    gcsgid = cpgid = ccsid = 0;
    gcsgid = readShort();
    uint16_t second = readShort();
    // A first number of 0 marks the CCSID form. The bytes 00 00 04 B0 give ccsid 1200, and names
    // that follow in the same walk are then read as UTF-16; names before it are not affected.
    if (gcsgid != 0) {
        cpgid = second;
        trace(" Format: GCSGID/CPGID");
        trace(" GCSGID: %d", gcsgid);
        trace(" CPGID: %d", cpgid);
    } else {
        ccsid = second;
        trace(" Format: CCSID");
        trace(" CCSID: %d", ccsid);
    }
}

// Returns a new[] text that the caller has to free or hand on. Character names under CCSID 1200
// are converted from UTF-16; everything else is copied and translated byte by byte.
char* zorTripletParser::nameText(const unsigned char* raw, int n, unsigned char type, unsigned char format)
{
    if (format == 0 && ccsid == kCCSIDUnicode && type != kFQNTypeLocalReference) {
        // Each UTF-16 unit takes two bytes and gives at most one Windows-1252 character, so n
        // bytes of room are enough, and the extra zero byte terminates the text.
        std::vector<char> out((size_t)n + 1, '\0');
        std::vector<unsigned char> in(raw, raw + n);
        if (zorUtils::translateUTF16BEtoCP1252(in.data(), n, out.data(), n) == 0)
            return zorUtils::newText(out.data(), std::strlen(out.data()));
        // A character that Windows-1252 lacks becomes '?', one at a time, so
        // one such character does not cost the whole name.
        std::string text;
        int i = 0;
        // Needs two bytes for a unit, so an odd byte at the end is dropped.
        while (i + 1 < n) {
            // A first byte of X'D8' to X'DB' starts a surrogate pair. Its four bytes are converted
            // as one piece, so D8 3D DE 00 costs a single '?' and not two. A pair cut off by the
            // end of the name is treated as a plain two-byte unit.
            int unit = (raw[i] >= 0xD8 && raw[i] <= 0xDB && i + 3 < n) ? 4 : 2;
            char one[4] = {0, 0, 0, 0};
            std::vector<unsigned char> piece(raw + i, raw + i + unit);
            // An empty result also becomes '?', so a zero character does not vanish from the name.
            if (zorUtils::translateUTF16BEtoCP1252(piece.data(), unit, one, 3) == 0 && one[0] != '\0')
                text.append(one);
            else
                text.push_back('?');
            i += unit;
        }
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            log->logInfo("Warning! Name has characters outside Windows-1252, written as '?': %s", text.c_str());
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Name has characters outside Windows-1252, written as '?': %s\n",
                         text.c_str());
        return zorUtils::newText(text);
    }
    char* text = zorUtils::newText(reinterpret_cast<const char*>(raw), (size_t)n);
    zorUtils::XlateData(text, n);
    return text;
}

void zorTripletParser::fullyQualifiedNameTriplet()
{
    // The minimum of 4 is the length, identifier, type and format bytes, so an empty name passes.
    validateIDAndLength(__FILE__, __LINE__, 0x02, 4, 254, "Fully Qualified Name");
    unsigned char type = readByte();
    lastFQNType = type;
    unsigned char format = readByte();
    trace("Fully Qualified Name Triplet (X'02')");
    trace(" Type: 0x%02X", type);
    switch (format) {
    case 0x00: trace(" Format: 0x00 (Character string)"); break;
    case 0x10: trace(" Format: 0x10 (OID)"); break;
    case 0x20: trace(" Format: 0x20 (URL)"); break;
    default: trace("Warning! Invalid Format (0x%02X)", format); break;
    }
    int n = (int)left();
    // The extra zero byte means raw[0] exists even for an empty name; the X'BE' case reads it
    // without asking for n.
    std::vector<unsigned char> raw((size_t)n + 1, 0);
    if (n > 0)
        triplet->getChars(reinterpret_cast<char*>(raw.data()), n);
    char* text = nameText(raw.data(), n, type, format);
    zorUtils::stripSpaces(text);
    // A blank name is not stored in most cases below, so it does not wipe out a value decoded
    // earlier.
    bool filled = text[0] != '\0';
    // Set when the text has been handed to setFullyQualifiedName(); otherwise it is freed after
    // the switch.
    bool kept = false;
    switch (type) {
    case 0x01:
        trace(" This GID replaces the first parameter in the structured field that contains a GID name. : %s", text);
        if (filled)
            setReplaceFirstGID(text);
        break;
    case 0x07:
        trace(" Font Family Name: %s", text);
        if (filled && mappedCodedFont != nullptr)
            mappedCodedFont->setFontFamilyName(text);
        break;
    case 0x08: trace(" Font TypeFace Name: %s", text); break;
    case 0x09: trace(" The triplet specifies a reference to the MO:DCA resource hierarchy: %s", text); break;
    case 0x0A: trace(" The triplet contains a GID reference to a Begin Resource Group structured field: %s", text); break;
    case 0x0B:
        trace(" The triplet contains the GID of a document attribute: %s", text);
        if (filled && attributeElement != nullptr) {
            attributeElement->setAttributeName(text);
            // The untranslated bytes are kept beside the readable name, with their full length n,
            // trailing blanks included.
            attributeElement->setEBCDICName(reinterpret_cast<char*>(raw.data()), n);
        }
        break;
    case 0x0C:
        trace(" The triplet contains the GID of a process element: %s", text);
        if (filled && attributeElement != nullptr)
            attributeElement->setTLEName(text);
        break;
    case 0x0D:
    case 0x87:
        if (type == 0x0D)
            trace(" The triplet contains a GID reference to a Begin Named Page Group structured field: %s", text);
        else
            trace(" The triplet contains a GID reference to a Begin Page structured field: %s", text);
        if (filled) {
            // The type decides whether the index entry points at a page group (X'0D') or a single
            // page (X'87'). Whichever of the two elements is set gets both name and kind, so they
            // stay consistent.
            ObjectType kind = type == 0x0D ? OBJECT_PAGE_GROUP : OBJECT_PAGE;
            if (indexElement != nullptr) {
                indexElement->setIndexedObjectName(text);
                indexElement->setIndexedObjectType(kind);
            }
            if (attributeElement != nullptr) {
                attributeElement->setIndexedObjectName(text);
                attributeElement->setIndexedObjectType(kind);
            }
        }
        break;
    case 0x83: trace(" The triplet contains a GID reference to a Begin Document structured field: %s", text); break;
    case 0x84:
        trace(" Resource Object Reference: %s", text);
        // Types X'84', X'CE' and X'DE' write the same referenceName, so the last of them in a
        // group stands. It is written for a blank name too, unlike the parser's own copy below.
        if (repeatingGroup != nullptr)
            _zor_MDRRepeatingGroup::setText(repeatingGroup->referenceName, text);
        if (filled) {
            setFullyQualifiedName(text);
            kept = true;
        }
        break;
    case 0x85:
        trace(" Code Page Name Reference: %s", text);
        if (repeatingGroup != nullptr)
            _zor_MDRRepeatingGroup::setText(repeatingGroup->codePageName, text);
        break;
    case 0x86: trace(" Font Character Set Name Reference: %s", text); break;
    case 0x8D:
        trace(" The triplet contains a GID reference to a Begin Medium Map structured field: %s", text);
        if (filled) {
            if (indexElement != nullptr)
                indexElement->setMediumMapName(text);
            setMediumMapName(text);
        }
        break;
    case 0x8E: trace(" Coded Font Name Reference: %s", text); break;
    case 0x98: trace(" The triplet contains a GID reference to a Begin Document Index structured field: %s", text); break;
    case 0xB0: trace(" The triplet contains a GID reference to a Begin Overlay structured field: %s", text); break;
    case 0xBE: {
        char local[8];
        // The identifier is one byte taken as a signed number: X'05' gives "5" and X'FE' gives
        // "-2". Code that looks up localName has to form its text the same way. The longest text,
        // "-128", fits the buffer.
        std::snprintf(local, sizeof local, "%d", (int)(signed char)raw[0]);
        trace(" Data Object Internal Resource Reference: %s", local);
        if (repeatingGroup != nullptr)
            _zor_MDRRepeatingGroup::setText(repeatingGroup->localName, local);
        break;
    }
    case 0xCA:
        trace(" This triplet contains the GID of an Index Element structured field: %s", text);
        if (filled && indexElement != nullptr)
            indexElement->setIELName(text);
        break;
    case 0xCE:
        trace(" The triplet contains a GID reference to other object data (optionally defined by an IBM presentation architecture): %s", text);
        if (repeatingGroup != nullptr)
            _zor_MDRRepeatingGroup::setText(repeatingGroup->referenceName, text);
        break;
    case 0xDE:
        trace(" Data Object External Resource Reference: %s", text);
        if (repeatingGroup != nullptr)
            _zor_MDRRepeatingGroup::setText(repeatingGroup->referenceName, text);
        break;
    default: warn("Warning! Invalid type in Fully Qualified Name: 0x%x", type); break;
    }
    if (!kept)
        delete[] text;
}

void zorTripletParser::mappingOptionTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x04, 3, "Mapping Option");
    // Stored before it is checked, so an illegal value is warned about but stays. A triplet
    // without its data byte reads as 0, which is Position.
    mappingOption = readByte();
    trace("Mapping Option Triplet");
    switch (mappingOption) {
    case 0x00: trace("Data Object Mapping Option: Position"); break;
    case 0x10: trace("Data Object Mapping Option: Position and Trim"); break;
    case 0x20: trace("Data Object Mapping Option: Scale to Fit"); break;
    case 0x30: trace("Data Object Mapping Option: Center and Trim ( Not Handled )"); break;
    case 0x41:
    case 0x42: trace("Data Object Mapping Option: Migration Mapping ( Not Handled )"); break;
    case 0x50: trace("Data Object Mapping Option: Replicate and Trim"); break;
    case 0x60: trace("Data Object Mapping Option: Scale to Fill"); break;
    default: warn("Warning! Illegal Value for Map Value in Mapping Option Triplet: 0x%x", mappingOption); break;
    }
}

void zorTripletParser::resourceObjectTypeTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x21, 10, "Resource Object Type");
    unsigned char type = readByte();
    trace("Resource Object Type Triplet");
    static const struct {
        unsigned char type;
        const char* text;
    } names[] = {
        {0x03, "Resource Object Type: GOCA(Graphics) Object"},
        {0x05, "Resource Object Type: BOCA(Bar Code) Object"},
        {0x06, "Resource Object Type: IOCA(Image) Object"},
        {0x40, "Resource Object Type: Font Character Set Object"},
        {0x41, "Resource Object Type: Code Page Object"},
        {0x42, "Resource Object Type: Coded Font Object"},
        {0x92, "Resource Object Type: Object Container"},
        {0xFB, "Resource Object Type: Page Segment Object"},
        {0xFC, "Resource Object Type: Overlay Object"},
        {0xFD, "Resource Object Type: PageDef Object"},
        {0xFE, "Resource Object Type: Formdef Object"},
    };
    for (const auto& row : names)
        if (row.type == type)
            trace("%s", row.text);
    // Passes the type on to the resource group parser, which keeps it for the resource being read.
    // The values are those of its resObjectType: X'FB' arrives as 251, RES_OBJ_PAGE_SEGMENT. A
    // type missing from the table above is passed on as well.
    zorGlobalDSPool::getSingleton()->getResGroupParser()->setResObjectType(type);
    // Length 10 leaves seven constant bytes after the type. The test of left() ends the loop early
    // for a shorter triplet, and a byte other than zero is traced without rejecting the triplet.
    for (int i = 0; i < 7 && left() > 0; ++i)
        if (readByte() != 0)
            trace("Warning! Constant Data is not 0x00");
}

void zorTripletParser::extendedResourceLocalIdentifierTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x22, 8, 254, "Extended Resource Local Identifier ");
    unsigned char type = readByte();
    if (type == 0x10) {
        trace("Resource Type: 0x10 (Image)");
        // readInt() is evaluated even when tracing is off, so the read position does not depend on
        // the log level.
        trace("Resource local id: 0x%08X", readInt());
    } else if (type == 0x30) {
        trace("Resource Type: 0x30 (Retired value)");
    } else if (type == 0x40) {
        trace("Resource Type: 0x40 (Media Type)");
    } else {
        trace("Warning! Invalid resource type (0x%02X)", type);
    }
}

void zorTripletParser::resourceLocalIdentifierTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x24, 4, "Resource Local Identifier");
    // Both bytes are stored before the checks, so an illegal type or a local identifier of 0 or
    // 255 is reported but remains readable as the result.
    resourceType = readByte();
    resourceLocalId = readByte();
    trace("Resource Local Identifier Triplet");
    const char* name = nullptr;
    switch (resourceType) {
    case 0: name = "Usage dependent"; break;
    case 2: name = "Page Overlay"; break;
    case 5: name = "Coded Font"; break;
    case 7: name = "Color Attribute Table"; break;
    default: break;
    }
    if (name == nullptr) {
        warn("Warning! Illegal Resource Type - 0x%x", resourceType);
        return;
    }
    trace("Resource Type : %s", name);
    if (resourceLocalId == 0 || resourceLocalId == 255)
        trace("Warning! Illegal value: 0x%x for Resource local ID", resourceLocalId);
    else
        trace("Resource Local ID: 0x%02x", resourceLocalId);
}

void zorTripletParser::resourceUsageAttributeTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x47, 3, "Resource Usage Attribute");
    unsigned char frequency = readByte();
    trace("Resource Usage Attribute Triplet");
    if (frequency == 0)
        trace("Frequency of use: Low");
    else if (frequency == 255)
        trace("Frequency of use: High");
    else
        warn("Warning! Illegal value for Frequency: 0x%x", frequency);
}

void zorTripletParser::resourceObjectIncludeTriplet()
{
    // The 17 bytes are length, identifier, type, an 8-byte name and two 3-byte origins; 19 adds
    // the 2-byte orientation.
    validateIDAndLength(__FILE__, __LINE__, 0x6C, 17, 19, "Resource Object Include");
    trace("Resource Object Include Triplet");
    unsigned char type = readByte();
    bool valid = true;
    if (type == 0x5F)
        trace("Object Type: Page Segment (Retired for private use)");
    else if (type == 0xDF)
        trace("Object Type: Overlay");
    else {
        trace("Invalid object type (0x%02x)", type);
        valid = false;
    }
    char name[9] = {0};
    bool named = false;
    // With fewer than 8 bytes left the name stays unset, and addResourceObjectInclude() then
    // records nothing.
    if (left() >= 8) {
        triplet->getChars(name, 8);
        zorUtils::XlateData(name, 8);
        zorUtils::stripSpaces(name);
        named = true;
        trace("Object Name: %s", name);
    }
    short origin[2] = {0, 0};
    for (short& v : origin) {
        if (left() > 2) {
            // An origin has three bytes, of which the first is skipped and the lower two are taken
            // as a signed number: 00 05 A0 gives 1440 and FF FF F0 gives -16. Skipping that byte
            // is what keeps the second origin aligned.
            readByte();
            v = (short)readShort();
        }
    }
    trace("X axis origin of the object: 0x%04x", (unsigned short)origin[0]);
    trace("Y axis origin of the object: 0x%04x", (unsigned short)origin[1]);
    // In the 17-byte form no bytes are left, so this reads 0, that is 0 degrees.
    unsigned short orientation = readShort();
    // The degrees sit in the upper nine bits: X'2D00' divided by 128 is 90, and X'8700' is 270.
    // Other values are traced as invalid but still recorded with the include.
    int degrees = orientation == 0x0000 ? 0 : orientation == 0x2D00 ? 90 : orientation == 0x5A00 ? 180
                : orientation == 0x8700 ? 270 : -1;
    if (degrees >= 0)
        trace("Object orientation (0x%04X): %d degrees", orientation, degrees);
    else
        trace("Invalid Object orientation: 0x%04x", orientation);
    if (valid)
        addResourceObjectInclude(type, named ? name : nullptr, origin[0], origin[1], orientation);
}

void zorTripletParser::addResourceObjectInclude(unsigned char type, const char* name, short x, short y,
                                                unsigned short orientation)
{
    if (name == nullptr)
        return;
    _zorResourceObjectInclude* include = new _zorResourceObjectInclude();
    include->objectType = type;
    std::strncpy(include->name, name, 8);
    include->xOrigin = x;
    include->yOrigin = y;
    include->orientation = orientation;
    // The list is made for the first include, so a null includeList after a walk means that none
    // was recorded. freeResults() deletes it at the next walk.
    if (includeList == nullptr)
        includeList = new zorLinkedList<_zorResourceObjectInclude>(true);
    includeList->add(include);
}

void zorTripletParser::extensionFontTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x6D, 4, "Extension Font");
    uint16_t gid = readShort();
    trace("Extension Font Triplet");
    trace("Graphic Character Set GID %d", gid);
}
