// zorPDFBMImpl: the outline of a PDF output file. See zorPDFBMImpl.h.

#include <strings.h>

#include <cstdlib>
#include <string>

#include "zorDocument.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorPDFBMImpl.h"
#include "zorPDFBookMark.h"
#include "MetainfoTag.h"
#include "zorPage.h"
#include "zpdflib.h"

// Without a document write() does nothing, and without a list the lookups find nothing. Both can
// come later: setPDFDocument() supplies the document, and the methods that add bookmarks make the
// list when they first need it.
zorPDFBMImpl::zorPDFBMImpl() : pdfDoc(nullptr), bookmarks(nullptr), pageGroupSeen(false) {}

zorPDFBMImpl::zorPDFBMImpl(_zpdf_doc* doc)
    : pdfDoc(doc), bookmarks(new zorLinkedList<zorPDFBookMark>(true)), pageGroupSeen(false)
{
}

// The list owns the bookmarks. byTitle and outlineTargets merely point at them and free nothing.
zorPDFBMImpl::~zorPDFBMImpl() { delete bookmarks; }

void zorPDFBMImpl::setBookmarkList(zorLinkedList<zorPDFBookMark>* list)
{
    delete bookmarks;
    bookmarks = list;
    // The map still points at bookmarks of the list just deleted, so it is emptied and filled
    // again from the new one. A null list leaves it empty.
    byTitle.clear();
    for (zorNode<zorPDFBookMark>* n = bookmarks != nullptr ? bookmarks->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr())
        remember(n->getInfo());
}

// emplace() leaves an existing key alone, so of two bookmarks with one title the first stays the
// one that is found. A bookmark without a name joins the tree but cannot be looked up.
void zorPDFBMImpl::remember(zorPDFBookMark* bookmark)
{
    if (bookmark != nullptr && bookmark->getName() != nullptr)
        byTitle.emplace(bookmark->getName(), bookmark);
}

// The comparison is exact and respects case. Entries made by addOutline() are not entered in
// byTitle, so index bookmarks of the same title are not merged into them.
zorPDFBookMark* zorPDFBMImpl::getPDFBookMark(const char* title) const
{
    if (title == nullptr || bookmarks == nullptr)
        return nullptr;
    auto found = byTitle.find(title);
    return found != byTitle.end() ? found->second : nullptr;
}

// The page counts for a new bookmark alone; an existing one keeps the page it was made with. The
// title must not be null.
zorPDFBookMark* zorPDFBMImpl::topLevel(const char* title, int page)
{
    if (zorPDFBookMark* existing = getPDFBookMark(title))
        return existing;
    if (bookmarks == nullptr)
        bookmarks = new zorLinkedList<zorPDFBookMark>(true);
    auto* bookmark = new zorPDFBookMark(title, page);
    bookmarks->add(bookmark);
    remember(bookmark);
    return bookmark;
}

void zorPDFBMImpl::addBookmark(zorLinkedList<zorPDFBookMark>* list, int page)
{
    if (list == nullptr)
        return;
    if (page < 0)
        page = 0;
    // The list's entries become the writer's; the list itself goes.
    list->setDeleteInfoMode(false);
    // The lookup runs against a map that grows in this loop, so a title that occurs twice within
    // the handed-over list is merged as well: the second one gives its children to the first.
    for (zorNode<zorPDFBookMark>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPDFBookMark* bookmark = n->getInfo();
        if (bookmark == nullptr)
            continue;
        zorPDFBookMark* existing = getPDFBookMark(bookmark->getName());
        zorLinkedList<zorPDFBookMark>* children = bookmark->getSubBookMarkList();
        if (existing != nullptr) {
            if (children != nullptr) {
                // The children move to the existing bookmark. Their old list must give up
                // ownership before the bookmark holding it is deleted, or they would go with it.
                children->setDeleteInfoMode(false);
                for (zorNode<zorPDFBookMark>* c = children->getFirst(); c != nullptr; c = c->getNextNodePtr())
                    if (c->getInfo() != nullptr) {
                        c->getInfo()->setPageNr(page);
                        existing->addSubBookMark(c->getInfo());
                    }
            }
            delete bookmark;
            continue;
        }
        bookmark->setPageNr(page);
        // The page is set on the bookmark and its direct children; deeper levels keep the page
        // they came with.
        for (zorNode<zorPDFBookMark>* c = children != nullptr ? children->getFirst() : nullptr; c != nullptr;
             c = c->getNextNodePtr())
            if (c->getInfo() != nullptr)
                c->getInfo()->setPageNr(page);
        if (bookmarks == nullptr)
            bookmarks = new zorLinkedList<zorPDFBookMark>(true);
        bookmarks->add(bookmark);
        remember(bookmark);
    }
    // Ownership was switched off at the start, so this frees the list and its nodes but none of
    // the bookmarks taken over.
    delete list;
}

