#include "zorControlObjects.h"

#include "zorGOCAObjects.h"
#include "zorVisitor.h"

zorBeginControlObject::zorBeginControlObject() : flags(0), uniqueColor(false), socaColor(false) {}

zorBeginControlObject::~zorBeginControlObject() = default;

void zorBeginControlObject::setClipObject(zorAreaObject* area)
{
    if (area == getClipObject())
        return;
    auto link = std::make_shared<zorClipChain>();
    link->path.reset(area);
    if (clip)
        link->outer = clip->outer;
    clip = std::move(link);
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
