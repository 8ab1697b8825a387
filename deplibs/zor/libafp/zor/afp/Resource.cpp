/*
 * Keeps the name and content list of a resource and writes the list. write finalises first, so
 * fields that a subclass adds in finalize go out too, then hands each child its own last written
 * node as the starting point.
 */
#include "Resource.h"

#include "Logger.h"
#include "StructuredField.h"
#include "Utils.h"
#include "ZorDLinkedList.h"

namespace zor {

Resource::~Resource()
{
    initialized = false;
    delete[] name;
    delete content;
}

void Resource::setName(const char* text)
{
    _ao_logDebugInfoVA("Name=%s", text != nullptr ? text : "(null)");
    name = Utils::setMutator(name, text, 0);
}

void Resource::add(Writable* child)
{
    if (child != nullptr)
        addToContent(content, child);
}

int Resource::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    _ao_logDebugInfo("zor::Resource::write");
    // A resource with no content list returns before finalize runs, so writing it adds no fields
    // to it.
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tpmDataStreamPar or pLstWritableContext is (null)");
        return -1;
    }
    finalize();
    int result = 0;
    // The first entry is fetched only after finalize, which may have put a field at the head.
    for (DNode<WritableContext>* node = from != nullptr ? from : content->getFirst(); node != nullptr;
         node = node->getNextNode()) {
        WritableContext* context = node->getInfo();
        if (context == nullptr || context->getWritable() == nullptr || context->isSuppressed())
            continue;
        int child = context->getWritable()->write(stream, flags, context->getLastWritten());
        // -2 tells of a field written without its optional triplets, not of
        // a failure.
        if (child == -1 && result == 0)
            result = child;
    }
    return result;
}

namespace afp {

Resource::Resource(const char* text, int pageId) : lastIncludedPageId(pageId) { setName(text); }

void Resource::addStructuredField(StructuredField* field, unsigned char placement)
{
    if (field == nullptr)
        return;
    // Position -1 is the end and 0 the head, so two fields put first end up in reverse order of
    // the calls.
    addToContent(contentRef(), field, placement == 2 ? -1 : 0);
}

} // namespace afp
} // namespace zor
