/*
 * Keeps an owned list of NOP records and walks it with one stored cursor, so only one walk can run
 * at a time.
 */
#include "zorGlobalNOP.h"

#include "zorNOP.h"

zorGlobalNOP::zorGlobalNOP() : list(nullptr), cursor(nullptr) {}

zorGlobalNOP::~zorGlobalNOP()
{
    delete list;
}

void zorGlobalNOP::add(zorNOP* nop)
{
    if (nop == nullptr)
        return;
    nop->setParentType(zorNOP::PARENT_GLOBAL);
    nop->setParent(this);
    zorAppendOwned(list, nop);
}

void zorGlobalNOP::setList(zorLinkedList<zorNOP>* l)
{
    if (l == list)
        return;
    delete list;
    list = l;
    cursor = nullptr;
}

void zorGlobalNOP::remove(zorNode<zorNOP>* prev, zorNode<zorNOP>* node)
{
    if (list == nullptr || node == nullptr)
        return;
    // Stepping back to prev makes the next getNext() go on after the removed node; a null prev
    // restarts at the new first.
    if (cursor == node)
        cursor = prev;
    zorRemoveNOP(list, prev, node);
}

zorNOP* zorGlobalNOP::getFirst()
{
    return zorWalkFirst(list, cursor);
}

zorNOP* zorGlobalNOP::getNext()
{
    return cursor != nullptr ? zorWalkNext(cursor) : getFirst();
}
