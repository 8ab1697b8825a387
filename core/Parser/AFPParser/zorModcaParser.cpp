/*
 * Pulls documents one after another out of a MO:DCA print stream. parseFirst opens the input and
 * resets all state, and parseNext goes on from there, so it has to come later; both run parse,
 * which fills currentDocument and hands it to the caller. The loops read one structured field at a
 * time, and the handlers take their data from currentField in order. A page is read, given the
 * active medium map, sized, matched with its index entry and added to the document. parserStatus,
 * inPageGroup and the nesting counters survive between pulls, so a pull that stopped after one
 * page resumes inside the same document or group.
 */
#include "zorModcaParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorAFPDocumentIndexParser.h"
#include "zorAFPParserRecords.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalNOP.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorIndexEntries.h"
#include "zorFormDefParser.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorMediumMap.h"
#include "zorLogStream.h"
#include "zorNOP.h"
#include "zorOverlayParser.h"
#include "zorPageParser.h"
#include "zorPtocaPage.h"
#include "zorRes.h"
#include "zorResGroupParser.h"
#include "zorResOverlay.h"
#include "zorResourceNameMapper.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorString.h"
#include "zorTripletParser.h"
#include "zorUtils.h"
#include "zorSFIds.h"

namespace {
// Frees the old string before copying the new one, so text must not point into member. Passing
// null just clears the member.
void replaceText(zorString*& member, const char* text)
{
    delete member;
    member = text != nullptr ? new zorString(text) : nullptr;
}

zorIni* settings()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}

// The type is checked before the static cast, so null and resources of another kind both come back
// as null and callers need only one test.
zorMediumMap* mediumMapOf(zorRes* res)
{
    return res != nullptr && res->getType() == zorRes::RES_MEDIUMMAP ? static_cast<zorMediumMap*>(res)
                                                                      : nullptr;
}

bool isSet(int64_t v) { return v != zorFormDefParser::NOT_SET; }
} // namespace

zorModcaParser::zorModcaParser()
    : moreDocuments(false), inPageGroup(false), formDefParsed(false), edtInPageGroup(false), gcsgid(0), cpgid(0),
      ccsid(0), documentIndexExists(false), sfiFound(0), currentFieldId(0), documentCount(0), pageGroupDepth(0),
      pageGroupNesting(0), currentDocOffset(0), currentPageGroupOffset(0), currentDocument(nullptr),
      pageReader(nullptr), activeMedMapName(nullptr), activeMediumMap(nullptr), runMediumMap(nullptr),
      currentPageGroupName(nullptr),
      currentIndexEntry(nullptr), checkOutInput(false), pendingPages(nullptr)
{
    parserStatus = STATUS_PARSING;
}

// The pool may be gone before this parser, so it is only touched while it exists. Objects the
// parser owns itself are deleted afterwards.
zorModcaParser::~zorModcaParser()
{
    deletePendingPages();
    if (zorGlobalDSPool::hasSingleton()) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        // The AFP index, the NOP store, the page offset and the AFP parsers
        // belong to one input; never this parser's own kind, nor the document
        // index parser, which the kernel deletes itself.
        if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALAFPINDEX)) {
            // After a failed pull nobody claims the entries: the store frees
            // them.
            if (exceptionFlag)
                pool->getGlobalAFPIndex()->setIndexListOwning();
            pool->deleteInstance(zorGlobalDSPool::DS_GLOBALAFPINDEX);
        }
        static const zorGlobalDSPool::zorDSType kinds[] = {
            zorGlobalDSPool::DS_GLOBALNOP,       zorGlobalDSPool::DS_PAGEOFFSET,
            zorGlobalDSPool::DS_AEGPARSER,       zorGlobalDSPool::DS_CHARSETPARSER,
            zorGlobalDSPool::DS_CODEPAGEPARSER,  zorGlobalDSPool::DS_CODEDFONTPARSER,
            zorGlobalDSPool::DS_FORMDEFPARSER,   zorGlobalDSPool::DS_IMIMAGEPARSER,
            zorGlobalDSPool::DS_IOCAPARSER,      zorGlobalDSPool::DS_GOCAPARSER,
            zorGlobalDSPool::DS_OBJECTCONTAINERPARSER, zorGlobalDSPool::DS_OVERLAYPARSER,
            zorGlobalDSPool::DS_PAGEPARSER,      zorGlobalDSPool::DS_PSEGPARSER,
            zorGlobalDSPool::DS_PRESENTATIONTEXTPARSER, zorGlobalDSPool::DS_RESGROUPPARSER,
        };
        for (zorGlobalDSPool::zorDSType kind : kinds)
            pool->deleteInstance(kind);
    }
    delete currentPageGroupName;
    delete activeMedMapName;
    delete currentDocument;
    currentDocument = nullptr;
    // Cleared, not deleted: the page reader came from the pool and went with its kind in the loop
    // above, and the medium maps and the index entry are borrowed as well.
    pageReader = nullptr;
    activeMediumMap = nullptr;
    runMediumMap = nullptr;
    currentIndexEntry = nullptr;
}

void* zorModcaParser::open()
{
    return nullptr;
}

int zorModcaParser::getType()
{
    return 25;
}

// Tests only the lowest bit of the level: 1 and 3 print the trace, 2 does not.
void zorModcaParser::devTrace(const char* edge, const char* routine)
{
    zorIni* ini = settings();
    if (ini != nullptr && (ini->getDevTestLevel() & 1) != 0)
        std::fprintf(pSTDERR, "[ModcaParser]: (%s): %s\n", edge, routine);
}

// The pointer leads into the member and is good only until the group name is replaced.
const char* zorModcaParser::getCurrentPageGroupName() const
{
    return currentPageGroupName != nullptr ? currentPageGroupName->getValue() : nullptr;
}

const char* zorModcaParser::getActiveMedMapName() const
{
    return activeMedMapName != nullptr ? activeMedMapName->getValue() : nullptr;
}

void zorModcaParser::setActiveMedMapName(const char* name)
{
    replaceText(activeMedMapName, name);
}

