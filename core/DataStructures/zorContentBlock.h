// zorContentBlock: a tagged-PDF structure block of a page (paragraph, list,
// table or illustration) with the objects it groups, its properties and its
// abbreviations.
#ifndef ZORCONTENTBLOCK_H
#define ZORCONTENTBLOCK_H

#include <cstdint>

#include "zorLinkedList.h"
#include "zorModelRecords.h"

class zorContentBlock {
public:
    enum BlockType { CB_NONE = 0, CB_PARAGRAPH = 1, CB_LIST = 2, CB_TABLE = 3, CB_ILLUSTRATION = 4 };

    zorContentBlock();
    // Not virtual: owning lists run it and release the storage.
    ~zorContentBlock();
    zorContentBlock(const zorContentBlock&) = delete;
    zorContentBlock& operator=(const zorContentBlock&) = delete;

    void setType(uint32_t t) { type = t; }
    uint32_t getType() const { return type; }
    // Copy; null leaves none.
    void setId(const char* id);
    char* getId() const { return id; }

    // Records the object with its current tag ids; nothing for null.
    void addObject(zorGraphicObject* object, uint64_t uniqueObjectId);
    zorLinkedList<TaggedObject>* getObjectList() const { return objects; }

    // Name/value pairs (copies), looked up without case; the first wins.
    void addProperty(const char* name, const char* value);
    const char* getProperty(const char* name) const;
    bool hasProperty(const char* name) const { return getProperty(name) != nullptr; }
    int getPropertyCount() const { return propertyCount; }
    void addAbbreviation(const char* abbreviation, const char* expansion);
    const char* getExpansion(const char* abbreviation) const;
    bool hasAbbreviation(const char* abbreviation) const { return getExpansion(abbreviation) != nullptr; }
    int getAbbreviationCount() const { return abbreviationCount; }

    // Puts every recorded object's tag ids back to the recorded values
    // (the writer does this before it opens the block).
    void restoreTagIds();

private:
    struct Pair {
        char* name;
        char* value;
        Pair(const char* n, const char* v);
        ~Pair();
        Pair(const Pair&) = delete;
        Pair& operator=(const Pair&) = delete;
    };
    static const char* find(zorLinkedList<Pair>* list, const char* name);

    uint32_t type;
    char* id;
    zorLinkedList<TaggedObject>* objects;
    zorLinkedList<Pair>* properties;
    int propertyCount;
    zorLinkedList<Pair>* abbreviations;
    int abbreviationCount;
};

#endif
