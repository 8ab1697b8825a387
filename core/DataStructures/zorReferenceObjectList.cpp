/*
 * Draws an included resource at the point where its list stands among a page's objects. A write
 * first passes the placed include, if there is one, through its own write, then walks the listed
 * objects and lends each the list's position, media, resolution and sequence id for a single
 * write. Two scope guards undo the lending and the writing mark, also when a write throws.
 */
#include "zorReferenceObjectList.h"

#include "zorIncludedRes.h"
#include "zorMedia.h"
#include "zorResKinds.h"
#include "zorVisitor.h"

zorReferenceObjectList::zorReferenceObjectList() : objects(nullptr), includedRotation(0), writing(false) {}

namespace {

// What the list lends one object for its write, given back when it goes.
class ListLend {
public:
    ListLend(const zorReferenceObjectList& list, zorGraphicObject& target)
        : object(target), includePos(target.getIncludePos()), media(target.getPresentationMedia()),
          resolution(target.getContainerResolution()),
          containerSequenceId(target.getContainerSequenceId())
    {
        object.setIncludePos(list.getIncludePos());
        object.setPresentationMedia(list.getPresentationMedia());
        // A list with 0 units has no resolution to lend, so the object is written with its own.
        if (list.getUnitsPerInch() != 0)
            object.setContainerResolution(list.getUnitsPerInch());
        object.setContainerSequenceId(list.getSequenceId());
    }
    ~ListLend()
    {
        object.setIncludePos(includePos);
        object.setPresentationMedia(media);
        object.setContainerResolution(resolution);
        object.setContainerSequenceId(containerSequenceId);
    }
    ListLend(const ListLend&) = delete;
    ListLend& operator=(const ListLend&) = delete;

private:
    zorGraphicObject& object;
    _zorFloatPoint includePos;
    zorGraphicObject::MediaType media;
    unsigned short resolution;
    int64_t containerSequenceId;
};

// Clears the list's writing mark on every path.
struct Writing {
    explicit Writing(bool& f) : flag(f) { flag = true; }
    ~Writing() { flag = false; }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
    bool& flag;
};

} // namespace

void zorReferenceObjectList::write(zorVisitor* visitor)
{
    if (visitor == nullptr || writing)
        return;
    // Marked before the include is written, because that write can lead back here; the nested call
    // then returns at once instead of recursing without end.
    Writing mark(writing);
    if (placed != nullptr) {
        // Referenced, or drawn in place: then the include fills this list.
        zorResKinds::positionIncluded(placed->getIncludeRes(), placedIn != nullptr ? placedIn->getResolution() : 0);
        placed->setParent(placedIn);
        placed->write(visitor, false);
    }
    // Tested only after the include's write, which may have just filled the list.
    if (objects == nullptr)
        return;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorGraphicObject* o = n->getInfo();
        if (o == nullptr || o == this)
            continue;
        ListLend lend(*this, *o);
        o->write(visitor);
    }
}
