#include "zorContentBlock.h"

#include <strings.h>

#include "zorGraphicObject.h"
#include "zorUtils.h"

zorContentBlock::Pair::Pair(const char* n, const char* v)
    : name(zorUtils::copyText(static_cast<char*>(nullptr), n)), value(zorUtils::copyText(static_cast<char*>(nullptr), v))
{
}

zorContentBlock::Pair::~Pair()
{
    delete[] name;
    delete[] value;
}

zorContentBlock::zorContentBlock()
    : type(CB_NONE), id(nullptr), objects(nullptr), properties(nullptr), propertyCount(0),
      abbreviations(nullptr), abbreviationCount(0)
{
}

zorContentBlock::~zorContentBlock()
{
    delete[] id;
    delete objects;
    delete properties;
    delete abbreviations;
}

void zorContentBlock::setId(const char* text)
{
    id = zorUtils::copyText(id, text);
}

void zorContentBlock::addObject(zorGraphicObject* object, uint64_t uniqueObjectId)
{
    if (object == nullptr)
        return;
    if (objects == nullptr)
        objects = new zorLinkedList<TaggedObject>(true);
    TaggedObject* record = new TaggedObject();
    record->tagId = object->getTagId();
    record->tagClassificationId = object->getTagClassificationId();
    record->uniqueObjectId = uniqueObjectId;
    record->object = object;
    objects->add(record);
}

void zorContentBlock::addProperty(const char* name, const char* value)
{
    if (name == nullptr)
        return;
    zorAppendOwned(properties, new Pair(name, value));
    ++propertyCount;
}

void zorContentBlock::addAbbreviation(const char* abbreviation, const char* expansion)
{
    if (abbreviation == nullptr)
        return;
    zorAppendOwned(abbreviations, new Pair(abbreviation, expansion));
    ++abbreviationCount;
}

const char* zorContentBlock::find(zorLinkedList<Pair>* list, const char* name)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    for (zorNode<Pair>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo()->name != nullptr && strcasecmp(n->getInfo()->name, name) == 0)
            return n->getInfo()->value;
    return nullptr;
}

const char* zorContentBlock::getProperty(const char* name) const
{
    return find(properties, name);
}

const char* zorContentBlock::getExpansion(const char* abbreviation) const
{
    return find(abbreviations, abbreviation);
}

void zorContentBlock::restoreTagIds()
{
    if (objects == nullptr)
        return;
    for (zorNode<TaggedObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        TaggedObject* r = n->getInfo();
        if (r->object != nullptr) {
            r->object->setTagId(static_cast<long>(r->tagId));
            r->object->setTagClassificationId(r->tagClassificationId);
        }
    }
}
