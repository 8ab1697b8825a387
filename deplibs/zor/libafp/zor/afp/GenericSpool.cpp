/*
 * Streams a tree of documents, pages and page content to an output stream in repeated passes,
 * releasing finished parts on the way. The add methods append to content lists; a spool pass then
 * writes and flushes the entries through streamContent. Documents use the same function in their
 * flush, without the write, so resume nodes travel up from child to parent. The finalised bit
 * steers this: a document reports completion once it is set, and a page uses it to write its
 * children a single time. A stream must be attached before initialize, and finalize runs the last
 * pass and closes it.
 */
#include "GenericSpool.h"

#include "DataPool.h"
#include "DataStream.h"
#include "Drawable.h"
#include "Image.h"
#include "Logger.h"
#include "Utils.h"
#include "ZorDLinkedList.h"

namespace zor {

int streamContent(ContentList* list, DataStream* stream, unsigned short flags, bool writeFirst,
                  DNode<WritableContext>** last)
{
    int result = -1;
    DNode<WritableContext>* node = list->getFirst();
    while (node != nullptr) {
        if (last != nullptr)
            *last = node;
        WritableContext* context = node->getInfo();
        // An entry without a writable stays in the list, leaves the result as it was and can end
        // up as the last node kept.
        if (context == nullptr || context->getWritable() == nullptr) {
            node = node->getNextNode();
            continue;
        }
        Writable* child = context->getWritable();
        if (writeFirst)
            result = child->write(stream, flags, context->getLastWritten());
        // Stays null when the flush is skipped after a failed write, so the child's next write
        // gets no resume node; Document::write then starts at its first child.
        DNode<WritableContext>* out = nullptr;
        if (!writeFirst || result != -1)
            result = child->flush(stream, flags, &out);
        context->setLastWritten(out);
        // The successor is fetched and the resume node stored before the removal, because node and
        // context must not be touched after it.
        DNode<WritableContext>* next = node->getNextNode();
        if (result == 0) {
            // Written whole: the entry goes, and with it the child.
            list->remove(node);
            if (last != nullptr)
                *last = next;
        }
        node = next;
    }
    return result;
}

// The order of the tests decides what is logged: a finalised container that also has an open child
// gives the finalised warning alone. A null child without a nullLine is refused silently.
int refuseChild(const void* child, const char* nullLine, bool finalized, const char* finalizedWarning,
                bool childOpen, const char* openWarning)
{
    if (child == nullptr) {
        if (nullLine != nullptr)
            _ao_logDebugInfo(nullLine);
        return -1;
    }
    if (finalized) {
        _ao_logWarning(finalizedWarning);
        return -1;
    }
    if (childOpen) {
        _ao_logWarning(openWarning);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- Spool

Spool::~Spool()
{
    delete outputStream;
    delete content;
    outputStream = nullptr;
    content = nullptr;
}

int Spool::attachOutputStream(DataStream* stream)
{
    if (stream == nullptr)
        return -1;
    outputStream = stream;
    _ao_logDebugInfo("\tOutputStream attached");
    return 0;
}

void Spool::attachLogger(Logger* logger)
{
    if (logger == nullptr)
        return;
    if (logger->getType() == 1 || logger->getType() == 2)
        DataPool::getSingleton()->attachLogger(logger);
}

int Spool::initialize()
{
    _ao_logDebugInfo("zor::Spool::initialize");
    if (outputStream == nullptr) {
        _ao_logDebugInfo("\tpmStream=(null)");
        return -1;
    }
    int result = outputStream->open();
    _ao_logDebugInfo("\tpmStream = open");
    state |= STATE_INITIALIZED;
    return result;
}

int Spool::addDocument(Document* document)
{
    _ao_logDebugInfo("zor::Spool::addDocument");
    if (document == nullptr) {
        _ao_logDebugInfo("\tDocument=(null)");
        return -1;
    }
    addToContent(content, document)->setLastWritten(nullptr);
    // Takes a second reference besides the list entry's, so finalize can still reach the document
    // after a pass has dropped it. The document held before is released but not finalised here.
    currentDocument.reset(document);
    return 0;
}

int Spool::addPage(Page* page)
{
    _ao_logDebugInfo("zor::Spool::addPage");
    if (page == nullptr) {
        _ao_logDebugInfo("\tPage=(null)");
        return -1;
    }
    addToContent(content, page)->setLastWritten(nullptr);
    return 0;
}

int Spool::flush(DataStream* stream, unsigned short flags, DNode<WritableContext>**)
{
    _ao_logDebugInfo("zor::Spool::flush");
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tpmDataStreamPar or pLstWritableContext =(null)");
        return -1;
    }
    // Each child needs its write before its flush here, because Spool::write does nothing for
    // them.
    return streamContent(content, stream, flags, true, nullptr);
}

int Spool::write(DataStream*, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::Spool::write");
    return 0;
}

int Spool::finalize()
{
    // Must come before the last pass: Document::flush answers 0 only once finalised, and without
    // that answer the pass would keep the document in the list.
    if (currentDocument.isOpen())
        currentDocument.get()->finalize();
    _ao_logDebugInfo("zor::Spool::finalize");
    DNode<WritableContext>* node = nullptr;
    // The pass result is not passed on: without a stream or content flush answers -1, yet finalize
    // still sets its state and returns 0.
    flush(outputStream, writeControlFlags, &node);
    if (outputStream != nullptr)
        outputStream->close();
    currentDocument.reset(nullptr);
    state |= STATE_FINALIZED;
    return 0;
}

// ---------------------------------------------------------------- Document

Document::~Document()
{
    delete[] name;
    delete content;
}

// Null is logged but still handed to setMutator. The destructor frees name with delete[], so the
// pointer stored here must suit that.
void Document::setName(const char* text)
{
    _ao_logDebugInfo("zor::Document::setName");
    if (text == nullptr)
        _ao_logDebugInfo("Name=(null)");
    name = Utils::setMutator(name, text, 0);
}

int Document::initialize()
{
    state |= STATE_INITIALIZED;
    return 0;
}

int Document::finalize()
{
    state |= STATE_FINALIZED;
    return 0;
}

int Document::addPage(Page* page)
{
    _ao_logDebugInfo("zor::Document::addPage");
    if (page == nullptr) {
        _ao_logDebugInfo("\tPage=(null)");
        return -1;
    }
    addToContent(content, page);
    return 0;
}

void Document::addFileObject(FileObject* object)
{
    _ao_logDebugInfo("zor::Document::add");
    if (object == nullptr) {
        _ao_logDebugInfo("\tWritable =(null)");
        return;
    }
    addToContent(content, static_cast<Writable*>(object));
}

int Document::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    _ao_logDebugInfo("zor::Document::write");
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tpmDataStreamPar or pLstWritableContext =(null)");
        return -1;
    }
    // The call is virtual, so a derived class's initialize runs before the first child is written.
    if (!isInitialized())
        initialize();
    int result = 0;
    // The resume node itself is written again, then the entries appended behind it. If pages A and
    // B were written and the flush dropped A but kept B, the next write starts at B and goes on to
    // a newly added C.
    for (DNode<WritableContext>* node = from != nullptr ? from : content->getFirst(); node != nullptr;
         node = node->getNextNode()) {
        WritableContext* context = node->getInfo();
        // A suppressed child is passed over here, but streamContent does not look at that mark: it
        // still flushes the child and may drop it.
        if (context != nullptr && context->getWritable() != nullptr && !context->isSuppressed())
            result = context->getWritable()->write(stream, flags, context->getLastWritten());
    }
    return result;
}

