/*
 * Binds, writes and releases what a page holds, and walks the tags that target it. The tag list is
 * only referred to, so the destructor leaves it alone. A walk is kept in two fields, the cursor
 * and an ended flag: getFirstTag and getNextTag both go through findTag, which sets them together.
 */
#include "zorIPSPage.h"

#include <string>

#include "MetainfoTag.h"
#include "zorGraphicObject.h"
#include "zorVisitor.h"

zorIPSPage::zorIPSPage(int aSubType, mediaType type)
    : zorPage(PAGE_IPS), zorMedia(type), subType(aSubType), tags(nullptr), tagCursor(nullptr),
      tagWalkEnded(false)
{
}

// The copy refers to the same tag list as the source but starts a walk of its own, so stepping
// through one page's tags does not move the other's cursor.
zorIPSPage::zorIPSPage(const zorIPSPage& o, bool)
    : zorPage(PAGE_IPS), zorMedia(o.getMediaType()), subType(o.subType), tags(o.tags),
      tagCursor(nullptr), tagWalkEnded(false)
{
    copyFieldsFrom(o);
    setUnitBase(o.getUnitBase());
    setResolution(o.getResolution());
    setSize(o.getWidth(), o.getHeight());
    setCopyPage(o);
}

zorIPSPage::~zorIPSPage()
{
}

void zorIPSPage::deleteObjects()
{
    deleteLists();
    setBeforePageNopList(nullptr);
    setCustomObjectsList(nullptr);
    setRasterBlocks(nullptr);
}

void zorIPSPage::bind()
{
    // Only the two included lists are guarded by a bound flag; the medium resources and the texts
    // are bound again on each call.
    if (!isIncludedResListBounded())
        bindIncludedRes();
    bindMediumRes();
    if (!isScriptIncludedResListBounded())
        bindScriptIncludedRes();
    bindTextObjects();
    setBounded(true);
}

void zorIPSPage::bindTextObjects()
{
    fetchMappedRes();
}

void zorIPSPage::write(zorVisitor* visitor)
{
    if (visitor == nullptr)
        return;
    fixAbsolutePosition();
    writeFrame(visitor, this);
}

void zorIPSPage::fixAbsolutePosition()
{
    zorLinkedList<zorGraphicObject>* list = getObjectList();
    if (list == nullptr)
        return;
    for (zorNode<zorGraphicObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo() != nullptr)
            n->getInfo()->fixAbsPosition();
}

void zorIPSPage::addTag(de::tovi::ips::metainfo::Tag* tag)
{
    zorAddTag(tags, tag);
    if (tag != nullptr)
        tag->setPageParent(this);
}

void zorIPSPage::removeTag(de::tovi::ips::metainfo::Tag* tag)
{
    de::tovi::ips::metainfo::Tag::removeFrom(tags, tagCursor, tag);
}

de::tovi::ips::metainfo::Tag* zorIPSPage::findTag(zorTagNode* from)
{
    // Targets are compared as text, so page id 12 is looked up as "12".
    std::string target = std::to_string(getId());
    for (zorTagNode* n = from; n != nullptr; n = n->getNextNode())
        if (n->getInfo() != nullptr && n->getInfo()->isTargetExist(target.c_str())) {
            tagCursor = n;
            tagWalkEnded = false;
            return n->getInfo();
        }
    // A null cursor alone also means that no walk has begun. The flag tells the two apart; without
    // it the next getNextTag would start over at the first tag.
    tagCursor = nullptr;
    tagWalkEnded = true;
    return nullptr;
}

de::tovi::ips::metainfo::Tag* zorIPSPage::getFirstTag()
{
    return findTag(tags != nullptr ? tags->getFirst() : nullptr);
}

de::tovi::ips::metainfo::Tag* zorIPSPage::getNextTag()
{
    if (tagWalkEnded)
        return nullptr;
    if (tagCursor == nullptr)
        return getFirstTag();
    return findTag(tagCursor->getNextNode());
}
