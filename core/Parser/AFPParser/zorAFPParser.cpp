/*
 * Supplies what the AFP field parsers have in common: fetching fields, reading names, numbers and
 * triplets, tracing, colour values, and keeping or skipping whole objects. getSFIBlock leaves the
 * fetched field in currentField, and the helpers consume it from its current position, so the
 * order of reads within a method is the layout of the field. Reads are mostly preceded by
 * bytesLeft, which turns a short field into default values. Triplets pass through one decoder that
 * the global pool shares among parsers; its state outlasts a call, so methods clear or restore
 * what they leave in it.
 */
#include "zorAFPParser.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorAFPObject.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorIncludedRes.h"
#include "zorIndexEntries.h"
#include "zorModcaParser.h"
#include "zorContainerObject.h"
#include "zorObjectContainerParser.h"
#include "zorReferenceObjectList.h"
#include "zorResObjectContainer.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPtocaPage.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

// Shared by the parsers: setObjectType stores here the kind that it replaces, and a newly
// constructed parser takes its objectKind from here.
int zorAFPParser::objTypePrev = 0;
int zorAFPParser::iLastOvlNrThe = 0;

namespace {
const unsigned int kColorSpaceStandardOCA = 5;
const unsigned int kNoOperationId = 0xEEEE;
const long kHexBytesPerLine = 40;

} // namespace

// Gives 0 for a null field and for one without data, so callers can test the result without
// checking the pointer first.
long zorAFPParser::bytesLeft(zorStructuredField* field)
{
    return field != nullptr && field->getSFDataLength() > 0 ? field->getAvailableBytes() : 0;
}

// name needs room for 9 bytes. With fewer than 8 bytes left the name is empty and nothing is
// consumed, so those bytes are still there for whatever reads the field next.
void zorAFPParser::readFieldName(zorStructuredField* field, char* name)
{
    name[0] = '\0';
    if (bytesLeft(field) > 7) {
        field->getChars(name, 8);
        name[8] = '\0';
        zorUtils::XlateData(name, 8);
        zorUtils::stripSpaces(name);
    }
}

// The two masks tell the decoder which triplets must and which may occur. The names it collected
// are cleared afterwards, since the decoder is shared and a later field could otherwise be given
// the name of this one.
void zorAFPParser::decodeFieldTriplets(long mandatory, long optional)
{
    zorTripletParser* decoder = tripletDecoder();
    decoder->parse(mandatory, optional, currentField);
    decoder->setReplaceFirstGID(nullptr);
    decoder->setResourceName(nullptr);
}

void zorAFPParser::beginOrEndField(const char* shortName, const char* longName, long optional)
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField(shortName, longName, name);
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, optional);
}

namespace {

// The letters of bytes in the code page or CCSID of that number, in UTF-8;
// false when the system's iconv knows no such code or a byte has no letter.
bool lettersOf(int number, const char* bytes, long length, std::string& utf8)
{
    // UTF-16 (1200, 13488, 17584) and UTF-8 (1208) by their CCSIDs; IBM's
    // single-byte code pages by the names iconv gives them.
    std::vector<std::string> names;
    // These CCSIDs are big-endian UTF-16, so the byte order is named outright; plain "UTF-16"
    // would leave it to a byte order mark or to the iconv in use.
    if (number == 1200 || number == 13488 || number == 17584) {
        names.push_back("UTF-16BE");
    } else if (number == 1208) {
        names.push_back("UTF-8");
    } else {
        // Code page 37 gives IBM037, IBM37 and CP037, while 1140 gives IBM1140 twice and CP1140.
        // The zero padding matters because iconv knows the low numbers in their three-digit form.
        for (const char* form : {"IBM%03d", "IBM%d", "CP%03d"}) {
            char name[16];
            std::snprintf(name, sizeof name, form, number);
            names.push_back(name);
        }
    }
    // The first name that iconv can open decides. If the bytes then fail to convert, the result is
    // false and the remaining names are not tried, as they stand for the same code page.
    for (const std::string& name : names) {
        iconv_t cd = iconv_open("UTF-8", name.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            continue;
        // A UTF-8 letter takes at most four bytes, so four per input byte is ample, and the 16
        // extra keep the buffer usable for an empty value. Ten bytes of input get 56.
        std::vector<char> out(static_cast<size_t>(length) * 4 + 16);
        char* in = const_cast<char*>(bytes);
        char* to = out.data();
        size_t inLeft = static_cast<size_t>(length), outLeft = out.size();
        // Done means that no byte was refused and none is left over, such as half a UTF-16 unit.
        // The second call, without input, makes iconv write out what it may still hold back;
        // outLeft must be read after it.
        const bool done = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
                          iconv(cd, nullptr, nullptr, &to, &outLeft) != static_cast<size_t>(-1);
        iconv_close(cd);
        if (!done)
            return false;
        utf8.assign(out.data(), out.size() - outLeft);
        return true;
    }
    return false;
}

// A Tag Logical Element whose Coded Graphic Character Set triplet names a
// code page reads its value by that code page rather than by the default
// EBCDIC table: Greek under 875, Cyrillic under 1025, the euro under 1140.
// The Latin-1 value keeps the letters Latin-1 has ('?' for the others); the
// value's own letters go with it in UTF-8 for the writers that take them.
void readValueByCodePage(zorAttributeElement* attribute, int number)
{
    // Without a usable number the attribute keeps the value it already has; the same happens below
    // when the conversion fails.
    if (attribute == nullptr || number <= 0 || attribute->getEBCDICValue() == nullptr)
        return;
    // Copied by length and not as a C string, because a UTF-16 value has a zero byte in front of
    // each Latin letter and would end at the first one.
    std::string raw(attribute->getEBCDICValue(), static_cast<size_t>(attribute->getValueLength()));
    std::string utf8;
    if (!lettersOf(number, raw.data(), static_cast<long>(raw.size()), utf8))
        return;
    // Zero bytes (zero code units) read as blanks; blanks around the value go.
    for (char& c : utf8)
        if (c == '\0')
            c = ' ';
    const size_t first = utf8.find_first_not_of(' ');
    if (first == std::string::npos) {
        utf8.clear();
    } else {
        // The tail goes first so that the index in first stays valid. For two blanks, "AB" and one
        // blank, first is 2; cutting the tail leaves two blanks and "AB", and cutting two from the
        // front leaves "AB".
        utf8.erase(utf8.find_last_not_of(' ') + 1);
        utf8.erase(0, first);
    }
    std::string latin1;
    bool beyond = false;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length n of the letter and its top bits. C3 A9 has n = 2 and u =
        // 3, then (3 << 6) | 0x29 = 0xE9, which fits one Latin-1 byte. The euro, E2 82 AC, comes
        // to 0x20AC, so it is written as '?' and sets beyond.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        int u = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + static_cast<size_t>(k) < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(n);
        beyond = beyond || u > 0xFF;
        latin1.push_back(u > 0xFF ? '?' : static_cast<char>(u));
    }
    attribute->setAttributeValue(latin1.c_str());
    // The UTF-8 form is stored just when Latin-1 lost a letter; otherwise the value set above is
    // complete.
    if (beyond)
        attribute->setUnicodeValue(utf8.c_str());
}

} // namespace

