/*
 * Holds a record's text and raw bytes in two separately owned buffers and ties the record to its
 * place in a holder's list. Appending stores in the record its own node and the one before it, the
 * pair that removal takes; removal then mends the follower's link.
 */
#include "zorNOP.h"

#include "zorLiveObjects.h"
#include "zorUtils.h"

zorNOP::zorNOP()
    : value(nullptr), ebcdicValue(nullptr), length(0), parentType(PARENT_NONE), parent(nullptr),
      currentNode(nullptr), previousNode(nullptr)
{
    zorLiveAdd(ZOR_LIVE_NOP, this);
}

zorNOP::zorNOP(const char* text) : zorNOP()
{
    setValue(text);
}

zorNOP::~zorNOP()
{
    zorLiveRemove(ZOR_LIVE_NOP, this);
    delete[] value;
    delete[] ebcdicValue;
}

void zorNOP::setValue(const char* text)
{
    value = zorUtils::copyText(value, text);
}

void zorNOP::setEBCDICValue(char* bytes, long n)
{
    // Handing back the buffer already held must return before the delete below, which would free
    // the very bytes being kept; only the length can change.
    if (bytes == ebcdicValue && bytes != nullptr) {
        if (n >= 1)
            length = n;
        return;
    }
    delete[] ebcdicValue;
    ebcdicValue = nullptr;
    if (bytes == nullptr || n < 1)
        return;
    ebcdicValue = bytes;
    length = n;
}

void zorNOP::clear()
{
    delete[] value;
    value = nullptr;
    delete[] ebcdicValue;
    ebcdicValue = nullptr;
    length = 0;
}

int zorAppendNOP(zorLinkedList<zorNOP>*& list, zorNOP* nop, unsigned char parentType, void* parent)
{
    if (nop == nullptr)
        return -1;
    if (list == nullptr)
        list = new zorLinkedList<zorNOP>(true);
    nop->setParentType(parentType);
    nop->setParent(parent);
    // Read before the add, while the last node is still the predecessor; for the first record this
    // is the list's empty end.
    nop->setPreviousNode(list->getLast());
    list->add(nop);
    nop->setCurrentNode(list->getLast());
    return 0;
}

void zorRemoveNOP(zorLinkedList<zorNOP>* list, zorNode<zorNOP>* prev, zorNode<zorNOP>* node)
{
    if (list == nullptr || node == nullptr)
        return;
    // Fetched first, since node can't be relied on once removed.
    zorNode<zorNOP>* next = node->getNextNodePtr();
    list->remove(prev, node);
    if (next != nullptr && next->getInfo() != nullptr)
        next->getInfo()->setPreviousNode(prev);
}
