/*
 * Places a resource on a page or in another medium and hands it to a visitor. Writing starts by
 * asking the visitor how it wants the include: it either settles for references or has the
 * resource drawn. A drawn resource goes directly to the visitor, or its objects are passed to the
 * reference object list that stands for it among the page's objects. Position, rotation, parent
 * and sequence id are stored in the resource itself, so they must be set again for each include
 * before it is drawn. An object container also receives this include's attributes in its first
 * object.
 */
#include "zorIncludedRes.h"

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorResKinds.h"
#include "zorContainerObject.h"
#include "zorImageObject.h"
#include "zorReferenceObjectList.h"
#include "zorResGOCA.h"
#include "zorResObjectContainer.h"
#include "zorResOverlay.h"
#include "zorResPSEG.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zorVisitor.h"

namespace {
// 256 lies outside the one-byte local ids: no font is current.
const int NO_FONT = 256;
// The one answer of the visitor's writeObjectReference that makes writeInclude draw the resource;
// any other leads to references only.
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
    // A copy would reset the placement and clear the mark at its own end, while the resource may
    // still be drawing.
    Expanding(const Expanding&) = delete;
    Expanding& operator=(const Expanding&) = delete;
    zorRes* res;
};
} // namespace

// Several defaults mean "not given" and are tested later: resolution 0, a zero object size and
// mapping option 0xFF leave the object's own values alone in setDetailsToObject. The other
// constructors delegate to this one, so they only set what differs.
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
        // The include keeps its defaults and has no resource, which getIncludeRes and writeInclude
        // both accept.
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

// Only the name and the extension belong to the include. The resource, the parent and the media
// reference are merely pointed to and must be released elsewhere.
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
    // Every caller sees the container's object carrying this include's
    // attributes.
    if (includedRes && includedRes->getType() == zorRes::RES_OBJECTCONTAINER)
        setDetailsToObject();
    return includedRes;
}

// Copies this include's attributes into the first object of an included container; further objects
// stay untouched. It runs on each getIncludeRes call, so with two includes of one container the
// object carries the attributes of whichever was asked last.
void zorIncludedRes::setDetailsToObject()
{
    if (!includedRes || includedRes->getType() != zorRes::RES_OBJECTCONTAINER)
        return;
    zorResObjectContainer* container = static_cast<zorResObjectContainer*>(includedRes);
    zorGraphicObject* first = container->getFirstObject();
    if (!first)
        return;
    if (resolution != 0)
        first->setUnitsPerInch(resolution);
    // A size with one extent 0 and the mapping option 0xFF mean "not given".
    bool sized = objectSize.cx != 0 && objectSize.cy != 0;
    if (first->getType() == GOT_OBJECTCONTAINER) {
        zorContainerObject* object = static_cast<zorContainerObject*>(first);
        if (objectType != 0)
            object->setObjectType(objectType);
        if (sized)
            object->setSize(objectSize);
        if (mappingOption != 0xFF)
            object->setMappingOption(mappingOption);
        // Origins, coordinate system and units have no test for "not given" here, so they replace
        // the object's values even when they still hold their defaults.
        object->setXOriginOfObjectContent(xOrigin);
        object->setYOriginOfObjectContent(yOrigin);
        object->setRefCoordinateSystem(refCoordinateSystem);
        setUnits(first);
        first->setSFObject(container->isSFResource());
    } else if (first->getType() == GOT_IMAGE) {
        zorImageObject* image = static_cast<zorImageObject*>(first);
        if (sized) {
            image->setSize(objectSize);
            // The include's area replaces the one the image was described
            // with, and an IOCA image is presented in that whole area.
            if (image->isIocaImage())
                image->setFullImageSize(objectSize);
        }
        setUnits(first);
        if (mappingOption != 0xFF)
            image->setMappingOption(mappingOption);
        image->setRefCoordinateSystem(refCoordinateSystem);
    }
    // The position goes into the object only for an include on a page; for other media the object
    // keeps the position it has.
    if (containerType == zorGraphicObject::MEDIA_PAGE)
        first->setIncludePos(includePos);
    first->setIAxisRot(xOrientation);
    first->setBAxisRot(yOrientation);
    first->setRotation(xOrientation, 0);
}

void zorIncludedRes::setUnits(zorGraphicObject* object) const
{
    object->setXUnitBase(xoaBase);
    object->setYUnitBase(yoaBase);
    object->setXUnit(xoaUnits);
    object->setYUnit(yoaUnits);
}