namespace {

using de::tovi::ips::metainfo::ContentTag;
using de::tovi::ips::metainfo::Tag;

// Entries of the page-targeting content tags of the list: below parent,
// or appended to top without one, each noted with its input page in
// targets. The depth bound keeps a damaged tree from running the stack out.
void outlineEntries(const zorTagList* tags, size_t outline, zorPDFBookMark* parent,
                    zorLinkedList<zorPDFBookMark>* top, int level,
                    std::unordered_map<const zorPDFBookMark*, std::pair<size_t, long>>& targets)
{
    if (tags == nullptr || level > 64)
        return;
    for (de::tovi::utils::DNode<Tag>* n = tags->getFirst(); n != nullptr; n = tags->getNext(n)) {
        // A tag that is no content tag, has no name or targets something other than a page is
        // passed over together with everything below it.
        auto* tag = dynamic_cast<ContentTag*>(n->getInfo());
        if (tag == nullptr || tag->getTargetType() != ContentTag::TARGET_PAGE || tag->getName() == nullptr)
            continue;
        // Pages of the input count from 1; anything else is the first page
        // written.
        const char* target = tag->getTargetName();
        // strtol() stops at the first character that is no digit: "12" gives 12, while "abc" gives
        // 0 and so the first page written.
        long page = target != nullptr ? std::strtol(target, nullptr, 10) : 0;
        if (page < 1 || page > 1000000)
            page = 0;
        // The page stays 0 here because the output page is not known yet. outputPageOf() finds it
        // at writing time through the note in targets.
        auto* entry = new zorPDFBookMark(tag->getName(), 0);
        targets[entry] = {outline, page};
        entry->setLevel(level);
        if (parent != nullptr)
            parent->addSubBookMark(entry);
        else
            top->add(entry);
        outlineEntries(tag->getChildrenList(), outline, entry, top, level + 1, targets);
    }
}

} // namespace

void zorPDFBMImpl::addOutline(const zorTagList* tags, int)
{
    if (tags == nullptr)
        return;
    if (bookmarks == nullptr)
        bookmarks = new zorLinkedList<zorPDFBookMark>(true);
    // Each outline gets a page map of its own, so page 3 of a second input is not mixed up with
    // page 3 of the first. The map must exist before the entries are made, as they store its
    // index.
    outlinePages.emplace_back();
    outlineEntries(tags, outlinePages.size() - 1, nullptr, bookmarks, 0, outlineTargets);
}

// Called for pages 5 and 6 of an input written as 10 and 11, this leaves the map {0:10, 5:10,
// 6:11}. An entry for page 6 then leads to 11, one without a usable page to 10, and one for page 9
// is not found and is left out.
void zorPDFBMImpl::pageWritten(long inputPage, int outputPage)
{
    if (outlinePages.empty())
        return;
    std::map<long, int>& pages = outlinePages.back();
    // The first page written under a number is the one its entries meet.
    pages.emplace(0, outputPage);
    pages.emplace(inputPage, outputPage);
}

// Works only after the pages have been reported through pageWritten(); asked earlier, an outline
// entry would count as not written.
int zorPDFBMImpl::outputPageOf(const zorPDFBookMark* bookmark) const
{
    const auto target = outlineTargets.find(bookmark);
    if (target == outlineTargets.end())
        // The library has no page 0: such an entry would be lost.
        return bookmark->getPageNr() > 0 ? bookmark->getPageNr() : 1;
    const std::map<long, int>& pages = outlinePages[target->second.first];
    const auto page = pages.find(target->second.second);
    return page != pages.end() ? page->second : 0;
}

