/*
 * Keeps the state of one page and writes the page through a visitor in a fixed order. The setters
 * and add methods fill the fields and lists beforehand; writeFrame then sends the NOPs, includes,
 * objects, custom lists and content blocks between the page start and the page end, and marks the
 * page written. The file-local helpers do the list walks and, just before each object is written,
 * work out how much room a text run has. The walks over NOPs, index entries and index attributes
 * keep their position in the page itself, so two walks of the same kind cannot run side by side.
 */
#include "zorPage.h"

#include <cstring>
#include <strings.h>

#include "zorContentBlock.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorIncludedRes.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLiveObjects.h"
#include "zorMedia.h"
#include "zorNOP.h"
#include "zorPDFBookMark.h"
#include "zorReferenceObjectList.h"
#include "zorResKinds.h"
#include "zorTextObject.h"
#include "zorUtils.h"
#include "zorVisitor.h"
#include "zorWatchdog.h"

namespace {
// Turns 0 and every invalid angle into 0, so a rotation that has once been set can never read as
// the unset value -1 again.
int validRotation(int r)
{
    return (r == 90 || r == 180 || r == 270) ? r : 0;
}
// Unlike validRotation this accepts 0 as a real answer and rejects -1, which is how getRotation2
// tells a set rotation from an unset one.
bool isRightAngle(int r)
{
    return r == 0 || r == 90 || r == 180 || r == 270;
}

// 256 lies outside the one-byte local ids: no font is current.
const int NO_CURRENT_FONT = 256;

void writeNOPs(zorLinkedList<zorNOP>* list, zorVisitor* visitor)
{
    for (zorNode<zorNOP>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo() != nullptr)
            visitor->writeNOP(n->getInfo(), true);
}

// The object as a text run, or null. Every object of every page is asked:
// its kind answers without a cast through the class hierarchy.
zorTextObject* asText(zorGraphicObject* object)
{
    // The static_cast is unchecked: it relies on GOT_TEXT being reported by zorTextObject
    // instances alone.
    return object != nullptr && object->getType() == GOT_TEXT ? static_cast<zorTextObject*>(object) : nullptr;
}

// Each object in list order; empty entries are passed over. True when the
// list held an object.
// The room of a text run placed at an absolute position on its line: up to
// the next run when that one is placed further along the same line. The
// last run of a line may reach the page's right margin, taken as wide as
// the left one its page's lines start at (right is 0 without a page).
void setRoomOfText(zorGraphicObject* object, zorNode<zorGraphicObject>* next, float right, unsigned short units)
{
    zorTextObject* text = asText(object);
    if (text == nullptr)
        return;
    // Cleared first, so that a run failing the tests below does not keep the room from an earlier
    // write.
    text->setRoom(0);
    if (text->getIAxisRot() != 0 || !text->isIAbsolute())
        return;
    // Looks at the directly following node only. If that is empty or no text, this run counts as
    // the last of its line, even when a later run shares its position.
    zorTextObject* following = next != nullptr ? asText(next->getInfo()) : nullptr;
    if (following == nullptr || following->getIAxisRot() != 0 ||
        text->getUnitsPerInch() != following->getUnitsPerInch() || !following->isIAbsolute() ||
        text->getAbsoluteYPos() != following->getAbsoluteYPos()) {
        // The right margin is in the page's resolution, so it is compared only with a run in the
        // same units. With a margin at 1850, a last run at 1400 gets a room of 450.
        if (right > 0 && text->getUnitsPerInch() == units && right > text->getAbsoluteXPos())
            text->setRoom(right - text->getAbsoluteXPos());
        return;
    }
    // Both runs share line and units here, so the difference is a plain distance: runs at 100 and
    // 340 give 240. A next run at the same place or further left leaves the room at 0.
    const float room = following->getAbsoluteXPos() - text->getAbsoluteXPos();
    if (room > 0)
        text->setRoom(room);
}

// Where the lines of a page's text may end: its width less the left margin
// its absolutely placed runs start at; 0 when it has none.
float rightMarginOf(zorLinkedList<zorGraphicObject>* list, const zorMedia* page)
{
    if (list == nullptr || page == nullptr || page->getWidth() <= 0 || page->getResolution() == 0)
        return 0;
    // Negative means that no run has qualified yet; runs at negative positions are skipped, so the
    // mark cannot be confused with a real margin.
    float left = -1;
    for (zorNode<zorGraphicObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorTextObject* text = asText(n->getInfo());
        if (text != nullptr && text->getIAxisRot() == 0 && text->isIAbsolute() &&
            text->getUnitsPerInch() == page->getResolution() && text->getAbsoluteXPos() >= 0 &&
            (left < 0 || text->getAbsoluteXPos() < left))
            left = text->getAbsoluteXPos();
    }
    const float width = static_cast<float>(page->getWidth());
    // A smallest start in the right half of the page is not taken as a margin. With a width of
    // 2480, a left of 200 gives 2280, while a left of 1300 is past 1240 and gives 0.
    return left >= 0 && left < width / 2 ? width - left : 0;
}

// Without a page the right margin is 0, so only runs followed by another on the same line get a
// room. The result tells writeScriptObjects whether a font may have been selected.
bool writeObjects(zorLinkedList<zorGraphicObject>* list, zorVisitor* visitor, const zorMedia* page = nullptr)
{
    const float right = rightMarginOf(list, page);
    const unsigned short units = page != nullptr ? page->getResolution() : 0;
    bool any = false;
    for (zorNode<zorGraphicObject>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr())
        if (zorGraphicObject* o = n->getInfo()) {
            // Must come before the write, since the room depends on the next node and the object
            // is written with whatever room it holds at that moment.
            setRoomOfText(o, n->getNextNodePtr(), right, units);
            // A page past its time ends between its objects.
            zorWatchdog::checkNow();
            o->write(visitor);
            any = true;
        }
    return any;
}

// With inPlace, an include that has its place among the page's objects (a
// reference object list) is handed to that place and written when the walk
// reaches it: a picture included after a page-size rule stays above it.
void writeIncludes(zorLinkedList<zorIncludedRes>* list, zorVisitor* visitor, zorMedia* content, bool medium,
                   bool inPlace = false)
{
    // content is dereferenced for every include not handed to a place, so callers must pass one;
    // writeFrame calls this only when it has content.
    for (zorNode<zorIncludedRes>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        zorIncludedRes* inc = n->getInfo();
        if (inc == nullptr)
            continue;
        zorGraphicObject* place = inc->getMediaReferenceObject();
        // Medium overlays are never handed over, even if they have such a place. The continue
        // below keeps a placed include from being written twice.
        if (inPlace && !medium && place != nullptr && place->getType() == GOT_REFERENCELIST) {
            static_cast<zorReferenceObjectList*>(place)->placeInclude(inc, content);
            continue;
        }
        zorResKinds::positionIncluded(inc->getIncludeRes(), content->getResolution());
        inc->setParent(content);
        inc->write(visitor, medium);
    }
}

// Objects that the scripts placed below or above the page content, between
// font resets.
void writeScriptObjects(zorLinkedList<zorGraphicObject>* list, zorVisitor* visitor)
{
    // Resets the font before the first object; the second reset is needed only if something was
    // written, as otherwise this one still holds.
    visitor->setCurrentFontLocalMapId(NO_CURRENT_FONT);
    if (writeObjects(list, visitor))
        visitor->setCurrentFontLocalMapId(NO_CURRENT_FONT);
}
} // namespace