zorAttributeElement* zorAFPParser::decodeTagLogicalElement()
{
    if (bytesLeft(currentField) == 0)
        return nullptr;
    zorTripletParser* decoder = tripletDecoder();
    // The name, value and qualifier triplets fill the element; a code page
    // triplet among them (before or after the value) names the value's code
    // page. The decoder's code page is the caller's again afterwards.
    const uint16_t cpgid = decoder->getCPGID(), ccsid = decoder->getCCSID();
    // Zeroed so that a non-zero number after decoding must come from a triplet of this field and
    // not from an earlier one.
    decoder->setCPGID(0);
    decoder->setCCSID(0);
    std::unique_ptr<zorAttributeElement> attribute(decoder->createAttributeElement());
    try {
        decodeFieldTriplets(0x2002, 0x4003);
    } catch (zorException*) {
        // The unique_ptr deletes the element as the exception leaves, so the shared decoder must
        // drop its pointer first and get the caller's code page back, as on the normal path.
        decoder->resetAttributeElement();
        decoder->setCPGID(cpgid);
        decoder->setCCSID(ccsid);
        throw;
    }
    decoder->resetAttributeElement();
    // A code page number wins over a CCSID. If the field named neither, this is 0 and
    // readValueByCodePage leaves the value alone.
    const int named = decoder->getCPGID() != 0 ? decoder->getCPGID() : decoder->getCCSID();
    decoder->setCPGID(cpgid);
    decoder->setCCSID(ccsid);
    readValueByCodePage(attribute.get(), named);
    return attribute.release();
}

zorAFPParser::zorAFPParser()
    : currentField(nullptr),
      level(0),
      pmTripletParser(zorGlobalDSPool::getSingleton()->getTripletParser()),
      ppDefColor(0),
      colorSpecSpace(kColorSpaceStandardOCA),
      ppDefColorSpace(kColorSpaceStandardOCA),
      objectKind(objTypePrev)
{
}

// The argument's value is not used; it merely selects the constructor that takes no decoder from
// the pool. Such a parser leaves the shared decoder alone on destruction, unless it called
// tripletDecoder meanwhile.
zorAFPParser::zorAFPParser(bool)
    : currentField(nullptr),
      level(0),
      pmTripletParser(nullptr),
      ppDefColor(0),
      colorSpecSpace(kColorSpaceStandardOCA),
      ppDefColorSpace(kColorSpaceStandardOCA),
      objectKind(objTypePrev)
{
}

zorAFPParser::~zorAFPParser()
{
    // The triplet decoder is shared by all AFP parsers and goes with any of
    // them; the next parser that needs it gets a fresh one.
    if (pmTripletParser != nullptr && zorGlobalDSPool::hasSingleton())
        zorGlobalDSPool::getSingleton()->deleteInstance(zorGlobalDSPool::DS_TRIPLETPARSER);
    pmTripletParser = nullptr;
    currentField = nullptr;
}

void* zorAFPParser::open()
{
    return nullptr;
}

int zorAFPParser::getType()
{
    return 5;
}

// Call this for each use instead of keeping pmTripletParser, which can point to a deleted decoder
// once another parser has been destroyed.
zorTripletParser* zorAFPParser::tripletDecoder()
{
    // Another parser may have deleted the shared decoder; take the current one.
    pmTripletParser = zorGlobalDSPool::getSingleton()->getTripletParser();
    return pmTripletParser;
}

bool zorAFPParser::devTrace(unsigned int bit) const
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini != nullptr && (ini->getDevTestLevel() & bit) != 0;
}

// ------------------------------------------------------------ reading fields

bool zorAFPParser::isFieldCutShort(zorException* e)
{
    return e != nullptr && e->getErrorCode() == 199 && e->getExceptionType() == zorException::TYPE_INFO;
}

// True for input that breaks off or is unreadable in the middle. The regular end of input is code
// 1 of type information, so the type test above the switch already returns false for it.
bool zorAFPParser::isInputCut(const zorException* e)
{
    if (e == nullptr || e->getExceptionType() != zorException::TYPE_ERROR)
        return false;
    switch (e->getErrorCode()) {
    case zorException::SF_TRUNCATED:
    case zorException::SF_INVALID_HEADER:
    case zorException::SFI_NOT_5A:
    case zorException::NO_VALID_SFI:
    case zorException::FILE_READ_ERROR:
    case zorException::STREAM_READ_ERROR:
        return true;
    default:
        return false;
    }
}

