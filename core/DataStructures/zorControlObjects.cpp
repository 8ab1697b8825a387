#include "zorControlObjects.h"

#include "zorGOCAObjects.h"
#include "zorUtils.h"

zorBeginControlObject::zorBeginControlObject() : flags(0), clip(nullptr), uniqueColor(false), socaColor(false) {}

zorBeginControlObject::~zorBeginControlObject()
{
    delete clip;
}

void zorBeginControlObject::setClipObject(zorAreaObject* area)
{
    zorUtils::takeOver(clip, area);
}