zorPDFBookMark* zorAddBookmark(zorLinkedList<zorPDFBookMark>*& list, const char* name,
                               const char* value, int page)
{
    if (name == nullptr)
        return nullptr;
    if (list == nullptr)
        list = new zorLinkedList<zorPDFBookMark>(true);
    zorPDFBookMark* entry = nullptr;
    // The first entry of that name wins, so repeated calls with one name collect their values
    // under a single entry.
    for (zorNode<zorPDFBookMark>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo()->getName() != nullptr && std::strcmp(n->getInfo()->getName(), name) == 0) {
            entry = n->getInfo();
            break;
        }
    if (entry == nullptr) {
        entry = new zorPDFBookMark(name, page);
        list->add(entry);
    }
    if (value != nullptr) {
        // Only the last child is compared. Values A, a on one page give one child; A, B, A give
        // three, and A again on another page gives a new one.
        zorPDFBookMark* last = entry->getLastChild();
        if (last == nullptr || last->getPageNr() != page || last->getName() == nullptr ||
            strcasecmp(last->getName(), value) != 0) {
            zorPDFBookMark* child = new zorPDFBookMark(value, page);
            child->setLevel(1);
            entry->addSubBookMark(child);
        }
    }
    return entry;
}

zorPage::zorPage(int aType)
    : type(aType), name(nullptr), pageGroupName(nullptr), id(0), parseId(0),
      scope(SCOPE_DOCUMENT), outputFilename(nullptr), simpleFilename(nullptr), outputFileSize(0),
      outputBuffer(nullptr), outputBufferLength(0), written(false), rotation(-1),
      rotationFromSF(-1), bgColorSpace(0), bgColor(0), activeMediumMapName{}, threshold(false),
      constantBack(false), mediumMapInvoked(false), appliedMediumMap(nullptr),
      appliedMedMod(nullptr), mediumWidth(0), mediumHeight(0), pageOffset(0),
      pageGroupOffset(0), beforeNops(nullptr), nops(nullptr), nopCursor(nullptr),
      nopWalk(NOP_IDLE), bookmarks(nullptr), contentBlocks(nullptr), customObjects(nullptr),
      customMediaObjects(nullptr), rasterBlocks(nullptr), indexList(nullptr), indexCursor(nullptr)
{
    // Paired with the removal in the destructor; both use the same kind and pointer.
    zorLiveAdd(ZOR_LIVE_PAGE, this);
}

