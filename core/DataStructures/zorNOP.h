// zorNOP: a No Operation record of a document, a page or the run, with its
// text and its bytes as read.
#ifndef ZORNOP_H
#define ZORNOP_H

#include <cstdint>

#include "zorLinkedList.h"

class zorNOP {
public:
    // Who holds the NOP.
    enum ParentType { PARENT_NONE = 0, PARENT_DOCUMENT = 1, PARENT_PAGE = 2, PARENT_GLOBAL = 3 };

    zorNOP();
    // With a copy of the text.
    explicit zorNOP(const char* text);
    // Not virtual: owning lists run it and release the storage.
    ~zorNOP();
    zorNOP(const zorNOP&) = delete;
    zorNOP& operator=(const zorNOP&) = delete;

    // Copy up to the first zero byte; null keeps none.
    void setValue(const char* text);
    char* getValue() const { return value; }
    // Takes the bytes over; null or a length below 1 keeps none and leaves
    // the length as it was.
    void setEBCDICValue(char* bytes, long length);
    char* getEBCDICValue() const { return ebcdicValue; }
    int64_t getLength() const { return length; }
    // Drops the text and the bytes; the length becomes 0.
    void clear();

    void setParentType(unsigned char t) { parentType = t; }
    unsigned char getParentType() const { return parentType; }
    // The document, page or global store that took the NOP (not owned).
    void setParent(void* p) { parent = p; }
    void* getParent() const { return parent; }
    // The NOP's node in its holder's list, and the node before it.
    void setCurrentNode(zorNode<zorNOP>* n) { currentNode = n; }
    zorNode<zorNOP>* getCurrentNode() const { return currentNode; }
    void setPreviousNode(zorNode<zorNOP>* n) { previousNode = n; }
    zorNode<zorNOP>* getPreviousNode() const { return previousNode; }

private:
    char* value;
    char* ebcdicValue;
    int64_t length;
    unsigned char parentType;
    void* parent;
    zorNode<zorNOP>* currentNode;
    zorNode<zorNOP>* previousNode;
};

// Appends a NOP to a holder's list (made on first use, owning), giving it
// the holder and its list nodes. -1 for a null NOP, else 0.
int zorAppendNOP(zorLinkedList<zorNOP>*& list, zorNOP* nop, unsigned char parentType, void* parent);
// Removes node (after prev) from the list, deleting its NOP, and gives the
// following NOP prev as its previous node. Nothing for a null list or node.
void zorRemoveNOP(zorLinkedList<zorNOP>* list, zorNode<zorNOP>* prev, zorNode<zorNOP>* node);

#endif
