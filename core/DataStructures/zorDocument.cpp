/*
 * Holds a document's names, properties, pages and attached lists, and drives the writing of its
 * pages through a visitor. addPage settles the id and enters the page in a map by id, a list of
 * records and, for document scope, an owning list and a list by position; releaseWrittenPage takes
 * it out of all of them. write builds a table by id from the map and goes through it in ascending
 * order, and adding or releasing a page makes that table out of date. The later methods keep index
 * entries and user data and turn both into malloc'd C lists.
 */
#include "zorDocument.h"

#include <strings.h>
#include <iterator>

#include "MetainfoTag.h"
#include "velmora.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLiveObjects.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorNOP.h"
#include "zorPDFBookMark.h"
#include "zorPDFOutAttachment.h"
#include "zorPage.h"
#include "zorUserData.h"
#include "zorUtils.h"
#include "zorVisitor.h"
#include "zorWatchdog.h"

// One number for all documents, unlike the member currentPageNo, which init resets for each.
int zorDocument::iCurPageNo = 0;

namespace {
// Property keys in the order of their slots' lookup.
struct PropertyKey {
    const char* key;
    int slot;
};
// getProperty searches this table for a name without regard to case. A new slot needs an entry
// here to be found by name; without one only its number reaches it.
const PropertyKey kPropertyKeys[] = {
    {"title", zorDocument::PROP_TITLE},
    {"author", zorDocument::PROP_AUTHOR},
    {"subject", zorDocument::PROP_SUBJECT},
    {"keywords", zorDocument::PROP_KEYWORDS},
    {"producer", zorDocument::PROP_PRODUCER},
    {"creator", zorDocument::PROP_CREATOR},
    {"creationdate", zorDocument::PROP_CREATIONDATE},
    {"moddate", zorDocument::PROP_MODDATE},
    {"trapped", zorDocument::PROP_TRAPPED},
    {"documentversion", zorDocument::PROP_DOCUMENTVERSION},
    {"pagecount", zorDocument::PROP_PAGECOUNT},
    {"tagged", zorDocument::PROP_TAGGED},
    {"encrypted", zorDocument::PROP_ENCRYPTED},
    {"optimized", zorDocument::PROP_OPTIMIZED},
};

// A null pointer for %s is undefined in printf, so the attachment messages show this word instead.
const char* shown(const char* text)
{
    return text != nullptr ? text : "null";
}

// The same protection for the page warnings, which show a missing name in brackets.
const char* shownName(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// A warning of the page bookkeeping: to the console unless QuietMode is on,
// and to the log.
void warn(const char* text)
{
    if (!zorGlobalDSPool::isQuietMode())
        fputs(text, pSTDERR);
    // The text goes in as an argument, not as the format, because it holds page and document names
    // that may contain percent signs.
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        log->logInfo("%s", text);
}
} // namespace

// The name belongs to the record and is deleted with it. The page is only pointed at, so whoever
// deletes the page must drop the record as well.
zorPageInfo::zorPageInfo(zorPage* p, long i, const char* n)
    : page(p), id(i), name(zorUtils::copyText(static_cast<char*>(nullptr), n))
{
}

zorPageInfo::~zorPageInfo()
{
    delete[] name;
}

// Both constructors start here, so every pointer the destructor deletes must be set to null in
// this method; one left out would be deleted with a random value.
void zorDocument::init()
{
    name = nullptr;
    type = DOC_PAGEWISE;
    id = 0;
    inputFilename = nullptr;
    outputFilename = nullptr;
    simpleFilename = nullptr;
    simpleResourceGroupName = nullptr;
    gcsgid = 0;
    cpgid = 0;
    ccsid = 0;
    initialized = false;
    outputBuffer = nullptr;
    outputBufferLength = 0;
    outputFileSize = 0;
    imgProcessor = nullptr;
    for (char*& p : properties)
        p = nullptr;
    metaDataStream = nullptr;
    // Starting values for the minimum search in addPage, which only ever lowers them.
    minFontWidth = zorMedia::NO_FONT_SIZE;
    minFontHeight = zorMedia::NO_FONT_SIZE;
    pages = nullptr;
    pageInfos = nullptr;
    highestId = 0;
    autoId = 0;
    releasedPages = 0;
    pageTableBuilt = false;
    pageCursor = 0;
    spoolFrom = 0;
    spoolTo = 0;
    currentPageNo = 0;
    tags = nullptr;
    tagCursor = nullptr;
    nops = nullptr;
    bookmarks = nullptr;
    attachments = nullptr;
    indexCursor = nullptr;
    userData = nullptr;
    userDataCursor = nullptr;
}

zorDocument::zorDocument()
{
    init();
    zorLiveAdd(ZOR_LIVE_DOCUMENT, this);
}

zorDocument::zorDocument(const char* aName, unsigned char aType)
{
    init();
    name = zorUtils::copyText(static_cast<char*>(nullptr), aName);
    type = aType;
    zorLiveAdd(ZOR_LIVE_DOCUMENT, this);
}

zorDocument::~zorDocument()
{
    // Done before any member is deleted, so that the register does not list a document that is
    // already half gone.
    zorLiveRemove(ZOR_LIVE_DOCUMENT, this);
    deleteAllPages();
    delete[] name;
    delete[] inputFilename;
    delete[] outputFilename;
    delete[] simpleFilename;
    delete[] simpleResourceGroupName;
    for (char* p : properties)
        delete[] p;
    delete[] metaDataStream;
    delete nops;
    delete bookmarks;
    delete attachments;
    delete userData;
}

void zorDocument::setDocName(const char* aName)
{
    // The name is replaced even when the new one is null; the rest of the method only reports that
    // case.
    name = zorUtils::copyText(name, aName);
    if (aName != nullptr)
        return;
    if (!zorGlobalDSPool::isQuietMode())
        fputs("Error! NULL Document Name!\n", pSTDERR);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        log->logInfo("Error! NULL Document Name!");
}

// In these setters the old pointer goes into copyText and its result must be stored back in the
// same member, which the destructor later deletes.
void zorDocument::setInputFilename(const char* n) { inputFilename = zorUtils::copyText(inputFilename, n); }
void zorDocument::setOutputFilename(const char* n) { outputFilename = zorUtils::copyText(outputFilename, n); }
void zorDocument::setSimpleFilename(const char* n) { simpleFilename = zorUtils::copyText(simpleFilename, n); }
void zorDocument::setSimpleResourceGroupName(const char* n)
{
    simpleResourceGroupName = zorUtils::copyText(simpleResourceGroupName, n);
}
void zorDocument::setMetaDataStream(const char* text) { metaDataStream = zorUtils::copyText(metaDataStream, text); }

const char* zorDocument::getPID() const
{
    return zorUtils::getProcessId();
}

// A value given again for a slot replaces the earlier one, and a kind outside the slots is ignored
// without notice.
void zorDocument::addProperty(int kind, const char* value)
{
    if (kind < 0 || kind >= PROP_COUNT)
        return;
    properties[kind] = zorUtils::copyText(properties[kind], value);
}

const char* zorDocument::getProperty(int kind) const
{
    return (kind >= 0 && kind < PROP_COUNT) ? properties[kind] : nullptr;
}

const char* zorDocument::getProperty(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    for (const PropertyKey& k : kPropertyKeys)
        if (strcasecmp(k.key, key) == 0)
            return properties[k.slot];
    return nullptr;
}

// Looks at the pages held now, so the id of a released page counts as free again.
bool zorDocument::isPageIdUsed(long pageId) const
{
    return pagesById.find(pageId) != pagesById.end();
}

// Enters a page under the given id, or under the next free one for 0. False means the document has
// not taken the page: it is null, its id is in use, or its scope is neither global nor document. A
// page of document scope is owned from here on, while a global one is recorded without being
// owned.
bool zorDocument::addPage(zorPage* page, unsigned int pageId)
{
    if (page == nullptr)
        return false;
    long newId = pageId;
    // After two automatic pages and one added explicitly as 3, the next automatic id is 4. A
    // number drawn for a page whose scope is then refused is not given back, so the ids can have
    // gaps.
    if (pageId == 0) {
        // The next number nobody holds: ids given explicitly may lie ahead
        // of the counter.
        do
            ++autoId;
        while (isPageIdUsed(autoId));
        newId = autoId;
    } else if (isPageIdUsed(newId)) {
        char text[512];
        snprintf(text, sizeof text,
                 "Warning! Duplicate page (%u,%s), unable to add it to document (%u,%s) ... Skipping\n",
                 page->getParseId(), shownName(page->getName()), id, shownName(name));
        warn(text);
        return false;
    }
    int scope = page->getScope();
    if (scope != zorPage::SCOPE_GLOBAL && scope != zorPage::SCOPE_DOCUMENT) {
        char text[512];
        snprintf(text, sizeof text,
                 "Warning! Invalid scope (%d) of page (%u,%s), unable to add it to document (%u,%s) ... Skipping\n",
                 scope, page->getParseId(), shownName(page->getName()), id, shownName(name));
        warn(text);
        return false;
    }
    // buildPageTable makes highestId + 1 slots and indexes them by id, so an id above highestId
    // would fall outside the table.
    if (newId > highestId)
        highestId = newId;
    page->setId(newId);
    zorAppendOwned(pageInfos, new zorPageInfo(page, newId, page->getName()));
    pagesById[newId] = page;
    // A global page stands only in the map and the records: write reaches it by its id, but a
    // lookup by position does not. Clearing its written mark keeps write from skipping it when it
    // was written before.
    if (scope == zorPage::SCOPE_GLOBAL) {
        page->setWritten(false);
    } else {
        // The owning list and the list by position must take the same pages in the same order;
        // releaseWrittenPage removes from both.
        zorAppendOwned(pages, page);
        listed.push_back(page);
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr && ini->isAsciiInfo()) {
        if (zorMedia* media = dynamic_cast<zorMedia*>(page)) {
            // The smallest font size over all added pages is kept, and only in runs with ASCII
            // info. A page that is no zorMedia has no part in it.
            if (media->getMinFontWidth() < minFontWidth)
                minFontWidth = media->getMinFontWidth();
            if (media->getMinFontHeight() < minFontHeight)
                minFontHeight = media->getMinFontHeight();
        }
    }
    // Until write builds the table again, getFirstPage and getNextPage return null.
    pageTableBuilt = false;
    // The page is read: its time so far goes with it to its writing.
    zorWatchdog::pageRead(page);
    return true;
}

// Drops every pointer to a page together with the list that owns the pages. The counters start
// over too, so the next page added with id 0 gets 1.
void zorDocument::deleteAllPages()
{
    delete pages;
    pages = nullptr;
    delete pageInfos;
    pageInfos = nullptr;
    pagesById.clear();
    listed.clear();
    pageTable.clear();
    pageTableBuilt = false;
    pageCursor = 0;
    highestId = 0;
    autoId = 0;
    releasedPages = 0;
}

// Deletes one written page while the document lives on. It returns false and changes nothing for a
// page not yet written, one this document does not hold, or a global one, which is in the map but
// not in the owning list. The page itself goes in the last step, after everything else that points
// at it.
bool zorDocument::releaseWrittenPage(zorPage* page)
{
    if (page == nullptr || !page->isWritten() || pages == nullptr)
        return false;
    auto byId = pagesById.find(page->getId());
    // The id alone is not proof, since another page may be held under it; the pointers must agree.
    if (byId == pagesById.end() || byId->second != page)
        return false;
    // Removal needs the node in front as well, so the search carries it along; it stays null when
    // the page is the first.
    zorNode<zorPage>* before = nullptr;
    zorNode<zorPage>* node = pages->getFirst();
    while (node != nullptr && node->getInfo() != page) {
        before = node;
        node = node->getNextNodePtr();
    }
    if (node == nullptr)
        return false;
    // The record first: it points at the page the list deletes.
    if (pageInfos != nullptr) {
        zorNode<zorPageInfo>* infoBefore = nullptr;
        for (zorNode<zorPageInfo>* n = pageInfos->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
            if (n->getInfo() != nullptr && n->getInfo()->page == page) {
                pageInfos->remove(infoBefore, n);
                break;
            }
            infoBefore = n;
        }
    }
    // Searched from the back. std::next(at).base() is the forward iterator to the element at
    // stands on, which erase needs. Later pages move down one position: with the first of three
    // released, the former position 1 is found at 0.
    for (auto at = listed.rbegin(); at != listed.rend(); ++at)
        if (*at == page) {
            listed.erase(std::next(at).base());
            break;
        }
    pagesById.erase(byId);
    pageTableBuilt = false;
    ++releasedPages;
    pages->remove(before, node);
    return true;
}

// A lookup by id also finds global pages. A lookup by position counts from 0 and covers only the
// document's own pages, in the order they were added.
zorPage* zorDocument::getPage(long n, bool byId) const
{
    if (byId) {
        auto it = pagesById.find(n);
        return it != pagesById.end() ? it->second : nullptr;
    }
    if (n < 0 || n >= static_cast<long>(listed.size()))
        return nullptr;
    return listed[static_cast<size_t>(n)];
}

void zorDocument::buildPageTable()
{
    // Ids start at 1, so slot 0 stays empty. With ids 1, 2 and 5 in use the table has six slots,
    // of which 0, 3 and 4 are null.
    pageTable.assign(static_cast<size_t>(highestId) + 1, nullptr);
    for (const auto& entry : pagesById)
        pageTable[static_cast<size_t>(entry.first)] = entry.second;
    pageTableBuilt = true;
    pageCursor = 0;
}

// Works only on a table that write has built. Null can also mean that id 1 is not in use.
zorPage* zorDocument::getFirstPage()
{
    if (!pageTableBuilt)
        return nullptr;
    pageCursor = 1;
    return pageCursor <= highestId ? pageTable[1] : nullptr;
}

// Steps through the ids one by one, so null stands for a gap as well as for the end.
zorPage* zorDocument::getNextPage()
{
    if (!pageTableBuilt || pageCursor >= highestId)
        return nullptr;
    ++pageCursor;
    return pageTable[static_cast<size_t>(pageCursor)];
}

// Writes the pages not yet written in ascending order of their ids, whatever order they were added
// in. Without any page or record there is nothing to write, and the visitor is not called at all.
void zorDocument::write(zorVisitor* visitor)
{
    if (visitor == nullptr || pages == nullptr || pageInfos == nullptr || highestId < 1)
        return;
    buildPageTable();
    visitor->setPageCount(getPageCount());
    for (long pageId = 1; pageId <= highestId; ++pageId) {
        zorPage* page = pageTable[static_cast<size_t>(pageId)];
        // A gap in the ids never ends the writing.
        if (page == nullptr || page->isWritten())
            continue;
        // The document's NOPs go out just ahead of page 1. Standing after the written check, they
        // are not repeated by a later write once that page is marked as written.
        if (pageId == 1)
            for (zorNode<zorNOP>* n = nops != nullptr ? nops->getFirst() : nullptr; n != nullptr;
                 n = n->getNextNodePtr())
                if (n->getInfo() != nullptr)
                    visitor->writeNOP(n->getInfo(), true);
        writePage(visitor, page);
    }
}

// Writes one page under the watchdog's clock. The stop check comes before the clock starts, and
// the content is bound before it is drawn. A page without a positive id is timed under the current
// page number.
void zorDocument::writePage(zorVisitor* visitor, zorPage* page)
{
    if (visitor == nullptr || page == nullptr)
        return;
    // A run asked to end stops between pages.
    zorUtils::checkStopSignal();
    // The page's clock goes on from its reading through every output's
    // drawing of it.
    struct Clock {
        // The clock ends in a destructor, so it also stops when binding, drawing or the final
        // check throws.
        Clock(long number, const zorPage* page) { zorWatchdog::beginPageWrite(number, page); }
        ~Clock() { zorWatchdog::endPageWrite(); }
    } clock(page->getId() > 0 ? page->getId() : getCurrentPageNr(), page);
    zorMedia* content = dynamic_cast<zorMedia*>(page);
    if (content != nullptr && !content->isBounded())
        content->bind();
    page->write(visitor);
    // Drawing that stopped short for the clock never passes as a whole page.
    zorWatchdog::checkNow();
}

void zorDocument::writeIndex(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeIndex(this);
}

void zorDocument::writeAttachments(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeAttachments(this);
}

int zorDocument::addComment(de::tovi::ips::metainfo::Comment* comment)
{
    if (!comments.add(comment))
        return -1;
    // Set only after the list has accepted the comment, so a refused one keeps the parent it had.
    comment->setParent(this);
    return 0;
}

void zorDocument::addTag(de::tovi::ips::metainfo::Tag* tag)
{
    zorAddTag(tags, tag);
    if (tag != nullptr)
        tag->setDocumentParent(this);
}

void zorDocument::removeTag(de::tovi::ips::metainfo::Tag* tag)
{
    // The cursor is handed over too, since the tag being removed may be the one a walk stands on.
    de::tovi::ips::metainfo::Tag::removeFrom(tags, tagCursor, tag);
}

de::tovi::ips::metainfo::Tag* zorDocument::getFirstTag()
{
    tagCursor = tags != nullptr ? tags->getFirst() : nullptr;
    return tagCursor != nullptr ? tagCursor->getInfo() : nullptr;
}

de::tovi::ips::metainfo::Tag* zorDocument::getNextTag()
{
    if (tags == nullptr)
        return nullptr;
    // A null cursor means the start. It is also null after the last tag, so a caller must stop at
    // the first null or the walk begins again.
    if (tagCursor == nullptr)
        return getFirstTag();
    tagCursor = tagCursor->getNextNode();
    return tagCursor != nullptr ? tagCursor->getInfo() : nullptr;
}

int zorDocument::addNOP(zorNOP* nop)
{
    return zorAppendNOP(nops, nop, zorNOP::PARENT_DOCUMENT, this);
}

void zorDocument::removeNOP(zorNode<zorNOP>* prev, zorNode<zorNOP>* node)
{
    zorRemoveNOP(nops, prev, node);
}

int zorDocument::addBookmark(const char* aName, const char* value)
{
    return zorAddBookmark(bookmarks, aName, value, 0) != nullptr ? 0 : -1;
}

void zorDocument::addAttachment(const char* file, const char* description,
                                const char* relationship, const char* mimeType)
{
    if (file == nullptr)
        return;
    // The list is made with the first attachment, so a document without one keeps a null pointer
    // here.
    if (attachments == nullptr)
        attachments = new _conf_pdfout_attachment_list();
    attachments->addAttachment(file, description, relationship, mimeType);
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "zorDocument: addAttachment: Filename=%s Description=%s Relationship=%s MIMEType=%s\n",
                file, shown(description), shown(relationship), shown(mimeType));
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        log->logInfo("zorDocument: addAttachment: Filename=%s Description=%s Relationship=%s MIMEType=%s",
                     file, shown(description), shown(relationship), shown(mimeType));
}

