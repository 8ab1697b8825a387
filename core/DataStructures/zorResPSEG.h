// zorResPSEG: a page segment resource: a list of objects (images, GOCA
// areas) that an include positions and draws at its place.
#ifndef ZORRESPSEG_H
#define ZORRESPSEG_H

#include "zorRes.h"

class zorGraphicObject;
template <class T> class zorLinkedList;
template <class T> class zorNode;

class zorResPSEG : public zorRes {
public:
    zorResPSEG();
    explicit zorResPSEG(const char* name);
    ~zorResPSEG() override;

    char* toString() override;
    // Refuses (with a warning) a segment that was not positioned.
    void write(zorVisitor* visitor, _zorFloatPoint position) override;
    void fixAbsPosition() override;
    void writeObjectReference(zorVisitor*) override {}
    void bind() {}

    // Appends (null ignored); the object gets the list's count as sequence
    // id.
    void addObject(zorGraphicObject* object);
    // Takes the objects of the list over (the list stays the caller's).
    void appendObjectList(zorLinkedList<zorGraphicObject>* list);
    void removeAllObjects();
    zorLinkedList<zorGraphicObject>* getObjectList() { return objects; }
    // Keeps the larger of the stored and the given depth.
    void setColorDepth(int depth);
    int getColorDepth() const { return colorDepth; }
    void setContainerResolution(unsigned short r) { containerResolution = r; }
    unsigned short getContainerResolution() const { return containerResolution; }
    zorGraphicObject* getFirstImage();
    zorGraphicObject* getNextImage();
    zorGraphicObject* getFirstVector();
    zorGraphicObject* getNextVector();

private:
    zorGraphicObject* findFrom(zorNode<zorGraphicObject>* node, int type,
                               zorNode<zorGraphicObject>*& cursor);

    bool positioned;
    unsigned short containerResolution;
    zorLinkedList<zorGraphicObject>* objects;
    int colorDepth;
    zorNode<zorGraphicObject>* imageCursor;
    zorNode<zorGraphicObject>* vectorCursor;
};

#endif
