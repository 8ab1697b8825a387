/*
 * Presents the documents named by a linked list of ids as one run of bytes, by wrapping the
 * current document's buffer in a zorBufferStream. Reads go to the wrapped stream; once it has no
 * data left, fetchData releases the current document and asks the reader callback for the next id.
 * The list position, the current document and the exhausted flag change together in fetchData, so
 * the read methods just test them.
 */
#include "zorCheckoutStream.h"

#include <cstdio>
#include <cstdlib>

#include "velmoraCheckout.h"
#include "zorBufferStream.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorString.h"

zorCheckoutStream::zorCheckoutStream(_vmr_NameElement* ids)
{
    initialize();
    idList = ids;
}

// The wrapped stream is deleted before releaseDocument frees the buffer it was given. The id list
// is not freed here: it stays the caller's.
zorCheckoutStream::~zorCheckoutStream()
{
    delete inner;
    inner = nullptr;
    idList = nullptr;
    currentId = nullptr;
    releaseDocument();
}

// Overwrites the pointers without freeing what they refer to, so it belongs to a stream that holds
// no document yet.
void zorCheckoutStream::initialize()
{
    inner = nullptr;
    idList = nullptr;
    currentId = nullptr;
    currentDocument = nullptr;
    consoleLog = false;
    fileLog = false;
    exhausted = false;
    resourceFlag = false;
}

bool zorCheckoutStream::innerHasData()
{
    return inner != nullptr && !inner->isEmpty();
}

void zorCheckoutStream::releaseDocument()
{
    if (state != nullptr)
        state->setIndexList(nullptr);   // the nodes go with the document
    if (currentDocument == nullptr)
        return;
    // The reader allocated these with malloc; the name, the texts of the
    // nodes and the properties list stay the reader's.
    free(currentDocument->buffer);
    for (_vmr_AttributeKeyValue* node = currentDocument->indexList; node != nullptr;)
    {
        _vmr_AttributeKeyValue* next = node->next;
        free(node);
        node = next;
    }
    for (_vmr_UserDataElement* node = currentDocument->userDataList; node != nullptr;)
    {
        _vmr_UserDataElement* next = node->next;
        free(node);
        node = next;
    }
    free(currentDocument);
    currentDocument = nullptr;
}

// Starts at the head of the list while currentId is null, otherwise one id further. With ids A, B,
// C and B not retrievable, the first call delivers A, the second warns about B and delivers C, and
// the third sets exhausted.
void zorCheckoutStream::fetchData()
{
    if (!exhausted)
        currentId = currentId == nullptr ? idList : currentId->next;
    releaseDocument();
    vmrDocument* document = nullptr;
    while (!exhausted && currentId != nullptr)
    {
        document = invokeDocumentReaderCallback(currentId->name);
        if (document != nullptr)
            break;
        if (consoleLog)
            fprintf(pSTDERR, "Warning! Unable to retrieve document data for ID: %s\n",
                    currentId->name != nullptr ? currentId->name : "(null)");
        if (fileLog)
        {
            zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
            if (log != nullptr)
                log->log("Warning! Unable to retrieve document data for ID: %s\n",
                         currentId->name != nullptr ? currentId->name : "(null)");
        }
        currentId = currentId->next;
    }
    if (document == nullptr)
    {
        // Past the last id the stream stays at its end: a further read keeps
        // signalling the end instead of delivering the documents again.
        exhausted = true;
        currentId = nullptr;
        if (inner != nullptr)
            inner->setData(nullptr, 0, false);
        dataLength = 0;
        offset = 0;
        return;
    }
    currentDocument = document;
    dataLength = document->length > 0 ? document->length : 0;
    if (inner == nullptr)
        inner = new zorBufferStream(document->buffer, document->length, true);
    else
        inner->setData(document->buffer, document->length, true);
    setOffset(0);
    // The state record is created with the first document and reused for later ones, which replace
    // its index list.
    if (state == nullptr)
        setState(new zorStreamState());
    state->setIndexList(document->indexList);
    // The 0x5A flag follows each document; a document without data fails
    // here with error 61, whoever reads it.
    setIf5A();
}

unsigned char zorCheckoutStream::getByte()
{
    if (!innerHasData())
        fetchData();
    // Without a wrapped stream no document has been fetched so far, so there is nothing that could
    // signal the end in its place.
    if (inner == nullptr)
        throwBeyondBounds(__FILE__, __LINE__);
    unsigned char b = inner->getByte();
    offset = inner->getOffset();
    return b;
}

// Runs across document borders: with 10 bytes left and n = 25 it copies 10, fetches the next
// document and takes 15 from there. A result below n means the ids ran out on the way. Afterwards
// offset is the position in the document read last.
long zorCheckoutStream::readBytes(unsigned char* dst, long n)
{
    if (dst == nullptr || n <= 0)
        return 0;
    long got = 0;
    while (got < n)
    {
        if (!innerHasData())
        {
            if (exhausted)
                break;
            fetchData();
            if (exhausted)
                break;
            continue;
        }
        long count = inner->readBytes(dst + got, n - got);
        got += count;
        offset = inner->getOffset();
    }
    return got;
}

void zorCheckoutStream::open()
{
    // Fetches just when no data are at hand, so opening again in the middle of a document does not
    // skip the rest of it.
    if (!innerHasData())
        fetchData();
}

void zorCheckoutStream::setOffset(long newOffset)
{
    if (newOffset < 0)
        newOffset = 0;
    offset = newOffset;
    if (inner != nullptr)
        inner->setOffset(newOffset);
}

char* zorCheckoutStream::getName()
{
    return inner != nullptr ? inner->getName() : nullptr;
}

void zorCheckoutStream::setName(char* text)
{
    delete[] name;
    name = nullptr;
    if (text != nullptr && inner != nullptr)
        inner->setName(text);
}

void zorCheckoutStream::setIf5A()
{
    flag5A = false;
    if (inner != nullptr)
    {
        inner->setIf5A();
        flag5A = inner->is5A();
    }
}

void zorCheckoutStream::setIfResourceFile(bool resource)
{
    resourceFlag = resource;
    if (inner != nullptr)
        inner->setIfResourceFile(resource);
}

void zorCheckoutStream::setProperty(zorPropertyName property, char* value)
{
    if (property == PROP_CONSOLE_LOG)
        consoleLog = zorString::compare(value, "on", true);
    else if (property == PROP_FILE_LOG)
        fileLog = zorString::compare(value, "on", true);
}
