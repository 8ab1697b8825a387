#include "zorMedia.h"

#include "zorGraphicObject.h"
#include "zorIncludedRes.h"
#include "zorLinkedList.h"
#include "zorMappedRes.h"

zorMedia::zorMedia()
    : type(MEDIA_NONE), resolution(240), width(1975), height(2806), objects(nullptr),
      includes(nullptr), mediumIncludes(nullptr), mappedRes(nullptr), objectCounts{}
{
}

zorMedia::~zorMedia() {}

void zorMedia::deleteLists()
{
    delete objects;
    objects = nullptr;
    delete includes;
    includes = nullptr;
    delete mediumIncludes;
    mediumIncludes = nullptr;
    delete mappedRes;
    mappedRes = nullptr;
}

void zorMedia::incrementObjectCount(int objectType)
{
    if (objectType >= 0 && objectType < OBJECT_TYPE_COUNT)
        ++objectCounts[objectType];
}

unsigned short zorMedia::getObjectCount(int objectType) const
{
    return objectType >= 0 && objectType < OBJECT_TYPE_COUNT ? objectCounts[objectType] : 0;
}

void zorMedia::addObject(zorGraphicObject* object)
{
    if (!object)
        return;
    object->setSequenceId(zorAppendOwned(objects, object));
    if (object->getType() != zorGraphicObject::OBJ_GOCA)
        incrementObjectCount(object->getType());
}

void zorMedia::addInclRes(zorIncludedRes* include)
{
    if (include)
        include->setSequenceId(zorAppendOwned(includes, include));
}

void zorMedia::addMediumInclRes(zorIncludedRes* include)
{
    if (include)
        include->setSequenceId(zorAppendOwned(mediumIncludes, include));
}

void zorMedia::addMappedRes(zorMappedRes* mapped)
{
    zorAppendOwned(mappedRes, mapped);
}
