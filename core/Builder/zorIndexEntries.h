// The index entries of pages, page groups and documents: one attribute (a Tag
// Logical Element), the contents of one Index Element, and an entry that
// gathers the attributes of one indexed object with the Index Element that
// announced it. Texts are owned copies; an entry owns its attributes and its
// index element.
#ifndef ZORINDEXENTRIES_H
#define ZORINDEXENTRIES_H

#include <string>

#include "zorLinkedList.h"

// The kind of an indexed object. A new entry, attribute or element is a
// page group until something sets it.
enum ObjectType { OBJECT_PAGE = 0, OBJECT_PAGE_GROUP = 1, OBJECT_DOCUMENT = 2 };

class zorPagePageGroupIndex;

class zorAttributeElement {
public:
    zorAttributeElement();
    explicit zorAttributeElement(const char* tleName);
    // A new attribute of that name and value (copies).
    static zorAttributeElement* named(const char* name, const char* value);
    ~zorAttributeElement();
    // A fresh attribute with the other's texts (its indexed object name as
    // it reports it), numbers, kind and EBCDIC forms; no parent, no links.
    zorAttributeElement(const zorAttributeElement& other);
    // The same without the EBCDIC forms; parent and links stay.
    zorAttributeElement& operator=(const zorAttributeElement& other);

    void setTLEName(const char* t);
    char* getTLEName() const { return tleName; }
    void setAttributeName(const char* t);
    char* getAttributeName() const { return attributeName; }
    // Also drops the value's own letters (a value set anew is Latin-1).
    void setAttributeValue(const char* t);
    char* getAttributeValue() const { return attributeValue; }
    // The value's letters in UTF-8, where the value came read by its own
    // code page; null otherwise (the Latin-1 value holds every letter then).
    void setUnicodeValue(const char* utf8);
    char* getUnicodeValue() const { return unicodeValue; }
    // The value in UTF-8: its own letters, else the Latin-1 value converted.
    std::string valueAsUTF8() const;
    void setIndexedObjectName(const char* t);
    // Its own name, else its parent entry's; null when neither.
    char* getIndexedObjectName() const;
    void setSequenceNumber(long n) { sequenceNumber = n; }
    long getSequenceNumber() const { return sequenceNumber; }
    void setLevelNumber(long n) { levelNumber = n; }
    long getLevelNumber() const { return levelNumber; }
    void setIndexedObjectType(ObjectType t) { indexedObjectType = t; }
    ObjectType getIndexedObjectType() const { return indexedObjectType; }
    // Copies exactly length bytes; null or a length below 1 clears.
    void setEBCDICName(const char* bytes, long length);
    char* getEBCDICName() const { return ebcdicName; }
    long getNameLength() const { return nameLength; }
    void setEBCDICValue(const char* bytes, long length);
    char* getEBCDICValue() const { return ebcdicValue; }
    long getValueLength() const { return valueLength; }
    void setParent(zorPagePageGroupIndex* p) { parent = p; }
    zorPagePageGroupIndex* getParent() const { return parent; }
    // The node that holds this attribute and the one before it, as the
    // parent's iteration last recorded them (for remove).
    void setCurrentNode(zorNode<zorAttributeElement>* n) { currentNode = n; }
    zorNode<zorAttributeElement>* getCurrentNode() const { return currentNode; }
    void setPreviousNode(zorNode<zorAttributeElement>* n) { previousNode = n; }
    zorNode<zorAttributeElement>* getPreviousNode() const { return previousNode; }

private:
    char* tleName;
    char* attributeName;
    char* attributeValue;
    char* unicodeValue;
    char* indexedObjectName;
    long sequenceNumber;
    long levelNumber;
    ObjectType indexedObjectType;
    char* ebcdicName;
    long nameLength;
    char* ebcdicValue;
    long valueLength;
    zorPagePageGroupIndex* parent;
    zorNode<zorAttributeElement>* currentNode;
    zorNode<zorAttributeElement>* previousNode;
};

class zorIndexElement {
public:
    zorIndexElement();
    explicit zorIndexElement(const char* ielName);
    ~zorIndexElement();
    zorIndexElement(const zorIndexElement& other);
    zorIndexElement& operator=(const zorIndexElement& other);

    void setIELName(const char* t);
    char* getIELName() const { return ielName; }
    void setIndexedObjectName(const char* t);
    char* getIndexedObjectName() const { return indexedObjectName; }
    void setMediumMapName(const char* t);
    char* getMediumMapName() const { return mediumMapName; }
    void setPageGroupName(const char* t);
    char* getPageGroupName() const { return pageGroupName; }
    void setObjectByteOffset(long o) { objectByteOffset = o; }
    long getObjectByteOffset() const { return objectByteOffset; }
    void setSubObjectsCount(long n) { subObjectsCount = n; }
    long getSubObjectsCount() const { return subObjectsCount; }
    void setIndexedObjectType(ObjectType t) { indexedObjectType = t; }
    ObjectType getIndexedObjectType() const { return indexedObjectType; }

private:
    char* ielName;
    char* indexedObjectName;
    char* mediumMapName;
    char* pageGroupName;
    long objectByteOffset;
    long subObjectsCount;
    ObjectType indexedObjectType;
};

class zorPagePageGroupIndex {
public:
    zorPagePageGroupIndex();
    zorPagePageGroupIndex(const char* name, ObjectType type);
    explicit zorPagePageGroupIndex(long objectByteOffset);
    // Takes the element over with its name, type and byte offset.
    explicit zorPagePageGroupIndex(zorIndexElement* element);
    ~zorPagePageGroupIndex();
    zorPagePageGroupIndex(const zorPagePageGroupIndex&) = delete;
    zorPagePageGroupIndex& operator=(const zorPagePageGroupIndex&) = delete;

    void setIndexElement(zorIndexElement* element);
    zorIndexElement* getIndexElement() const { return indexElement; }
    void setObjectByteOffset(long o) { objectByteOffset = o; }
    long getObjectByteOffset() const { return objectByteOffset; }
    void setIndexedObjectName(const char* t);
    char* getIndexedObjectName() const { return indexedObjectName; }
    ObjectType getObjectType() const { return objectType; }
    zorLinkedList<zorAttributeElement>* getAttributeList() const { return attributes; }

    // -1 for a null attribute, else 0. With checkDuplicate an attribute
    // whose name and value exist already is deleted instead.
    int addAttribute(zorAttributeElement* attribute, bool checkDuplicate);
    // -1 for a null name; else a new attribute of that name and value (an
    // empty value for null) named and typed like this entry, added without
    // the duplicate check.
    int addAttribute(const char* name, const char* value);
    // Same name and value (exact; two absent texts are equal).
    bool doesAttributeExist(zorAttributeElement* attribute);

    // The attributes in order; each returned attribute records its node and
    // the node before it. At the end null, and the next call starts again.
    zorAttributeElement* getFirstAttributeElement();
    zorAttributeElement* getNextAttributeElement();
    // Deletes the attribute of node (prev its predecessor, as the iteration
    // recorded it). A running iteration goes on with the attribute after it.
    void remove(zorNode<zorAttributeElement>* prev, zorNode<zorAttributeElement>* node);

private:
    char* indexedObjectName;
    long objectByteOffset;
    zorIndexElement* indexElement;
    ObjectType objectType;
    zorLinkedList<zorAttributeElement>* attributes;
    zorNode<zorAttributeElement>* cursor;
};

#endif
