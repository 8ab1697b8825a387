// The document loops of zorModcaParser that cut documents elsewhere than at
// BDT/EDT: by outermost page group (indexed documents) and by the user
// script's answer after every page (script-split documents).
#include "zorModcaParser.h"

#include <memory>

#include <cstdio>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalNOP.h"
#include "zorIOStream.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPage.h"
#include "zorPtocaPage.h"
#include "zorResGroupParser.h"
#include "zorSFIBlock.h"
#include "zorSFMethodsFactory.h"
#include "zorSFIds.h"

namespace {
zorIni* indexSettings()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}

// Frees the list together with its pages. The nodes are emptied as their pages go, so deleting the
// list afterwards cannot reach a freed page. A null list is accepted.
void deletePages(zorLinkedList<zorPage>* list)
{
    if (list == nullptr)
        return;
    for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        delete n->getInfo();
        n->setInfo(nullptr);
    }
    delete list;
}
} // namespace

// True when the settings create output files in FCM_DOC_COLD mode with automatic splitting off;
// without settings the answer is false.
bool zorModcaParser::scriptLoop() const
{
    zorIni* ini = indexSettings();
    return ini != nullptr && ini->getOPFileCreationMode() == zorIni::FCM_DOC_COLD && !ini->isAutoSplit();
}

// Nulling the member makes repeated calls harmless; parseSFDocument and addSFPageList both rely on
// calling this with nothing pending.
void zorModcaParser::deletePendingPages()
{
    deletePages(pendingPages);
    pendingPages = nullptr;
}

// The loops call this before reading any page, and the flag kept on the document turns later calls
// into no-ops. With no script factory the flag stays unset.
void zorModcaParser::initializeScriptDocument()
{
    if (currentDocument == nullptr || currentDocument->isInitialized() || sfMethodsFactory == nullptr)
        return;
    sfMethodsFactory->initializeDoc(currentDocument);
    currentDocument->setInitialize(true);
}

// The lookup uses the document's name. Because the entry leaves the store here, the first page to
// ask gets it, and later pages of the same document find nothing unless the store holds another
// entry of that name.
void zorModcaParser::attachDocumentEntry(zorPage* page)
{
    if (page == nullptr || currentDocument == nullptr || currentDocument->getDocName() == nullptr)
        return;
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    if (zorPagePageGroupIndex* entry = index->getAFPIndex(currentDocument->getDocName(), OBJECT_PAGE_GROUP)) {
        // remove() takes no argument and acts on the entry just looked up, so no other lookup may
        // come between the two calls.
        index->remove();
        page->addIndex(entry);
    }
}

// ------------------------------------------------------------ indexed loop

zorDocument* zorModcaParser::parseIndexedDocument(zorStructuredField* first)
{
    // Reads one document, which ends with the first page group, page, overlay or EDT met; fields
    // before that (tags, index, resource group, medium map) are processed and reading goes on.
    // Documents outside the user's start and end numbers are counted too: with start 3 and end 5,
    // calls 1 and 2 skip, calls 3 to 5 parse, and the sixth call throws because documentCount is
    // already 5.
    zorIni* ini = indexSettings();
    int ending = ini->getEndDocumentID();
    if (ending >= 1 && documentCount >= ending)
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 83, zorException::SEVERITY_WARNING, true);
    ++documentCount;
    currentDocument->setId((uint32_t)documentCount);
    int starting = ini->getStartDocumentID();
    if (starting > 0 && documentCount < starting) {
        skipDocument(first);
        // Empties the global NOP list so that nothing in it carries over from a skipped document
        // into the first wanted one.
        zorGlobalDSPool::getSingleton()->getGlobalNOP()->setList(nullptr);
        return currentDocument;
    }
    // Index entries are gathered per document, so both the list and the remembered entry start
    // empty.
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
    currentIndexEntry = nullptr;
    zorStructuredField* field = first;
    for (;;) {
        // The caller has already read the first field; it serves the first round. After that the
        // variable is null and each round reads a new field.
        if (field == nullptr)
            field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        currentFieldId = (int)id;
        field = nullptr;
        bool done = false;
        switch (id) {
        case kTLE:
            // The tag is still processed; the warning only reports that it stands outside a page
            // group, where this loop does not expect it.
            processTagLogicalElement();
            if (!zorGlobalDSPool::isQuietMode())
                std::fprintf(pSTDERR, "Warning! Unexpected SFType ID : 0x%x==>TLE - Tag Logical Element\n", id);
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
                log->logInfo("Warning! Unexpected SFType ID : 0x%x==>TLE - Tag Logical Element", id);
            break;
        case kBDI: documentIndex(); break;
        case kBNG:
            processIndexedPageGroup();
            done = true;
            break;
        case kBPG:
            initializeScriptDocument();
            processIndexedPage();
            done = true;
            break;
        case kBMO:
            initializeScriptDocument();
            processIndexedOverlay();
            done = true;
            break;
        case kBRG: zorGlobalDSPool::getSingleton()->getResGroupParser()->parse(currentField); break;
        case kEDT:
            endDocument();
            parserStatus = STATUS_DOC_END;
            done = true;
            break;
        case kIMM: invokeMediumMap(); break;
        default: unknownSFIId((int)id); break;
        }
        if (done)
            break;
    }
    // An EDT, here or inside the page group, has already set STATUS_DOC_END, which must survive.
    // Otherwise the document ended by the cutting rule and not by its own end field.
    if (parserStatus != STATUS_DOC_END)
        parserStatus = STATUS_DOC_CUT;
    return currentDocument;
}