// The last copy count is reset even when the same map is set again. A null map is stored too and
// leaves nothing to reset.
void zorModcaParser::setActiveMediumMap(zorRes* map)
{
    if (map != activeMediumMap)
        activeMediumMap = map;
    if (zorMediumMap* medium = mediumMapOf(activeMediumMap))
        medium->resetLastCopyCount();
}

// Stores the name first and looks the map up second. If the lookup fails, the name stays, and
// getQualifiedPages tries it again for a later page as long as no map is active.
void zorModcaParser::activateMediumMap(const char* name)
{
    if (name == nullptr)
        return;
    std::string copy(name); // name may be the stored name itself
    setActiveMedMapName(copy.c_str());
    zorRes* map = zorGlobalDSPool::getSingleton()->getGlobalRes()->get(copy.c_str(), zorRes::RES_MEDIUMMAP);
    zorMediumMap* medium = mediumMapOf(map);
    if (medium == nullptr)
        return; // the previous map stays active under the new name
    setActiveMediumMap(medium);
    // Both calls run on each activation, also for the map that is already active. Callers that
    // must not restart a running map compare the names first.
    medium->formMMCOverlayList();
    medium->resetMMPageNr();
}

// Tells whether a pull ends after one page. Without settings it does. Immediate page writing asks
// for it in the other modes too, except the index and cold modes, whose documents have parse
// routes of their own.
bool zorModcaParser::pageWise() const
{
    zorIni* ini = settings();
    if (ini == nullptr)
        return true;
    int mode = ini->getOPFileCreationMode();
    if (mode == zorIni::FCM_PAGE)
        return true;
    return ini->isImmediatePageWrite() && mode != zorIni::FCM_DOC_INDEX && mode != zorIni::FCM_DOC_COLD;
}

// ------------------------------------------------------------ pulls

zorDocument* zorModcaParser::parseFirst(zorVelmora* k)
{
    devTrace("Begin", "parseFirst");
    kernel = k;
    moreDocuments = true;
    initialize();
    // Has to follow initialize, which sets STATUS_PARSING. parse looks for the beginning of a
    // document only when it finds STATUS_DOC_END.
    parserStatus = STATUS_DOC_END;
    parse();
    zorDocument* doc = currentDocument;
    // The caller owns the document from here; without clearing the member, the destructor or the
    // next initialize would delete it a second time.
    currentDocument = nullptr;
    devTrace("End", "parseFirst");
    return doc;
}

// Resumes with the state the last pull left. Null means that an earlier pull ended the input, hit
// a limit or failed. The pull that meets the end still returns its document, which may have no
// pages, so parserStatus has to be asked why it stopped.
zorDocument* zorModcaParser::parseNext(zorVelmora* k)
{
    kernel = k;
    if (!moreDocuments)
        return nullptr;
    devTrace("Begin", "parseNext");
    parse();
    zorDocument* doc = currentDocument;
    currentDocument = nullptr;
    devTrace("End", "parseNext");
    return doc;
}

// Brings a parser that may have read another input back to its start: leftovers are freed first,
// then the run's medium map is applied, the input opened and the page reader fetched. Pages cannot
// be read before this has run, because pageReader is set here.
void zorModcaParser::initialize()
{
    resetUnsupportedWarnings();
    deletePendingPages();
    delete currentDocument;
    currentDocument = nullptr;
    pageCount = 0;
    pageGroupDepth = 0;
    activeMediumMap = nullptr;
    setActiveMedMapName(nullptr);
    // The run's form definition was read before this: its first medium map
    // applies from the first page until an inline form definition or an
    // Invoke Medium Map in the data replaces it.
    if (zorMediumMap* medium = mediumMapOf(runMediumMap)) {
        setActiveMediumMap(medium);
        setActiveMedMapName(medium->getName());
        medium->resetMMPageNr();
    }
    checkOutInput = false;
    // STREAM_CHECKOUT and STREAM_CALLER both use the stream member, but only the first raises
    // checkOutInput, which is cleared just above for all other types.
    switch (streamType) {
    case zorStream::STREAM_BUFFER:
        pmIOStream->openCallersBuffer(parseBuffer, parseBufferLength);
        break;
    case zorStream::STREAM_FILE:
        pmIOStream->open(getFileName(), false);
        break;
    case zorStream::STREAM_CHECKOUT:
        checkOutInput = true;
        pmIOStream->open(stream);
        break;
    case zorStream::STREAM_CALLER:
        pmIOStream->openCallersStream(stream);
        break;
    default:
        break;
    }
    pmIOStream->setSpoolStream(true);
    formDefParsed = false;
    // The page reader comes from the pool and may have served an earlier input, so its count
    // starts again at 0 and it gets this parser's method factory.
    pageReader = zorGlobalDSPool::getSingleton()->getPageParser();
    pageReader->setPageCount(0);
    pageReader->setSFMethodsFactory(sfMethodsFactory);
    currentPageGroupOffset = 0;
    replaceText(currentPageGroupName, nullptr);
    parserStatus = STATUS_PARSING;
    documentCount = 0;
    documentSinceResourceGroup = false;
    edtInPageGroup = false;
    inPageGroup = false;
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
    sfiFound = 0;
    pageGroupNesting = 0;
    currentIndexEntry = nullptr;
}

