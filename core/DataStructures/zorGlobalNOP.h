// zorGlobalNOP: the process-wide store of NOP records (held by the registry).
// NOPs read outside any page collect here until the page parser hands the
// list to the next page as its before-page NOPs.
#ifndef ZORGLOBALNOP_H
#define ZORGLOBALNOP_H

#include "zorLinkedList.h"

class zorNOP;

class zorGlobalNOP {
public:
    zorGlobalNOP();
    ~zorGlobalNOP();
    zorGlobalNOP(const zorGlobalNOP&) = delete;
    zorGlobalNOP& operator=(const zorGlobalNOP&) = delete;

    // Appends (list made on first use, owning); parent kind 3, no list nodes.
    void add(zorNOP* nop);
    zorLinkedList<zorNOP>* getList() const { return list; }
    // Takes a list over; the old one is deleted.
    void setList(zorLinkedList<zorNOP>* l);
    // Forgets the list without deleting it (its new holder owns it).
    void resetListToNull() { list = nullptr; cursor = nullptr; }
    // Removes node (after prev), deleting its NOP.
    void remove(zorNode<zorNOP>* prev, zorNode<zorNOP>* node);
    // Walk over the list.
    zorNOP* getFirst();
    zorNOP* getNext();

private:
    zorLinkedList<zorNOP>* list;
    zorNode<zorNOP>* cursor;
};

#endif
