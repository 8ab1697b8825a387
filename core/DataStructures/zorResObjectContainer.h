// zorResObjectContainer: an object container resource (an Include Object's
// data object: image, PDF page, font, ...), holding the objects its parser
// built from the data.
#ifndef ZORRESOBJECTCONTAINER_H
#define ZORRESOBJECTCONTAINER_H

#include "zorRes.h"

class zorGraphicObject;
template <class T> class zorLinkedList;
template <class T> class zorNode;

class zorResObjectContainer : public zorRes {
public:
    zorResObjectContainer();
    explicit zorResObjectContainer(zorString* name);
    explicit zorResObjectContainer(const char* name);
    ~zorResObjectContainer() override;

    char* toString() override;
    void write(zorVisitor* visitor, _zorFloatPoint position) override;
    void fixAbsPosition() override;
    void writeObjectReference(zorVisitor*) override {}

    // Appends (null ignored); the objects keep their sequence ids.
    void addObject(zorGraphicObject* object);
    void removeAllObjects();
    zorLinkedList<zorGraphicObject>* getObjectList() { return objects; }
    zorGraphicObject* getFirstObject();
    void setColorDepth(int depth);
    int getColorDepth() const { return colorDepth; }
    // Walk the container objects (type 7) that are not removed.
    zorGraphicObject* getFirstContainer();
    zorGraphicObject* getNextContainer();

private:
    zorGraphicObject* searchFrom(zorNode<zorGraphicObject>* node);

    bool positioned;
    zorLinkedList<zorGraphicObject>* objects;
    int colorDepth;
    zorNode<zorGraphicObject>* containerCursor;
};

#endif
