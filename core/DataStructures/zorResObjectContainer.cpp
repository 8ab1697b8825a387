/*
 * Holds the objects parsed from one data object and passes them to the shared steps in zorResKinds
 * for positioning and drawing. The list is created by the first addObject(), so the other methods
 * accept a null list. A single cursor, kept in the resource, serves the walk over the container
 * objects, so two walks cannot run at the same time.
 */
#include "zorResObjectContainer.h"

#include "zorContainerObject.h"
#include "zorGraphicObject.h"
#include "zorLinkedList.h"
#include "zorResKinds.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorUtils.h"

zorResObjectContainer::zorResObjectContainer()
    : positioned(false), objects(nullptr), colorDepth(1), containerCursor(nullptr)
{
    setType(RES_OBJECTCONTAINER);
}

zorResObjectContainer::zorResObjectContainer(zorString* name) : zorResObjectContainer()
{
    if (name)
        setName(name->getValue());
}

zorResObjectContainer::zorResObjectContainer(const char* name) : zorResObjectContainer()
{
    setName(name);
}

zorResObjectContainer::~zorResObjectContainer() { delete objects; }

// Describes the first entry alone, and adds the attribute lines just when that entry is a
// container object. The empty string printed with %28s indents the later lines by 28 blanks.
char* zorResObjectContainer::toString()
{
    std::string row;
    appendListingRow(row);
    zorGraphicObject* first = getFirstObject();
    if (first && first->getType() == GOT_OBJECTCONTAINER) {
        zorContainerObject* object = static_cast<zorContainerObject*>(first);
        tagSIZE size = object->getSize();
        zorTextFields::appendf(row, "PresentationAttributes=(Height=%lld Width=%lld)\r\n",
                               static_cast<long long>(size.cy), static_cast<long long>(size.cx));
        zorTextFields::appendf(row, "%28sObjectType=%s\r\n", "",
                               zorContainerObject::getObjectTypeAsString(object->getObjectType()));
        zorTextFields::appendf(row, "%28sDataSize=%lld\r\n", "",
                               static_cast<long long>(object->getBufferLength()));
    }
    return zorUtils::newText(row);
}

void zorResObjectContainer::fixAbsPosition()
{
    positioned = true;
    // Resolution 0 makes positionObjects() leave each object's container resolution as it is.
    zorResKinds::positionObjects(objects, zorGraphicObject::MEDIA_OBJECTCONTAINER, 0);
}

void zorResObjectContainer::write(zorVisitor* visitor, _zorFloatPoint position)
{
    zorResKinds::writeObjects(objects, visitor, position, this, isSFResource(),
                              "Warning! Cannot Display Null Object.");
}

void zorResObjectContainer::addObject(zorGraphicObject* object)
{
    zorAppendOwned(objects, object);
}

void zorResObjectContainer::removeAllObjects()
{
    if (objects)
        objects->removeAll();
    // The cursor may point at a node of the emptied list, so the walk ends here.
    containerCursor = nullptr;
}

zorGraphicObject* zorResObjectContainer::getFirstObject()
{
    return objects && objects->getFirst() ? objects->getFirst()->getInfo() : nullptr;
}

// Keeps the maximum, starting from 1: after depths 8 and then 1, the value is still 8.
void zorResObjectContainer::setColorDepth(int depth)
{
    if (depth > colorDepth)
        colorDepth = depth;
}

// Leaves the cursor on the node it returns, or at null when the list is exhausted. That node must
// therefore stay in the list until the next call.
zorGraphicObject* zorResObjectContainer::searchFrom(zorNode<zorGraphicObject>* node)
{
    for (containerCursor = node; containerCursor; containerCursor = containerCursor->getNextNodePtr()) {
        zorGraphicObject* o = containerCursor->getInfo();
        if (o && o->getType() == GOT_OBJECTCONTAINER && !o->isRemoved())
            return o;
    }
    return nullptr;
}

zorGraphicObject* zorResObjectContainer::getFirstContainer()
{
    return searchFrom(objects ? objects->getFirst() : nullptr);
}

zorGraphicObject* zorResObjectContainer::getNextContainer()
{
    // A null cursor means that no walk was started or that the last one ran out;
    // getFirstContainer() starts a new one.
    if (!containerCursor)
        return nullptr;
    return searchFrom(containerCursor->getNextNodePtr());
}