// Reads from an opened group to its matching end. Nested groups stay in the same document: BNG BNG
// ENG ENG takes depth through 1, 2, 1, 0, and only the last ENG ends the loop. Returns whether a
// page came out of the page parser already indexed.
bool zorModcaParser::processIndexedPageGroup()
{
    beginPageGroup();
    if (documentIndexExists)
        checkPageGroupIndexed();
    int depth = 1;
    bool indexed = false;
    while (depth > 0) {
        zorStructuredField* field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        currentFieldId = (int)id;
        switch (id) {
        case kTLE: processTagLogicalElement(); break;
        case kBNG:
            ++depth;
            beginPageGroup();
            break;
        case kBPG: {
            initializeScriptDocument();
            std::unique_ptr<zorLinkedList<zorPage>> pages(pageParser());
            // This must come before addIndexedPageList, which may delete pages the script drops.
            for (zorNode<zorPage>* n = pages ? pages->getFirst() : nullptr; n; n = n->getNextNodePtr())
                if (zorPtocaPage* p = dynamic_cast<zorPtocaPage*>(n->getInfo()))
                    indexed = indexed || p->isIndexed();
            addIndexedPageList(pages.get());
            break;
        }
        case kENG:
            endPageGroup();
            --depth;
            break;
        case kIMM: invokeMediumMap(); break;
        // An EDT ends the document at once, whatever the depth; the ENG fields still owed are not
        // waited for.
        case kEDT:
            edtInPageGroup = true;
            if (!zorGlobalDSPool::isQuietMode())
                std::fprintf(pSTDERR, "Warning! EDT occurs within nested pagegroup at level %d\n", depth);
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_SF))
                log->logInfo("Warning! EDT occurs within nested pagegroup at level %d", depth);
            endDocument();
            parserStatus = STATUS_DOC_END;
            return indexed;
        default: docUnknownId((int)id); break;
        }
    }
    return indexed;
}

// A page outside a page group is a document of its own; the result has the same meaning as that of
// processIndexedPageGroup.
bool zorModcaParser::processIndexedPage()
{
    std::unique_ptr<zorLinkedList<zorPage>> pages(pageParser());
    bool indexed = false;
    for (zorNode<zorPage>* n = pages ? pages->getFirst() : nullptr; n; n = n->getNextNodePtr())
        if (zorPtocaPage* p = dynamic_cast<zorPtocaPage*>(n->getInfo()))
            indexed = indexed || p->isIndexed();
    addIndexedPageList(pages.get());
    return indexed;
}

bool zorModcaParser::processIndexedOverlay()
{
    std::unique_ptr<zorLinkedList<zorPage>> pages(overlayParser());
    addIndexedPageList(pages.get());
    return false;
}

