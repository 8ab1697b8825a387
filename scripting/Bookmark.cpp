// vmr::Bookmark: the bookmarks of documents and pages (content tags), which
// form trees. A bookmark knows the holder it was attached to, so that
// removing it takes this very bookmark out of that holder.
#include <cstdint>

#include "MetainfoTag.h"
#include "zorDocument.h"
#include "zorIPSPage.h"
#include "vmrsfFrame.h"

using de::tovi::ips::metainfo::ContentTag;
using de::tovi::ips::metainfo::Tag;

namespace {

// Argument 0 as a live bookmark. Callers must test for null and answer undef before they touch the
// tag.
ContentTag* bookmark(vmrsfCall& call)
{
    return static_cast<ContentTag*>(call.argObject(0, "THIS", ZOR_LIVE_BOOKMARK));
}

// The argument is fetched before THIS, an order the other setters keep as well; when THIS is null
// the value is dropped and nothing changes.
int setTitle(vmrsfCall& call)
{
    const char* text = call.argText(1);
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    b->setName(text);
    return call.none();
}

int setLevelNumber(vmrsfCall& call)
{
    int64_t n = call.argInteger(1);
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    // Narrowed to 32 bits without a range check: 4294967297 (2^32 + 1) arrives as 1.
    b->setLevelNr(static_cast<int32_t>(n));
    return call.none();
}

int setTargetType(vmrsfCall& call)
{
    // Taken as a full integer and cut down below, so 258 sets type 2 and -1 sets 255.
    int64_t type = call.argInteger(1);
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    // A byte: the low 8 bits.
    b->setTargetType(static_cast<ContentTag::TargetType>(static_cast<uint8_t>(type)));
    return call.none();
}

int setTargetName(vmrsfCall& call)
{
    const char* text = call.argText(1);
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    b->setTargetName(text);
    return call.none();
}

int setColor(vmrsfCall& call)
{
    int64_t color = call.argInteger(1);
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    // The number is passed on in its full 64 bits and labelled as RGB; no range is checked here.
    b->setForeColor(zorGraphicObject::COLOR_SPACE_RGB, color);
    return call.none();
}

// The setter is a template argument, so each instance is a plain function with the signature the
// method table needs, and a further flag takes only a row there.
template <void (ContentTag::*set)(bool)> int setFlag(vmrsfCall& call)
{
    bool on = call.argFlag(1);
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    (b->*set)(on);
    return call.none();
}

// The reading counterpart of setFlag, with the const getter as its template argument.
template <bool (ContentTag::*get)() const> int getFlag(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    return b == nullptr ? call.undef() : call.flag((b->*get)());
}

int getTitle(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    return b == nullptr ? call.undef() : call.text(b->getName());
}

int getLevelNumber(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    return b == nullptr ? call.undef() : call.integer(b->getLevelNr());
}

int getTargetType(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    // Passing through uint8_t keeps the answer within 0 to 255, matching the byte setTargetType
    // stores: 200 comes back as 200, not as a negative number.
    return b == nullptr ? call.undef() : call.integer(static_cast<uint8_t>(b->getTargetType()));
}

int getTargetName(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    return b == nullptr ? call.undef() : call.text(b->getTargetName());
}

int getFirstChild(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    // The class name given here decides which methods the script can call on the child, so it has
    // to be the name of this table's class.
    return b == nullptr ? call.undef() : call.object(b->getFirstChild(), "vmr::Bookmark");
}

int getNextChild(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    return b == nullptr ? call.undef() : call.object(b->getNextChild(), "vmr::Bookmark");
}

int getColor(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    // Only the colour number is answered, without the colour space it was set in.
    return b == nullptr ? call.undef() : call.integer(b->getForeColor());
}

// The child is tested before THIS. A child that already hangs somewhere, or
// that THIS hangs below (a loop whose tags would own each other), is refused.
int addChild(vmrsfCall& call)
{
    auto* child = static_cast<ContentTag*>(call.argUnowned(1, "pmChildPar", ZOR_LIVE_BOOKMARK));
    if (child == nullptr)
        return call.undef();
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    // Asked before anything is linked: if A holds B, then adding A to B is refused, because B is
    // within A. Linking first would close the loop.
    if (b->isWithin(child))
        return call.refuse("pmChildPar", "holds THIS");
    b->addChild(child);
    // Claimed only once the child hangs below THIS; a call that was refused above leaves its claim
    // untouched.
    zorLiveClaim(ZOR_LIVE_BOOKMARK, child);
    return call.none();
}

// Takes THIS out of the holder it was attached to, which deletes it with
// everything below it. A holder that is gone, or none, leaves it as it is.
int remove(vmrsfCall& call)
{
    ContentTag* b = bookmark(call);
    if (b == nullptr)
        return call.undef();
    // The kind of holder says which of the parent pointers may be used, so each case reads only
    // its own.
    switch (b->getParentType()) {
    case Tag::PARENT_DOCUMENT:
        // The bookmark can outlive its document, so the pointer is looked up among the live
        // documents by its address before anything is called through it.
        if (zorLiveHas(ZOR_LIVE_DOCUMENT, b->getDocumentParent()))
            b->getDocumentParent()->removeTag(b);
        break;
    case Tag::PARENT_PAGE: {
        zorIPSPage* page = b->getPageParent();
        // The order matters: getType may be called only after the address is found among the live
        // pages. A live page of another type than PAGE_IPS keeps its tag.
        if (zorLiveHas(ZOR_LIVE_PAGE, static_cast<const void*>(page)) && page->getType() == zorPage::PAGE_IPS)
            page->removeTag(b);
        break;
    }
    case Tag::PARENT_TAG:
        // The parent owns its children, so it lives as long as THIS does.
        if (b->getTagParent() != nullptr)
            b->getTagParent()->removeChild(b);
        break;
    // A bookmark that was never attached has no holder to leave; the call does nothing and still
    // answers none, as it does when the holder is gone.
    default:
        break;
    }
    // The tag may have been deleted by its holder in the switch, so b must not be used from here
    // on.
    return call.none();
}

using C = ContentTag;

} // namespace