// customMediaObjects, appliedMediumMap and appliedMedMod are left alone on purpose: the page only
// refers to them, and other pages may still use them.
zorPage::~zorPage()
{
    zorLiveRemove(ZOR_LIVE_PAGE, this);
    delete[] name;
    delete[] pageGroupName;
    delete[] outputFilename;
    delete[] simpleFilename;
    delete[] outputBuffer;
    delete beforeNops;
    delete nops;
    delete bookmarks;
    delete contentBlocks;
    delete customObjects;
    delete rasterBlocks;
    delete indexList;
}

// Output names, output buffer, file size and the written flag are not copied either, so the copy
// starts as a page without output of its own. Texts go through the setters because each page frees
// its own.
void zorPage::copyFieldsFrom(const zorPage& o)
{
    type = o.type;
    setName(o.name);
    setPageGroupName(o.pageGroupName);
    id = o.id;
    parseId = o.parseId;
    scope = o.scope;
    rotation = o.rotation;
    rotationFromSF = o.rotationFromSF;
    bgColorSpace = o.bgColorSpace;
    bgColor = o.bgColor;
    std::memcpy(activeMediumMapName, o.activeMediumMapName, sizeof activeMediumMapName);
    threshold = o.threshold;
    constantBack = o.constantBack;
    mediumMapInvoked = o.mediumMapInvoked;
    appliedMediumMap = o.appliedMediumMap;
    appliedMedMod = o.appliedMedMod;
    mediumWidth = o.mediumWidth;
    mediumHeight = o.mediumHeight;
    pageOffset = o.pageOffset;
    pageGroupOffset = o.pageGroupOffset;
}

void zorPage::setName(const char* n) { name = zorUtils::copyText(name, n); }
void zorPage::setPageGroupName(const char* n) { pageGroupName = zorUtils::copyText(pageGroupName, n); }
void zorPage::setOutputFilename(const char* n) { outputFilename = zorUtils::copyText(outputFilename, n); }
void zorPage::setSimpleFilename(const char* n) { simpleFilename = zorUtils::copyText(simpleFilename, n); }

