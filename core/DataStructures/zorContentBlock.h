// zorContentBlock: a tagged-PDF structure block of a page (paragraph, list,
// table or illustration) with the objects it groups, its properties and its
// abbreviations.
#ifndef ZORCONTENTBLOCK_H
#define ZORCONTENTBLOCK_H

#include <cstdint>

#include "zorLinkedList.h"
#include "zorModelRecords.h"

class zorVisitor;

class zorContentBlock {
public:
    enum BlockType { CB_NONE = 0, CB_PARAGRAPH = 1, CB_LIST = 2, CB_TABLE = 3, CB_ILLUSTRATION = 4 };
    // An object's tag classification id: bits 24-31 the block kind, bits
    // 8-23 the mark, bits 0-7 the element. Marks that shape the structure:
    // a group (paragraph, list item, table row, illustration object) begins
    // at an object with MARK_BEGIN and ends after one with MARK_END; a
    // table cell begins at an object with MARK_CELL. List labels, table
    // headers and footers open at an object whose element has
    // ELEMENT_MARKED and whose mark has the begin bit, and close after one
    // with the end bit. Paragraph elements are the levels 1 "P", 2 "H",
    // 4 "H1" to 128 "H6"; a new level begins a new paragraph.
    enum TagMark {
        MARK_BEGIN = 0x1,
        MARK_END = 0x2,
        MARK_LABEL_BEGIN = 0x4,
        MARK_LABEL_END = 0x8,
        MARK_HEADER_BEGIN = 0x10,
        MARK_HEADER_END = 0x20,
        MARK_FOOTER_BEGIN = 0x40,
        MARK_FOOTER_END = 0x80,
        MARK_CELL = 0x100
    };
    enum { ELEMENT_MARKED = 0x04 };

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

    // Nothing for type 0 or a block without records of present objects
    // (objects deleted or removed since they were added are passed over).
    // Otherwise the recorded tag ids go back to the objects, then writeBeginContentBlock, the
    // paragraph, list, table or illustration through the tagging operations,
    // and writeEndContentBlock.
    void write(zorVisitor* visitor);

    // Puts every recorded object's tag ids back to the recorded values
    // (the writer does this before it opens the block).
    void restoreTagIds();
    // True when the record's object still exists and is not removed.
    static bool isPresent(const TaggedObject* record);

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
