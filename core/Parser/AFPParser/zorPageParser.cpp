/*
 * Builds one zorPtocaPage from the fields between a Begin Page and its End Page. readPage creates
 * the page, attaches what was collected before it, runs beginPage and then feeds each field to
 * dispatch until that returns false. dispatch either handles the field here or passes it to the
 * pool's image, text, graphics or container parser, which adds to the same page. The environment
 * group supplies the initial text conditions that later text objects start from, so it has to come
 * before them to have an effect. currentPage belongs to this parser until readPage returns it.
 */
#include "zorPageParser.h"

#include <cstdio>
#include <cstring>

#include "velmora.h"
#include "zorAEGParser.h"
#include "zorAFPParserRecords.h"
#include "zorImImageParser.h"
#include "zorImageObject.h"
#include "zorIocaParser.h"
#include "zorIncludedRes.h"
#include "zorPresentationTextParser.h"
#include "zorReferenceObjectList.h"
#include "zorSFMethodsFactory.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorGlobalNOP.h"
#include "zorIOStream.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorModcaParser.h"
#include "zorNOP.h"
#include "zorPageTextList.h"
#include "zorPtocaPage.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"
#include "zorUserText.h"
#include "zorUtils.h"
#include "zorWatchdog.h"
#include "zorSFIds.h"

namespace {
// The degrees stand in the bits above the low seven, so each value is the angle times 128: 90 *
// 128 = 11520 = 0x2D00 and 270 * 128 = 34560 = 0x8700. Null marks a value that is no right angle,
// which the caller reports as illegal.
const char* rotationText(unsigned int raw)
{
    switch (raw) {
    case 0x0000: return "0 degrees";
    case 0x2D00: return "90 degrees";
    case 0x5A00: return "180 degrees";
    case 0x8700: return "270 degrees";
    default: return nullptr;
    }
}

// The name and the two offsets of an IPO or IPS: 8 bytes, then a skipped
// byte and a signed 16-bit value for each axis.
void readIncludeHead(zorStructuredField* field, char* name, int& x, int& y)
{
    zorAFPParser::readFieldName(field, name);
    // A field that ends early leaves the offsets it lacks at 0. The cast makes high values
    // negative: 0xFFF0 is read as -16.
    x = y = 0;
    for (int* v : {&x, &y})
        if (zorAFPParser::bytesLeft(field) >= 3) {
            field->getByte();
            *v = (int16_t)field->getShort();
        }
}
} // namespace

zorPageParser::zorPageParser() : conditions(nullptr), pageCount(0), currentPage(nullptr), sfMethodsFactory(nullptr)
{
}

zorPageParser::~zorPageParser()
{
    delete currentPage;
    delete conditions;
}

int zorPageParser::getType()
{
    return 13;
}

zorModcaParser* zorPageParser::documentParser()
{
    return zorGlobalDSPool::getSingleton()->getModcaParser();
}

void zorPageParser::initialize()
{
    currentPage = nullptr;
    // The text conditions belong to one page; without this a page lacking an environment group
    // would start its text with those of the page before.
    delete conditions;
    conditions = nullptr;
    ++pageCount;
}

void zorPageParser::noOperation(_NoOperationData**)
{
    _NoOperationData* data = nullptr;
    zorAFPParser::noOperation(&data);
    if (data == nullptr)
        return;
    // data is released below, so its raw buffer has to be detached once the NOP holds it;
    // otherwise it would be freed while still in use.
    zorNOP* nop = new zorNOP(data->text);
    nop->setEBCDICValue(reinterpret_cast<char*>(data->raw), data->length);
    data->raw = nullptr; // taken over by the NOP
    // A NOP inside the page belongs to the page, where it stood; those read
    // before the page began were taken as the page's leading NOPs.
    if (currentPage != nullptr)
        currentPage->addNOP(nop);
    else
        zorGlobalDSPool::getSingleton()->getGlobalNOP()->add(nop);
    delete data;
}