zorStructuredField* zorAFPParser::getSFIBlock(zorIOStream* stream)
{
    zorIOStream* in = stream != nullptr ? stream : pmIOStream;
    if (in == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INPUT_STREAM_OPEN_FAILED,
                               zorException::SEVERITY_ERROR, true);
    // Goes round again after a field of unknown class or category and after a resynchronisation,
    // so the caller gets the next usable field. No Operation fields are dumped, traced and passed
    // over here, which is why loops built on this method do not meet them. Whatever is not a
    // warning leaves through the throw, including the end of input that the callers' loops rely on
    // to stop.
    for (;;) {
        zorIOStream* dumper = in->getSegmentDumper();
        try {
            currentField = in->getSFIBlock();
            while (currentField->getSFTypeID() == kNoOperationId) {
                dumpSFI(dumper, currentField);
                noOperation(nullptr);
                currentField = in->getSFIBlock();
            }
            dumpSFI(dumper, currentField);
            return currentField;
        } catch (zorException* e) {
            if (e->getExceptionType() != zorException::TYPE_WARNING)
                throw;
            if (e->getErrorCode() == 60) {
                // A whole field of an unknown class or category: dropped.
                delete e;
                continue;
            }
            // Code 62 is recoverable as long as bytes remain to search. At the end of the data the
            // warning itself goes to the caller, since another attempt could not find a field.
            if (e->getErrorCode() != 62)
                throw;
            // The byte after the length was not X'D3': find the next field.
            if (in->getAvailableBytes() <= 0)
                throw;
            delete e;
            in->skipToNextSFIBlock();
        }
    }
}

// ------------------------------------------------------------ trace lines

void zorAFPParser::logStructuredField(const char* shortName, const char* longName, const char* detail)
{
    if (pmLogStream == nullptr || currentField == nullptr)
        return;
    pmLogStream->logSFInfo(getLevelToShift(), (unsigned long)currentField->getOffsetInFile(),
                           (unsigned short)currentField->getSFTypeID(), shortName, longName,
                           detail != nullptr ? detail : "");
}

void zorAFPParser::logStructuredField(uint16_t id, const char* detail)
{
    if (pmLogStream == nullptr || currentField == nullptr)
        return;
    pmLogStream->logSFInfo(getLevelToShift(), (unsigned long)currentField->getOffsetInFile(), id,
                           detail != nullptr ? detail : "");
}

void zorAFPParser::dumpBytes(const unsigned char* raw, long length, const char* text)
{
    if (pmLogStream == nullptr)
        return;
    // Starts a new log line every 40 bytes and continues it with write in between: 100 bytes give
    // lines of 40, 40 and 20, followed by the text on a line of its own.
    for (long i = 0; i < length; ++i) {
        if (i % kHexBytesPerLine == 0)
            pmLogStream->logInfo("%02X ", raw[i]);
        else
            pmLogStream->write("%02X ", raw[i]);
    }
    pmLogStream->logInfo("%s", text != nullptr ? text : "");
}

void zorAFPParser::unknownSFIId(int id)
{
    const char* name = fetchSFINameASString(id);
    if (currentField == nullptr)
        return;
    long n = bytesLeft(currentField);
    std::vector<unsigned char> raw;
    // Begins as a lone terminator so that text.data() is a valid empty string for a field without
    // data.
    std::vector<char> text(1, '\0');
    if (n > 0) {
        raw.resize((size_t)n);
        currentField->getChars(reinterpret_cast<char*>(raw.data()), (int)n);
        // The translation works in place, so it gets a copy; the hex dump below shows raw as it
        // stood in the field. Reading consumes the rest of the field whether or not a log is open.
        text.assign(raw.begin(), raw.end());
        text.push_back('\0');
        zorUtils::XlateData(text.data(), (int)n);
    }
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "Warning! Unexpected SFType ID : 0x%x\n", (unsigned int)id);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL)) {
        log->logInfo("Warning! Unexpected SFType ID : 0x%x==>%s", (unsigned int)id, name);
        dumpBytes(raw.data(), n, text.data());
    }
}

// ------------------------------------------------------------ No Operation

void zorAFPParser::noOperation(_NoOperationData** out)
{
    // Cleared first, so an early return for a missing or empty field leaves the caller with null
    // rather than an old pointer.
    if (out != nullptr)
        *out = nullptr;
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("NOP", "No Operation", nullptr);
    if (currentField == nullptr)
        return;
    long n = bytesLeft(currentField);
    if (n == 0) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_SF))
            log->logInfo("No Operation: no data found");
        return;
    }
    _NoOperationData* record = new _NoOperationData();
    record->length = n;
    // One byte more than the data in both buffers, for a closing zero; record->length does not
    // count it. When out is null the record serves the trace and is deleted at the end, otherwise
    // it passes to the caller.
    record->raw = new unsigned char[n + 1];
    record->text = new char[n + 1];
    currentField->getChars(reinterpret_cast<char*>(record->raw), (int)n);
    record->raw[n] = 0;
    std::memcpy(record->text, record->raw, (size_t)n);
    zorUtils::XlateData(record->text, (int)n);
    record->text[n] = '\0';
    if (zorGlobalDSPool::logWith(ZOR_LOG_HEXDUMP) != nullptr)
        dumpBytes(record->raw, n, record->text);
    if (out == nullptr)
        delete record;
    else
        *out = record;
}

// buffer must hold 16 bytes; "Ovl", ten digits and the terminator need 14. The counter is static,
// so names stay distinct across parsers, starting with Ovl1.
char* zorAFPParser::getUniqueOvlId(char* buffer)
{
    ++iLastOvlNrThe;
    std::snprintf(buffer, 16, "Ovl%d", iLastOvlNrThe);
    return buffer;
}

// ------------------------------------------------------------ small services

void zorAFPParser::setObjectType(int kind)
{
    objTypePrev = objectKind;
    objectKind = kind;
}