// Runs the script for the pages of the list and puts those it keeps into the current document.
// Here the script can drop a page but not cut the document, since the page group decides that.
// Without a script factory the pages are added directly. Returns -1 for a null list, otherwise 0.
int zorModcaParser::addIndexedPageList(zorLinkedList<zorPage>* list)
{
    if (list == nullptr)
        return -1;
    for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPage* page = n->getInfo();
        zorPtocaPage* afpPage = dynamic_cast<zorPtocaPage*>(page);
        if (afpPage != nullptr)
            checkPageIndexed(afpPage);
        if (sfMethodsFactory != nullptr) {
            int action = 0;
            try {
                // The per-page set-up is limited to constant-back presentation pages, while the
                // script itself runs for every page of the list.
                if (page->isConstantBack() && afpPage != nullptr)
                    sfMethodsFactory->initializePage(afpPage);
                action = sfMethodsFactory->velmora();
                sfMethodsFactory->finalizePage();
            } catch (...) {
                // A script that fails ends the run: the pages no document
                // holds yet go with it.
                for (zorNode<zorPage>* rest = n; rest != nullptr; rest = rest->getNextNodePtr()) {
                    // Starts at the failing page: the ones before it were already dropped or
                    // offered to the document.
                    delete rest->getInfo();
                    rest->setInfo(nullptr);
                }
                throw;
            }
            // 1, 3 and 5 drop the page; other answers, such as 2 or 4, append it just as 0 does.
            if (action == 1 || action == 3 || action == 5) {
                delete page;
                n->setInfo(nullptr);
                continue;
            }
            if (afpPage != nullptr)
                afpPage->bindScriptIncludedRes();
        }
        // Done after the drop test, because attaching takes the entry out of the store: a dropped
        // page would otherwise take it away from the next page.
        attachDocumentEntry(page);
        // When the document refuses the page, nobody else holds it, so it is freed here.
        if (!currentDocument->addPage(page, 0))
            delete page;
    }
    return 0;
}

// ------------------------------------------------------------ script loop

zorDocument* zorModcaParser::parseSFDocument(zorStructuredField* first)
{
    zorIni* ini = indexSettings();
    int ending = ini->getEndDocumentID();
    if (ending >= 1 && documentCount >= ending) {
        // No further document will take the held pages, so they are freed before the exception
        // leaves.
        deletePendingPages();
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 83, zorException::SEVERITY_WARNING, true);
    }
    ++documentCount;
    currentDocument->setId((uint32_t)documentCount);
    // The member is cleared before the pages are placed, so the parser no longer counts them as
    // pending. Only the list itself is deleted afterwards.
    if (pendingPages != nullptr) {
        zorLinkedList<zorPage>* pending = pendingPages;
        pendingPages = nullptr;
        addPageList(pending);
        delete pending;
    }
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
    currentIndexEntry = nullptr;
    zorStructuredField* field = first;
    bool cut = false;
    while (!cut) {
        if (field == nullptr)
            field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        currentFieldId = (int)id;
        field = nullptr;
        switch (id) {
        case kTLE: processTagLogicalElement(); break;
        case kBDI: documentIndex(); break;
        case kBDT: beginDocument(); break;
        case kBNG:
            beginPageGroup();
            if (documentIndexExists) {
                zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
                // The group's byte offset is tried first, then its name, the same order as for
                // pages.
                zorPagePageGroupIndex* entry = index->getAFPIndex(currentPageGroupOffset);
                if (entry == nullptr && getCurrentPageGroupName() != nullptr)
                    entry = index->getAFPIndex(getCurrentPageGroupName(), OBJECT_PAGE_GROUP);
                if (entry != nullptr) {
                    index->remove();
                    // The list is restarted with the group's entry alone; addSFPageList hands it
                    // to the next page it handles.
                    index->setDocIndexList(nullptr);
                    index->addDocIndex(entry);
                    currentIndexEntry = entry;
                }
            }
            break;
        case kBPG:
        case kBMO: {
            initializeScriptDocument();
            zorLinkedList<zorPage>* pages = id == kBPG ? pageParser() : overlayParser();
            int result = 0;
            try {
                result = addSFPageList(pages);
            } catch (...) {
                // A script that fails ends the input: the pages it had not
                // placed yet are the parser's to free.
                if (pages != nullptr && pages != pendingPages) {
                    // Nodes whose pages were placed, dropped or already freed by addSFPageList
                    // hold null, so deleting their contents does nothing and no page is freed
                    // twice.
                    for (zorNode<zorPage>* n = pages->getFirst(); n != nullptr; n = n->getNextNodePtr())
                        delete n->getInfo();
                    delete pages;
                }
                throw;
            }
            // 2 means a new document starts with pages now held back; 4 means this document ends
            // with the list just added. Both end the pull.
            if (result == 2 || result == 4)
                cut = true;
            if (pages != nullptr && pages != pendingPages)
                delete pages;
            break;
        }
        case kBRG: zorGlobalDSPool::getSingleton()->getResGroupParser()->parse(currentField); break;
        case kEDT: endDocument(); break;
        case kENG:
            // A group may end before any page was read, so the script's document call is made sure
            // of before the group is closed.
            initializeScriptDocument();
            endPageGroup();
            break;
        case kIMM: invokeMediumMap(); break;
        default: unknownSFIId((int)id); break;
        }
    }
    // Unwanted documents cannot be skipped unread, because the script's answers determine where
    // they end. They are parsed in full and then emptied: with start 3, documents 1 and 2 come
    // back without pages.
    int starting = ini->getStartDocumentID();
    if (starting > 0 && documentCount < starting)
        currentDocument->deleteAllPages();
    if (parserStatus != STATUS_DOC_END)
        parserStatus = STATUS_DOC_CUT;
    return currentDocument;
}