// Creates the document before reading, because handlers such as addCheckoutIndex and addPageList
// write into currentDocument. End of input and the page and document limits arrive as exceptions
// of type INFO and become a parserStatus here.
void zorModcaParser::parse()
{
    mediumMapInvoked = false;
    const char* inputName = getFileName();
    if (inputName != nullptr) {
        char* shortName = zorUtils::getFileNameOnly(inputName, false);
        currentDocument = new zorDocument(shortName, 2);
        delete[] shortName;
        currentDocument->setInputFilename(inputName);
    } else {
        currentDocument = new zorDocument();
    }
    try {
        zorStructuredField* first = nullptr;
        // Only after a finished document is the next beginning searched. After a page-wise return
        // the status is STATUS_PAGE_READY, so this is passed over and reading goes on in the same
        // document with first left null.
        if (parserStatus == STATUS_DOC_END)
            first = parseTillBDT();
        // Must be set before parseOneDoc runs: that method returns at once when it still sees
        // STATUS_PAGE_READY from the previous pull.
        parserStatus = STATUS_PARSING;
        // The identifiers were kept in members when the Begin Document was read, so each page-wise
        // pull can give them to its own zorDocument.
        currentDocument->setGCSGID(gcsgid);
        currentDocument->setCPGID(cpgid);
        currentDocument->setCCSID(ccsid);
        zorIni* ini = settings();
        int mode = ini != nullptr ? ini->getOPFileCreationMode() : zorIni::FCM_DOC;
        // The cold mode takes the indexed route only with automatic splitting; otherwise it has a
        // route of its own. The remaining modes, page mode included, use parseOneDoc.
        if (mode == zorIni::FCM_DOC_INDEX || (mode == zorIni::FCM_DOC_COLD && ini->isAutoSplit()))
            parseIndexedDocument(first);
        else if (mode == zorIni::FCM_DOC_COLD)
            parseSFDocument(first);
        else
            parseOneDoc(first);
    } catch (zorException* e) {
        // An exception can leave pageGroup at any depth, so the open-group mark is dropped before
        // the cause is looked at.
        inPageGroup = false;
        mediumMapInvoked = false;
        int code = e->getErrorCode();
        zorException::Type type = e->getExceptionType();
        if (type == zorException::TYPE_INFO && (code == 1 || code == 22 || code == 199) && scriptLoop())
            initializeScriptDocument();
        // Codes 1 and 199 both end the input, but it counts as a proper end only if the begins met
        // have their ends. An input that stops after a Begin Document without an End Document
        // gives STATUS_ERROR and a new exception with MISSING_END_DOCUMENT.
        if (type == zorException::TYPE_INFO && (code == 1 || code == 199)) {
            int structure = checkSpoolBegEndSFI();
            moreDocuments = false;
            if (structure != 0) {
                parserStatus = STATUS_ERROR;
                delete e;
                throw new zorException(__FILE__, __LINE__, structure, zorException::SEVERITY_ERROR, true,
                                       inputName != nullptr ? inputName : "");
            }
            parserStatus = STATUS_END_OF_INPUT;
            // Only code 1 prints an end message; 199 ends the input silently.
            if (code == 1 && !zorGlobalDSPool::isQuietMode()) {
                if (inputName != nullptr && std::strcmp(inputName, "stdin") == 0)
                    std::fprintf(pSTDERR, "End of processing Stdin \n");
                else if (inputName != nullptr)
                    std::fprintf(pSTDERR, "End of File - %s\n", inputName);
                else
                    std::fprintf(pSTDERR, "End of File.\n");
            }
            delete e;
        } else if (type == zorException::TYPE_INFO && code == 22) {
            parserStatus = STATUS_PAGE_LIMIT;
            moreDocuments = false;
            delete e;
        } else if (type == zorException::TYPE_INFO && code == 83) {
            parserStatus = STATUS_DOC_LIMIT;
            moreDocuments = false;
            delete e;
        } else if (type == zorException::TYPE_INFO) {
            exceptionFlag = true;
            parserStatus = STATUS_ERROR;
            moreDocuments = false;
            // Rethrows the same pointer, so e must not be deleted here. The branches that swallow
            // the exception delete it themselves.
            throw;
        } else if (type == zorException::TYPE_WARNING) {
            // A warning ends this pull only. moreDocuments stays set, so the next parseNext reads
            // on from where the stream stands.
            delete e;
        } else {
            moreDocuments = false;
            parserStatus = STATUS_ERROR;
            throw;
        }
    }
    mediumMapInvoked = false;
}

// Returns 0 or the error code to raise. The outermost structure seen decides, in the order
// document, page group, page, overlay: with BDT, EDT and BPG found but no EPG, the result is 0.
// beginDocument clears FOUND_EDT, so it is the last document that must have its end.
int zorModcaParser::checkSpoolBegEndSFI()
{
    if ((sfiFound & (FOUND_BDT | FOUND_BNG | FOUND_BPG | FOUND_BMO)) == 0)
        return zorException::NO_VALID_SPOOL_BEGIN;
    if (sfiFound & FOUND_BDT)
        return (sfiFound & FOUND_EDT) ? 0 : zorException::MISSING_END_DOCUMENT;
    if (sfiFound & FOUND_BNG)
        return (sfiFound & FOUND_ENG) ? 0 : zorException::MISSING_END_PAGE_GROUP;
    if (sfiFound & FOUND_BPG)
        return (sfiFound & FOUND_EPG) ? 0 : zorException::MISSING_END_PAGE;
    return (sfiFound & FOUND_EMO) ? 0 : zorException::MISSING_END_OVERLAY;
}

// ------------------------------------------------------------ documents

zorStructuredField* zorModcaParser::parseTillBDT()
{
    // Leaves in two ways. After a BDT it returns null, as that field is used up; a group, page or
    // overlay without a BDT is returned so that parseOneDoc can handle it as its first field.
    // There is no test for the end of input: that comes as an exception, which parse catches.
    for (;;) {
        zorStructuredField* field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        currentFieldId = (int)id;
        switch (id) {
        case kBDI:
            documentIndex();
            break;
        case kBPF:
            // The print file wraps its resource group and documents: its
            // begin and end carry nothing a document needs.
            beginOrEndField("BPF", "Begin Print File", 0x10F);
            break;
        case kEPF:
            beginOrEndField("EPF", "End Print File", 0x02);
            endPrintFile();
            break;
        case kBDT:
            beginDocument();
            return nullptr;
        case kBNG:
        case kBPG:
        case kBMO:
            // Without a BDT the first group, page or overlay marks the start of the document, and
            // the offsets used for index lookups count from here.
            currentDocOffset = pmIOStream->getCurrentFileOffset();
            documentSinceResourceGroup = true;
            return field;
        case kBRG:
            // A resource group after a document begins the next print file
            // of a concatenated input (one without BPF and EPF).
            if (documentSinceResourceGroup)
                endPrintFile();
            // Comes after the release above; the other way round, the resources of the new group
            // would be released together with the old ones.
            zorGlobalDSPool::getSingleton()->getResGroupParser()->parse(currentField);
            break;
        case kIMM:
            invokeMediumMap();
            break;
        default:
            unknownSFIId((int)id);
            break;
        }
    }
}