void zorPage::setOutputBuffer(unsigned char* buffer, int64_t length)
{
    // A negative length is stored as 0, so readers of the length never see one below zero.
    zorUtils::takeOverArray(outputBuffer, outputBufferLength, buffer, length > 0 ? length : 0);
}

void zorPage::setRotation(int r) { rotation = validRotation(r); }
void zorPage::setRotationFromSF(int r) { rotationFromSF = validRotation(r); }

// A page never given a rotation takes the configured one. After setRotation(45) the stored value
// is 0, which counts as valid, so the configured rotation no longer applies.
int zorPage::getRotation2() const
{
    if (isRightAngle(rotation))
        return rotation;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    int configured = ini != nullptr ? static_cast<int>(ini->getPageRotation()) : -1;
    return isRightAngle(configured) ? configured : 0;
}

int zorPage::setBackgroundColor(unsigned char space, uint32_t value)
{
    // A refused space leaves both the earlier space and the earlier colour in place.
    if (space != 1 && space != 2)
        return -1;
    bgColorSpace = space;
    bgColor = value;
    return 0;
}

void zorPage::setActiveMediumMapName(const char* n)
{
    // The field holds a medium map name of at most 8 characters; a longer
    // text is cut rather than written past the field.
    std::memset(activeMediumMapName, 0, sizeof activeMediumMapName);
    // strncpy adds no terminator when the text fills the count; the ninth byte, zeroed above, ends
    // it. ABCDEFGHIJ is kept as ABCDEFGH.
    if (n != nullptr)
        std::strncpy(activeMediumMapName, n, sizeof activeMediumMapName - 1);
}

void zorPage::setBeforePageNopList(zorLinkedList<zorNOP>* list)
{
    // Handing back the current list must not delete it; a walk in progress then also keeps its
    // place.
    if (list == beforeNops)
        return;
    delete beforeNops;
    beforeNops = list;
    // The cursor may point into the list just deleted, so any walk is ended; getNextNOP then gives
    // null until getFirstNOP is called.
    nopCursor = nullptr;
    nopWalk = NOP_IDLE;
}

int zorPage::addNOP(zorNOP* nop)
{
    return zorAppendNOP(nops, nop, zorNOP::PARENT_PAGE, this);
}

zorNOP* zorPage::getFirstNOP()
{
    if (beforeNops != nullptr && beforeNops->getFirst() != nullptr) {
        nopWalk = NOP_BEFORE;
        nopCursor = beforeNops->getFirst();
        return nopCursor->getInfo();
    }
    // With no NOPs before the page, the walk is set just before the first own NOP and getNextNOP
    // does the step.
    nopWalk = NOP_OWN;
    nopCursor = nullptr;
    return getNextNOP();
}

zorNOP* zorPage::getNextNOP()
{
    zorNode<zorNOP>* n = nullptr;
    if (nopWalk == NOP_BEFORE) {
        n = nopCursor != nullptr ? nopCursor->getNextNodePtr() : nullptr;
        // The end of the before-page list moves the walk on to the page's own list within the same
        // call, so the caller sees no null between the two.
        if (n == nullptr) {
            nopWalk = NOP_OWN;
            nopCursor = nullptr;
        }
    }
    if (nopWalk == NOP_OWN && n == nullptr) {
        // A null cursor stands before the first own NOP, either on entering the list or after
        // removeNOP took away the first node.
        if (nopCursor == nullptr)
            n = nops != nullptr ? nops->getFirst() : nullptr;
        else
            n = nopCursor->getNextNodePtr();
    }
    if (n == nullptr) {
        // Idle differs from a null cursor in the own list: further calls keep returning null
        // instead of starting over.
        nopWalk = NOP_IDLE;
        nopCursor = nullptr;
        return nullptr;
    }
    nopCursor = n;
    return n->getInfo();
}

