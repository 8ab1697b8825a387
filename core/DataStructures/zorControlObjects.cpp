#include "zorControlObjects.h"

#include "zorGOCAObjects.h"
#include "zorVisitor.h"

zorClipChain::~zorClipChain()
{
    std::shared_ptr<const zorClipChain> next = std::move(outer);
    // A link only this one held gives up its own outer before it goes, so
    // that its going frees nothing more.
    while (next && next.use_count() == 1) {
        std::shared_ptr<const zorClipChain> after = std::move(const_cast<zorClipChain&>(*next).outer);
        next = std::move(after);
    }
}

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