bool zorAFPParser::isObjectBegin(unsigned int id)
{
    static const unsigned int kObjects[] = {
        0xA87B, // IM image
        0xA892, // object container
        0xA89B, // presentation text
        0xA8BB, // graphics
        0xA8C9, // active environment group
        0xA8EB, // bar code
        0xA8FB, // IOCA image
    };
    for (unsigned int begin : kObjects)
        if (begin == id)
            return true;
    return false;
}

void zorAFPParser::readObjectOver(unsigned int beginId)
{
    // An end id has the low byte of its begin id under X'A9': 0xA8BB ends at 0xA9BB. Nesting is
    // not counted, so the first matching end field stops the skip. If it does not come, the
    // exception of getSFIBlock ends the loop.
    const unsigned int endId = (beginId & 0xFF) | 0xA900;
    while (getSFIBlock()->getSFTypeID() != endId) {
    }
}

int zorAFPParser::getAngleInDegress(uint16_t rotation)
{
    // The codes are degrees times 128: 0x2D00 is 11520, and 11520 / 128 = 90. Other angles give
    // -1, which callers must test before using the result as degrees.
    switch (rotation) {
    case 0x0000: return 0;
    case 0x2D00: return 90;
    case 0x5A00: return 180;
    case 0x8700: return 270;
    default: return -1;
    }
}

void zorAFPParser::throwParserException(const char* file, int line, int code, int severity)
{
    throw new zorException(file, line, code, static_cast<zorException::Severity>(severity), true);
}

// The record of a field as it stands in the file, without the X'5A':
// length, X'D3', id, flags, sequence number, extension, data.
static std::vector<unsigned char> rawRecordOf(zorStructuredField* field)
{
    // The fixed part comes to 8 bytes: 2 of length, X'D3', 2 of id, 1 of flags and 2 of sequence
    // number. A field of length 8 therefore has neither extension nor data.
    std::vector<unsigned char> out;
    unsigned int length = field->getSFLength();
    unsigned int id = field->getSFTypeID();
    out.push_back((unsigned char)(length >> 8));
    out.push_back((unsigned char)length);
    out.push_back(0xD3);
    out.push_back((unsigned char)(id >> 8));
    out.push_back((unsigned char)id);
    out.push_back(field->getFlag());
    out.push_back((unsigned char)((unsigned short)field->getSeqNo() >> 8));
    out.push_back((unsigned char)field->getSeqNo());
    unsigned char ext = field->getExtLength();
    if (ext > 0 && field->getExtensionData() != nullptr) {
        // The extension's length byte counts itself, so 3 bytes of extension are announced as 4.
        out.push_back((unsigned char)(ext + 1));
        out.insert(out.end(), field->getExtensionData(), field->getExtensionData() + ext);
    }
    unsigned char* data = field->getSFData();
    if (data != nullptr)
        out.insert(out.end(), data, data + field->getSFDataLength());
    // The record is exactly the field length long.
    out.resize(length, 0);
    return out;
}

int zorAFPParser::readSFI(zorLinkedList<char>* list, zorStructuredField* field)
{
    if (list == nullptr || field == nullptr)
        return -1;
    std::vector<unsigned char> raw = rawRecordOf(field);
    // At least one byte is allocated, so the list gets a real pointer even for an empty record.
    // The list holds no sizes; a record's length stands in its own first two bytes.
    char* copy = new char[raw.size() > 0 ? raw.size() : 1];
    if (!raw.empty())
        std::memcpy(copy, raw.data(), raw.size());
    list->add(copy);
    return (int)raw.size();
}

int zorAFPParser::dumpSFI(zorIOStream* dumper, zorStructuredField* field)
{
    if (dumper == nullptr || field == nullptr)
        return -1;
    // getSFIBlock ignores these codes: without an open dumper the fields are read as usual and
    // just not copied.
    if (!dumper->isOpen())
        return -2;
    std::vector<unsigned char> raw = rawRecordOf(field);
    raw.insert(raw.begin(), 0x5A);
    dumper->write(raw.data(), (unsigned long)raw.size());
    return 0;
}

// ------------------------------------------------------------ colours

namespace {
// Stops at 0, since an unsigned byte would wrap: 2 less 3 would become 255 and pass for a long
// rest of the sequence.
void lower(uint8_t& remaining, unsigned int by)
{
    remaining = remaining > by ? (uint8_t)(remaining - by) : 0;
}
} // namespace

// Adapts currentField to the byte source that the general version below reads from. Past the end
// of the field next() yields 0, so a cut sequence does not raise an exception.
void zorAFPParser::setExtendedTextColor(uint8_t& remaining)
{
    struct FieldBytes : ColorByteSource {
        zorStructuredField* field;
        explicit FieldBytes(zorStructuredField* f) : field(f) {}
        long left() override { return bytesLeft(field); }
        unsigned int next() override { return bytesLeft(field) > 0 ? field->getByte() : 0u; }
    } source(currentField);
    setExtendedTextColor(remaining, source, "Set Extended Color");
}