zorPtocaPage* zorPageParser::readPage(zorStructuredField* bpg)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    bool devTrace = ini != nullptr && (ini->getDevTestLevel() & 1) != 0;
    if (devTrace)
        std::fprintf(pSTDERR, "[PageParser]: (Begin): readPage\n");
    initialize();
    currentPage = new zorPtocaPage();
    // The NOPs read since the last page stand before this one.
    zorGlobalNOP* before = zorGlobalDSPool::getSingleton()->getGlobalNOP();
    // The page receives the list itself, and the global holder then lets go of it, so that the
    // next NOP outside a page starts a new list instead of growing this page's.
    currentPage->setBeforePageNopList(before->getList());
    before->resetListToNull();
    zorModcaParser* modca = documentParser();
    currentPage->setMediumMapInvoked(modca->isMediumMapInvoked());

    // User texts of this page, then those of every page and every odd or
    // even page.
    zorPageTextList* texts = zorGlobalDSPool::getSingleton()->getPageTextList();
    // The number used to choose user texts is the document parser's page count, not the pageCount
    // of this class.
    long n = modca->getPageCount();
    // The page's own list is moved: the source pointer is cleared so that the list has one holder.
    // The shared list further down is left in place, since later pages need it too.
    if (_zorUserText* own = texts->getUserText((int)n)) {
        if (own->objectList != nullptr) {
            currentPage->setCustomObjectsList(own->objectList);
            own->objectList = nullptr;
        }
    }
    // Page 3 gets the objects for every page and every odd page, page 4 those for every page and
    // every even page.
    zorLinkedList<zorGraphicObject>* shared = n % 2 == 1 ? texts->getEveryPageAndEveryOddPageObjectsList()
                                                         : texts->getEveryPageAndEveryEvenPageObjectsList();
    if (shared != nullptr)
        currentPage->setCustomMediaObjectsList(shared);

    currentField = bpg;
    beginPage();
    bool afpOutput = ini != nullptr && ini->getOutputFormat() == 1;
    bool scriptCalled = false;
    for (;;) {
        zorStructuredField* field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        try {
            // A page past its time ends between its fields.
            zorWatchdog::checkNow();
            if (!dispatch(id, afpOutput, scriptCalled))
                break;
        } catch (zorException* e) {
            // An exception for a field cut short is used up here and the loop goes on with the
            // next field. Any other zorException discards the unfinished page and goes to the
            // caller.
            if (isFieldCutShort(e)) {
                delete e; // the field's data ended early: only that field is lost
                continue;
            }
            delete currentPage;
            currentPage = nullptr;
            throw;
        }
    }
    if (looseTextFields > 0) {
        char where[64];
        std::snprintf(where, sizeof where, "page %d", pageCount);
        // The exception object is created and deleted at once, without being thrown, so the page
        // is still returned; the warning can only come from constructing it.
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, LOOSE_TEXT_FIELDS,
                                zorException::SEVERITY_WARNING, true, looseTextFields, where);
        looseTextFields = 0;
    }
    // With an environment group, the factory has already seen the page in environmentGroup. This
    // call serves pages without one, so that each finished page is passed to it.
    if (!scriptCalled && sfMethodsFactory != nullptr)
        sfMethodsFactory->initializePage(currentPage);
    delete conditions;
    conditions = nullptr;
    if (devTrace)
        std::fprintf(pSTDERR, "[PageParser]: (End): readPage\n");
    // Clearing the member hands the page over: the destructor deletes whatever currentPage still
    // points to.
    zorPtocaPage* page = currentPage;
    currentPage = nullptr;
    return page;
}

bool zorPageParser::dispatch(unsigned int id, bool afpOutput, bool& scriptCalled)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The object parsers take the page as a plain zorPtocaMedia. For output format 1, containers,
    // graphics and bar codes go through the read... methods instead of the parse... ones.
    zorPtocaMedia* media = currentPage;
    switch (id) {
    case kTLE: parseTagLogicalElement(); break;
    case kBII: {
        // Under the customer switch the page's IM images are read and dropped;
        // otherwise they join the page as its own (inline) images.
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        zorLinkedList<zorImageObject>* images = pool->getImImageParser()->parseFor(this, currentField);
        if (ini->isCustomer("DropIMImages"))
            images->setDeleteInfoMode(true);
        else
            addImageList(images);
        // In the kept case the page now holds the images, so deleting the list must leave them
        // alone; delete-info mode is switched on only for images that were dropped.
        delete images;
        break;
    }
    case kBIM: pool->getIocaParser()->parseInto(this, currentField, media, true); break;
    case kBOC:
        if (afpOutput)
            readObjectContainer(currentPage, currentField);
        else
            parseObjectContainer(media, currentField);
        break;
    case kBPT: pool->getPresentationTextParser()->readPtocaText(currentField, media, conditions); break;
    case kPTX:
        // Text data outside Begin/End Presentation Text is shown as a text
        // object of its own (as among the records of mixed-mode data),
        // never dropped; the page's warning says how many there were.
        ++looseTextFields;
        pool->getPresentationTextParser()->readTextData(currentField, media);
        break;
    case kBGR:
        if (afpOutput)
            readGraphicsObject(currentPage, currentField);
        else
            parseGraphicsObject();
        break;
    case kBAG: environmentGroup(scriptCalled); break;
    case kBBC:
        if (afpOutput)
            readBarCodeObject(currentPage, currentField);
        else
            parseBarcodeObject(media, currentField);
        break;
    case kEPG:
        // Included resources are bound only here, once all the page's include fields have been
        // recorded. The false return ends the loop in readPage.
        endPage();
        currentPage->bindIncludedRes();
        return false;
    case kIPS: includePageSegment(); break;
    case kIOB: includeObject(media, zorResParser::PROCESS_LEVEL); break;
    case kIPO: includePageOverlay(); break;
    default: unknownSFIId((int)id); break;
    }
    return true;
}