void zorPage::removeNOP(zorNode<zorNOP>* prev, zorNode<zorNOP>* node)
{
    if (nops == nullptr || node == nullptr)
        return;
    // Must happen before the node is removed, or the cursor would be left on it. Removing the
    // first node passes a null prev, and the next call then gives the new first NOP.
    if (nopWalk == NOP_OWN && nopCursor == node)
        nopCursor = prev;
    zorRemoveNOP(nops, prev, node);
}

int zorPage::addComment(de::tovi::ips::metainfo::Comment* comment)
{
    if (!comments.add(comment))
        return -1;
    comment->setParent(this);
    return 0;
}

int zorPage::addBookmark(const char* n, const char* value)
{
    // The page's current id becomes the bookmark's page number, so the id has to be set before
    // bookmarks are added. A null name adds nothing, yet the result is still 0.
    zorAddBookmark(bookmarks, n, value, static_cast<int>(id));
    return 0;
}

int zorPage::addContentBlock(zorContentBlock* block)
{
    if (block == nullptr)
        return -1;
    zorAppendOwned(contentBlocks, block);
    if (zorLinkedList<TaggedObject>* records = block->getObjectList())
        for (zorNode<TaggedObject>* n = records->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
            TaggedObject* r = n->getInfo();
            // Stamps the page's parse id as it is now; a later setParseId does not reach records
            // already added.
            r->pageParseId = static_cast<int32_t>(parseId);
            if (r->object != nullptr)
                taggedObjects[zorTaggedObjectKey(r->object->getContainerSequenceId(), r->object->getSequenceId())] = r;
        }
    return 0;
}

void zorPage::setCustomObjectsList(zorLinkedList<zorGraphicObject>* list)
{
    zorUtils::takeOver(customObjects, list);
}

void zorPage::setRasterBlocks(zorLinkedList<_RBBox>* list)
{
    zorUtils::takeOver(rasterBlocks, list);
}

void zorPage::write(zorVisitor* visitor)
{
    // zorMedia is not a base of zorPage, so this is a cast across to the page's other base,
    // checked at run time. A page whose container is no zorMedia gives null and is written without
    // the content part.
    writeFrame(visitor, dynamic_cast<zorMedia*>(this));
}

void zorPage::writeFrame(zorVisitor* visitor, zorMedia* content)
{
    if (visitor == nullptr || !visitor->isInitialized())
        return;
    // Sent ahead of initializePage, so these NOPs come before the page start, while the page's own
    // follow it.
    writeNOPs(beforeNops, visitor);
    visitor->initializePage(this);
    writeNOPs(nops, visitor);
    visitor->writeWatermark();
    visitor->setCoordinateSystemAxisOrigin();
    if (content != nullptr) {
        writeIncludes(content->getScriptIncludedResList(), visitor, content, false);
        writeScriptObjects(content->getBelowSFObjectsList(), visitor);
        // Medium overlays are written before the page offset is set and so are not shifted by it;
        // the same holds for the scripts' objects above and below the content.
        writeIncludes(content->getMediumInclResList(), visitor, content, true);
        visitor->setPageOffset(content->getMediumOffsetPosition());
        // Has to run before the page's objects: includes with a place are only handed over here
        // and get written when writeObjects reaches that place.
        writeIncludes(content->getInclResList(), visitor, content, false, true);
        visitor->setCurrentFontLocalMapId(NO_CURRENT_FONT);
        visitor->getVisitorType();
        writeObjects(content->getObjectList(), visitor, content);
        visitor->setCurrentFontLocalMapId(NO_CURRENT_FONT);
        visitor->resetPageOffset();
        writeScriptObjects(content->getAboveSFObjectsList(), visitor);
    }
    writeObjects(customObjects, visitor);
    visitor->setCurrentFontLocalMapId(NO_CURRENT_FONT);
    writeObjects(customMediaObjects, visitor);
    visitor->setCurrentFontLocalMapId(NO_CURRENT_FONT);
    for (zorNode<zorContentBlock>* n = contentBlocks != nullptr ? contentBlocks->getFirst() : nullptr;
         n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo() != nullptr)
            n->getInfo()->write(visitor);
    visitor->finalizePage();
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr && ini->isSinglePageOutput() && ini->isMemoryOutputStream()) {
        // Single pages to memory: the page keeps its own output.
        long length = visitor->getOutputBufferLength();
        // Done after finalizePage, so that the page end has been processed. The page later frees
        // this buffer with delete[], so nothing else may free it.
        setOutputBuffer(reinterpret_cast<unsigned char*>(visitor->getOutputBuffer()), length);
    }
    written = true;
}