int Document::flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node)
{
    _ao_logDebugInfo("zor::Document::flush");
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tpmDataStreamPar or pLstWritableContext =(null)");
        return -1;
    }
    // The spool's pass has already called write on this document, so the children are only
    // flushed; writing them here would output them twice. Their result is ignored, since the
    // document's own state decides whether it is complete.
    streamContent(content, stream, flags, false, node);
    return isFinalized() ? 0 : 1;
}

// ---------------------------------------------------------------- Page

Page::~Page()
{
    delete[] name;
    delete content;
}

void Page::setName(const char* text)
{
    _ao_logDebugInfo("zor::Page::setName");
    if (text == nullptr)
        _ao_logDebugInfo("\tpcNamePar=(null)");
    name = Utils::setMutator(name, text, 0);
}

int Page::initialize()
{
    state |= STATE_INITIALIZED;
    return 0;
}

int Page::finalize()
{
    state |= STATE_FINALIZED;
    return 0;
}

void Page::addLine(Line* line)
{
    _ao_logDebugInfo("zor::Page::addLine");
    if (line == nullptr) {
        _ao_logDebugInfo("\tLine=(null)");
        return;
    }
    addToContent(content, static_cast<Writable*>(line));
}

void Page::addText(Text* text)
{
    _ao_logDebugInfo("zor::Page::addText");
    if (text == nullptr) {
        _ao_logDebugInfo("\tText=(null)");
        return;
    }
    addToContent(content, static_cast<Writable*>(text));
}

// Goes through the virtual addImage2, so overriding that one changes both ways of adding an image.
void Page::addImage(Image* image) { addImage2(image); }

void Page::addImage2(Image* image)
{
    _ao_logDebugInfo("zor::Page::addImage2");
    if (image == nullptr) {
        _ao_logDebugInfo("\tImage=(null)");
        return;
    }
    addToContent(content, static_cast<Writable*>(image));
}

int Page::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    _ao_logDebugInfo("zor::Page::Write");
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tpmDataStreamPar or pLstWritableContext =(null)");
        return -1;
    }
    // Page::finalize sets the same bit, so a page finalised before its first write puts out
    // nothing here.
    if (isFinalized())
        return 0;
    // Set before the children are written, so the page counts as written even when writeContent
    // fails, and a repeated call does not output part of it again.
    state |= STATE_FINALIZED;
    _ao_logInfoVA("Begin Page %s", name != nullptr ? name : "");
    int result = writeContent(content, stream, flags, from);
    _ao_logInfoVA("End Page %s", name != nullptr ? name : "");
    return result;
}

} // namespace zor