void zorAFPParser::setExtendedTextColor(uint8_t& remaining, ColorByteSource& source, const char* title)
{
    // Two counts are at work: remaining is what the control sequence still claims to hold, while
    // source.left() is what the data really holds. The caller sees the first through the reference
    // and can skip what was not used.
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL2);
    // Every read stops at the end of the data; a missing byte reads as 0.
    auto next = [&source]() -> unsigned int { return source.next(); };
    if (log != nullptr)
        log->logInfo("%s", title);

    next(); // reserved
    const unsigned int space = next();
    if (source.left() >= 4)
        for (int i = 0; i < 4; ++i)
            next();
    unsigned char bits[4];
    for (unsigned char& b : bits)
        b = (unsigned char)next();
    // One reserved byte, the colour space, four more reserved bytes and four component sizes make
    // 10.
    lower(remaining, 10);

    // A numbered colour counts only with a first component of 16 bits. With 16, the number 0xFF02
    // is kept; with another size the mask turns it into 0.
    unsigned int valueMask = bits[0] == 16 ? 0xFFFF : 0;
    unsigned int valueLength = 0;
    const char* description = "Warning! Illegal Color Space: 0x%x";
    // colorSpecSpace uses its own numbers 1 to 5, not the space byte. An unknown space leaves it
    // unchanged and valueLength at 0, so no value bytes are consumed further down.
    switch (space) {
    case 0x01:
        colorSpecSpace = 1;
        description = "RGB Color Space : 0x%02x";
        valueLength = 3;
        break;
    case 0x04:
        colorSpecSpace = 2;
        description = "CMYK Color Space : 0x%02x";
        valueLength = 4;
        break;
    case 0x06:
        colorSpecSpace = 3;
        description = "HighLight Color Space <not handled> : 0x%02x";
        valueLength = 2;
        break;
    case 0x08:
        colorSpecSpace = 4;
        description = "CIELAB Color Space <not handled> : 0x%02x";
        valueLength = 3;
        break;
    case 0x40:
        colorSpecSpace = 5;
        description = "Standard OCA Color Space : 0x%02x";
        valueLength = 2;
        break;
    default:
        break;
    }
    if (log != nullptr) {
        log->logInfo(description, space);
        for (int i = 0; i < 4; ++i)
            log->logInfo("No. of bits in Component %d: 0x%02x", i + 1, bits[i]);
    }
    // With too few bytes the value is left unread and ppDefColor keeps its former colour, although
    // colorSpecSpace has already changed.
    if (remaining < valueLength)
        return;
    lower(remaining, valueLength);

    auto colourBytes = [&](int count, unsigned int* out) {
        for (int i = 0; i < count; ++i) {
            out[i] = next() & zorTripletParser::componentMask(bits[i]);
            if (log != nullptr)
                log->logInfo("Color Byte %d: 0x%02X (%d)", i + 1, out[i], (int)out[i]);
        }
    };
    auto colourNumber = [&]() -> unsigned int {
        // The two reads are separate statements because C++ does not fix the order in which the
        // operands of | are evaluated; in one expression the bytes could change places.
        unsigned int high = next();
        unsigned int number = (high << 8) | next();
        if (log != nullptr)
            log->logInfo("Color value: 0x%04X (%d)", number, (int)number);
        return number;
    };
    unsigned int b[4] = {0, 0, 0, 0};
    uint64_t colour = 0;
    const char* closing = "Color value in the defined format and encoding : 0x%08X";
    switch (space) {
    case 0x01:
        colourBytes(3, b);
        // The first component goes into the lowest byte: 0x11, 0x22, 0x33 become 0x332211.
        colour = b[0] + (b[1] << 8) + (b[2] << 16);
        ppDefColor = colour;
        ppDefColorSpace = 1;
        break;
    case 0x04:
        colourBytes(4, b);
        // Here the order is reversed and the first component is the highest byte: 1, 2, 3, 4
        // become 0x01020304.
        colour = b[3] + (b[2] << 8) + (b[1] << 16) + ((uint64_t)b[0] << 24);
        ppDefColor = colour;
        ppDefColorSpace = 2;
        break;
    case 0x06: {
        colour = colourNumber() & valueMask;
        // Coverage and shading follow only when the sequence still holds
        // them: reading on would take bytes of the next control sequence.
        const char* extra[2] = {"Coverage percentage: 0x%02X (%d)", "Shading percentage: 0x%02X (%d)"};
        for (const char* format : extra) {
            if (remaining == 0)
                break;
            lower(remaining, 1);
            unsigned int value = next();
            if (log != nullptr)
                log->logInfo(format, value, (int)value);
        }
        ppDefColor = colour;
        ppDefColorSpace = 3;
        closing = "Color value in the defined format and encoding : 0x%04X";
        break;
    }
    case 0x08:
        colourBytes(3, b);
        // Computed for the trace; ppDefColor and ppDefColorSpace stay as they were.
        colour = b[0] + (b[1] << 8) + (b[2] << 16);
        break;
    case 0x40:
        colour = colourNumber() & valueMask;
        ppDefColor = colour;
        ppDefColorSpace = 5;
        closing = "Color value in the defined format and encoding : 0x%04X";
        break;
    default:
        closing = "Warning! Illegal Color value: 0x%08X";
        break;
    }
    if (log != nullptr)
        log->logInfo(closing, (unsigned int)colour);
}

void zorAFPParser::logImageColor(long value)
{
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    if (log == nullptr)
        return;
    static const struct {
        long value;
        const char* name;
    } names[] = {
        {0, "Presentation-process default"}, {0xFF00, "Presentation-process default"},
        {0xFF07, "Presentation-process default"}, {1, "Blue"}, {0xFF01, "Blue"}, {2, "Red"}, {0xFF02, "Red"},
        {3, "Pink/magenta"}, {0xFF03, "Pink/magenta"}, {4, "Green"}, {0xFF04, "Green"},
        {5, "Turquoise/cyan"}, {0xFF05, "Turquoise/cyan"}, {6, "Yellow"}, {0xFF06, "Yellow"}, {8, "Black"},
        {15, "Grey"}, {16, "Brown"}, {0xFF08, "Color of medium"}, {0xFFFF, "Current Default"},
    };
    // The whole number is compared, not its low byte: 8 is black but 0xFF08 is the colour of the
    // medium.
    for (const auto& entry : names) {
        if (entry.value == value) {
            log->logInfo("Color of the Image : ");
            log->write("%s", entry.name);
            return;
        }
    }
    log->logInfo("Error! Invalid color value In Image object descriptor");
}

// ------------------------------------------------------------ pass-through objects

