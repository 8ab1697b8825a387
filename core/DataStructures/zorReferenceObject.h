// zorReferenceObject: a placement of another page object (kind 20), such as an
// image that the run keeps once and draws at several places.
#ifndef ZORREFERENCEOBJECT_H
#define ZORREFERENCEOBJECT_H

#include "zorGraphicObject.h"

class zorReferenceObject : public zorGraphicObject {
public:
    zorReferenceObject();
    int getType() override { return GOT_REFERENCE; }
    // Writes the placed object with this reference's position, units,
    // rotations, size and trims, and gives the object its own back on every
    // path, so a shared object is never left moved. A reference that comes
    // back to itself through other references writes nothing again.
    void write(zorVisitor* visitor) override;

    // The placed object (not owned).
    void setObject(zorGraphicObject* o) { object = o; }
    zorGraphicObject* getObject() const { return object; }
    void setObjectSize(_zorFloatPoint s) { objectSize = s; }
    _zorFloatPoint getObjectSize() const { return objectSize; }
    void setLeftTrim(int t) { leftTrim = t; }
    int getLeftTrim() const { return leftTrim; }
    void setTopTrim(int t) { topTrim = t; }
    int getTopTrim() const { return topTrim; }
    // Set while the reference writes its object.
    void setWritingFlag(bool b) { writing = b; }

private:
    zorGraphicObject* object;
    _zorFloatPoint objectSize;
    int leftTrim;
    int topTrim;
    bool writing;
};

#endif
