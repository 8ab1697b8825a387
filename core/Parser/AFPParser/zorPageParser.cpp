#include "zorPageParser.h"

#include <cstdio>
#include <cstring>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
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

namespace {
const unsigned int kTLE = 0xA090;
const unsigned int kEPG = 0xA9AF;
} // namespace

zorPageParser::zorPageParser() : pageCount(0), currentPage(nullptr), sfMethodsFactory(nullptr)
{
}

zorPageParser::~zorPageParser()
{
    delete currentPage;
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
    ++pageCount;
}

void zorPageParser::noOperation(_NoOperationData**)
{
    _NoOperationData* data = nullptr;
    zorAFPParser::noOperation(&data);
    if (data == nullptr)
        return;
    zorNOP* nop = new zorNOP(data->text);
    nop->setEBCDICValue(reinterpret_cast<char*>(data->raw), data->length);
    data->raw = nullptr; // taken over by the NOP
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
    zorModcaParser* modca = documentParser();
    currentPage->setMediumMapInvoked(modca->isMediumMapInvoked());

    // User texts of this page, then those of every page and every odd or
    // even page.
    zorPageTextList* texts = zorGlobalDSPool::getSingleton()->getPageTextList();
    long n = modca->getPageCount();
    if (_zorUserText* own = texts->getUserText((int)n)) {
        if (own->objectList != nullptr) {
            currentPage->setCustomObjectsList(own->objectList);
            own->objectList = nullptr;
        }
    }
    zorLinkedList<zorGraphicObject>* shared = n % 2 == 1 ? texts->getEveryPageAndEveryOddPageObjectsList()
                                                         : texts->getEveryPageAndEveryEvenPageObjectsList();
    if (shared != nullptr)
        currentPage->setCustomMediaObjectsList(shared);

    currentField = bpg;
    beginPage();
    for (;;) {
        zorStructuredField* field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        try {
            if (id == kEPG) {
                endPage();
                break;
            }
            if (id == kTLE) {
                parseTagLogicalElement();
                continue;
            }
            // Objects are read over to their end; includes and the other
            // page fields go with the page.
            if (isObjectBegin(id))
                readObjectOver(id);
        } catch (zorException* e) {
            if (e->getErrorCode() == 199 && e->getExceptionType() == zorException::TYPE_INFO) {
                delete e; // the field's data ended early: only that field is lost
                continue;
            }
            delete currentPage;
            currentPage = nullptr;
            throw;
        }
    }
    zorGlobalNOP* nops = zorGlobalDSPool::getSingleton()->getGlobalNOP();
    currentPage->setBeforePageNopList(nops->getList());
    nops->resetListToNull();
    if (devTrace)
        std::fprintf(pSTDERR, "[PageParser]: (End): readPage\n");
    zorPtocaPage* page = currentPage;
    currentPage = nullptr;
    return page;
}


void zorPageParser::beginPage()
{
    zorModcaParser* modca = documentParser();
    long offset = pmIOStream->getCurrentFileOffset() - modca->getCurrentDocOffset();
    char name[9];
    readFieldName(currentField, name);
    currentPage->setName(name);
    currentPage->setPageOffset(offset);
    currentPage->setPageGroupName(modca->getCurrentPageGroupName());
    currentPage->setPageGroupOffset(modca->getCurrentPageGroupOffset());
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BPG", "Begin Page ", name);
    ++level;
    zorTripletParser* decoder = tripletDecoder();
    if (bytesLeft(currentField) > 0) {
        decoder->resetMediumMapName();
        long mandatory = 0;
        long optional = 0x80000103L;
        decoder->parse(mandatory, optional, currentField);
        decoder->setResourceName(nullptr);
    }
    if (decoder->getReplaceFirstGID() != nullptr) {
        currentPage->setName(decoder->getReplaceFirstGID());
        decoder->setReplaceFirstGID(nullptr);
    }
    modca->setSFIFound(zorModcaParser::FOUND_BPG);
    modca->resetSFIFound(zorModcaParser::FOUND_EPG);
    if (decoder->getMediumMapName()[0] != '\0') {
        char medium[9];
        std::strncpy(medium, decoder->getMediumMapName(), sizeof medium);
        const char* active = modca->getActiveMedMapName();
        if (active == nullptr || !zorUtils::areStringsEqual(active, medium))
            modca->activateMediumMap(medium);
    }
}

void zorPageParser::endPage()
{
    char name[9];
    readFieldName(currentField, name);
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
    currentPage->incrementTLECount(1);
    zorAttributeElement* attribute = decodeTagLogicalElement();
    if (attribute == nullptr)
        return;
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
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