void zorAFPParser::readPassThrough(zorPtocaPage* page, zorStructuredField* begin, const unsigned int* keptIds,
                                   size_t keptCount, unsigned int endId)
{
    const bool trace = zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr;
    currentField = begin;
    std::unique_ptr<zorLinkedList<char>> records(new zorLinkedList<char>(true));
    // The begin field was read by the caller, so it is put in front here; without it the kept
    // object would lack its start. A null begin gives -1, which must not enter the sum.
    long total = readSFI(records.get(), begin);
    if (total < 0)
        total = 0;
    try {
        for (;;) {
            zorStructuredField* field = getSFIBlock();
            unsigned int id = field->getSFTypeID() & 0xFFFF;
            // The end field is kept without being listed in keptIds. Other unlisted fields are
            // traced and dropped from the object.
            bool kept = id == endId;
            for (size_t i = 0; i < keptCount && !kept; ++i)
                kept = keptIds[i] == id;
            if (kept)
                total += readSFI(records.get(), field);
            else if (trace)
                logStructuredField((uint16_t)id, nullptr);
            if (id == endId)
                break;
        }
    } catch (zorException* e) {
        // With I199 the object is made from the records gathered so far. Other exceptions, the end
        // of input among them, go on, and the unique_ptr frees the records.
        if (e->getErrorCode() != 199 || e->getExceptionType() != zorException::TYPE_INFO)
            throw;
        delete e;
    }
    // The list changes hands at release(), so a missing page means that the object must be deleted
    // here. total is the sum of the record lengths without their X'5A': records of 16 and 40 bytes
    // give 56.
    zorAFPObject* object = new zorAFPObject(records.release(), (unsigned)total);
    if (page != nullptr)
        page->addObject(object);
    else
        delete object;
}

void zorAFPParser::readBarCodeObject(zorPtocaPage* page, zorStructuredField* begin)
{
    static const unsigned int kept[] = {0xA66B, 0xA6EB, 0xA8C7, 0xA9C7, 0xAB8A, 0xABC3, 0xABEB, 0xAC6B, 0xEEEB};
    readPassThrough(page, begin, kept, sizeof kept / sizeof kept[0], 0xA9EB);
}

void zorAFPParser::readGraphicsObject(zorPtocaPage* page, zorStructuredField* begin)
{
    static const unsigned int kept[] = {0xA66B, 0xA6BB, 0xA8C7, 0xA9C7, 0xAB8A, 0xABBB, 0xABC3, 0xAC6B, 0xEEBB};
    readPassThrough(page, begin, kept, sizeof kept / sizeof kept[0], 0xA9BB);
}

void zorAFPParser::readObjectContainer(zorPtocaPage* page, zorStructuredField* begin)
{
    static const unsigned int kept[] = {0xA66B, 0xA692, 0xA8C7, 0xA9C7, 0xAB92, 0xABC3, 0xAC6B, 0xEE92};
    readPassThrough(page, begin, kept, sizeof kept / sizeof kept[0], 0xA992);
}

// One bit per kind of object that has been reported. It is static, so the warning appears once for
// all parsers together until resetUnsupportedWarnings.
unsigned int zorAFPParser::unsupportedWarned = 0;

void zorAFPParser::setInitialTextValues(textCondition* condition)
{
    if (condition == nullptr)
        return;
    // Starting state for upright text: the inline axis at 0 degrees and the baseline axis at 90,
    // origins and adjustments at zero.
    condition->fontLocalId = 255;
    condition->initialInline = 0;
    condition->initialBaseline = 0;
    condition->baselineIncrement = 0;
    condition->inlineMargin = 0;
    condition->intercharAdjust = 0;
    condition->textColor = 0xFFFF;
    condition->iAxisRaw = 0;
    condition->iAxisDegrees = 0;
    condition->iAxisMinutes = 0;
    condition->bAxisRaw = 90;
    condition->bAxisDegrees = 90;
    condition->bAxisMinutes = 0;
    condition->colorSpace = (int32_t)kColorSpaceStandardOCA;
}

namespace {
// The kinds of objects whose reader may be missing, with their warning bit.
struct UnsupportedKind {
    unsigned int begin;
    // Must differ between the entries and must not be 0x8000, which countUnsupportedObject uses
    // for ids that are not in the table.
    unsigned int bit;
    const char* name;
};
const UnsupportedKind kUnsupportedKinds[] = {
    {0xA87B, 0x01, "IM image"},           {0xA892, 0x02, "object container"},
    {0xA89B, 0x04, "presentation text"},  {0xA8BB, 0x08, "graphics (GOCA)"},
    {0xA8EB, 0x10, "bar code (BCOCA)"},   {0xA8FB, 0x20, "image (IOCA)"},
    {0xAFC3, 0x40, "included object"},    {0xAF5F, 0x80, "included page segment"},
    {0xA887, 0x100, "code page"},         {0xA889, 0x200, "font character set"},
    {0xA88A, 0x400, "coded font"},        {0xA8CB, 0x800, "page definition"},
    {0xA8CD, 0x1000, "form definition"},
};
} // namespace

void zorAFPParser::resetUnsupportedWarnings()
{
    unsupportedWarned = 0;
}

void zorAFPParser::countUnsupportedObject(unsigned int id)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // Counts in the MO:DCA parser if there is one; asking first keeps a mere warning from creating
    // it. The count comes before the test for an earlier warning, so three bar codes add 3 but
    // print one line.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER))
        pool->getModcaParser()->incUnsupportedObjectCount();
    const UnsupportedKind* kind = nullptr;
    for (const UnsupportedKind& k : kUnsupportedKinds)
        if (k.begin == id)
            kind = &k;
    // Unlisted ids share one bit, so just the first of them is named in a warning.
    unsigned int bit = kind != nullptr ? kind->bit : 0x8000;
    if ((unsupportedWarned & bit) != 0)
        return;
    unsupportedWarned |= bit;
    const char* name = kind != nullptr ? kind->name : fetchSFINameASString((int)id);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "Warning! Unsupported object skipped: %s (0x%x)\n", name, id);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Warning! Unsupported object skipped: %s (0x%x)", name, id);
}