void zorModcaParser::endPrintFile()
{
    // Its documents are written by now: the images and objects of its
    // resource group are no longer asked for, and a print file after it
    // brings its own.
    documentSinceResourceGroup = false;
    zorGlobalDSPool::getSingleton()->getGlobalRes()->releasePrintFileResources();
}

void zorModcaParser::beginDocument()
{
    currentDocOffset = pmIOStream->getCurrentFileOffset();
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BDT", "Begin Document", name);
    ++level;
    // The field is consumed in order: the name, two reserved bytes, then triplets. Each part is
    // read only if bytes are left, so a BDT holding just its name is accepted. Reserved bytes
    // other than zero are logged and otherwise ignored.
    if (bytesLeft(currentField) > 1) {
        unsigned char reserved[2];
        currentField->getChars(reinterpret_cast<char*>(reserved), 2);
        if ((reserved[0] != 0 || reserved[1] != 0) && pmLogStream != nullptr &&
            (pmLogStream->logLevel & ZOR_LOG_DETAIL) != 0)
            pmLogStream->logInfo((unsigned long)currentField->getLastDataFileOffset(),
                                 "Warning! Illegal reserved Bytes");
    }
    if (bytesLeft(currentField) > 0) {
        zorTripletParser* decoder = tripletDecoder();
        long mandatory = 0;
        long optional = 0x10F;
        decoder->parse(mandatory, optional, currentField);
        gcsgid = decoder->getGCSGID();
        cpgid = decoder->getCPGID();
        ccsid = decoder->getCCSID();
        // Names left in the decoder would be taken for those of a later field: beginPageGroup asks
        // for the replacing name even when its own field has no triplets.
        decoder->setReplaceFirstGID(nullptr);
        decoder->setResourceName(nullptr);
    }
    // A begin sets its own flag and clears that of its end, so the end of an earlier document
    // cannot stand in for the end of this one.
    setSFIFound(FOUND_BDT);
    resetSFIFound(FOUND_EDT);
    documentSinceResourceGroup = true;
    // The document's index entries are its own: those of the document
    // before (written by now) would answer for its page groups of the same
    // name, and a print file of many documents would keep them all.
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
    currentIndexEntry = nullptr;
    addCheckoutIndex();
}

// Gives the document the name and value pairs that came with the input stream's state. Does
// nothing when the stream has no state; a pair without a name is skipped, one without a value is
// kept.
void zorModcaParser::addCheckoutIndex()
{
    zorStreamState* state = pmIOStream->getState();
    if (state == nullptr || currentDocument == nullptr)
        return;
    for (_vmr_AttributeKeyValue* pair = state->getIndexList(); pair != nullptr; pair = pair->next) {
        if (pair->name == nullptr)
            continue;
        zorAttributeElement* attribute = zorAttributeElement::named(pair->name, pair->value);
        std::string name(pair->name);
        // The translation works in place, so it is done on copies and the strings in the stream
        // state stay as they are.
        zorUtils::reverseXlateData(reinterpret_cast<unsigned char*>(&name[0]), (int)name.size());
        attribute->setEBCDICName(name.data(), (long)name.size());
        if (pair->value != nullptr) {
            std::string value(pair->value);
            zorUtils::reverseXlateData(reinterpret_cast<unsigned char*>(&value[0]), (int)value.size());
            attribute->setEBCDICValue(value.data(), (long)value.size());
        }
        // A result other than 0 means the document did not take the attribute, which then still
        // belongs to this method.
        if (currentDocument->addIndex(attribute) != 0)
            delete attribute;
    }
}

// The level is kept from falling below 0 when an EDT comes without a BDT. An EDT too short for its
// 8-byte name is logged, for instance as "expected 8, exist 3 only", but it still sets FOUND_EDT
// and ends the document.
void zorModcaParser::endDocument()
{
    if (level > 0)
        --level;
    if (bytesLeft(currentField) < 8) {
        long present = bytesLeft(currentField);
        if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
            logStructuredField("EDT", "End Document", "");
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            log->logInfo("Warning! Insufficient data for SFI name, expected 8, exist %d only", (int)present);
    } else {
        beginOrEndField("EDT", "End Document", 0x02);
    }
    setSFIFound(FOUND_EDT);
}

