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
    if (list == nullptr)
        list = new zorLinkedList<zorNOP>(true);
    nop->setParentType(zorNOP::PARENT_GLOBAL);
    nop->setParent(this);
    list->add(nop);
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
    if (cursor == node)
        cursor = prev;
    zorRemoveNOP(list, prev, node);
}

zorNOP* zorGlobalNOP::getFirst()
{
    cursor = list != nullptr ? list->getFirst() : nullptr;
    return cursor != nullptr ? cursor->getInfo() : nullptr;
}

zorNOP* zorGlobalNOP::getNext()
{
    if (cursor == nullptr)
        return getFirst();
    cursor = cursor->getNextNodePtr();
    return cursor != nullptr ? cursor->getInfo() : nullptr;
}