void zorAFPParser::skipUnsupportedObject(unsigned int beginId)
{
    // Reads to the end field before counting, so an object that breaks off is not counted: the
    // exception leaves from here.
    readObjectOver(beginId);
    countUnsupportedObject(beginId);
}

void zorAFPParser::parseObjectContainer(zorPtocaMedia* media, zorStructuredField* begin)
{
    if (media == nullptr)
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorObjectContainerParser* parser = pool->getObjectContainerParser();
    zorResObjectContainer* container = parser->parse(zorResParser::SPOOL_LEVEL, begin);
    if (container == nullptr)
        return;
    // The container's name is joined with that of the page or overlay, so LOGO on PAGE1 becomes
    // LOGO_PAGE1. The copy is needed because setName replaces the string it came from, and the
    // include must be given the same name as the container.
    std::string name = container->getName() != nullptr ? container->getName() : "";
    name += "_";
    if (media->getPtocaMediaName() != nullptr)
        name += media->getPtocaMediaName();
    container->setName(name.c_str());
    container->setInline(pmIOStream != nullptr && pmIOStream->isSpoolStream());
    pool->getGlobalRes()->add(container);
    // A container without an object stays among the global resources but gets no include, as there
    // is nothing to place.
    if (container->getFirstObject() == nullptr)
        return;
    zorIncludedRes* include = new zorIncludedRes(_zorFloatPoint{0, 0}, container, name.c_str(),
                                                 zorRes::RES_OBJECTCONTAINER);
    include->setContainerType(media->getMediaType() == zorMedia::MEDIA_OVERLAY ? zorGraphicObject::MEDIA_OVERLAY
                                                                                : zorGraphicObject::MEDIA_PAGE);
    // A container in the page places itself: the include hands its object
    // the turn and content origin its own position gave it.
    zorGraphicObject* first = container->getFirstObject();
    include->setXOrientation(first->getIAxisRot());
    include->setYOrientation(first->getBAxisRot());
    // The type must be checked before the cast: other graphic objects have no content origin of
    // this kind, and the include then keeps its own.
    if (first->getType() == GOT_OBJECTCONTAINER) {
        auto* object = static_cast<zorContainerObject*>(first);
        include->setXOriginOfObjectContent(object->getXOriginOfObjectContent());
        include->setYOriginOfObjectContent(object->getYOriginOfObjectContent());
    }
    media->addInclRes(include);
    // The include goes into the media's list of includes and the reference into its list of
    // objects; the last call ties the two together. recordInclude follows the same steps.
    zorReferenceObjectList* reference = new zorReferenceObjectList();
    media->addObject(reference);
    include->setMediaReferenceObject(reference);
}

bool zorAFPParser::readOffset(zorStructuredField* field, int& value)
{
    if (bytesLeft(field) < 3)
        return false;
    // Reads a three-byte signed number, high byte first. With fewer than three bytes nothing is
    // consumed and value keeps what the caller put there.
    unsigned int raw = (unsigned int)field->getByte() << 16;
    raw |= field->getShort();
    // X'FFFFFF' is singled out as 0xFFFF before the sign is applied, or it would come out as -1.
    // Other values with the top bit set become negative: 0xFFFFFE - 0x1000000 = -2.
    if (raw == 0xFFFFFF)
        value = 0xFFFF;
    else
        value = (raw & 0x800000) != 0 ? (int)raw - 0x1000000 : (int)raw;
    return true;
}

unsigned int zorAFPParser::readByteOr0(zorStructuredField* field)
{
    return bytesLeft(field) >= 1 ? field->getByte() : 0;
}

unsigned int zorAFPParser::readShortOr0(zorStructuredField* field)
{
    if (bytesLeft(field) >= 2)
        return field->getShort();
    // Consuming the odd byte leaves the field at its end, so a following read does not take it for
    // a value of its own.
    if (bytesLeft(field) == 1)
        field->getByte(); // half a value is no value
    return 0;
}

zorIncludedRes* zorAFPParser::recordInclude(zorMedia* media, const char* name, float x, float y, int resType,
                                            int containerType)
{
    // Made without a resource object; the name and type have to identify it. The include is
    // returned after the media has received it, so that the caller can fill in further details.
    zorIncludedRes* include = new zorIncludedRes(_zorFloatPoint{x, y}, nullptr, name, (zorRes::ResType)resType);
    include->setContainerType((zorGraphicObject::MediaType)containerType);
    media->addInclRes(include);
    zorReferenceObjectList* reference = new zorReferenceObjectList();
    media->addObject(reference);
    include->setMediaReferenceObject(reference);
    return include;
}

void zorAFPParser::copyObjectDetails(zorIncludedRes* include)
{
    // Takes what the last triplet parse left in the shared decoder, so it has to run before
    // another field is decoded.
    zorTripletParser* decoder = tripletDecoder();
    include->setResolution((unsigned short)decoder->getObjectResolution());
    include->setObjectType((int)decoder->getIOBObjIdentifier());
    include->setObjectSize(decoder->getObjectSize());
    include->setXoaBase(decoder->getXUnitBase());
    include->setYoaBase(decoder->getYUnitBase());
    include->setXoaUnits(decoder->getXUnit());
    include->setYoaUnits(decoder->getYUnit());
    include->setMappingOption(decoder->getMappingOption());
}