// Picks up an open group before reading at document level. The loop at the top is needed for
// nested groups: if the last pull stopped inside the inner of two groups, the first pageGroup call
// ends at the inner ENG with inPageGroup still set, and the next call reads the rest of the outer
// group.
void zorModcaParser::parseOneDoc(zorStructuredField* first)
{
    // A page-wise return may have left a page group open: go on with it.
    while (inPageGroup && !edtInPageGroup && parserStatus != STATUS_PAGE_READY)
        pageGroup();
    // pageGroup only noted the EDT and left it in currentField, so endDocument can still read its
    // name here.
    if (edtInPageGroup) {
        // The EDT ended the document inside a group: the next document
        // starts with no open group.
        endDocument();
        parserStatus = STATUS_DOC_END;
        inPageGroup = false;
        edtInPageGroup = false;
        pageGroupNesting = 0;
        pageGroupDepth = 0;
        replaceText(currentPageGroupName, nullptr);
        currentPageGroupOffset = 0;
        currentIndexEntry = nullptr;
        return;
    }
    if (parserStatus == STATUS_PAGE_READY)
        return;
    // Set only for a document without a BDT. It is used in the first round and then cleared, so
    // that later rounds read from the stream.
    zorStructuredField* field = first;
    for (;;) {
        if (field == nullptr)
            field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        currentFieldId = (int)id;
        field = nullptr;
        switch (id) {
        case kBPG:
        case kBMO: {
            zorLinkedList<zorPage>* pages = id == kBPG ? pageParser() : overlayParser();
            addPageList(pages);
            // The list does not own its pages, so deleting it leaves those the document took. It
            // is null for a page that was left out, which both calls accept.
            delete pages;
            // The pull also ends when the page was left out or empty, so it can return a document
            // that has no page.
            if (pageWise()) {
                parserStatus = STATUS_PAGE_READY;
                return;
            }
            break;
        }
        case kBNG:
            pageGroup();
            // A page returned, or an EDT inside the group: the check at the
            // top hands the page over or ends the document.
            if (edtInPageGroup || parserStatus == STATUS_PAGE_READY)
                return parseOneDoc(nullptr);
            // The group is complete and the status is not STATUS_DOC_END, so the next pull goes on
            // behind the ENG in the same document.
            if (pageWise())
                return;
            break;
        case kIMM:
            invokeMediumMap();
            break;
        case kEDT:
            endDocument();
            parserStatus = STATUS_DOC_END;
            return;
        case kBRG:
            zorGlobalDSPool::getSingleton()->getResGroupParser()->parse(currentField);
            break;
        case kBDI:
            documentIndex();
            break;
        case kTLE:
            // The tag is indexed although it stands outside a page group; the warnings do not stop
            // the parse.
            processTagLogicalElement();
            if (!zorGlobalDSPool::isQuietMode())
                std::fprintf(pSTDERR, "Warning! Unexpected SFType ID : 0x%x==>TLE - Tag Logical Element\n", id);
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
                log->logInfo("Warning! Unexpected SFType ID : 0x%x==>TLE - Tag Logical Element", id);
            break;
        default:
            docUnknownId((int)id);
            break;
        }
    }
}

// Only a result of 0 raises the flag that makes pageGroup look for an index entry; any other
// result leaves it as it was.
void zorModcaParser::documentIndex()
{
    zorAFPDocumentIndexParser* index = zorGlobalDSPool::getSingleton()->getDocumentIndexParser();
    if (index->parse(currentField) == 0)
        documentIndexExists = true;
}

// Reads the end field too, so the next read starts behind the skipped object. If the end never
// comes, the exception at the end of input leaves the loop.
void zorModcaParser::readTo(unsigned int endId)
{
    while (getSFIBlock()->getSFTypeID() != endId) {
    }
}

void zorModcaParser::docUnknownId(int id)
{
    unknownSFIId(id);
}

// ------------------------------------------------------------ page groups

void zorModcaParser::pageGroup()
{
    // When inPageGroup is false, the BNG was just read and is still in currentField, so the group
    // is begun. When it is true, an earlier call stopped inside the group and only the reading
    // goes on; beginning it again would count it twice.
    if (!inPageGroup) {
        ++pageGroupNesting;
        beginPageGroup();
        if (documentIndexExists)
            checkPageGroupIndexed();
        inPageGroup = true;
    }
    while (!edtInPageGroup) {
        zorStructuredField* field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        currentFieldId = (int)id;
        switch (id) {
        case kTLE:
            processTagLogicalElement();
            break;
        case kBNG:
            // Cleared so that the nested call treats the BNG just read as a new group instead of
            // resuming this one.
            inPageGroup = false;
            pageGroup();
            if (edtInPageGroup)
                return;
            inPageGroup = true;
            // A finished page has to get out through all nested calls before parseOneDoc can
            // return it. inPageGroup is set again first, so the next pull finds the group open.
            if (parserStatus == STATUS_PAGE_READY)
                return;
            break;
        case kBPG: {
            zorLinkedList<zorPage>* pages = pageParser();
            addPageList(pages);
            delete pages;
            if (pageWise()) {
                parserStatus = STATUS_PAGE_READY;
                return;
            }
            break;
        }
        case kEDT:
            if (pageGroupNesting > 0) {
                // Stops the groups at all levels; parseOneDoc then ends the document and resets
                // the counters, since the missing ENG fields will not come.
                edtInPageGroup = true;
                if (!zorGlobalDSPool::isQuietMode())
                    std::fprintf(pSTDERR, "Warning! EDT occurs within nested pagegroup at level %d\n",
                                 pageGroupNesting);
                if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_SF))
                    log->logInfo("Warning! EDT occurs within nested pagegroup at level %d", pageGroupNesting);
            }
            return;
        case kENG: {
            endPageGroup();
            // With two groups open, the inner ENG takes the count from 2 to 1 and inPageGroup
            // stays set for the outer one. Only the ENG that finds 1 closes the outermost group.
            int was = pageGroupNesting--;
            if (was == 1)
                inPageGroup = false;
            return;
        }
        case kIMM:
            invokeMediumMap();
            break;
        default:
            docUnknownId((int)id);
            break;
        }
    }
}

void zorModcaParser::beginPageGroup()
{
    // Counted from the start of the document: a group met at 5200 in a document that starts at
    // 5000 has offset 200. checkPageGroupIndexed searches by this value first.
    long offset = pmIOStream->getCurrentFileOffset() - currentDocOffset;
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BNG", "Begin Named Page Group", name);
    zorTripletParser* decoder = tripletDecoder();
    if (bytesLeft(currentField) > 0) {
        decoder->resetMediumMapName();
        long mandatory = 0;
        long optional = 0x103;
        decoder->parse(mandatory, optional, currentField);
        decoder->setResourceName(nullptr);
    }
    // The name from the triplets is copied before the decoder's own is cleared. It wins over the
    // 8-character field name, which serves only when there is none.
    std::string fqn = decoder->getReplaceFirstGID() != nullptr ? decoder->getReplaceFirstGID() : "";
    decoder->setReplaceFirstGID(nullptr);
    // Only the outermost group sets the offset and the name, so tags inside nested groups are
    // filed under the outer group.
    if (++pageGroupDepth == 1) {
        currentPageGroupOffset = offset;
        replaceText(currentPageGroupName, fqn.empty() ? name : fqn.c_str());
    }
    const char* medium = decoder->getMediumMapName();
    if (medium[0] != '\0') {
        // The active map is left alone when the group names it again, because activating it would
        // restart its page number.
        const char* active = getActiveMedMapName();
        if (active == nullptr || !zorUtils::areStringsEqual(active, medium))
            activateMediumMap(medium);
    }
    setSFIFound(FOUND_BNG);
    resetSFIFound(FOUND_ENG);
}

