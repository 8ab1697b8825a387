/*
 * Lists, positions and writes an overlay whose content was parsed as if it were a page. Writing
 * first binds the fonts, then draws the included resources, then the overlay's own objects.
 * Positioning and font binding each run once, guarded by a flag, while includes are positioned
 * again at every write. The global coordinate system is changed along the way and put back by
 * guards, so the page around the overlay keeps its own settings.
 */
#include "zorResOverlay.h"

#include "zorAFPFont.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorIncludedRes.h"
#include "zorLinkedList.h"
#include "zorMappedRes.h"
#include "zorResKinds.h"
#include "zorTextObject.h"
#include "zorTextFields.h"
#include "zorUtils.h"
#include "velmora.h"

using zorTextFields::appendf;

// One value shared by all overlays: each write() replaces it.
_zorFloatPoint zorResOverlay::fptInclResPos = {0, 0};

namespace {

void trace(const char* step, const char* operation, const char* name)
{
    if (zorResKinds::isTraced())
        fprintf(stderr, "[ResOverlay]: (%s): %s(%s)\n", step, operation, name ? name : "(null)");
}

// Appends one braced group per include to the current line. A position of (100, 50.5) is printed
// as "(100.00 ,50.50  )", since both numbers are padded on the right to seven characters. A
// missing name is shown as NULL, and only object containers get an ObjectType.
void appendIncludes(std::string& row, zorLinkedList<zorIncludedRes>* list)
{
    if (!list)
        return;
    for (zorNode<zorIncludedRes>* n = list->getFirst(); n; n = n->getNextNodePtr()) {
        zorIncludedRes* inc = n->getInfo();
        if (!inc)
            continue;
        appendf(row, " {Type=%-4s ", zorRes::getTypeAsString(inc->getResType(), nullptr));
        appendf(row, "Name=%-8s ", inc->getResName() ? inc->getResName() : "NULL");
        appendf(row, "Position=(%-7.2f,%-7.2f)", inc->getIncludePos().x, inc->getIncludePos().y);
        if (inc->getResType() == zorRes::RES_OBJECTCONTAINER)
            appendf(row, " ObjectType=%-4s }",
                    zorContainerObject::getObjectTypeAsString(inc->getObjectType()));
        else
            row += " }";
    }
}

// A null list counts as empty, which makes the listing print "None" in both cases.
bool hasElements(zorLinkedList<zorIncludedRes>* list) { return list && list->getCount() > 0; }

} // namespace

zorResOverlay::zorResOverlay()
{
    setType(RES_OVERLAY);
    setMediaType(MEDIA_OVERLAY);
}

zorResOverlay::zorResOverlay(const char* name) : zorResOverlay() { setName(name); }

zorResOverlay::~zorResOverlay() {}

char* zorResOverlay::toString()
{
    std::string row;
    appendListingRow(row);
    zorLinkedList<zorMappedRes>* mapped = getMappedResList();
    appendf(row, "Mapped Resources=%s", mapped && mapped->getCount() > 0 ? "" : "None");
    for (zorNode<zorMappedRes>* n = mapped ? mapped->getFirst() : nullptr; n; n = n->getNextNodePtr())
        if (n->getInfo())
            n->getInfo()->appendListingEntry(row);
    appendf(row, "\r\n%28sMedium Included Resources=%s", "",
            hasElements(getMediumInclResList()) ? "" : "None");
    appendIncludes(row, getMediumInclResList());
    appendf(row, "\r\n%28sIncluded Resources=%s", "", hasElements(getInclResList()) ? "" : "None");
    appendIncludes(row, getInclResList());
    row += "\r\n";
    return zorUtils::newText(row);
}

// Ignores the position argument; write() stores the same position in fptInclResPos before it calls
// here.
void zorResOverlay::writeIncludedRes(zorVisitor* visitor, _zorFloatPoint)
{
    zorLinkedList<zorIncludedRes>* includes = getInclResList();
    if (!includes)
        return;
    // Puts the coordinate system back when the method returns, whatever the includes do to it
    // while they are drawn.
    zorCoordinateSystemGuard restore(zorGlobalDSPool::getSingleton()->getCoordinateSystem());
    for (zorNode<zorIncludedRes>* n = includes->getFirst(); n; n = n->getNextNodePtr()) {
        zorIncludedRes* inc = n->getInfo();
        zorRes* res = inc ? inc->getIncludeRes() : nullptr;
        if (!res)
            continue;
        // Repeated at each write because a page segment can be shared: one included by overlays of
        // 240 and 300 dpi must be positioned for the overlay drawing it now. An included overlay
        // that is already positioned returns at once from the same call.
        zorResKinds::positionIncluded(res, getResolution());
        // The include needs its parent just while it writes; the link is cleared right after.
        inc->setParent(this);
        inc->write(visitor, false);
        inc->setParent(nullptr);
    }
}

