/*
 * Turns the fields of an AFP document index into entries of the global AFP index. The file, buffer
 * and stream overloads open pmIOStream and pass through parseOpened, which fetches the first field
 * and closes the input; the field overload enters the same loop on the input that is already open.
 * The loop in parse() picks a handler by field id, and the handlers read currentField, which
 * getSFIBlock replaces. Field order matters: a tag element without an object name goes to the
 * entry added last.
 */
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
#include "zorSFIds.h"

namespace {
} // namespace

zorAFPDocumentIndexParser::zorAFPDocumentIndexParser()
{
}

zorAFPDocumentIndexParser::~zorAFPDocumentIndexParser()
{
}

unsigned int zorAFPDocumentIndexParser::parseOpened()
{
    // Stays NO_INDEX when the input holds no field: end of input (code 1, information) reaches the
    // handler below from the first getSFIBlock alone, because parse() deals with it inside its own
    // loop.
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
        // Detached on this path too, or pmIOStream would keep pointing at the caller's stream.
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
    // Set to 0 by a BDI and by nothing else: index elements without one still fill the global
    // index, yet the result is NO_INDEX.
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
                // Leaves before the next fetch, so after an inline index the next field read is
                // the one behind the EDI.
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

void zorAFPDocumentIndexParser::processBeginDocumentIndex()
{
    beginOrEndField("BDI", "Begin Document Index", 0x183);
}

void zorAFPDocumentIndexParser::processEndDocumentIndex()
{
    beginOrEndField("EDI", "End Document Index", 0x2);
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
        // The decoder is shared by the AFP parsers, so it must let go of the element before that
        // is deleted.
        decoder->resetIndexElement();
        delete element;
        throw;
    }
    // A name from the triplets replaces the element's own; it has to be taken before the decoder's
    // copy is cleared below.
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
    zorAttributeElement* attribute = decodeTagLogicalElement();
    if (attribute == nullptr)
        return;
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    const char* name = attribute->getIndexedObjectName();
    ObjectType type = attribute->getIndexedObjectType();
    // A named attribute that matches no entry, or a nameless one before the first entry, gets a
    // new entry, so no attribute is lost.
    zorPagePageGroupIndex* entry = name != nullptr ? index->getAFPIndex(name, type) : index->getLastIndex();
    if (entry == nullptr) {
        entry = new zorPagePageGroupIndex(name, type);
        index->addAFPIndex(entry);
    }
    entry->addAttribute(attribute, false);
}