void zorModcaParser::endPageGroup()
{
    beginOrEndField("ENG", "End Named Page Group", 0x02);
    if (--pageGroupDepth <= 0) {
        pageGroupDepth = 0;
        // Written page by page, the group's pages have gone out by now with
        // its index entry; only an output script may still ask the document
        // for its entries. A long document keeps no entry of every group.
        zorIni* ini = settings();
        if (pageWise() && (ini == nullptr || ini->getOutputFormat() != zorIni::OUT_HTML))
            zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->dropDocIndex(getCurrentPageGroupName(),
                                                                                OBJECT_PAGE_GROUP);
        // Must come after dropDocIndex, which finds the entry by this name.
        replaceText(currentPageGroupName, nullptr);
        currentPageGroupOffset = 0;
        currentIndexEntry = nullptr;
    }
    setSFIFound(FOUND_ENG);
}

// Looks for the group by its offset, then by its name. An entry that is found moves from the store
// into the document's list, and its medium map becomes active unless it already is. The result
// tells whether there was an entry.
bool zorModcaParser::checkPageGroupIndexed()
{
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    zorPagePageGroupIndex* entry = index->getAFPIndex(currentPageGroupOffset);
    if (entry == nullptr)
        entry = index->getAFPIndex(getCurrentPageGroupName(), OBJECT_PAGE_GROUP);
    if (entry == nullptr)
        return false;
    // remove is given no entry, so it has to stay directly behind the lookup that found it. From
    // here until addDocIndex the entry belongs to nobody else.
    index->remove();
    index->setDocIndexList(nullptr);
    index->addDocIndex(entry);
    if (index->getDocIndexList() == nullptr || index->getDocIndexList()->getLast()->getInfo() != entry) {
        delete entry; // an entry without attributes has no place in the list
        return true;
    }
    // Tags that follow in this group are added to the stored entry instead of starting a second
    // one.
    currentIndexEntry = entry;
    zorIndexElement* element = entry->getIndexElement();
    const char* medium = element != nullptr ? element->getMediumMapName() : nullptr;
    if (medium != nullptr) {
        const char* active = getActiveMedMapName();
        if (active == nullptr || !zorUtils::areStringsEqual(active, medium))
            activateMediumMap(medium);
    }
    return true;
}

// ------------------------------------------------------------ pages

bool zorModcaParser::countPage(const char* what)
{
    // Pages left out are counted too, so page numbers follow the input. The count goes up before
    // the limit is checked, so the check includes this page.
    ++pageCount;
    checkUserReqPages();
    zorIni* ini = settings();
    bool shown = true;
    bool skipped = false;
    int startingDocument = ini != nullptr ? ini->getStartDocumentID() : -1;
    // Affects the message only, not whether the page is read: with a starting document of 3, pages
    // are announced once documentCount has reached 2.
    if (startingDocument > 0)
        shown = documentCount >= startingDocument - 1;
    if (ini != nullptr && ini->isPageLeftOut(pageCount)) {
        shown = false;
        skipped = true;
    }
    if (shown) {
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Parsing %s %ld\n", what, pageCount);
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
            log->logInfo("Parsing %s %ld", what, pageCount);
    }
    return !skipped;
}

zorLinkedList<zorPage>* zorModcaParser::pageParser()
{
    if (!countPage("Page")) {
        readTo(kEPG);
        return nullptr;
    }
    zorPtocaPage* page = pageReader->readPage(currentField);
    // An Invoke Medium Map counts as new only up to the next page that is read.
    mediumMapInvoked = false;
    return getQualifiedPages(page);
}

zorLinkedList<zorPage>* zorModcaParser::overlayParser()
{
    // An overlay met at document level is a page of its own that includes
    // the overlay.
    bool shown = countPage("Overlay");
    long offset = pmIOStream->getCurrentFileOffset() - currentDocOffset;
    if (!shown) {
        // The overlay reader does not run for a skipped overlay, so the begin and end are noted
        // here; checkSpoolBegEndSFI would otherwise miss them at the end of input.
        setSFIFound(FOUND_BMO);
        resetSFIFound(FOUND_EMO);
        readTo(kEMO);
        setSFIFound(FOUND_EMO);
        return nullptr;
    }
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorOverlayParser* reader = pool->getOverlayParser();
    reader->setLevelToShift(0);
    zorResOverlay* overlay = reader->parse(currentField);
    // The reader is shared through the pool, so the shift is put back to 2 for overlays read
    // elsewhere.
    reader->setLevelToShift(2);
    if (overlay == nullptr)
        return nullptr;
    // The include below refers to the overlay by name alone, so a nameless one gets a unique name
    // first.
    if (overlay->getName() == nullptr || overlay->getName()[0] == '\0') {
        char unique[16];
        overlay->setName(getUniqueOvlId(unique));
    }
    std::string name(overlay->getName());
    overlay->setPhysicalName(name.c_str());
    overlay->setFound(true);
    overlay->setInline(true);
    zorIncludedRes* include =
        new zorIncludedRes(_zorFloatPoint{0, 0}, nullptr, name.c_str(), zorRes::RES_OVERLAY);
    include->setContainerType(zorGraphicObject::MEDIA_PAGE);
    zorPtocaPage* page = new zorPtocaPage();
    page->setPageOffset(offset);
    page->setName(name.c_str());
    // The page has no descriptor of its own and takes units, resolution and size from the overlay,
    // which the include places at 0,0 so that it fills the page.
    page->setUnitBase(overlay->getUnitBase());
    page->setResolution(overlay->getResolution());
    page->setWidth(overlay->getWidth());
    page->setHeight(overlay->getHeight());
    page->setPresentationSize(overlay->getPresentationSize());
    // The overlay is stored before the page is applied to a medium map and sized, because the page
    // reaches it only through its name.
    pool->getGlobalRes()->add(overlay);
    page->addInclRes(include);
    return getQualifiedPages(page);
}