// Asks the script about each page and acts on its answer. Placed and dropped pages have their
// nodes set to null, so whatever a node still holds belongs to the caller or the pending list.
// Returns -1 for a null list, 0 to go on, 2 when pages were held for a new document, 4 when the
// document is to end.
int zorModcaParser::addSFPageList(zorLinkedList<zorPage>* list)
{
    if (list == nullptr)
        return -1;
    int result = 0;
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPage* page = n->getInfo();
        if (page == nullptr)
            continue;
        zorPtocaPage* afpPage = dynamic_cast<zorPtocaPage*>(page);
        // The gathered index list passes to the page whole, so the store's pointer is detached. If
        // the group's entry is in that list, currentIndexEntry is cleared too, since the page now
        // has it.
        if (index->getDocIndexList() != nullptr) {
            page->setIndexList(index->getDocIndexList());
            index->setDocIndexListToNull();
            if (currentIndexEntry != nullptr && page->getIndexList() != nullptr)
                for (zorNode<zorPagePageGroupIndex>* e = page->getIndexList()->getFirst(); e; e = e->getNextNodePtr())
                    if (e->getInfo() == currentIndexEntry)
                        currentIndexEntry = nullptr;
        }
        retrieveCurrentDocIndex(currentDocument);
        attachDocumentEntry(page);
        if (afpPage != nullptr)
            checkPageIndexed(afpPage);
        bool added = false;
        if (sfMethodsFactory != nullptr) {
            int action = 0;
            try {
                if (page->isConstantBack() && afpPage != nullptr)
                    sfMethodsFactory->initializePage(afpPage);
                action = sfMethodsFactory->velmora();
            } catch (...) {
                // A script that fails ends the run: the pages no document
                // holds yet go with it.
                for (zorNode<zorPage>* rest = n; rest != nullptr; rest = rest->getNextNodePtr()) {
                    delete rest->getInfo();
                    rest->setInfo(nullptr);
                }
                throw;
            }
            // Checked-out input is not cut by the script; of its answers only the drop remains.
            if (checkOutInput)
                action &= ~(zorSFMethodsFactory::PAGE_NEW_DOCUMENT | zorSFMethodsFactory::PAGE_END_DOCUMENT);
            // Bits the loop does not know append the page like 0.
            action &= zorSFMethodsFactory::PAGE_DROP | zorSFMethodsFactory::PAGE_NEW_DOCUMENT |
                      zorSFMethodsFactory::PAGE_END_DOCUMENT;
            // For pages that are kept: the script's page is finalized first, then the resources it
            // included are bound. A dropped page is finalized without binding.
            auto finish = [&]() {
                sfMethodsFactory->finalizePage();
                if (afpPage != nullptr)
                    afpPage->bindScriptIncludedRes();
            };
            if (action == 0) {
                finish();
                if (!(result == 2 && page->isConstantBack())) {
                    currentDocument->addPage(page, 0);
                    added = true;
                }
            }
            // The drop is handled first and sets page to null. The tests on page below then keep
            // finish() from touching the deleted page through afpPage. A drop also overrides an
            // end-of-document answer, but a new-document answer still counts.
            if (action & zorSFMethodsFactory::PAGE_DROP) {
                sfMethodsFactory->finalizePage();
                delete page;
                n->setInfo(nullptr);
                page = nullptr;
            }
            if (action & zorSFMethodsFactory::PAGE_NEW_DOCUMENT) {
                if (page != nullptr)
                    finish();
                // A new document is cut only if this one already has pages; otherwise the page
                // simply becomes its first. Example: in a list A, B, C, A is added and B answers
                // new document. B and C are held, 2 is returned, and the next pull starts with
                // them; C is not put to the script here.
                if (currentDocument->getPageCount() > 0) {
                    // Only the pages of the list not yet in the document
                    // wait for the next one: a page added here belongs to
                    // this document alone.
                    zorLinkedList<zorPage>* held = new zorLinkedList<zorPage>(false);
                    for (zorNode<zorPage>* m = n; m != nullptr; m = m->getNextNodePtr())
                        if (m->getInfo() != nullptr) {
                            held->add(m->getInfo());
                            m->setInfo(nullptr);
                        }
                    deletePendingPages();
                    pendingPages = held;
                    return 2;
                }
                if (page != nullptr) {
                    currentDocument->addPage(page, 0);
                    added = true;
                }
            }
            // The page may have been added just above as the first of its document; added prevents
            // a second finish() and a second addPage.
            if ((action & zorSFMethodsFactory::PAGE_END_DOCUMENT) && page != nullptr) {
                if (!added) {
                    finish();
                    currentDocument->addPage(page, 0);
                    added = true;
                }
                deletePendingPages();
                // The loop goes on, so later pages of the same list are still handled before the
                // caller cuts.
                result = 4;
            }
        } else {
            currentDocument->addPage(page, 0);
            added = true;
        }
        // The document holds the page now; emptying the node keeps the caller's clean-up after an
        // exception from deleting it.
        if (added)
            n->setInfo(nullptr);
    }
    return result;
}