// Prepares a reference object list to draw the resource's objects later. writeInclude must have
// set the resource's parent and sequence id before, because both are read back from the resource
// here.
void zorIncludedRes::setObjectList(zorRes* res, zorReferenceObjectList* list, zorVisitor* visitor)
{
    if (!res || !list)
        return;
    list->setIncludePos(includePos);
    list->setParent(res);
    list->setIncludedRotation(xOrientation);
    list->setSequenceId(res->getSequenceId());
    switch (res->getType()) {
    case zorRes::RES_OVERLAY: {
        zorResOverlay* overlay = static_cast<zorResOverlay*>(res);
        // The overlay's own includes are written now, before the page's
        // objects are drawn.
        overlay->writeIncludedRes(visitor, includePos);
        fillList(list, overlay->getObjectList(), zorGraphicObject::MEDIA_OVERLAY,
                 overlay->getResolution());
        break;
    }
    case zorRes::RES_GOCA: {
        zorResGOCA* goca = static_cast<zorResGOCA*>(res);
        fillList(list, goca->getObjectList(), zorGraphicObject::MEDIA_GOCA, goca->getResolution());
        break;
    }
    case zorRes::RES_PAGESEGMENT: {
        zorResPSEG* segment = static_cast<zorResPSEG*>(res);
        fillList(list, segment->getObjectList(), zorGraphicObject::MEDIA_PAGESEGMENT,
                 segment->getContainerResolution());
        break;
    }
    case zorRes::RES_OBJECTCONTAINER: {
        zorResObjectContainer* container = static_cast<zorResObjectContainer*>(res);
        list->setObjectList(container->getObjectList());
        list->setPresentationMedia(zorGraphicObject::MEDIA_OBJECTCONTAINER);
        // getIncludeRes has already put the include's resolution into this object if one was
        // given, so the list takes over that value. An empty container leaves the list's units
        // alone.
        if (zorGraphicObject* first = container->getFirstObject())
            list->setUnitsPerInch(first->getUnitsPerInch());
        // Inside an overlay the objects carry the overlay's sequence id.
        zorMedia* owner = res->getParent();
        if (owner && owner->getMediaType() == zorMedia::MEDIA_OVERLAY)
            if (zorResOverlay* overlay = dynamic_cast<zorResOverlay*>(owner))
                list->setSequenceId(overlay->getSequenceId());
        break;
    }
    default:
        // Other resource types give the list a position, parent, rotation and sequence id, but no
        // objects.
        break;
    }
}

void zorIncludedRes::fillList(zorReferenceObjectList* list, zorLinkedList<zorGraphicObject>* objects,
                              zorGraphicObject::MediaType media, unsigned short unitsPerInch)
{
    list->setObjectList(objects);
    list->setPresentationMedia(media);
    list->setUnitsPerInch(unitsPerInch);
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

// Expects a visitor, which write has checked. The visitor is asked first; only then does
// getIncludeRes pass the attributes on to a container, and it does so whether or not the resource
// is drawn.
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
    // The mark is set by drawInPlace for the time of the drawing. If overlay A includes B and B
    // includes A, the second arrival at A finds it marked and stops with a warning.
    if (res->isExpanding()) {
        // A resource that includes itself, directly or through others,
        // would be drawn without end.
        char text[160];
        // The name may be null, and a long one is cut to fit the text buffer.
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
        // With a media reference of another type nothing is drawn here; only the resource's parent
        // and sequence id have been set.
        if (mediaReference->getType() == GOT_REFERENCELIST)
            setObjectList(res, static_cast<zorReferenceObjectList*>(mediaReference), visitor);
        return;
    }
    drawInPlace(visitor, res, medium);
}

// Draws the resource at once through the visitor. The mark comes first and lives until the
// function is left, so the placement set below is reset after the closing log entry, or when the
// drawing throws.
void zorIncludedRes::drawInPlace(zorVisitor* visitor, zorRes* res, bool medium)
{
    Expanding mark(res);
    res->setParent(parent);
    res->setIncludePos(includePos);
    res->setIncludedRotation(xOrientation);
    zorRes::ResType type = res->getType();
    // With medium set only overlays are logged; otherwise page segments and object containers are
    // as well. The result is kept so that the begin and end entries depend on the same decision.
    bool logged = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS) != nullptr &&
                  (medium ? type == zorRes::RES_OVERLAY
                          : type == zorRes::RES_OVERLAY || type == zorRes::RES_PAGESEGMENT ||
                                type == zorRes::RES_OBJECTCONTAINER);
    float units = resolution;
    if (medium) {
        zorMedia* content = dynamic_cast<zorMedia*>(res);
        // A medium is logged with its own resolution rather than the include's, provided the
        // resource is a zorMedia.
        units = content ? content->getResolution() : resolution;
    }
    if (logged)
        visitor->logContainerBegin(res, includePos, units, medium);
    res->write(visitor, includePos);
    if (logged)
        visitor->logContainerEnd(res);
}
