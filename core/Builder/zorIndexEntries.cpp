/*
 * Holds the index data of one object: an entry owns a list of attributes and, if there is one, the
 * index element that announced the object. Setting an index element copies its name, kind and
 * offset into the entry, and adding an attribute links it back to the entry, from which it can
 * borrow a name. Walking the attributes records in each one its node and predecessor, which is
 * what remove() needs to unlink it. The entry has a single cursor, so two walks over the same
 * entry disturb each other.
 */
#include "zorIndexEntries.h"

#include <cstring>

#include "zorLiveObjects.h"
#include "zorUtils.h"

namespace {
// The old buffer is freed before the new bytes are read, so bytes must not point into it. The copy
// gets no terminating zero; its length is known from storedLength alone.
char* copyBytes(char* old, const char* bytes, long length, long& storedLength)
{
    delete[] old;
    storedLength = 0;
    if (bytes == nullptr || length < 1)
        return nullptr;
    char* copy = new char[length];
    std::memcpy(copy, bytes, (size_t)length);
    storedLength = length;
    return copy;
}

// Null equals null but not an empty text.
bool sameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
} // namespace

// ------------------------------------------------------------ attribute

zorAttributeElement::zorAttributeElement()
    : tleName(nullptr), attributeName(nullptr), attributeValue(nullptr), unicodeValue(nullptr), indexedObjectName(nullptr),
      sequenceNumber(0), levelNumber(0), indexedObjectType(OBJECT_PAGE_GROUP), ebcdicName(nullptr),
      nameLength(0), ebcdicValue(nullptr), valueLength(0), parent(nullptr), currentNode(nullptr),
      previousNode(nullptr)
{
    // The other constructors delegate to this one, so an attribute is registered once, matching
    // the single removal in the destructor.
    zorLiveAdd(ZOR_LIVE_INDEX, this);
}

// Delegating first sets the pointers to null, so the setters find no old text to replace. The
// EBCDIC forms are copied here because the assignment leaves them out.
zorAttributeElement::zorAttributeElement(const zorAttributeElement& other) : zorAttributeElement()
{
    *this = other;
    setEBCDICName(other.ebcdicName, other.nameLength);
    setEBCDICValue(other.ebcdicValue, other.valueLength);
}

zorAttributeElement& zorAttributeElement::operator=(const zorAttributeElement& other)
{
    if (this == &other)
        return *this;
    setTLEName(other.tleName);
    setAttributeName(other.attributeName);
    setAttributeValue(other.attributeValue);
    // Has to follow setAttributeValue(), which clears unicodeValue.
    setUnicodeValue(other.unicodeValue);
    // Read through the getter, so a name borrowed from the other's parent becomes an own name
    // here: a copy of an unnamed attribute in entry "P1" keeps "P1" without having a parent.
    setIndexedObjectName(other.getIndexedObjectName());
    sequenceNumber = other.sequenceNumber;
    levelNumber = other.levelNumber;
    indexedObjectType = other.indexedObjectType;
    return *this;
}

zorAttributeElement::zorAttributeElement(const char* name) : zorAttributeElement()
{
    setTLEName(name);
}

zorAttributeElement* zorAttributeElement::named(const char* name, const char* value)
{
    zorAttributeElement* attribute = new zorAttributeElement();
    attribute->setAttributeName(name);
    attribute->setAttributeValue(value);
    return attribute;
}

zorAttributeElement::~zorAttributeElement()
{
    zorLiveRemove(ZOR_LIVE_INDEX, this);
    delete[] tleName;
    delete[] attributeName;
    delete[] attributeValue;
    delete[] unicodeValue;
    delete[] indexedObjectName;
    delete[] ebcdicName;
    delete[] ebcdicValue;
}

void zorAttributeElement::setTLEName(const char* t) { tleName = zorUtils::copyText(tleName, t); }
void zorAttributeElement::setAttributeName(const char* t) { attributeName = zorUtils::copyText(attributeName, t); }
void zorAttributeElement::setAttributeValue(const char* t)
{
    attributeValue = zorUtils::copyText(attributeValue, t);
    unicodeValue = zorUtils::copyText(unicodeValue, nullptr);
}

void zorAttributeElement::setUnicodeValue(const char* utf8) { unicodeValue = zorUtils::copyText(unicodeValue, utf8); }