zorLinkedList<zorPage>* zorModcaParser::getQualifiedPages(zorPtocaPage* page)
{
    if (page == nullptr)
        return nullptr;
    page->setParseId((unsigned int)pageCount);
    // Built as a list that does not own its pages: they go on to the document, or are deleted one
    // by one below.
    zorLinkedList<zorPage>* list = new zorLinkedList<zorPage>(false);
    list->add(page);
    // The name may have been set when its map was not yet known, so it is looked up again here.
    if (activeMediumMap == nullptr && getActiveMedMapName() != nullptr)
        activateMediumMap(getActiveMedMapName());
    page->setActiveMediumMapName(getActiveMedMapName());
    sizePages(list, (float)page->getResolution());
    zorIni* ini = settings();
    if (ini != nullptr && ini->isSkipPage() && ini->getSkipObjSize() != 0 && page->isEmpty()) {
        // The list holds page itself, so this loop frees it as well. The skipped page keeps its
        // number, as pageCount is not taken back.
        for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr())
            delete n->getInfo();
        delete list;
        return nullptr;
    }
    return list;
}

// Sets the medium size of each page in dots, from the active medium map or, without one, from the
// form definition. Units are given per 10 inches: 14400 makes 1440 per inch, so at resolution 360
// the scale is 0.25 and a width of 12240 becomes 3060 dots. Units of 0 leave scale and base size
// at 0, and only the page's own medium size counts.
void zorModcaParser::sizePages(zorLinkedList<zorPage>* list, float resolution)
{
    float baseWidth = 0;
    float baseHeight = 0;
    float scale = 0;
    zorMediumMap* medium = mediumMapOf(activeMediumMap);
    if (medium != nullptr) {
        medium->apply(list->getFirst()->getInfo(), list);
        float units = medium->getXmUnits() / 10.0f;
        if (units > 0) {
            scale = resolution / units;
            baseWidth = medium->getXmSize();
            baseHeight = medium->getYmSize();
        }
    } else {
        zorFormDefParser* formDef = zorGlobalDSPool::getSingleton()->getFormDefParser();
        int ox = 0;
        int oy = 0;
        formDef->getPageOffset(ox, oy);
        // The form definition is used only if both offsets were given. They are scaled like the
        // size: at a scale of 0.25 an offset of 720 becomes 180 dots.
        if (isSet(ox) && isSet(oy)) {
            float units = formDef->getXmUnits() / 10.0f;
            if (units > 0) {
                baseWidth = formDef->getXmSize();
                baseHeight = formDef->getYmSize();
                scale = resolution / units;
                if (zorMedia* media = dynamic_cast<zorMedia*>(list->getFirst()->getInfo()))
                    media->setMediumOffsetPosition((int)(ox * scale), (int)(oy * scale));
            }
        }
    }
    // Media larger than 22 inches are taken for a wrong size.
    const float longest = 22 * resolution;
    float mw = 0;
    float mh = 0;
    for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPage* page = n->getInfo();
        zorMedia* media = dynamic_cast<zorMedia*>(page);
        if (media == nullptr)
            continue;
        media->bind();
        float w = (float)media->getWidth();
        float h = (float)media->getHeight();
        tagSIZE offset = media->getMediumOffsetPosition();
        bool placed = isSet(offset.cx) && isSet(offset.cy);
        // Takes the larger of the form's size and the size the page already carries, for each
        // direction by itself.
        float width = std::max(baseWidth * scale, page->getMediumWidth());
        float height = std::max(baseHeight * scale, page->getMediumHeight());
        if (width >= 1 && height >= 1 && width <= longest && height <= longest) {
            mw = (float)(int64_t)width;
            mh = (float)(int64_t)height;
            // A page moved by its offset must still fit: with a medium width of 3060, an offset of
            // 180 and a page width of 3000, the medium grows to 3180.
            if (placed) {
                mw = std::max(mw, offset.cx + w);
                mh = std::max(mh, offset.cy + h);
            }
        } else if (width < 1 && height == 0 && isSet((int64_t)baseWidth) &&
                   isSet((int64_t)baseHeight) && medium != nullptr) {
            // The medium map gave no usable size, so the medium is made just large enough for the
            // page at its offset.
            if (placed) {
                mw = offset.cx + w;
                mh = offset.cy + h;
            }
        } else {
            // A size outside the accepted range leaves the page's medium size as it was.
            continue;
        }
        page->setMediumWidth(mw);
        page->setMediumHeight(mh);
    }
}

// Null is allowed and gives -1, so callers can pass on the result for a page that was left out.
int zorModcaParser::addPageList(zorLinkedList<zorPage>* list)
{
    if (list == nullptr)
        return -1;
    for (zorNode<zorPage>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPage* page = n->getInfo();
        if (zorPtocaPage* afpPage = dynamic_cast<zorPtocaPage*>(page))
            checkPageIndexed(afpPage);
        // The document did not take the page, so it is deleted here; the index lookup comes before
        // this and never sees a deleted page.
        if (!currentDocument->addPage(page, 0))
            delete page;
    }
    return 0;
}

// Works like the lookup for groups: the offset first, as it still tells pages apart when names
// repeat, then the name. The entry leaves the store and goes to the page.
bool zorModcaParser::checkPageIndexed(zorPtocaPage* page)
{
    if (page == nullptr)
        return false;
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    zorPagePageGroupIndex* entry = index->getAFPIndex((long)page->getPageOffset());
    if (entry == nullptr)
        entry = index->getAFPIndex(page->getName(), OBJECT_PAGE);
    if (entry == nullptr)
        return false;
    index->remove();
    page->addIndex(entry);
    return true;
}