// Each row has the method's name, its usage text, the least and greatest number of arguments,
// where it may be called, its name for messages and its handler. The counts include THIS or CLASS,
// so setTitle with one value has 2 and getTitle has 1. Creating and changing methods carry
// VMRSF_END_OF_DOCUMENT, the getters VMRSF_IN(14); a new method should follow the group it belongs
// to. The row of nulls marks the end and has to stay last.
const vmrsfMethod vmrsfBookmarkMethods[] = {
    {"new", "Usage: vmr::Bookmark::new(CLASS)", 1, 1, VMRSF_END_OF_DOCUMENT, "Bookmar->new",
     vmrsfNew<ContentTag, ZOR_LIVE_BOOKMARK>},
    {"setTitle", "Usage: vmr::Bookmark::setTitle(THIS, pcTitlePar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmar->setTitle", setTitle},
    {"setLevelNumber", "Usage: vmr::Bookmark::setLevelNumber(THIS, iLevelNumberPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmar->setLevelNumber", setLevelNumber},
    {"setTargetType", "Usage: vmr::Bookmark::setTargetType(THIS, typePar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmark->setTargetType", setTargetType},
    {"setTargetName", "Usage: vmr::Bookmark::setTargetName(THIS, pcTargetNamePar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmark->setTargetName", setTargetName},
    {"setColor", "Usage: vmr::Bookmark::setColor(THIS, lColorPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmark->setColor", setColor},
    {"setBoldFont", "Usage: vmr::Bookmark::setBoldFont(THIS, bBoldPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmark->setBoldFont", setFlag<&C::setBoldFont>},
    {"setItalicFont", "Usage: vmr::Bookmark::setItalicFont(THIS, bItalicPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmark->setItalicFont", setFlag<&C::setItalicFont>},
    {"getTitle", "Usage: vmr::Bookmark::getTitle(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->getTitle", getTitle},
    {"getLevelNumber", "Usage: vmr::Bookmark::getLevelNumber(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->getLevelNumber",
     getLevelNumber},
    {"getTargetType", "Usage: vmr::Bookmark::getTargetType(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->getTargetType",
     getTargetType},
    {"getTargetName", "Usage: vmr::Bookmark::getTargetName(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->getTargetName",
     getTargetName},
    {"getFirstChild", "Usage: vmr::Bookmark::getFirstChild(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->getFirstChild",
     getFirstChild},
    {"getNextChild", "Usage: vmr::Bookmark::getNextChild(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->getNextChild",
     getNextChild},
    {"getColor", "Usage: vmr::Bookmark::getColor(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->getColor", getColor},
    {"isBoldFont", "Usage: vmr::Bookmark::isBoldFont(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->isBoldFont",
     getFlag<&C::isBoldFont>},
    {"isItalicFont", "Usage: vmr::Bookmark::isItalicFont(THIS)", 1, 1, VMRSF_IN(14), "Bookmark->isItalicFont",
     getFlag<&C::isItalicFont>},
    {"addChild", "Usage: vmr::Bookmark::addChild(THIS, pmChildPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Bookmark->addChild", addChild},
    {"remove", "Usage: vmr::Bookmark::remove(THIS)", 1, 1, VMRSF_END_OF_DOCUMENT, "Bookmark->remove", remove},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