// The attribute name is preferred and the TLE name stands in for it. Elements that share a name
// gather their values below one top-level bookmark; an element without a value adds just the name.
void zorPDFBMImpl::addBookmark(zorAttributeElement* element, int page)
{
    if (element == nullptr)
        return;
    const char* name = element->getAttributeName() != nullptr ? element->getAttributeName() : element->getTLEName();
    if (name == nullptr)
        return;
    zorPDFBookMark* top = topLevel(name, page);
    if (element->getAttributeValue() != nullptr)
        top->addSubBookMark(element->getAttributeValue(), page, static_cast<int>(element->getLevelNumber()),
                            element->getUnicodeValue());
}

// Accepts null, so callers can pass on the result of an index lookup without testing it.
void zorPDFBMImpl::addBookmark(zorPagePageGroupIndex* entry, int page)
{
    if (entry == nullptr || entry->getAttributeList() == nullptr)
        return;
    for (zorNode<zorAttributeElement>* n = entry->getAttributeList()->getFirst(); n != nullptr;
         n = n->getNextNodePtr())
        addBookmark(n->getInfo(), page);
}

// Takes the page's own id as its output page, for callers that have no separate page number.
void zorPDFBMImpl::addBookmark(zorPage* page) { addBookmark(page, page != nullptr ? static_cast<int>(page->getId()) : 0); }