std::string zorAttributeElement::valueAsUTF8() const
{
    if (unicodeValue != nullptr)
        return unicodeValue;
    std::string text;
    // Each byte is taken as a Latin-1 code point, so 0xE9 becomes the two bytes 0xC3 0xA9. The
    // cast keeps bytes above 0x7F from turning negative.
    for (const char* p = attributeValue; p != nullptr && *p != '\0'; ++p)
        zorUtils::appendUTF8(text, static_cast<unsigned char>(*p));
    return text;
}
void zorAttributeElement::setIndexedObjectName(const char* t)
{
    indexedObjectName = zorUtils::copyText(indexedObjectName, t);
}

// A borrowed name follows the parent: when the entry is renamed, the attribute reports the new
// name. The pointer belongs to the attribute or its parent, so the caller must not free it.
char* zorAttributeElement::getIndexedObjectName() const
{
    if (indexedObjectName != nullptr)
        return indexedObjectName;
    return parent != nullptr ? parent->getIndexedObjectName() : nullptr;
}

void zorAttributeElement::setEBCDICName(const char* bytes, long length)
{
    ebcdicName = copyBytes(ebcdicName, bytes, length, nameLength);
}

void zorAttributeElement::setEBCDICValue(const char* bytes, long length)
{
    ebcdicValue = copyBytes(ebcdicValue, bytes, length, valueLength);
}

// ------------------------------------------------------------ index element

zorIndexElement::zorIndexElement()
    : ielName(nullptr), indexedObjectName(nullptr), mediumMapName(nullptr), pageGroupName(nullptr),
      objectByteOffset(0), subObjectsCount(0), indexedObjectType(OBJECT_PAGE_GROUP)
{
}

zorIndexElement::zorIndexElement(const char* name) : zorIndexElement()
{
    setIELName(name);
}

zorIndexElement::zorIndexElement(const zorIndexElement& other) : zorIndexElement()
{
    *this = other;
}

zorIndexElement& zorIndexElement::operator=(const zorIndexElement& other)
{
    if (this == &other)
        return *this;
    setIELName(other.ielName);
    setIndexedObjectName(other.indexedObjectName);
    setMediumMapName(other.mediumMapName);
    setPageGroupName(other.pageGroupName);
    objectByteOffset = other.objectByteOffset;
    subObjectsCount = other.subObjectsCount;
    indexedObjectType = other.indexedObjectType;
    return *this;
}

zorIndexElement::~zorIndexElement()
{
    delete[] ielName;
    delete[] indexedObjectName;
    delete[] mediumMapName;
    delete[] pageGroupName;
}

void zorIndexElement::setIELName(const char* t) { ielName = zorUtils::copyText(ielName, t); }
void zorIndexElement::setIndexedObjectName(const char* t)
{
    indexedObjectName = zorUtils::copyText(indexedObjectName, t);
}
void zorIndexElement::setMediumMapName(const char* t) { mediumMapName = zorUtils::copyText(mediumMapName, t); }
void zorIndexElement::setPageGroupName(const char* t) { pageGroupName = zorUtils::copyText(pageGroupName, t); }

// ------------------------------------------------------------ entry

zorPagePageGroupIndex::zorPagePageGroupIndex()
    : indexedObjectName(nullptr), objectByteOffset(0), indexElement(nullptr), objectType(OBJECT_PAGE_GROUP),
      attributes(nullptr), cursor(nullptr)
{
}

zorPagePageGroupIndex::zorPagePageGroupIndex(long offset) : zorPagePageGroupIndex()
{
    objectByteOffset = offset;
}

zorPagePageGroupIndex::zorPagePageGroupIndex(const char* name, ObjectType type) : zorPagePageGroupIndex()
{
    setIndexedObjectName(name);
    objectType = type;
}

zorPagePageGroupIndex::zorPagePageGroupIndex(zorIndexElement* element) : zorPagePageGroupIndex()
{
    setIndexElement(element);
}

zorPagePageGroupIndex::~zorPagePageGroupIndex()
{
    delete[] indexedObjectName;
    delete attributes;
    delete indexElement;
}

void zorPagePageGroupIndex::setIndexedObjectName(const char* t)
{
    indexedObjectName = zorUtils::copyText(indexedObjectName, t);
}

