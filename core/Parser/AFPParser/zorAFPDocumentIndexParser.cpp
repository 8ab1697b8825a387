#include "zorAFPDocumentIndexParser.h"

#include <cstring>

#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIndexEntries.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
const unsigned int kBDI = 0xA8A7;
const unsigned int kEDI = 0xA9A7;
const unsigned int kIEL = 0xB2A7;
const unsigned int kTLE = 0xA090;
const unsigned int kNOP = 0xEEEE;

long bytesLeft(zorStructuredField* field)
{
    return field != nullptr && field->getSFDataLength() > 0 ? field->getAvailableBytes() : 0;
}
} // namespace

zorAFPDocumentIndexParser::zorAFPDocumentIndexParser()
{
}

zorAFPDocumentIndexParser::~zorAFPDocumentIndexParser()
{
}

unsigned int zorAFPDocumentIndexParser::parseOpened()
{
    unsigned int result = NO_INDEX;
    try {
        result = parse(getSFIBlock());
    } catch (zorException* e) {
        if (e->getErrorCode() != 1 || e->getExceptionType() != zorException::TYPE_INFO) {
            pmIOStream->close();
            throw;
        }
        delete e; // an empty index
    }
    pmIOStream->close();
    return result;
}

unsigned int zorAFPDocumentIndexParser::parse(char* fileName)
{
    if (pmIOStream == nullptr)
        pmIOStream = new zorIOStream();
    pmIOStream->open(fileName, false);
    return parseOpened();
}

unsigned int zorAFPDocumentIndexParser::parse(unsigned char* data, unsigned long length)
{
    if (pmIOStream == nullptr)
        pmIOStream = new zorIOStream();
    pmIOStream->open(data, (long)length);
    return parseOpened();
}

unsigned int zorAFPDocumentIndexParser::parse(zorStream* stream)
{
    if (pmIOStream == nullptr)
        pmIOStream = new zorIOStream();
    pmIOStream->open(stream);
    unsigned int result = NO_INDEX;
    try {
        result = parseOpened();
    } catch (zorException*) {
        pmIOStream->setStream(nullptr);
        throw;
    }
    // The stream stays the caller's.
    pmIOStream->setStream(nullptr);
    return result;
}

unsigned int zorAFPDocumentIndexParser::parse(zorStructuredField* field)
{
    initialize();
    currentField = field;
    return parse();
}

unsigned int zorAFPDocumentIndexParser::parse()
{
    unsigned int result = NO_INDEX;
    zorStructuredField* field = currentField;
    try {
        while (field != nullptr) {
            unsigned int id = field->getSFTypeID();
            if (id == kBDI) {
                processBeginDocumentIndex();
                result = 0;
            } else if (id == kIEL) {
                processIndexElement();
            } else if (id == kTLE) {
                processTagLogicalElement();
            } else if (id == kNOP) {
                noOperation(nullptr);
            } else if (id == kEDI) {
                processEndDocumentIndex();
                break;
            } else {
                unknownSFIId((int)id);
            }
            field = getSFIBlock();
        }
    } catch (zorException* e) {
        // The end of the input before the EDI keeps what was read.
        if (e->getErrorCode() != 1 || e->getExceptionType() != zorException::TYPE_INFO)
            throw;
        delete e;
    }
    return result;
}

void zorAFPDocumentIndexParser::readName(char* name)
{
    name[0] = '\0';
    if (bytesLeft(currentField) > 7) {
        currentField->getChars(name, 8);
        name[8] = '\0';
        zorUtils::XlateData(name, 8);
        zorUtils::stripSpaces(name);
    }
}

void zorAFPDocumentIndexParser::decodeTriplets(long mandatory, long optional)
{
    zorTripletParser* decoder = tripletDecoder();
    decoder->parse(mandatory, optional, currentField);
    decoder->setReplaceFirstGID(nullptr);
    decoder->setResourceName(nullptr);
}

void zorAFPDocumentIndexParser::processBeginDocumentIndex()
{
    char name[9];
    readName(name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BDI", "Begin Document Index", name);
    if (bytesLeft(currentField) > 0)
        decodeTriplets(0, 0x183);
}

void zorAFPDocumentIndexParser::processEndDocumentIndex()
{
    char name[9];
    readName(name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("EDI", "End Document Index", name);
    if (bytesLeft(currentField) > 0)
        decodeTriplets(0, 0x2);
}

void zorAFPDocumentIndexParser::processIndexElement()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IEL", "Index Element", nullptr);
    if (bytesLeft(currentField) == 0)
        return;
    zorTripletParser* decoder = tripletDecoder();
    zorIndexElement* element = decoder->createIndexElement();
    long mandatory = 0x08000002;
    long optional = 0xF6000003L;
    try {
        decoder->parse(mandatory, optional, currentField);
    } catch (zorException*) {
        decoder->resetIndexElement();
        delete element;
        throw;
    }
    if (decoder->getReplaceFirstGID() != nullptr)
        element->setIndexedObjectName(decoder->getReplaceFirstGID());
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->addAFPIndex(new zorPagePageGroupIndex(element));
    decoder->setReplaceFirstGID(nullptr);
    decoder->setResourceName(nullptr);
    decoder->resetIndexElement();
}

void zorAFPDocumentIndexParser::processTagLogicalElement()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("TLE", "Tag Logical Element", nullptr);
    if (bytesLeft(currentField) == 0)
        return;
    zorTripletParser* decoder = tripletDecoder();
    zorAttributeElement* attribute = decoder->createAttributeElement();
    long mandatory = 0x2002;
    long optional = 0x4003;
    try {
        decoder->parse(mandatory, optional, currentField);
    } catch (zorException*) {
        decoder->resetAttributeElement();
        delete attribute;
        throw;
    }
    decoder->setReplaceFirstGID(nullptr);
    decoder->setResourceName(nullptr);
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    const char* name = attribute->getIndexedObjectName();
    ObjectType type = attribute->getIndexedObjectType();
    zorPagePageGroupIndex* entry = name != nullptr ? index->getAFPIndex(name, type) : index->getLastIndex();
    if (entry != nullptr) {
        entry->addAttribute(attribute, false);
    } else {
        entry = new zorPagePageGroupIndex(name, type);
        entry->addAttribute(attribute, false);
        index->addAFPIndex(entry);
    }
    decoder->resetAttributeElement();
}
