// zorReferenceObjectList: the place of an included resource among a page's
// objects (kind 24). It refers to the resource's objects (not owned) and
// draws them where it stands, at the include's position.
#ifndef ZORREFERENCEOBJECTLIST_H
#define ZORREFERENCEOBJECTLIST_H

#include "zorGraphicObject.h"
#include "zorLinkedList.h"

class zorIncludedRes;
class zorMedia;

class zorReferenceObjectList : public zorGraphicObject {
public:
    zorReferenceObjectList();
    int getType() override { return GOT_REFERENCELIST; }
    // Writes each object at the list's include position, with its
    // presentation media, units (as container resolution) and sequence id
    // (as container sequence id), and gives each its own values back. A list
    // reached again while it writes writes nothing.
    void write(zorVisitor* visitor) override;

    // The resource's objects; the list itself stays the resource's.
    void setObjectList(zorLinkedList<zorGraphicObject>* list) { objects = list; }
    zorLinkedList<zorGraphicObject>* getObjectList() const { return objects; }
    // The include this list stands for on a page: written when the page's
    // walk reaches the list, so that a referenced resource (an Include
    // Object of AFP output) keeps its place among the page's objects.
    // Neither is owned.
    void placeInclude(zorIncludedRes* include, zorMedia* media)
    {
        placed = include;
        placedIn = media;
    }
    // Rotation of the include (degrees).
    void setIncludedRotation(float r) { includedRotation = r; }
    float getIncludedRotation() const { return includedRotation; }

private:
    zorLinkedList<zorGraphicObject>* objects; // not owned
    float includedRotation;
    bool writing;
    zorIncludedRes* placed = nullptr; // not owned
    zorMedia* placedIn = nullptr;     // not owned
};

#endif
