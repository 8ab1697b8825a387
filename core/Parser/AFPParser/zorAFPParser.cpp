#include "zorAFPParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

int zorAFPParser::objTypePrev = 0;
int zorAFPParser::iLastOvlNrThe = 0;

namespace {
const unsigned int kColorSpaceStandardOCA = 5;
const unsigned int kNoOperationId = 0xEEEE;
const long kHexBytesPerLine = 40;

} // namespace

long zorAFPParser::bytesLeft(zorStructuredField* field)
{
    return field != nullptr && field->getSFDataLength() > 0 ? field->getAvailableBytes() : 0;
}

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

zorAttributeElement* zorAFPParser::decodeTagLogicalElement()
{
    if (bytesLeft(currentField) == 0)
        return nullptr;
    zorTripletParser* decoder = tripletDecoder();
    // The name, value and qualifier triplets fill the element.
    std::unique_ptr<zorAttributeElement> attribute(decoder->createAttributeElement());
    try {
        decodeFieldTriplets(0x2002, 0x4003);
    } catch (zorException*) {
        decoder->resetAttributeElement();
        throw;
    }
    decoder->resetAttributeElement();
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

zorStructuredField* zorAFPParser::getSFIBlock(zorIOStream* stream)
{
    zorIOStream* in = stream != nullptr ? stream : pmIOStream;
    if (in == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INPUT_STREAM_OPEN_FAILED,
                               zorException::SEVERITY_ERROR, true);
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
    std::vector<char> text(1, '\0');
    if (n > 0) {
        raw.resize((size_t)n);
        currentField->getChars(reinterpret_cast<char*>(raw.data()), (int)n);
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
    const unsigned int endId = (beginId & 0xFF) | 0xA900;
    while (getSFIBlock()->getSFTypeID() != endId) {
    }
}

int zorAFPParser::getAngleInDegress(uint16_t rotation)
{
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
    if (!dumper->isOpen())
        return -2;
    std::vector<unsigned char> raw = rawRecordOf(field);
    raw.insert(raw.begin(), 0x5A);
    dumper->write(raw.data(), (unsigned long)raw.size());
    return 0;
}