void zorPDFBMImpl::addBookmark(zorPage* page, int pageNumber)
{
    if (page == nullptr)
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorGlobalAFPIndex* index = pool->getGlobalAFPIndex();
    bool newGroup = false;
    const char* group = page->getPageGroupName();
    // The name is compared with the previous group only: for pages in groups A, A, B the entries
    // are added at the first and third page, and a group that returns after another counts as new.
    // The flag is needed because an empty name would otherwise equal the initial empty
    // lastPageGroupName.
    if (group != nullptr && (!pageGroupSeen || strcasecmp(group, lastPageGroupName.c_str()) != 0)) {
        lastPageGroupName = group;
        pageGroupSeen = true;
        newGroup = true;
    }
    if (newGroup && index != nullptr) {
        // The offset is tried first, the name when the page has no offset or nothing is found
        // there.
        zorPagePageGroupIndex* entry = page->getPageGroupOffset() > 0 ? index->getDocIndex(page->getPageGroupOffset())
                                                                       : nullptr;
        if (entry == nullptr)
            entry = index->getDocIndex(group, OBJECT_PAGE_GROUP);
        addBookmark(entry, pageNumber);
    }
    zorIni* ini = pool->getIni();
    const int mode = ini != nullptr ? ini->getOPFileCreationMode() : 0;
    // In these two modes the page carries its index entries in its own list, so the search in the
    // global index below is skipped.
    if (mode == zorIni::FCM_DOC_INDEX || mode == zorIni::FCM_DOC_COLD) {
        if (zorLinkedList<zorPagePageGroupIndex>* list = page->getIndexList())
            for (zorNode<zorPagePageGroupIndex>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
                addBookmark(n->getInfo(), pageNumber);
        return;
    }
    for (zorPagePageGroupIndex* entry = page->getFirstIndex(); entry != nullptr; entry = page->getNextIndex())
        addBookmark(entry, pageNumber);
    if (index != nullptr) {
        zorPagePageGroupIndex* own = page->getPageOffset() > 0 ? index->getDocIndex(page->getPageOffset()) : nullptr;
        if (own == nullptr && page->getName() != nullptr)
            own = index->getDocIndex(page->getName(), OBJECT_PAGE);
        addBookmark(own, pageNumber);
    }
}

// In the two index modes the document's own entries all go to page 1 and those of each page to
// that page's id. Otherwise each page goes through addBookmark(zorPage*), which also takes in its
// page group.
void zorPDFBMImpl::addBookmark(zorDocument* document)
{
    if (document == nullptr)
        return;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const int mode = ini != nullptr ? ini->getOPFileCreationMode() : 0;
    zorLinkedList<zorPage>* pages = document->getPageList();
    if (mode == zorIni::FCM_DOC_INDEX || mode == zorIni::FCM_DOC_COLD) {
        if (zorLinkedList<zorPagePageGroupIndex>* list = document->getIndexList())
            for (zorNode<zorPagePageGroupIndex>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
                addBookmark(n->getInfo(), 1);
        for (zorNode<zorPage>* p = pages != nullptr ? pages->getFirst() : nullptr; p != nullptr; p = p->getNextNodePtr())
            if (p->getInfo() != nullptr && p->getInfo()->getIndexList() != nullptr)
                for (zorNode<zorPagePageGroupIndex>* n = p->getInfo()->getIndexList()->getFirst(); n != nullptr;
                     n = n->getNextNodePtr())
                    addBookmark(n->getInfo(), static_cast<int>(p->getInfo()->getId()));
        return;
    }
    for (zorNode<zorPage>* p = pages != nullptr ? pages->getFirst() : nullptr; p != nullptr; p = p->getNextNodePtr())
        addBookmark(p->getInfo());
}

void zorPDFBMImpl::write() { write(bookmarks, nullptr); }

namespace {

// "FEFF" and the UTF-16BE code units of a UTF-8 text, in hexadecimal digits.
std::string utf16Hex(const char* utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "FEFF";
    auto unit = [&hex](int u) {
        for (int shift = 12; shift >= 0; shift -= 4)
            hex.push_back(digits[(u >> shift) & 0xF]);
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != '\0') {
        // The lead byte tells the length of the sequence and which of its bits count. The bytes C4
        // 80 give 4, then 4 << 6 | 0 = 0x100, so the result is "FEFF0100".
        const int n = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
        int u = n == 1 ? *p : n == 2 ? *p & 0x1F : n == 3 ? *p & 0x0F : *p & 0x07;
        int k = 1;
        // Stopping at the terminating zero keeps a sequence cut short from reading past the end of
        // the text.
        for (; k < n && p[k] != '\0'; ++k)
            u = (u << 6) | (p[k] & 0x3F);
        p += k;
        // Characters beyond 16 bits become a surrogate pair: for U+1F600 the remainder is 0xF600,
        // which gives D83D and DE00.
        if (u > 0xFFFF) {
            unit(0xD800 + ((u - 0x10000) >> 10));
            unit(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            unit(u);
        }
    }
    return hex;
}

} // namespace

// Starts a new chain of siblings: the first entry is hung below parent, each later one after its
// predecessor.
void zorPDFBMImpl::write(zorLinkedList<zorPDFBookMark>* list, _zpdf_outline* parent)
{
    _zpdf_outline* previous = nullptr;
    writeLevel(list, parent, previous);
}

// previous is a reference so that the chain goes on through the recursion. When an entry is left
// out, its children are linked after the last sibling written, and the entry following them is
// linked after the last child.
void zorPDFBMImpl::writeLevel(zorLinkedList<zorPDFBookMark>* list, _zpdf_outline* parent, _zpdf_outline*& previous)
{
    if (pdfDoc == nullptr || list == nullptr)
        return;
    for (zorNode<zorPDFBookMark>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPDFBookMark* bookmark = n->getInfo();
        if (bookmark == nullptr)
            continue;
        const int page = outputPageOf(bookmark);
        if (bookmark->getName() != nullptr && page == 0) {
            // Its page is not in the file: its children stand in its place.
            writeLevel(bookmark->getSubBookMarkList(), parent, previous);
            continue;
        }
        if (bookmark->getName() != nullptr) {
            // A title with letters beyond Latin-1 is a UTF-16 text string,
            // handed over as the hexadecimal digits of its bytes.
            const bool letters = bookmark->getUnicodeTitle() != nullptr;
            // The string has to outlive the library call, since title points into it.
            const std::string hex = letters ? utf16Hex(bookmark->getUnicodeTitle()) : std::string();
            const char* title = letters ? hex.c_str() : bookmark->getName();
            // The mode belongs to the whole document, so it is remembered and put back after each
            // entry; other strings written later must not be read as hexadecimal digits.
            const int hexMode = pdfDoc->hexStringMode;
            if (letters)
                zpdf_hexStringMode(pdfDoc, 1);
            // The third argument tells how the entry is attached: 0 places it after previous on
            // the same level, 1 makes it the first below parent.
            previous = previous != nullptr ? zpdf_addOutlineEntry(pdfDoc, previous, 0, 0, page, title, 0, 0, 0, 0, 2)
                                           : zpdf_addOutlineEntry(pdfDoc, parent, 1, 0, page, title, 0, 0, 0, 0, 2);
            zpdf_hexStringMode(pdfDoc, hexMode);
        }
        // The children form a chain of their own below the entry just written, hence write() and
        // not writeLevel() with this level's previous.
        if (bookmark->getSubBookMarkList() != nullptr)
            write(bookmark->getSubBookMarkList(), previous != nullptr ? previous : parent);
    }
}