// ------------------------------------------------------------ index

int zorDocument::addIndex(zorAttributeElement* attribute)
{
    // With -1 from these checks the attribute has not been taken over and stays with the caller.
    // The document needs a name because its index entry is looked up by it.
    if (attribute == nullptr || name == nullptr || !zorGlobalDSPool::hasSingleton())
        return -1;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (!pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALAFPINDEX))
        return -1;
    zorGlobalAFPIndex* index = pool->getGlobalAFPIndex();
    zorPagePageGroupIndex* entry = index->getAFPIndex(name, OBJECT_PAGE_GROUP);
    // The first attribute creates the entry for this name, and later ones find it and join it.
    if (entry == nullptr) {
        entry = new zorPagePageGroupIndex(name, OBJECT_PAGE_GROUP);
        index->addAFPIndex(entry);
    }
    return entry->addAttribute(attribute, false);
}

int zorDocument::addIndex(const char* attributeName, const char* value)
{
    if (attributeName == nullptr)
        return -1;
    zorAttributeElement* attribute = zorAttributeElement::named(attributeName, value);
    int result = addIndex(attribute);
    // A result other than 0 means that no entry took the attribute, so it is deleted here. This
    // also covers a null from named, which addIndex refuses and delete ignores.
    if (result != 0)
        delete attribute;
    return result;
}

