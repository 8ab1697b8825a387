#include "zorIncludedRes.h"

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorResKinds.h"
#include "zorResObjectContainer.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zorVisitor.h"

namespace {
// 256 lies outside the one-byte local ids: no font is current.
const int NO_FONT = 256;
const int DRAW_IN_PLACE = 2;

// Marks a resource as being drawn in place; when it goes, also when the
// drawing throws, the resource's placement is reset and the mark cleared.
struct Expanding {
    explicit Expanding(zorRes* r) : res(r) { res->setExpanding(true); }
    ~Expanding()
    {
        res->setIncludedRotation(0);
        res->setIncludePos(_zorFloatPoint{0, 0});
        res->setParent(nullptr);
        res->setExpanding(false);
    }
    Expanding(const Expanding&) = delete;
    Expanding& operator=(const Expanding&) = delete;
    zorRes* res;
};
} // namespace

zorIncludedRes::zorIncludedRes()
    : includePos{0, 0}, includedRes(nullptr), resName(nullptr), resType(zorRes::RES_NONE),
      scannedGlobalRes(false), parent(nullptr), xoaBase(0), yoaBase(0), yoaUnits(0), xoaUnits(0),
      objectType(0), objectSize{0, 0}, resolution(0), containerType(zorGraphicObject::MEDIA_NONE),
      mappingOption(0xFF), xOrientation(0), yOrientation(0), xOrigin(0), yOrigin(0),
      refCoordinateSystem(0xFF), mediaReference(nullptr), sequenceId(-1), resExt(nullptr)
{
}

zorIncludedRes::zorIncludedRes(_zorFloatPoint position, zorRes* resource) : zorIncludedRes()
{
    if (!resource) {
        const char* text = "Warning! Include Resource cannot be empty.";
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            log->logInfo("%s", text);
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "%s\n", text);
        return;
    }
    includePos = position;
    includedRes = resource;
    scannedGlobalRes = true;
}

zorIncludedRes::zorIncludedRes(_zorFloatPoint position, zorRes* resource, const char* name,
                               zorRes::ResType type)
    : zorIncludedRes()
{
    includePos = position;
    includedRes = resource;
    setResName(name);
    resType = type;
}

zorIncludedRes::~zorIncludedRes()
{
    delete resName;
    delete[] resExt;
}

void zorIncludedRes::setResName(const char* name) { resName = zorUtils::copyText(resName, name); }
char* zorIncludedRes::getResName() const { return resName ? resName->getValue() : nullptr; }
void zorIncludedRes::setResExt(const char* ext) { resExt = zorUtils::copyText(resExt, ext); }

zorRes* zorIncludedRes::getIncludeRes()
{
    if (includedRes && includedRes->getType() == zorRes::RES_OBJECTCONTAINER) {
        // Every caller sees the container's object carrying this include's
        // resolution and, on a page, its position.
        zorGraphicObject* first =
            static_cast<zorResObjectContainer*>(includedRes)->getFirstObject();
        if (first) {
            if (resolution != 0)
                first->setUnitsPerInch(resolution);
            if (containerType == zorGraphicObject::MEDIA_PAGE)
                first->setIncludePos(includePos);
        }
    }
    return includedRes;
}

int zorIncludedRes::writeIndirectObjectReference(zorVisitor* visitor)
{
    return visitor ? visitor->writeIndirectObjectReference(this) : 0;
}

void zorIncludedRes::write(zorVisitor* visitor, bool medium)
{
    if (!visitor)
        return;
    writeInclude(visitor, medium);
}

void zorIncludedRes::writeInclude(zorVisitor* visitor, bool medium)
{
    int answer = visitor->writeObjectReference(this, medium);
    zorRes* res = getIncludeRes();
    if (answer != DRAW_IN_PLACE) {
        writeIndirectObjectReference(visitor);
        if (res)
            res->writeObjectReference(visitor);
        return;
    }
    if (!res)
        return;
    if (res->isExpanding()) {
        // A resource that includes itself, directly or through others,
        // would be drawn without end.
        char text[160];
        const char* name = res->getName();
        snprintf(text, sizeof text, "Warning! Resource (%s) includes itself, not drawn again.",
                 name ? name : "NULL");
        zorResKinds::warn(text, true);
        return;
    }
    visitor->setCurrentFontLocalMapId(NO_FONT);
    res->setSequenceId(sequenceId);
    if (mediaReference && !medium) {
        // The page's reference object list draws the resource's objects
        // where it stands among the page's objects.
        res->setParent(parent);
        return;
    }
    drawInPlace(visitor, res, medium);
}

void zorIncludedRes::drawInPlace(zorVisitor* visitor, zorRes* res, bool medium)
{
    Expanding mark(res);
    res->setParent(parent);
    res->setIncludePos(includePos);
    res->setIncludedRotation(xOrientation);
    zorRes::ResType type = res->getType();
    bool logged = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS) != nullptr &&
                  (medium ? type == zorRes::RES_OVERLAY
                          : type == zorRes::RES_OVERLAY || type == zorRes::RES_PAGESEGMENT ||
                                type == zorRes::RES_OBJECTCONTAINER);
    float units = resolution;
    if (medium) {
        zorMedia* content = dynamic_cast<zorMedia*>(res);
        units = content ? content->getResolution() : resolution;
    }
    if (logged)
        visitor->logContainerBegin(res, includePos, units, medium);
    res->write(visitor, includePos);
    if (logged)
        visitor->logContainerEnd(res);
}