// Resolves the mapped resources first, then goes through the overlay's text objects and gives each
// one without a font the AFP font its mapping leads to.
void zorResOverlay::bindFonts()
{
    if (fontsBound)
        return;
    // Set before the work is done, so later calls return at once even when some text found no
    // font; such a text is not tried again.
    fontsBound = true;
    fetchMappedRes();
    zorLinkedList<zorGraphicObject>* objects = getObjectList();
    for (zorNode<zorGraphicObject>* n = objects ? objects->getFirst() : nullptr; n; n = n->getNextNodePtr()) {
        // The cast gives null for an empty entry as well as for an object that is not text, so one
        // test covers both.
        auto* text = dynamic_cast<zorTextObject*>(n->getInfo());
        if (text == nullptr)
            continue;
        zorMappedRes* mapped = text->getMappedFont();
        auto* font = mapped != nullptr ? dynamic_cast<zorAFPFont*>(mapped->getMappedRes()) : nullptr;
        // A font that the text already has is kept, and a mapping that leads to something other
        // than an AFP font is passed over.
        if (text->getAfpFont() != nullptr || font == nullptr)
            continue;
        text->setAfpFont(font);
        // Read before its code page was bound: the text is translated again
        // with the code page the overlay maps.
        if (mapped->getMappedCodePage() != nullptr && text->getCodePointLength() == 1)
            text->rebuildText();
        // Comes after a possible rebuildText(), so the used characters are recorded from the text
        // as finally translated.
        text->fillCodePageUsedChar();
    }
}

void zorResOverlay::write(zorVisitor* visitor, _zorFloatPoint position)
{
    trace("Begin", "write", getName());
    // Must come before the objects are written, since their texts may still lack a font at the
    // first include.
    bindFonts();
    fptInclResPos = position;
    zorLinkedList<zorGraphicObject>* objects = getObjectList();
    if (!objects && !getInclResList())
        return;
    // The overlay's included resources are drawn before its own objects.
    writeIncludedRes(visitor, position);
    for (zorNode<zorGraphicObject>* n = objects ? objects->getFirst() : nullptr; n;
         n = n->getNextNodePtr()) {
        zorGraphicObject* o = n->getInfo();
        if (!o)
            continue;
        o->setPresentationMedia(zorGraphicObject::MEDIA_OVERLAY);
        // A reference object list keeps its own position and parent.
        if (o->getType() != GOT_REFERENCELIST) {
            o->setIncludePos(position);
            o->setParent(this);
        }
        // Reference lists get the overlay's sequence id too; it is taken back to 0 after the
        // write.
        o->setContainerSequenceId(getSequenceId());
        o->write(visitor);
        o->setContainerSequenceId(0);
        o->setParent(nullptr);
    }
    trace("End", "write", getName());
}

// Positions the includes under the caller's coordinate system, then switches to the overlay's own
// for its objects. The fixed flag makes further calls return at once, so objects added later are
// not positioned by it.
void zorResOverlay::fixAbsPosition()
{
    if (isAbsolutePositionFixed())
        return;
    // Marked before the includes are positioned: an overlay that includes
    // itself, directly or through others, is positioned once.
    setAbsolutePositionFixed(true);
    zorLinkedList<zorIncludedRes>* includes = getInclResList();
    for (zorNode<zorIncludedRes>* n = includes ? includes->getFirst() : nullptr; n;
         n = n->getNextNodePtr())
        zorResKinds::positionIncluded(n->getInfo() ? n->getInfo()->getIncludeRes() : nullptr,
                                      getResolution());
    zorCoordinateSystem* cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
    // The overlay's objects are positioned at its own resolution and size;
    // the page's come back for the objects that follow the overlay.
    zorCoordinateSystemGuard restore(cs);
    // These settings have to be in place before positionObjects(), which positions the objects
    // while they are in force.
    cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_TOP_LEFT);
    cs->setIExtent(getWidth());
    cs->setBExtent(getHeight());
    cs->setResolution(getResolution());
    zorResKinds::positionObjects(getObjectList(), zorGraphicObject::MEDIA_OVERLAY, getResolution());
}

// Passes the visitor to the mapped resources first and then to the included ones; the overlay's
// own objects take no part.
void zorResOverlay::writeObjectReference(zorVisitor* visitor)
{
    trace("Begin", "writeObjectReference", getName());
    zorLinkedList<zorMappedRes>* mapped = getMappedResList();
    for (zorNode<zorMappedRes>* n = mapped ? mapped->getFirst() : nullptr; n; n = n->getNextNodePtr())
        if (n->getInfo())
            n->getInfo()->writeIndirectObjectReference(visitor);
    zorLinkedList<zorIncludedRes>* includes = getInclResList();
    for (zorNode<zorIncludedRes>* n = includes ? includes->getFirst() : nullptr; n;
         n = n->getNextNodePtr())
        if (n->getInfo())
            n->getInfo()->writeIndirectObjectReference(visitor);
    trace("End", "writeObjectReference", getName());
}