// ------------------------------------------------------------ skipping

void zorModcaParser::skipDocument(zorStructuredField* first)
{
    zorStructuredField* field = first;
    for (;;) {
        if (field == nullptr)
            field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        field = nullptr;
        switch (id) {
        case kBNG: skipPageGroup(); return;
        case kBPG:
            skipPage();
            if (documentIndexExists)
                return;
            break;
        case kBMO:
            skipOverlay();
            if (documentIndexExists)
                return;
            break;
        case kEDT:
            endDocument();
            parserStatus = STATUS_DOC_END;
            return;
        case kIMM: invokeMediumMap(); break;
        default: unknownSFIId((int)id); break;
        }
    }
}

// The opening BNG has been read by the caller, hence depth 1. The group counts as begun and not
// ended while its fields are read, so input that stops inside leaves it marked open for
// checkSpoolBegEndSFI. Nested groups are passed over with it.
void zorModcaParser::skipPageGroup()
{
    setSFIFound(FOUND_BNG);
    resetSFIFound(FOUND_ENG);
    int depth = 1;
    while (depth > 0) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        if (id == kBNG)
            ++depth;
        else if (id == kENG)
            --depth;
    }
    setSFIFound(FOUND_ENG);
}

// Sets the found bits by hand, in the same begun-then-ended order as skipPageGroup, because the
// page parser that would read the page is bypassed.
void zorModcaParser::skipPage()
{
    setSFIFound(FOUND_BPG);
    resetSFIFound(FOUND_EPG);
    readTo(kEPG);
    setSFIFound(FOUND_EPG);
}

// Same pattern as skipPage, with the overlay's own bits and end field.
void zorModcaParser::skipOverlay()
{
    setSFIFound(FOUND_BMO);
    resetSFIFound(FOUND_EMO);
    readTo(kEMO);
    setSFIFound(FOUND_EMO);
}