// ------------------------------------------------------------ index entries

int zorPage::addIndex(zorPagePageGroupIndex* entry)
{
    if (entry == nullptr)
        return -1;
    // An entry without an attribute list is deleted and still answers 0, so the caller must not
    // use the pointer after the call.
    if (entry->getAttributeList() == nullptr) {
        delete entry;
        return 0;
    }
    zorAppendOwned(indexList, entry);
    return 0;
}

int zorPage::addIndex(zorAttributeElement* attribute)
{
    if (attribute == nullptr)
        return -1;
    zorPagePageGroupIndex* entry = nullptr;
    for (zorNode<zorPagePageGroupIndex>* n = indexList ? indexList->getFirst() : nullptr; n;
         n = n->getNextNodePtr())
        if (n->getInfo() && n->getInfo()->getObjectType() == OBJECT_PAGE) {
            entry = n->getInfo();
            break;
        }
    if (entry == nullptr) {
        // The entry gets the name the page has at this moment, so the page should be named before
        // its first attribute is added.
        entry = new zorPagePageGroupIndex(name, OBJECT_PAGE);
        zorAppendOwned(indexList, entry);
    }
    return entry->addAttribute(attribute, false);
}

int zorPage::addIndex(const char* aName, const char* value)
{
    if (aName == nullptr)
        return -1;
    return addIndex(zorAttributeElement::named(aName, value)); // never refuses an attribute
}

void zorPage::setIndexList(zorLinkedList<zorPagePageGroupIndex>* list)
{
    if (list != indexList)
        delete indexList;
    indexList = list;
    // Reset even when the same list is set again, since the old cursor may point into a deleted
    // list.
    indexCursor = nullptr;
}

zorPagePageGroupIndex* zorPage::getFirstIndex() { return zorWalkFirst(indexList, indexCursor); }

zorPagePageGroupIndex* zorPage::getNextIndex() { return zorWalkNext(indexCursor); }

namespace {

// The attribute at a position (from 0) across the entries, or null.
zorAttributeElement* attributeAt(zorLinkedList<zorPagePageGroupIndex>* entries, int position)
{
    // The position counts down across all entries; those without attributes use up none. With two
    // attributes in the first entry and three in the second, position 3 is the second attribute of
    // the second entry.
    for (zorNode<zorPagePageGroupIndex>* e = entries != nullptr ? entries->getFirst() : nullptr; e != nullptr;
         e = e->getNextNodePtr()) {
        zorLinkedList<zorAttributeElement>* list = e->getInfo() != nullptr ? e->getInfo()->getAttributeList() : nullptr;
        for (zorNode<zorAttributeElement>* a = list != nullptr ? list->getFirst() : nullptr; a != nullptr;
             a = a->getNextNodePtr())
            if (position-- == 0)
                return a->getInfo();
    }
    return nullptr;
}

} // namespace

zorAttributeElement* zorPage::getFirstIndexAttribute()
{
    indexAttributeWalk = 0;
    return getNextIndexAttribute();
}

zorAttributeElement* zorPage::getNextIndexAttribute()
{
    // Every step counts again from the first entry, so a full walk takes time quadratic in the
    // number of attributes.
    zorAttributeElement* a = attributeAt(indexList, indexAttributeWalk);
    // The end sets the walk back to 0, so a caller has to stop at the first null or it will go
    // round again.
    indexAttributeWalk = a != nullptr ? indexAttributeWalk + 1 : 0;
    return a;
}