void zorPagePageGroupIndex::setIndexElement(zorIndexElement* element)
{
    // Replacing or dropping an element first undoes what it brought: no name, page group, offset
    // 0. When no element is held, passing null changes nothing, so a name or offset set directly
    // survives.
    if (indexElement != nullptr) {
        delete indexElement;
        indexElement = nullptr;
        setIndexedObjectName(nullptr);
        objectType = OBJECT_PAGE_GROUP;
        objectByteOffset = 0;
    }
    if (element == nullptr)
        return;
    indexElement = element;
    // The entry keeps its own copies from here on; later changes to the element do not reach them.
    setIndexedObjectName(element->getIndexedObjectName());
    objectType = element->getIndexedObjectType();
    objectByteOffset = element->getObjectByteOffset();
}

bool zorPagePageGroupIndex::doesAttributeExist(zorAttributeElement* attribute)
{
    if (attribute == nullptr || attributes == nullptr)
        return false;
    for (zorNode<zorAttributeElement>* n = attributes->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorAttributeElement* a = n->getInfo();
        // All three texts must match, so two values with the same Latin-1 text but different UTF-8
        // letters both count as new. Level and sequence numbers are not compared.
        if (sameText(a->getAttributeName(), attribute->getAttributeName()) &&
            sameText(a->getAttributeValue(), attribute->getAttributeValue()) &&
            sameText(a->getUnicodeValue(), attribute->getUnicodeValue()))
            return true;
    }
    return false;
}

int zorPagePageGroupIndex::addAttribute(zorAttributeElement* attribute, bool checkDuplicate)
{
    if (attribute == nullptr)
        return -1;
    // Once made, the list stays until the entry is deleted, even if its last attribute is removed.
    // zorGlobalAFPIndex::addDocIndex() goes by this pointer, not by the number of attributes.
    if (attributes == nullptr)
        attributes = new zorLinkedList<zorAttributeElement>(true);
    if (checkDuplicate && doesAttributeExist(attribute)) {
        // The entry has taken the attribute over even when it is a duplicate. Both cases return 0,
        // so the caller must not use its pointer afterwards.
        delete attribute;
        return 0;
    }
    attribute->setParent(this);
    // Stamped with the entry's present kind; a later setIndexElement() does not update attributes
    // already in the list.
    attribute->setIndexedObjectType(objectType);
    attributes->add(attribute);
    return 0;
}

int zorPagePageGroupIndex::addAttribute(const char* name, const char* value)
{
    if (name == nullptr)
        return -1;
    zorAttributeElement* attribute = zorAttributeElement::named(name, value != nullptr ? value : "");
    // Stored as the attribute's own name, so it stays as it is if the entry is renamed.
    attribute->setIndexedObjectName(indexedObjectName);
    return addAttribute(attribute, false);
}

zorAttributeElement* zorPagePageGroupIndex::getFirstAttributeElement()
{
    cursor = nullptr;
    if (attributes == nullptr || attributes->getFirst() == nullptr)
        return nullptr;
    cursor = attributes->getFirst();
    zorAttributeElement* a = cursor->getInfo();
    a->setPreviousNode(nullptr);
    a->setCurrentNode(cursor);
    return a;
}

zorAttributeElement* zorPagePageGroupIndex::getNextAttributeElement()
{
    // After the end the cursor is null and the next call starts over, so a loop must stop at the
    // first null.
    if (cursor == nullptr)
        return getFirstAttributeElement();
    zorNode<zorAttributeElement>* before = cursor;
    cursor = cursor->getNextNodePtr();
    if (cursor == nullptr)
        return nullptr;
    zorAttributeElement* a = cursor->getInfo();
    a->setPreviousNode(before);
    a->setCurrentNode(cursor);
    return a;
}

void zorPagePageGroupIndex::remove(zorNode<zorAttributeElement>* prev, zorNode<zorAttributeElement>* node)
{
    if (node == nullptr || attributes == nullptr)
        return;
    zorNode<zorAttributeElement>* next = node->getNextNodePtr();
    // Stepping back lets the next call move on to the attribute after the removed one: with A, B,
    // C and the cursor on B, it goes to A and the next call returns C. Removing the first leaves a
    // null cursor, and the next call starts at the new first.
    if (cursor == node)
        cursor = prev;
    attributes->remove(prev, node);
    // The follower may have recorded the removed node as its predecessor, and a later remove()
    // with that pointer would fail to unlink it properly.
    if (next != nullptr && next->getInfo() != nullptr)
        next->getInfo()->setPreviousNode(prev);
}