// ------------------------------------------------------------ fields

void zorModcaParser::invokeMediumMap()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IMM", "Invoke Medium Map", name);
    if (bytesLeft(currentField) > 0) {
        long mandatory = 0;
        long optional = 0x01;
        tripletDecoder()->parse(mandatory, optional, currentField);
    }
    // Not compared with the active name, unlike in beginPageGroup: invoking the same map again
    // restarts it.
    activateMediumMap(name);
    mediumMapInvoked = true;
}

// Files the tag under one index entry. A tag that names an object goes to the current entry if it
// names the open group, else to a stored or current entry of that name; a tag without a name goes
// to the open group, or outside any group to a nameless entry. If none fits, a new entry is made,
// which gathers the tags after it.
void zorModcaParser::processTagLogicalElement()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("TLE", "Tag Logical Element", nullptr);
    zorAttributeElement* attribute = decodeTagLogicalElement();
    if (attribute == nullptr)
        return;
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    const char* group = getCurrentPageGroupName();
    std::string named = attribute->getIndexedObjectName() != nullptr ? attribute->getIndexedObjectName() : "";
    ObjectType kind = attribute->getIndexedObjectType();
    auto sameName = [](zorPagePageGroupIndex* entry, const char* name) {
        return entry != nullptr && entry->getIndexedObjectName() != nullptr && name != nullptr &&
               zorUtils::areStringsEqual(entry->getIndexedObjectName(), name);
    };
    auto newEntry = [&](const char* name, ObjectType type, bool check) {
        currentIndexEntry = new zorPagePageGroupIndex(name, type);
        // The attribute goes in before the entry is listed, because the list does not take an
        // entry without attributes.
        currentIndexEntry->addAttribute(attribute, check);
        index->addDocIndex(currentIndexEntry);
    };
    if (!named.empty()) {
        if (group != nullptr && zorUtils::areStringsEqual(named.c_str(), group)) {
            if (currentIndexEntry != nullptr)
                currentIndexEntry->addAttribute(attribute, true);
            else
                newEntry(named.c_str(), kind, false);
        } else if (zorPagePageGroupIndex* stored = index->getAFPIndex(named.c_str(), kind)) {
            currentIndexEntry = stored;
            stored->addAttribute(attribute, true);
        } else if (sameName(currentIndexEntry, named.c_str())) {
            currentIndexEntry->addAttribute(attribute, true);
        } else {
            newEntry(named.c_str(), kind, false);
        }
    } else if (group != nullptr) {
        // In group G1 the first nameless tag creates the entry G1, and the second finds it here
        // and is added to it.
        if (sameName(currentIndexEntry, group))
            currentIndexEntry->addAttribute(attribute, true);
        else
            newEntry(group, OBJECT_PAGE_GROUP, false);
    } else if (currentIndexEntry != nullptr && currentIndexEntry->getIndexedObjectName() == nullptr) {
        currentIndexEntry->addAttribute(attribute, true);
    } else {
        newEntry(nullptr, OBJECT_PAGE_GROUP, false);
    }
}

// ------------------------------------------------------------ NOPs

void zorModcaParser::noOperation(_NoOperationData**)
{
    // The base class fills this local record and the caller's argument is not used.
    // processNoOperationData deals with the text and the bytes, so only the record itself is left
    // to delete.
    _NoOperationData* record = nullptr;
    zorAFPParser::noOperation(&record);
    if (record == nullptr)
        return;
    processNoOperationData(record);
    delete record;
}

// Each path frees text and raw or hands them over, and clears the pointers it used, because the
// caller deletes the record afterwards. The text becomes an alias for the resource name mapper or
// a NOP in the global store.
void zorModcaParser::processNoOperationData(_NoOperationData* record)
{
    if (record == nullptr)
        return;
    if (record->text == nullptr) {
        delete[] record->raw;
        record->raw = nullptr;
        return;
    }
    zorIni* ini = settings();
    if (ini != nullptr && ini->isZORNOP() && std::strstr(record->text, "ZOR,M") != nullptr) {
        // An alias record: the prefix and one separator, then
        // "resource=alias" (in use) or "resource#alias" (not in use).
        std::string entry = std::strlen(record->text) > 6 ? record->text + 6 : "";
        // A separator at position 0 means that the resource name is missing and counts as none
        // found. The '#' is tried only when '=' gave nothing.
        size_t separator = entry.find('=');
        if (separator == std::string::npos || separator == 0)
            separator = entry.find('#');
        if (separator == std::string::npos || separator == 0) {
            if (!zorGlobalDSPool::isQuietMode())
                std::fprintf(pSTDERR, "Warning! Alias record without '=' or '#' ignored: %s\n", record->text);
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
                log->logInfo("Warning! Alias record without '=' or '#' ignored: %s", record->text);
        } else {
            // stripSpaces changes its text in place and needs the closing zero, hence the buffer.
            // Only the resource name is stripped: "ZOR,M,F1  =F2" leaves "F1  =F2" with the
            // separator at 4, and the mapper receives "F1=F2".
            std::vector<char> key(entry.begin(), entry.begin() + (long)separator);
            key.push_back('\0');
            zorUtils::stripSpaces(key.data());
            std::string text = std::string(key.data()) + entry.substr(separator);
            zorGlobalDSPool::getSingleton()->getResourceNameMapper()->addAliasRecord(text.c_str());
        }
        delete[] record->text;
        record->text = nullptr;
        delete[] record->raw;
        record->raw = nullptr;
        return;
    }
    zorNOP* nop = new zorNOP(record->text);
    nop->setEBCDICValue(reinterpret_cast<char*>(record->raw), record->length);
    record->raw = nullptr; // the NOP took the bytes over
    zorGlobalDSPool::getSingleton()->getGlobalNOP()->add(nop);
    delete[] record->text;
    record->text = nullptr;
}