void zorPageParser::environmentGroup(bool& scriptCalled)
{
    zorAEGParser* aeg = zorGlobalDSPool::getSingleton()->getAEGParser();
    // The group is parsed first because all that follows reads its results: the text conditions,
    // the page resolution that IM images need, and the mapped resources. The factory runs last and
    // so sees the page with these set.
    aeg->parse(currentPage, currentField);
    delete conditions;
    // The conditions become this parser's to delete. A second environment group on the page
    // replaces those of the first.
    conditions = aeg->getTextCondition();
    zorGlobalDSPool::getSingleton()->getImImageParser()->setPageResolution(currentPage->getResolution());
    currentPage->bindMappedRes();
    if (sfMethodsFactory != nullptr) {
        sfMethodsFactory->initializePage(currentPage);
        scriptCalled = true;
    }
}

void zorPageParser::includePageOverlay()
{
    char name[9];
    int x = 0, y = 0;
    readIncludeHead(currentField, name, x, y);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IPO", "Include Page Overlay", name);
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    if (log != nullptr)
        log->logInfo("Include Overlay at Position: %d,%d (0x%x, 0x%x)", x, y, (unsigned int)x, (unsigned int)y);
    if (bytesLeft(currentField) >= 2) {
        // The value is read even when nothing is logged, because the triplets decoded below start
        // right after it.
        unsigned int raw = currentField->getShort();
        if (log != nullptr) {
            // The orientation is reported only; it changes nothing.
            if (const char* text = rotationText(raw)) {
                log->logInfo("Overlay's X axis Orientation : ");
                log->log("%s", text);
            } else {
                if (!zorGlobalDSPool::isQuietMode())
                    std::fprintf(pSTDERR, "Illegal Overlay X Axis Rotation Value : %d\n", (int)raw);
                log->logInfo("Illegal Overlay X Axis Rotation Value : %d", (int)raw);
            }
        }
    }
    // The include is recorded whether or not triplets follow; nothing decoded from them is passed
    // to recordInclude.
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 0xC03);
    recordInclude(currentPage, name, (float)x, (float)y, zorRes::RES_OVERLAY, zorGraphicObject::MEDIA_PAGE);
}

void zorPageParser::includePageSegment()
{
    char name[9];
    int x = 0, y = 0;
    readIncludeHead(currentField, name, x, y);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IPS", "Include Page Segment", name);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Include Page Segment at Position: %d, %d (0x%x, 0x%x) ", x, y, (unsigned int)x,
                     (unsigned int)y);
    // Fewer than three bytes after the offsets are ignored, so a short remainder is not handed to
    // the triplet decoder.
    if (bytesLeft(currentField) > 2) {
        long mandatory = 0, optional = 0x40000001L;
        tripletDecoder()->parse(mandatory, optional, currentField);
    }
    recordInclude(currentPage, name, (float)x, (float)y, zorRes::RES_PAGESEGMENT, zorGraphicObject::MEDIA_PAGE);
}

void zorPageParser::includeObject(zorPtocaMedia* media, zorResParser::ResLocation)
{
    IncludeObjectFields io;
    readIncludeObject(io);
    int resType = 0;
    // Only page segments and the two container types are recorded on the page. Other types are
    // counted as unsupported and leave no include behind.
    switch (io.objectType) {
    case 0x5F: resType = zorRes::RES_PAGESEGMENT; break;
    case 0x92:
    case 0xFB: resType = zorRes::RES_OBJECTCONTAINER; break;
    default:
        // Included graphics and bar codes are not drawn by this build.
        countUnsupportedObject(io.objectType == 0xEB ? 0xA8EB : io.objectType == 0xBB ? 0xA8BB : 0xAFC3);
        return;
    }
    zorIncludedRes* include = recordInclude(media, io.name, (float)io.xOffset, (float)io.yOffset, resType,
                                            zorGraphicObject::MEDIA_PAGE);
    // The object details are copied for containers only, while the orientation below is set for
    // segments as well.
    if (resType == zorRes::RES_OBJECTCONTAINER)
        copyObjectDetails(include);
    setIncludeOrientation(include, io);
}

