/*
 * Supplies the do-nothing defaults of writable objects and the shared steps by which containers
 * hold and write their children. addToContent wraps a child in a context, puts that in the list
 * and counts one reference. writeContent later walks the contexts and hands each child its own
 * resume node, and destroying a context gives the reference back.
 */
#include "Writable.h"

#include "ZorDLinkedList.h"
#include "Logger.h"

namespace zor {

int Writable::write(DataStream*, unsigned short, DNode<WritableContext>*) { return 0; }
int Writable::write(DataStream*, unsigned short, DNode<Writable>*) { return 0; }
int Writable::write(DataStream*, unsigned short) { return 0; }
int Writable::flush(DataStream*, unsigned short, DNode<WritableContext>**) { return 0; }
int Writable::flush(DataStream*, unsigned short, DNode<Writable>**) { return 0; }
Writable* Writable::build() { return this; }

WritableContext::~WritableContext()
{
    // A child held by two contexts has a count of 2: the first context to go leaves 1, the second
    // reaches 0 and deletes it.
    if (writable != nullptr && writable->decrementReferenceCount(1) < 1)
        delete writable;
    writable = nullptr;
    lastWritten = nullptr;
}

void WritableContext::setWritable(Writable* object)
{
    _ao_logDebugInfo("zor::WritableContext::setWritable");
    writable = object;
}

void WritableContext::setLastWritten(DNode<WritableContext>* node)
{
    _ao_logDebugInfo("zor::WritableContext::setLastWritten");
    lastWritten = node;
}

void WritableContext::setSuppress(bool on)
{
    _ao_logDebugInfo("zor::WritableContext::setSuppress");
    suppressed = on;
}

void WritableContext::setResource(bool on)
{
    _ao_logDebugInfo("zor::WritableContext::setResource");
    resource = on;
}

WritableContext* addToContent(ContentList*& list, Writable* child, int position)
{
    // The list is created in delete-info mode, so dropping a node also destroys its context and
    // thereby releases the child.
    if (list == nullptr)
        list = new ContentList(true);
    WritableContext* context = new WritableContext();
    context->setWritable(child);
    try {
        if (position < 0)
            list->add(context);
        else
            list->insert(context, position);
    } catch (...) {
        // Not yet counted: the context must not release the child.
        context->setWritable(nullptr);
        delete context;
        throw;
    }
    // Counted only once the list holds the context, so a failed insertion leaves the child's count
    // as it was.
    child->incrementReferenceCount(1);
    return context;
}

int writeContent(ContentList* list, DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    int result = -1;
    if (list == nullptr)
        return result;
    for (DNode<WritableContext>* node = from != nullptr ? from : list->getFirst(); node != nullptr;
         node = node->getNextNode()) {
        WritableContext* context = node->getInfo();
        if (context == nullptr || context->getWritable() == nullptr || context->isSuppressed())
            continue;
        // Skipped entries leave the result alone: children that return 0 and -1, followed by a
        // suppressed one, give -1.
        result = context->getWritable()->write(stream, flags, context->getLastWritten());
    }
    return result;
}

char* listPositionMessage(int position)
{
    // Static because callers throw the pointer; the next call in the same thread overwrites the
    // text.
    static thread_local char message[256];
    std::snprintf(message, sizeof message, "Warning! Invalid element position (%d) to delete", position);
    return message;
}

} // namespace zor