zorLinkedList<zorPagePageGroupIndex>* zorDocument::getIndexList() const
{
    if (!zorGlobalDSPool::hasSingleton() ||
        !zorGlobalDSPool::getSingleton()->isInstanceCreated(zorGlobalDSPool::DS_GLOBALAFPINDEX))
        return nullptr;
    return zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->getDocIndexList();
}

// First, next and current share one cursor, so two walks over the index at the same time disturb
// each other.
zorPagePageGroupIndex* zorDocument::getFirstIndex() { return zorWalkFirst(getIndexList(), indexCursor); }

zorPagePageGroupIndex* zorDocument::getNextIndex() { return zorWalkNext(indexCursor); }

zorPagePageGroupIndex* zorDocument::getCurrentIndex() const
{
    return indexCursor != nullptr ? indexCursor->getInfo() : nullptr;
}

// ------------------------------------------------ lists for the writer

namespace
{
// Appends a malloc'd node to a C list through its tail pointer; false when
// no memory is left.
template <typename Node> bool appendCNode(Node**& tail, Node* node)
{
    if (node == nullptr)
        return false;
    // tail points at the place to fill: the head of an empty list, otherwise the last node's next.
    // Ending the list with every append lets a partly built one be freed.
    node->next = nullptr;
    *tail = node;
    // tail is a reference, so the caller's own pointer moves on and the next group or page
    // continues the same list.
    tail = &node->next;
    return true;
}

void appendIndexAttributes(zorLinkedList<zorPagePageGroupIndex>* groups, _vmr_AttributeKeyValue**& tail,
                           bool& failed)
{
    if (groups == nullptr)
        return;
    for (zorNode<zorPagePageGroupIndex>* g = groups->getFirst(); g != nullptr && !failed; g = g->getNextNodePtr()) {
        zorLinkedList<zorAttributeElement>* attributes = g->getInfo()->getAttributeList();
        if (attributes == nullptr)
            continue;
        for (zorNode<zorAttributeElement>* a = attributes->getFirst(); a != nullptr; a = a->getNextNodePtr()) {
            auto* node = static_cast<_vmr_AttributeKeyValue*>(malloc(sizeof(_vmr_AttributeKeyValue)));
            if (!appendCNode(tail, node)) {
                failed = true;
                return;
            }
            // Only the node is allocated here; name and value are taken as the getters return
            // them, with no copy made.
            node->name = a->getInfo()->getAttributeName();
            node->value = a->getInfo()->getAttributeValue();
        }
    }
}
} // namespace