void zorPageParser::addImageList(zorLinkedList<zorImageObject>* list)
{
    if (list == nullptr)
        return;
    for (zorNode<zorImageObject>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        n->getInfo()->setInline(true);
        currentPage->addObject(n->getInfo());
    }
}

void zorPageParser::parseGraphicsObject()
{
    if (zorLogStream* log = zorGlobalDSPool::logWith(~0u))
        log->logInfo("GOCA : Graphic Object in Page");
    // A local copy is captured because a lambda cannot capture the member currentPage by itself,
    // only through this.
    zorPtocaPage* page = currentPage;
    zorGlobalDSPool::getSingleton()->getGOCAParser()->parseInto(
        this, page, true, currentField, [page](zorGraphicObject* o) { page->addObject(o); });
}

void zorPageParser::beginPage()
{
    zorModcaParser* modca = documentParser();
    // The offset is relative to the start of the document, not of the file: at file offset 5000 in
    // a document that begins at 1200 it is 3800. parseTagLogicalElement uses it to find the page's
    // index entry.
    long offset = pmIOStream->getCurrentFileOffset() - modca->getCurrentDocOffset();
    char name[9];
    readFieldName(currentField, name);
    currentPage->setName(name);
    currentPage->setPageOffset(offset);
    currentPage->setPageGroupName(modca->getCurrentPageGroupName());
    currentPage->setPageGroupOffset(modca->getCurrentPageGroupOffset());
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BPG", "Begin Page ", name);
    // The level rises after the BPG has been logged and falls in endPage before the EPG is logged,
    // so both lines stand at the same indent and the page's fields one deeper.
    ++level;
    zorTripletParser* decoder = tripletDecoder();
    if (bytesLeft(currentField) > 0) {
        // The decoder is shared state: a medium map name left from earlier decoding must go first,
        // or it could be taken for one named by this page.
        decoder->resetMediumMapName();
        long mandatory = 0;
        long optional = 0x80000103L;
        decoder->parse(mandatory, optional, currentField);
        decoder->setResourceName(nullptr);
    }
    // A name given in a triplet replaces the 8-byte name of the field. It is cleared after use so
    // that the next page does not inherit it.
    if (decoder->getReplaceFirstGID() != nullptr) {
        currentPage->setName(decoder->getReplaceFirstGID());
        decoder->setReplaceFirstGID(nullptr);
    }
    // The two flags form a pair: an open page has BPG set and EPG reset, and endPage sets EPG.
    modca->setSFIFound(zorModcaParser::FOUND_BPG);
    modca->resetSFIFound(zorModcaParser::FOUND_EPG);
    if (decoder->getMediumMapName()[0] != '\0') {
        char medium[9];
        std::strncpy(medium, decoder->getMediumMapName(), sizeof medium);
        // A page that names the map already active leaves it as it is; only a different name, or
        // no active map at all, leads to an activation.
        const char* active = modca->getActiveMedMapName();
        if (active == nullptr || !zorUtils::areStringsEqual(active, medium))
            modca->activateMediumMap(medium);
    }
}

void zorPageParser::endPage()
{
    char name[9];
    readFieldName(currentField, name);
    // The guard keeps the level from going below zero.
    if (level > 0)
        --level;
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("EPG", "End Page", name);
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 0x2);
    documentParser()->setSFIFound(zorModcaParser::FOUND_EPG);
}

void zorPageParser::parseTagLogicalElement()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("TLE", "Tag Logical Element", nullptr);
    // The count rises before decoding, so it includes elements that yield no attribute.
    currentPage->incrementTLECount(1);
    zorAttributeElement* attribute = decodeTagLogicalElement();
    if (attribute == nullptr)
        return;
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    // The entry is looked up by page offset first and by name second, as names may repeat within a
    // document. If neither finds one, a new entry is made under the page's name.
    zorPagePageGroupIndex* entry = index->getAFPIndex((long)currentPage->getPageOffset());
    if (entry == nullptr)
        entry = index->getAFPIndex(currentPage->getName(), OBJECT_PAGE);
    if (entry == nullptr) {
        entry = new zorPagePageGroupIndex(currentPage->getName(), OBJECT_PAGE);
        index->addAFPIndex(entry);
    } else if (currentPage->getTLECount() == 1) {
        currentPage->setIndexed(true);
    }
    // A name and value pair the entry has already is not added twice.
    entry->addAttribute(attribute, true);
}
