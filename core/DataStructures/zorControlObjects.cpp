#include "zorControlObjects.h"

#include "zorGOCAObjects.h"
#include "zorUtils.h"
#include "zorVisitor.h"

zorBeginControlObject::zorBeginControlObject() : flags(0), clip(nullptr), uniqueColor(false), socaColor(false) {}

zorBeginControlObject::~zorBeginControlObject()
{
    delete clip;
}

void zorBeginControlObject::setClipObject(zorAreaObject* area)
{
    zorUtils::takeOver(clip, area);
}

void zorBeginControlObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->beginControlObject(this);
}

void zorEndControlObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->endControlObject(this);
}