// The attributes of the document index come first, then those of each page in the order added.
// Global and released pages are not in listed and so add nothing. Null stands for an empty list as
// well as for a failed allocation.
_vmr_AttributeKeyValue* zorDocument::createCIndexList() const
{
    _vmr_AttributeKeyValue* head = nullptr;
    _vmr_AttributeKeyValue** tail = &head;
    bool failed = false;
    appendIndexAttributes(getIndexList(), tail, failed);
    for (long n = 0; n < static_cast<long>(listed.size()) && !failed; n++)
        appendIndexAttributes(listed[static_cast<size_t>(n)]->getIndexList(), tail, failed);
    if (failed) {
        freeCList(head);
        return nullptr;
    }
    return head;
}

_vmr_UserDataElement* zorDocument::createCUserDataList() const
{
    _vmr_UserDataElement* head = nullptr;
    _vmr_UserDataElement** tail = &head;
    if (userData == nullptr)
        return nullptr;
    for (zorNode<zorUserData>* u = userData->getFirst(); u != nullptr; u = u->getNextNodePtr()) {
        auto* node = static_cast<_vmr_UserDataElement*>(malloc(sizeof(_vmr_UserDataElement)));
        if (!appendCNode(tail, node)) {
            // Nodes appended so far form a properly ended list, so they can be freed before giving
            // up.
            freeCList(head);
            return nullptr;
        }
        node->id = u->getInfo()->getId();
        node->data = u->getInfo()->getData();
        node->length = static_cast<long>(u->getInfo()->getDataLength());
    }
    return head;
}

// ------------------------------------------------------------ user data

int zorDocument::addUserData(zorUserData* item)
{
    // Success is 1 here, while addIndex and addComment return 0, so callers must not test all of
    // them alike.
    if (item == nullptr)
        return -1;
    zorAppendOwned(userData, item);
    return 1;
}

zorUserData* zorDocument::getFirstUserData() { return zorWalkFirst(userData, userDataCursor); }

zorUserData* zorDocument::getNextUserData()
{
    // Without a current item the walk starts again from the first; the end
    // clears the cursor.
    if (userDataCursor == nullptr)
        return getFirstUserData();
    return zorWalkNext(userDataCursor);
}

// Returns the first item whose id matches without regard to case and passes over items that have
// no id. The cursor is not used, so a walk in progress keeps its place.
zorUserData* zorDocument::getUserData(const char* itemId) const
{
    if (itemId == nullptr || userData == nullptr)
        return nullptr;
    for (zorNode<zorUserData>* n = userData->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo() && n->getInfo()->getId() && strcasecmp(n->getInfo()->getId(), itemId) == 0)
            return n->getInfo();
    return nullptr;
}
