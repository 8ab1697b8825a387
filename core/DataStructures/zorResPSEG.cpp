/*
 * Keeps the objects of a page segment and draws them once they have been positioned. An includer
 * sets the container resolution, calls fixAbsPosition() and then write(), and can repeat this for
 * each place the segment is used. Two independent cursors let a walk over the images and one over
 * the GOCA areas be interleaved.
 */
#include "zorResPSEG.h"

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorImageObject.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorResKinds.h"
#include "zorUtils.h"

zorResPSEG::zorResPSEG()
    : positioned(false), containerResolution(240), objects(nullptr), colorDepth(1),
      imageCursor(nullptr), vectorCursor(nullptr)
{
    setType(RES_PAGESEGMENT);
}

zorResPSEG::zorResPSEG(const char* name) : zorResPSEG() { setName(name); }

zorResPSEG::~zorResPSEG() { delete objects; }

char* zorResPSEG::toString()
{
    std::string row;
    appendListingRow(row);
    return zorUtils::newText(row);
}

void zorResPSEG::fixAbsPosition()
{
    // Has no run-once guard, so a segment can be positioned anew after another includer has set
    // its resolution.
    zorResKinds::positionObjects(objects, zorGraphicObject::MEDIA_PAGESEGMENT, containerResolution);
    positioned = true;
}

void zorResPSEG::write(zorVisitor* visitor, _zorFloatPoint position)
{
    if (!positioned) {
        zorResKinds::warn("Warning! fixAbsPosition() not called. Not able to display PSEG.", false);
        return;
    }
    zorResKinds::writeObjects(objects, visitor, position, this, false,
                              "Warning! Cannot Display Null Object.");
}

void zorResPSEG::addObject(zorGraphicObject* object)
{
    if (!object)
        return;
    // The id comes from the append itself, so it follows the order in which objects are added.
    object->setSequenceId(zorAppendOwned(objects, object));
    // An image can raise the segment's colour depth but not lower it.
    if (object->getType() == GOT_IMAGE)
        setColorDepth(static_cast<zorImageObject*>(object)->getColorDepth());
}

void zorResPSEG::appendObjectList(zorLinkedList<zorGraphicObject>* list)
{
    if (!list)
        return;
    for (zorNode<zorGraphicObject>* n = list->getFirst(); n; n = n->getNextNodePtr())
        addObject(n->getInfo());
    // The objects belong to this segment now.
    list->setDeleteInfoMode(false);
}

void zorResPSEG::removeAllObjects()
{
    if (objects)
        objects->removeAll();
    // Both cursors may point at nodes of the emptied list.
    imageCursor = vectorCursor = nullptr;
}

void zorResPSEG::setColorDepth(int depth)
{
    if (depth > colorDepth)
        colorDepth = depth;
}

// Leaves the cursor on the node after the match, so the next call can start right there. The start
// node is passed by value, which lets callers hand in the same cursor as both start and result. At
// the end the cursor becomes null, and further calls return null.
zorGraphicObject* zorResPSEG::findFrom(zorNode<zorGraphicObject>* node, int type,
                                       zorNode<zorGraphicObject>*& cursor)
{
    for (; node; node = node->getNextNodePtr()) {
        zorGraphicObject* o = node->getInfo();
        if (o && o->getType() == type && !o->isRemoved()) {
            cursor = node->getNextNodePtr();
            return o;
        }
    }
    cursor = nullptr;
    return nullptr;
}

zorGraphicObject* zorResPSEG::getFirstImage()
{
    return findFrom(objects ? objects->getFirst() : nullptr, GOT_IMAGE, imageCursor);
}

zorGraphicObject* zorResPSEG::getNextImage()
{
    return findFrom(imageCursor, GOT_IMAGE, imageCursor);
}

zorGraphicObject* zorResPSEG::getFirstVector()
{
    return findFrom(objects ? objects->getFirst() : nullptr, GOT_AREA, vectorCursor);
}

zorGraphicObject* zorResPSEG::getNextVector()
{
    return findFrom(vectorCursor, GOT_AREA, vectorCursor);
}