void zorAFPParser::readIncludeObject(IncludeObjectFields& io)
{
    zorStructuredField* f = currentField;
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    // Gives the members that a short field does not reach the value zero. It also requires that
    // IncludeObjectFields stay plain data, since a member with a constructor would be overwritten.
    std::memset(&io, 0, sizeof io);
    io.xContent = io.yContent = 0;
    readFieldName(f, io.name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IOB", "Include Object", io.name);
    if (bytesLeft(f) >= 1) {
        unsigned int reserved = f->getByte();
        if (reserved != 0 && log != nullptr)
            log->logInfo((unsigned long)f->getLastDataFileOffset(), "Warning! Reserved byte not equal to 0x00");
    }
    if (bytesLeft(f) >= 1) {
        io.objectType = (unsigned char)f->getByte();
        if (log != nullptr) {
            const char* kind = nullptr;
            switch (io.objectType) {
            case 0x5F: kind = "Page segment"; break;
            case 0x92: kind = "Other object data"; break;
            case 0xBB: kind = "GOCA"; break;
            case 0xEB: kind = "BCOCA"; break;
            case 0xFB: kind = "IOCA"; break;
            default: break;
            }
            if (kind != nullptr)
                log->logInfo("Object Type: 0x%02X <%s>", io.objectType, kind);
            else
                log->logInfo("Warning! Illegal object type Value 0x%02X", io.objectType);
        }
    }
    readOffset(f, io.xOffset);
    readOffset(f, io.yOffset);
    if (log != nullptr) {
        log->logInfo("X axis origin of the object area : %d (0x%x)", io.xOffset, (unsigned int)io.xOffset);
        log->logInfo("Y axis origin of the object area : %d (0x%x)", io.yOffset, (unsigned int)io.yOffset);
    }
    const char* const good[] = {"object area's X axis rotation (XoaOrent) : %d degrees",
                                "object area's Y axis rotation (YoaOrent)  : %d degrees"};
    const char* const bad[] = {"Warning! Illegal Value for object area's X axis rotation : %d",
                               "Warning! Illegal Value for object area's Y axis rotation : %d"};
    int* rotations[] = {&io.xRotation, &io.yRotation};
    for (int i = 0; i < 2; ++i) {
        unsigned int raw = bytesLeft(f) >= 2 ? f->getShort() : 0;
        *rotations[i] = getAngleInDegress((uint16_t)raw);
        if (log == nullptr)
            continue;
        if (*rotations[i] < 0)
            log->logInfo((unsigned long)f->getLastDataFileOffset(), bad[i], (int)raw);
        else
            log->logInfo(good[i], *rotations[i]);
    }
    // An illegal rotation (logged above) leaves the object upright: the
    // include and what it places take these as whole degrees.
    if (io.xRotation < 0)
        io.xRotation = 0;
    // Comes after the correction of the x rotation because it builds on it: 90 degrees further,
    // with 270 + 90 wrapping to 0.
    if (io.yRotation < 0)
        io.yRotation = (io.xRotation + 90) % 360;
    unsigned short* contents[] = {&io.xContent, &io.yContent};
    for (unsigned short* c : contents)
        if (bytesLeft(f) >= 3) {
            // The high byte is dropped and the low two are kept, so X'FFFFFF' arrives as 0xFFFF,
            // the value tested below for an origin that is not set.
            f->getByte();
            *c = (unsigned short)f->getShort();
        }
    if (bytesLeft(f) >= 1)
        io.refCoordinateSystem = (unsigned char)f->getByte();
    if (log != nullptr) {
        log->logInfo("X axis origin of the object content : 0x%x", io.xContent);
        log->logInfo("Y axis origin of the object content : 0x%x", io.yContent);
        log->logInfo(io.refCoordinateSystem == 1 ? "Page/Overlay Coordinate system"
                                                 : "Reserved value for coordinate system");
    }
    // Without triplets the colour members and the name keep what they have; the mandatory triplets
    // are not asked for either.
    if (bytesLeft(f) == 0)
        return;
    long mandatory = 0;
    long optional = 0x20800043L;
    // Two bits move between the masks. Type 0x92 makes the first one mandatory, and a content
    // origin that is set in at least one direction makes the second one mandatory.
    if (io.objectType == 0x92)
        mandatory |= 0x8000000L;
    else
        optional |= 0x8000000L;
    bool contentUnset = io.xContent == 0xFFFF && io.yContent == 0xFFFF;
    if (contentUnset)
        optional |= 0x20;
    else
        mandatory |= 0x20;
    zorTripletParser* decoder = tripletDecoder();
    // Cleared because the decoder is shared: the check below must see a size from this field and
    // not one left by an earlier object.
    decoder->setObjectSize(tagSIZE{0, 0});
    decoder->parse(mandatory, optional, f);
    if (contentUnset && (optional & 0x20) != 0) {
        tagSIZE size = decoder->getObjectSize();
        // One extent within 1 to 32767 is enough to count as a size: 100 by 0 does, 0 by 0 does
        // not. A size together with an unset content origin is refused while bit 0x20 still stands
        // in optional.
        bool sized = (size.cx >= 1 && size.cx <= 32767) || (size.cy >= 1 && size.cy <= 32767);
        if (sized)
            throw new zorException(__FILE__, __LINE__, zorException::MISSING_MANDATORY_TRIPLET,
                                   zorException::SEVERITY_ERROR, true, (unsigned int)f->getOffsetInFile());
    }
    ppDefColor = decoder->getColorSpecValue();
    ppDefColorSpace = (unsigned int)decoder->getColorSpecSpace();
    colorSpecSpace = (unsigned int)decoder->getColorSpecSpace();
    if (decoder->getReplaceFirstGID() != nullptr) {
        // Copied before the decoder's string is cleared, and cut to the size of io.name if it is
        // longer.
        std::snprintf(io.name, sizeof io.name, "%s", decoder->getReplaceFirstGID());
        decoder->setReplaceFirstGID(nullptr);
    }
    decoder->setResourceName(nullptr);
}

void zorAFPParser::setIncludeOrientation(zorIncludedRes* include, const IncludeObjectFields& io)
{
    // Expects the rotations as readIncludeObject leaves them, between 0 and 270; a -1 from
    // getAngleInDegress would turn into 65535 in this cast.
    include->setXOrientation((unsigned short)io.xRotation);
    include->setYOrientation((unsigned short)io.yRotation);
    include->setXOriginOfObjectContent(io.xContent);
    include->setYOriginOfObjectContent(io.yContent);
    include->setRefCoordinateSystem(io.refCoordinateSystem);
}
