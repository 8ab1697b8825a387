// zorReferenceObject: a placement of another page object (kind 20), such as an
// image that the run keeps once and draws at several places.
#ifndef ZORREFERENCEOBJECT_H
#define ZORREFERENCEOBJECT_H

#include "zorGraphicObject.h"

class zorReferenceObject : public zorGraphicObject {
public:
    zorReferenceObject();
    int getType() override { return GOT_REFERENCE; }

    // The placed object (not owned).
    void setObject(zorGraphicObject* o) { object = o; }
    zorGraphicObject* getObject() const { return object; }
    void setObjectSize(_zorFloatPoint s) { objectSize = s; }
    _zorFloatPoint getObjectSize() const { return objectSize; }
    void setLeftTrim(int t) { leftTrim = t; }
    int getLeftTrim() const { return leftTrim; }
    void setTopTrim(int t) { topTrim = t; }
    int getTopTrim() const { return topTrim; }

private:
    zorGraphicObject* object;
    _zorFloatPoint objectSize;
    int leftTrim;
    int topTrim;
};

#endif
