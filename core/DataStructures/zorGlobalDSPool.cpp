#include "zorGlobalDSPool.h"

#include <new>

#include "zorIni.h"
#include "zorLogStream.h"
#include "zorCoordinateSystem.h"
#include "zorIndexFile.h"
#include "zorPageDefParser.h"
#include "zorTiffParser.h"
#include "zorGlobalRes.h"
#include "zorGlobalNOP.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalZFM.h"
#include "zorResourceNameMapper.h"
#include "zorPageOffset.h"
#include "zorMappingDef.h"
#include "zorGCGID2UnicodeDef.h"
#include "zorArrayFontMapper.h"
#include "zorFileFontMapper.h"
#include "zorAEGParser.h"
#include "zorCharSetParser.h"
#include "zorCodePageParser.h"
#include "zorCodedFontParser.h"
#include "zorFormDefParser.h"
#include "zorImImageParser.h"
#include "zorIocaParser.h"
#include "zorModcaParser.h"
#include "zorGocaParser.h"
#include "zorObjectContainerParser.h"
#include "zorOverlayParser.h"
#include "zorPSEGParser.h"
#include "zorPageParser.h"
#include "zorPresentationTextParser.h"
#include "zorResGroupParser.h"
#include "zorAFPDocumentIndexParser.h"
#include "zorTripletParser.h"
#include "zorBarcodeParser.h"
#include "zorPageTextList.h"
#include "zorCODE128BarcodeImplementor.h"
#include "zorCODE39BarcodeImplementor.h"
#include "zor2DDataMatrixBarcodeImplementor.h"
#include "zorPDFDocumentParser.h"
#include "zorMMDDataParser.h"
#include "zorRASTERDocumentParser.h"
#include "Spool.h"
#include "Logger.h"
#include "zorOpensslHandler.h"
#include "zorMMDASADataParser.h"
#include "zorMMDMachineCodeDataParser.h"
#include "zorMMDSiemensMachineCodeDataParser.h"
#include "zorFontRepresentation.h"
#include "zorLinkedList.h"
#include "zorSpoolFileType.h"
#include "zorIOStream.h"
#include "zorLogicalLocation.h"
#include "zorString.h"

zorGlobalDSPool* zorGlobalDSPool::pmGlobalDSPool = nullptr;

zorGlobalDSPool* zorGlobalDSPool::getSingleton()
{
    if (pmGlobalDSPool == nullptr)
        pmGlobalDSPool = new zorGlobalDSPool();
    return pmGlobalDSPool;
}

bool zorGlobalDSPool::hasSingleton()
{
    return pmGlobalDSPool != nullptr;
}

// The start and end time read 0 until the kernel sets them.
zorGlobalDSPool::zorGlobalDSPool()
    : startTime(0),
      endTime(0),
      pmIOStreamList(nullptr),
      pmFontRepList(nullptr),
      pmIni(nullptr),
      pmLogStream(nullptr),
      pmCoordinateSystem(nullptr),
      pmIndexFile(nullptr),
      pmPageDefParser(nullptr),
      pmTiffParser(nullptr),
      pmGlobalRes(nullptr),
      pmGlobalNOP(nullptr),
      pmGlobalAFPIndex(nullptr),
      pmGlobalZFM(nullptr),
      pmResourceNameMapper(nullptr),
      pmPageOffset(nullptr),
      pmMappingDef(nullptr),
      pmGCGID2UnicodeDef(nullptr),
      pmArrayFontMapper(nullptr),
      pmFileFontMapper(nullptr),
      pmAEGParser(nullptr),
      pmCharSetParser(nullptr),
      pmCodePageParser(nullptr),
      pmCodedFontParser(nullptr),
      pmFormDefParser(nullptr),
      pmImImageParser(nullptr),
      pmIocaParser(nullptr),
      pmModcaParser(nullptr),
      pmGocaParser(nullptr),
      pmObjectContainerParser(nullptr),
      pmOverlayParser(nullptr),
      pmPSEGParser(nullptr),
      pmPageParser(nullptr),
      pmPresentationTextParser(nullptr),
      pmResGroupParser(nullptr),
      pmDocumentIndexParser(nullptr),
      pmTripletParser(nullptr),
      pmBarcodeParser(nullptr),
      pmPageTextList(nullptr),
      pmCODE128BarcodeImplementor(nullptr),
      pmCODE39BarcodeImplementor(nullptr),
      pm2DDataMatrixBarcodeImplementor(nullptr),
      pmPDFDocumentParser(nullptr),
      pmMMDDataParser(nullptr),
      pmRASTERDocumentParser(nullptr),
      pmAFPLibResourceSpool(nullptr),
      pmAFPLibFileLogger(nullptr),
      pmAFPLibConsoleLogger(nullptr),
      pmOpensslHandler(nullptr),
      destroying(false),
      deletingKinds(0)
{
}

// Deletes the object of a slot. The slot keeps the object until its destructor
// has returned, so a call-back that asks whether its kind exists still gets
// true; while it runs, the kind is marked so that a call-back deleting the same
// kind again cannot delete it twice. kind is 0 for the slots without a kind.
template <class T>
void zorGlobalDSPool::dropSlot(T*& slot, int kind)
{
    T* object = slot;
    if (object == nullptr)
        return;
    const uint64_t bit = kind > 0 ? (uint64_t(1) << kind) : 0;
    if (bit != 0 && (deletingKinds & bit) != 0)
        return;
    deletingKinds |= bit;
    delete object;
    deletingKinds &= ~bit;
    if (slot == object)
        slot = nullptr;
}

// A setter handed the object its slot already holds keeps it: deleting it
// first would leave the registry holding a deleted object.
template <class T>
void zorGlobalDSPool::replaceSlot(T*& slot, T* object, int kind)
{
    if (slot == object)
        return;
    dropSlot(slot, kind);
    slot = object;
}

zorIni* zorGlobalDSPool::getIni()
{
    if (pmIni == nullptr && !destroying) {
        // Stored before initialize(), which may itself ask the registry for
        // the option model.
        pmIni = new zorIni();
        pmIni->initialize();
    }
    return pmIni;
}

void zorGlobalDSPool::setIni(zorIni* object)
{
    replaceSlot(pmIni, object, DS_INI);
}

zorLogStream* zorGlobalDSPool::getLogStream()
{
    if (pmLogStream == nullptr && !destroying)
        pmLogStream = new zorLogStream();
    return pmLogStream;
}

void zorGlobalDSPool::setLogStream(zorLogStream* object)
{
    replaceSlot(pmLogStream, object, DS_LOGSTREAM);
}

zorCoordinateSystem* zorGlobalDSPool::getCoordinateSystem()
{
    if (pmCoordinateSystem == nullptr && !destroying)
        pmCoordinateSystem = new zorCoordinateSystem();
    return pmCoordinateSystem;
}

void zorGlobalDSPool::setCoordinateSystem(zorCoordinateSystem* object)
{
    replaceSlot(pmCoordinateSystem, object, DS_COORDINATESYSTEM);
}

zorIndexFile* zorGlobalDSPool::getIndexFile()
{
    if (pmIndexFile == nullptr && !destroying)
        pmIndexFile = new zorIndexFile();
    return pmIndexFile;
}

void zorGlobalDSPool::setIndexFile(zorIndexFile* object)
{
    replaceSlot(pmIndexFile, object, DS_INDEXFILE);
}

zorPageDefParser* zorGlobalDSPool::getPageDefParser()
{
    if (pmPageDefParser == nullptr && !destroying)
        pmPageDefParser = new zorPageDefParser();
    return pmPageDefParser;
}

void zorGlobalDSPool::setPageDefParser(zorPageDefParser* object)
{
    replaceSlot(pmPageDefParser, object, DS_PAGEDEFPARSER);
}

zorTiffParser* zorGlobalDSPool::getTiffParser()
{
    if (pmTiffParser == nullptr && !destroying)
        pmTiffParser = new zorTiffParser();
    return pmTiffParser;
}

void zorGlobalDSPool::setTiffParser(zorTiffParser* object)
{
    replaceSlot(pmTiffParser, object, DS_TIFFPARSER);
}

zorGlobalRes* zorGlobalDSPool::getGlobalRes()
{
    if (pmGlobalRes == nullptr && !destroying)
        pmGlobalRes = new zorGlobalRes();
    return pmGlobalRes;
}

void zorGlobalDSPool::setGlobalRes(zorGlobalRes* object)
{
    replaceSlot(pmGlobalRes, object, DS_GLOBALRES);
}

zorGlobalNOP* zorGlobalDSPool::getGlobalNOP()
{
    if (pmGlobalNOP == nullptr && !destroying)
        pmGlobalNOP = new zorGlobalNOP();
    return pmGlobalNOP;
}

void zorGlobalDSPool::setGlobalNOP(zorGlobalNOP* object)
{
    replaceSlot(pmGlobalNOP, object, DS_GLOBALNOP);
}

zorGlobalAFPIndex* zorGlobalDSPool::getGlobalAFPIndex()
{
    if (pmGlobalAFPIndex == nullptr && !destroying)
        pmGlobalAFPIndex = new zorGlobalAFPIndex();
    return pmGlobalAFPIndex;
}

void zorGlobalDSPool::setGlobalAFPIndex(zorGlobalAFPIndex* object)
{
    replaceSlot(pmGlobalAFPIndex, object, DS_GLOBALAFPINDEX);
}

zorGlobalZFM* zorGlobalDSPool::getGlobalZFM()
{
    if (pmGlobalZFM == nullptr && !destroying)
        pmGlobalZFM = new zorGlobalZFM();
    return pmGlobalZFM;
}

void zorGlobalDSPool::setGlobalZFM(zorGlobalZFM* object)
{
    replaceSlot(pmGlobalZFM, object, DS_GLOBALZFM);
}

zorResourceNameMapper* zorGlobalDSPool::getResourceNameMapper()
{
    if (pmResourceNameMapper == nullptr && !destroying)
        pmResourceNameMapper = new zorResourceNameMapper();
    return pmResourceNameMapper;
}

void zorGlobalDSPool::setResourceNameMapper(zorResourceNameMapper* object)
{
    replaceSlot(pmResourceNameMapper, object, DS_RESOURCENAMEMAPPER);
}

zorPageOffset* zorGlobalDSPool::getPageOffset()
{
    if (pmPageOffset == nullptr && !destroying)
        pmPageOffset = new zorPageOffset();
    return pmPageOffset;
}

void zorGlobalDSPool::setPageOffset(zorPageOffset* object)
{
    replaceSlot(pmPageOffset, object, DS_PAGEOFFSET);
}

zorMappingDef* zorGlobalDSPool::getMappingDef()
{
    if (pmMappingDef == nullptr && !destroying)
        pmMappingDef = new zorMappingDef();
    return pmMappingDef;
}

void zorGlobalDSPool::setMappingDef(zorMappingDef* object)
{
    replaceSlot(pmMappingDef, object, DS_MAPPINGDEF);
}

zorGCGID2UnicodeDef* zorGlobalDSPool::getGCGID2UnicodeDef()
{
    if (pmGCGID2UnicodeDef == nullptr && !destroying)
        pmGCGID2UnicodeDef = new zorGCGID2UnicodeDef();
    return pmGCGID2UnicodeDef;
}

void zorGlobalDSPool::setGCGID2UnicodeDef(zorGCGID2UnicodeDef* object)
{
    replaceSlot(pmGCGID2UnicodeDef, object, DS_GCGID2UNICODEDEF);
}

zorArrayFontMapper* zorGlobalDSPool::getArrayFontMapper()
{
    if (pmArrayFontMapper == nullptr && !destroying)
        pmArrayFontMapper = new zorArrayFontMapper();
    return pmArrayFontMapper;
}

void zorGlobalDSPool::setArrayFontMapper(zorArrayFontMapper* object)
{
    replaceSlot(pmArrayFontMapper, object, DS_ARRAYFONTMAPPER);
}

zorFileFontMapper* zorGlobalDSPool::getFileFontMapper()
{
    if (pmFileFontMapper == nullptr && !destroying)
        pmFileFontMapper = new zorFileFontMapper();
    return pmFileFontMapper;
}

void zorGlobalDSPool::setFileFontMapper(zorFileFontMapper* object)
{
    replaceSlot(pmFileFontMapper, object, DS_FILEFONTMAPPER);
}

zorAEGParser* zorGlobalDSPool::getAEGParser()
{
    if (pmAEGParser == nullptr && !destroying)
        pmAEGParser = new zorAEGParser();
    return pmAEGParser;
}

void zorGlobalDSPool::setAEGParser(zorAEGParser* object)
{
    replaceSlot(pmAEGParser, object, DS_AEGPARSER);
}

zorCharSetParser* zorGlobalDSPool::getCharSetParser()
{
    if (pmCharSetParser == nullptr && !destroying)
        pmCharSetParser = new zorCharSetParser();
    return pmCharSetParser;
}

void zorGlobalDSPool::setCharSetParser(zorCharSetParser* object)
{
    replaceSlot(pmCharSetParser, object, DS_CHARSETPARSER);
}

zorCodePageParser* zorGlobalDSPool::getCodePageParser()
{
    if (pmCodePageParser == nullptr && !destroying)
        pmCodePageParser = new zorCodePageParser();
    return pmCodePageParser;
}

void zorGlobalDSPool::setCodePageParser(zorCodePageParser* object)
{
    replaceSlot(pmCodePageParser, object, DS_CODEPAGEPARSER);
}

zorCodedFontParser* zorGlobalDSPool::getCodedFontParser()
{
    if (pmCodedFontParser == nullptr && !destroying)
        pmCodedFontParser = new zorCodedFontParser();
    return pmCodedFontParser;
}

void zorGlobalDSPool::setCodedFontParser(zorCodedFontParser* object)
{
    replaceSlot(pmCodedFontParser, object, DS_CODEDFONTPARSER);
}

zorFormDefParser* zorGlobalDSPool::getFormDefParser()
{
    if (pmFormDefParser == nullptr && !destroying)
        pmFormDefParser = new zorFormDefParser();
    return pmFormDefParser;
}

void zorGlobalDSPool::setFormDefParser(zorFormDefParser* object)
{
    replaceSlot(pmFormDefParser, object, DS_FORMDEFPARSER);
}

zorImImageParser* zorGlobalDSPool::getImImageParser()
{
    if (pmImImageParser == nullptr && !destroying)
        pmImImageParser = new zorImImageParser();
    return pmImImageParser;
}

void zorGlobalDSPool::setImImageParser(zorImImageParser* object)
{
    replaceSlot(pmImImageParser, object, DS_IMIMAGEPARSER);
}

zorIocaParser* zorGlobalDSPool::getIocaParser()
{
    if (pmIocaParser == nullptr && !destroying)
        pmIocaParser = new zorIocaParser();
    return pmIocaParser;
}

void zorGlobalDSPool::setIocaParser(zorIocaParser* object)
{
    replaceSlot(pmIocaParser, object, DS_IOCAPARSER);
}

zorModcaParser* zorGlobalDSPool::getModcaParser()
{
    if (pmModcaParser == nullptr && !destroying)
        pmModcaParser = new zorModcaParser();
    return pmModcaParser;
}

void zorGlobalDSPool::setModcaParser(zorModcaParser* object)
{
    replaceSlot(pmModcaParser, object, DS_MODCAPARSER);
}

zorGocaParser* zorGlobalDSPool::getGOCAParser()
{
    if (pmGocaParser == nullptr && !destroying)
        pmGocaParser = new zorGocaParser();
    return pmGocaParser;
}

void zorGlobalDSPool::setGOCAParser(zorGocaParser* object)
{
    replaceSlot(pmGocaParser, object, DS_GOCAPARSER);
}

zorObjectContainerParser* zorGlobalDSPool::getObjectContainerParser()
{
    if (pmObjectContainerParser == nullptr && !destroying)
        pmObjectContainerParser = new zorObjectContainerParser();
    return pmObjectContainerParser;
}

void zorGlobalDSPool::setObjectContainerParser(zorObjectContainerParser* object)
{
    replaceSlot(pmObjectContainerParser, object, DS_OBJECTCONTAINERPARSER);
}

zorOverlayParser* zorGlobalDSPool::getOverlayParser()
{
    if (pmOverlayParser == nullptr && !destroying)
        pmOverlayParser = new zorOverlayParser();
    return pmOverlayParser;
}

void zorGlobalDSPool::setOverlayParser(zorOverlayParser* object)
{
    replaceSlot(pmOverlayParser, object, DS_OVERLAYPARSER);
}

zorPSEGParser* zorGlobalDSPool::getPSEGParser()
{
    if (pmPSEGParser == nullptr && !destroying)
        pmPSEGParser = new zorPSEGParser();
    return pmPSEGParser;
}

void zorGlobalDSPool::setPSEGParser(zorPSEGParser* object)
{
    replaceSlot(pmPSEGParser, object, DS_PSEGPARSER);
}

zorPageParser* zorGlobalDSPool::getPageParser()
{
    if (pmPageParser == nullptr && !destroying)
        pmPageParser = new zorPageParser();
    return pmPageParser;
}

void zorGlobalDSPool::setPageParser(zorPageParser* object)
{
    replaceSlot(pmPageParser, object, DS_PAGEPARSER);
}

zorPresentationTextParser* zorGlobalDSPool::getPresentationTextParser()
{
    if (pmPresentationTextParser == nullptr && !destroying)
        pmPresentationTextParser = new zorPresentationTextParser();
    return pmPresentationTextParser;
}

void zorGlobalDSPool::setPresentationTextParser(zorPresentationTextParser* object)
{
    replaceSlot(pmPresentationTextParser, object, DS_PRESENTATIONTEXTPARSER);
}

zorResGroupParser* zorGlobalDSPool::getResGroupParser()
{
    if (pmResGroupParser == nullptr && !destroying)
        pmResGroupParser = new zorResGroupParser();
    return pmResGroupParser;
}

void zorGlobalDSPool::setResGroupParser(zorResGroupParser* object)
{
    replaceSlot(pmResGroupParser, object, DS_RESGROUPPARSER);
}

zorAFPDocumentIndexParser* zorGlobalDSPool::getDocumentIndexParser()
{
    if (pmDocumentIndexParser == nullptr && !destroying)
        pmDocumentIndexParser = new zorAFPDocumentIndexParser();
    return pmDocumentIndexParser;
}

void zorGlobalDSPool::setDocumentIndexParser(zorAFPDocumentIndexParser* object)
{
    replaceSlot(pmDocumentIndexParser, object, DS_DOCUMENTINDEXPARSER);
}

zorTripletParser* zorGlobalDSPool::getTripletParser()
{
    if (pmTripletParser == nullptr && !destroying)
        pmTripletParser = new zorTripletParser();
    return pmTripletParser;
}

void zorGlobalDSPool::setTripletParser(zorTripletParser* object)
{
    replaceSlot(pmTripletParser, object, DS_TRIPLETPARSER);
}

zorBarcodeParser* zorGlobalDSPool::getBarcodeParser()
{
    if (pmBarcodeParser == nullptr && !destroying)
        pmBarcodeParser = new zorBarcodeParser();
    return pmBarcodeParser;
}

void zorGlobalDSPool::setBarcodeParser(zorBarcodeParser* object)
{
    replaceSlot(pmBarcodeParser, object, DS_BARCODEPARSER);
}

zorPageTextList* zorGlobalDSPool::getPageTextList()
{
    if (pmPageTextList == nullptr && !destroying)
        pmPageTextList = new zorPageTextList();
    return pmPageTextList;
}

void zorGlobalDSPool::setPageTextList(zorPageTextList* object)
{
    replaceSlot(pmPageTextList, object, DS_PAGETEXTLIST);
}

zorCODE128BarcodeImplementor* zorGlobalDSPool::getCODE128BarcodeImplementor()
{
    if (pmCODE128BarcodeImplementor == nullptr && !destroying)
        pmCODE128BarcodeImplementor = new zorCODE128BarcodeImplementor();
    return pmCODE128BarcodeImplementor;
}

void zorGlobalDSPool::setCODE128BarcodeImplementor(zorCODE128BarcodeImplementor* object)
{
    replaceSlot(pmCODE128BarcodeImplementor, object, DS_CODE128BARCODEIMPLEMENTOR);
}

zorCODE39BarcodeImplementor* zorGlobalDSPool::getCODE39BarcodeImplementor()
{
    if (pmCODE39BarcodeImplementor == nullptr && !destroying)
        pmCODE39BarcodeImplementor = new zorCODE39BarcodeImplementor();
    return pmCODE39BarcodeImplementor;
}

void zorGlobalDSPool::setCODE39BarcodeImplementor(zorCODE39BarcodeImplementor* object)
{
    replaceSlot(pmCODE39BarcodeImplementor, object, DS_CODE39BARCODEIMPLEMENTOR);
}

zor2DDataMatrixBarcodeImplementor* zorGlobalDSPool::get2DDataMatrixBarcodeImplementor()
{
    if (pm2DDataMatrixBarcodeImplementor == nullptr && !destroying)
        pm2DDataMatrixBarcodeImplementor = new zor2DDataMatrixBarcodeImplementor();
    return pm2DDataMatrixBarcodeImplementor;
}

void zorGlobalDSPool::set2DDataMatrixBarcodeImplementor(zor2DDataMatrixBarcodeImplementor* object)
{
    replaceSlot(pm2DDataMatrixBarcodeImplementor, object, DS_2DDATAMATRIXBARCODEIMPLEMENTOR);
}

zorPDFDocumentParser* zorGlobalDSPool::getPDFDocumentParser()
{
    if (pmPDFDocumentParser == nullptr && !destroying)
        pmPDFDocumentParser = new zorPDFDocumentParser();
    return pmPDFDocumentParser;
}

void zorGlobalDSPool::setPDFDocumentParser(zorPDFDocumentParser* object)
{
    replaceSlot(pmPDFDocumentParser, object, DS_PDFDOCUMENTPARSER);
}

zorMMDDataParser* zorGlobalDSPool::getMMDDocumentParser()
{
    if (pmMMDDataParser != nullptr || destroying)
        return pmMMDDataParser;
    // The mixed-mode parser depends on the carriage control of the spool file
    // type, which is known only once the kernel has run its spool-file-type
    // step. Before that, and for the kinds that mixed mode does not handle,
    // nothing is built, so a later call decides again.
    zorIni* ini = getIni();
    if (ini == nullptr || !ini->isSectionLoaded(4))
        return nullptr;
    int carriageControl = 1;
    if (ini->getSpoolFileType() != nullptr)
        carriageControl = ini->getSpoolFileType()->getType();
    switch (carriageControl) {
    case 2:
        pmMMDDataParser = new zorMMDMachineCodeDataParser();
        break;
    case 3:
        pmMMDDataParser = new (std::nothrow) zorMMDSiemensMachineCodeDataParser();
        if (pmMMDDataParser == nullptr)
            throw "Memory allocation failure while allocating zorMMDSiemenMachineCodeDataParser";
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        return nullptr;
    default:
        pmMMDDataParser = new zorMMDASADataParser();
        break;
    }
    return pmMMDDataParser;
}

void zorGlobalDSPool::setMMDDocumentParser(zorMMDDataParser* object)
{
    replaceSlot(pmMMDDataParser, object, DS_MMDDOCUMENTPARSER);
}

zorRASTERDocumentParser* zorGlobalDSPool::getRASTERDocumentParser()
{
    if (pmRASTERDocumentParser == nullptr && !destroying)
        pmRASTERDocumentParser = new zorRASTERDocumentParser();
    return pmRASTERDocumentParser;
}

void zorGlobalDSPool::setRASTERDocumentParser(zorRASTERDocumentParser* object)
{
    replaceSlot(pmRASTERDocumentParser, object, DS_RASTERDOCUMENTPARSER);
}

zor::afp::Spool* zorGlobalDSPool::getAFPLibResourceSpool()
{
    return pmAFPLibResourceSpool;
}

void zorGlobalDSPool::setAFPLibResourceSpool(zor::afp::Spool* object)
{
    replaceSlot(pmAFPLibResourceSpool, object, DS_AFPLIBRESOURCESPOOL);
}

zor::FileLogger* zorGlobalDSPool::getAFPLibFileLogger()
{
    return pmAFPLibFileLogger;
}

void zorGlobalDSPool::setAFPLibFileLogger(zor::FileLogger* object)
{
    replaceSlot(pmAFPLibFileLogger, object, 0);
}

zor::ConsoleLogger* zorGlobalDSPool::getAFPLibConsoleLogger()
{
    return pmAFPLibConsoleLogger;
}

void zorGlobalDSPool::setAFPLibConsoleLogger(zor::ConsoleLogger* object)
{
    replaceSlot(pmAFPLibConsoleLogger, object, 0);
}

zorOpensslHandler* zorGlobalDSPool::getOpensslHandler()
{
    if (pmOpensslHandler == nullptr && !destroying) {
        pmOpensslHandler = new zorOpensslHandler();
        pmOpensslHandler->loadOpenssl();
    }
    return pmOpensslHandler;
}

void zorGlobalDSPool::setOpensslHandler(zorOpensslHandler* object)
{
    replaceSlot(pmOpensslHandler, object, DS_OPENSSLHANDLER);
}

bool zorGlobalDSPool::isInstanceCreated(zorDSType kind)
{
    switch (kind) {
    case DS_INI:
        return pmIni != nullptr;
    case DS_LOGSTREAM:
        return pmLogStream != nullptr;
    case DS_COORDINATESYSTEM:
        return pmCoordinateSystem != nullptr;
    case DS_INDEXFILE:
        return pmIndexFile != nullptr;
    case DS_PAGEDEFPARSER:
        return pmPageDefParser != nullptr;
    case DS_TIFFPARSER:
        return pmTiffParser != nullptr;
    case DS_GLOBALRES:
        return pmGlobalRes != nullptr;
    case DS_GLOBALNOP:
        return pmGlobalNOP != nullptr;
    case DS_GLOBALAFPINDEX:
        return pmGlobalAFPIndex != nullptr;
    case DS_GLOBALZFM:
        return pmGlobalZFM != nullptr;
    case DS_RESOURCENAMEMAPPER:
        return pmResourceNameMapper != nullptr;
    case DS_PAGEOFFSET:
        return pmPageOffset != nullptr;
    case DS_MAPPINGDEF:
        return pmMappingDef != nullptr;
    case DS_GCGID2UNICODEDEF:
        return pmGCGID2UnicodeDef != nullptr;
    case DS_ARRAYFONTMAPPER:
        return pmArrayFontMapper != nullptr;
    case DS_FILEFONTMAPPER:
        return pmFileFontMapper != nullptr;
    case DS_AEGPARSER:
        return pmAEGParser != nullptr;
    case DS_CHARSETPARSER:
        return pmCharSetParser != nullptr;
    case DS_CODEPAGEPARSER:
        return pmCodePageParser != nullptr;
    case DS_CODEDFONTPARSER:
        return pmCodedFontParser != nullptr;
    case DS_FORMDEFPARSER:
        return pmFormDefParser != nullptr;
    case DS_IMIMAGEPARSER:
        return pmImImageParser != nullptr;
    case DS_IOCAPARSER:
        return pmIocaParser != nullptr;
    case DS_MODCAPARSER:
        return pmModcaParser != nullptr;
    case DS_GOCAPARSER:
        return pmGocaParser != nullptr;
    case DS_OBJECTCONTAINERPARSER:
        return pmObjectContainerParser != nullptr;
    case DS_OVERLAYPARSER:
        return pmOverlayParser != nullptr;
    case DS_PSEGPARSER:
        return pmPSEGParser != nullptr;
    case DS_PAGEPARSER:
        return pmPageParser != nullptr;
    case DS_PRESENTATIONTEXTPARSER:
        return pmPresentationTextParser != nullptr;
    case DS_RESGROUPPARSER:
        return pmResGroupParser != nullptr;
    case DS_DOCUMENTINDEXPARSER:
        return pmDocumentIndexParser != nullptr;
    case DS_TRIPLETPARSER:
        return pmTripletParser != nullptr;
    case DS_BARCODEPARSER:
        return pmBarcodeParser != nullptr;
    case DS_PAGETEXTLIST:
        return pmPageTextList != nullptr;
    case DS_CODE128BARCODEIMPLEMENTOR:
        return pmCODE128BarcodeImplementor != nullptr;
    case DS_CODE39BARCODEIMPLEMENTOR:
        return pmCODE39BarcodeImplementor != nullptr;
    case DS_2DDATAMATRIXBARCODEIMPLEMENTOR:
        return pm2DDataMatrixBarcodeImplementor != nullptr;
    case DS_PDFDOCUMENTPARSER:
        return pmPDFDocumentParser != nullptr;
    case DS_MMDDOCUMENTPARSER:
        return pmMMDDataParser != nullptr;
    case DS_RASTERDOCUMENTPARSER:
        return pmRASTERDocumentParser != nullptr;
    case DS_AFPLIBRESOURCESPOOL:
        return pmAFPLibResourceSpool != nullptr;
    case DS_OPENSSLHANDLER:
        return pmOpensslHandler != nullptr;
    }
    return false;
}

void zorGlobalDSPool::deleteInstance(zorDSType kind)
{
    switch (kind) {
    case DS_INI:
        dropSlot(pmIni, DS_INI);
        break;
    case DS_LOGSTREAM:
        dropSlot(pmLogStream, DS_LOGSTREAM);
        break;
    case DS_COORDINATESYSTEM:
        dropSlot(pmCoordinateSystem, DS_COORDINATESYSTEM);
        break;
    case DS_INDEXFILE:
        dropSlot(pmIndexFile, DS_INDEXFILE);
        break;
    case DS_PAGEDEFPARSER:
        dropSlot(pmPageDefParser, DS_PAGEDEFPARSER);
        break;
    case DS_TIFFPARSER:
        dropSlot(pmTiffParser, DS_TIFFPARSER);
        break;
    case DS_GLOBALRES:
        dropSlot(pmGlobalRes, DS_GLOBALRES);
        break;
    case DS_GLOBALNOP:
        dropSlot(pmGlobalNOP, DS_GLOBALNOP);
        break;
    case DS_GLOBALAFPINDEX:
        dropSlot(pmGlobalAFPIndex, DS_GLOBALAFPINDEX);
        break;
    case DS_GLOBALZFM:
        dropSlot(pmGlobalZFM, DS_GLOBALZFM);
        break;
    case DS_RESOURCENAMEMAPPER:
        dropSlot(pmResourceNameMapper, DS_RESOURCENAMEMAPPER);
        break;
    case DS_PAGEOFFSET:
        dropSlot(pmPageOffset, DS_PAGEOFFSET);
        break;
    case DS_MAPPINGDEF:
        dropSlot(pmMappingDef, DS_MAPPINGDEF);
        break;
    case DS_GCGID2UNICODEDEF:
        dropSlot(pmGCGID2UnicodeDef, DS_GCGID2UNICODEDEF);
        break;
    case DS_ARRAYFONTMAPPER:
        dropSlot(pmArrayFontMapper, DS_ARRAYFONTMAPPER);
        break;
    case DS_FILEFONTMAPPER:
        dropSlot(pmFileFontMapper, DS_FILEFONTMAPPER);
        break;
    case DS_AEGPARSER:
        dropSlot(pmAEGParser, DS_AEGPARSER);
        break;
    case DS_CHARSETPARSER:
        dropSlot(pmCharSetParser, DS_CHARSETPARSER);
        break;
    case DS_CODEPAGEPARSER:
        dropSlot(pmCodePageParser, DS_CODEPAGEPARSER);
        break;
    case DS_CODEDFONTPARSER:
        dropSlot(pmCodedFontParser, DS_CODEDFONTPARSER);
        break;
    case DS_FORMDEFPARSER:
        dropSlot(pmFormDefParser, DS_FORMDEFPARSER);
        break;
    case DS_IMIMAGEPARSER:
        dropSlot(pmImImageParser, DS_IMIMAGEPARSER);
        break;
    case DS_IOCAPARSER:
        dropSlot(pmIocaParser, DS_IOCAPARSER);
        break;
    case DS_MODCAPARSER:
        dropSlot(pmModcaParser, DS_MODCAPARSER);
        break;
    case DS_GOCAPARSER:
        dropSlot(pmGocaParser, DS_GOCAPARSER);
        break;
    case DS_OBJECTCONTAINERPARSER:
        dropSlot(pmObjectContainerParser, DS_OBJECTCONTAINERPARSER);
        break;
    case DS_OVERLAYPARSER:
        dropSlot(pmOverlayParser, DS_OVERLAYPARSER);
        break;
    case DS_PSEGPARSER:
        dropSlot(pmPSEGParser, DS_PSEGPARSER);
        break;
    case DS_PAGEPARSER:
        dropSlot(pmPageParser, DS_PAGEPARSER);
        break;
    case DS_PRESENTATIONTEXTPARSER:
        dropSlot(pmPresentationTextParser, DS_PRESENTATIONTEXTPARSER);
        break;
    case DS_RESGROUPPARSER:
        dropSlot(pmResGroupParser, DS_RESGROUPPARSER);
        break;
    case DS_DOCUMENTINDEXPARSER:
        dropSlot(pmDocumentIndexParser, DS_DOCUMENTINDEXPARSER);
        break;
    case DS_TRIPLETPARSER:
        dropSlot(pmTripletParser, DS_TRIPLETPARSER);
        break;
    case DS_BARCODEPARSER:
        dropSlot(pmBarcodeParser, DS_BARCODEPARSER);
        break;
    case DS_PAGETEXTLIST:
        dropSlot(pmPageTextList, DS_PAGETEXTLIST);
        break;
    case DS_CODE128BARCODEIMPLEMENTOR:
        dropSlot(pmCODE128BarcodeImplementor, DS_CODE128BARCODEIMPLEMENTOR);
        break;
    case DS_CODE39BARCODEIMPLEMENTOR:
        dropSlot(pmCODE39BarcodeImplementor, DS_CODE39BARCODEIMPLEMENTOR);
        break;
    case DS_2DDATAMATRIXBARCODEIMPLEMENTOR:
        dropSlot(pm2DDataMatrixBarcodeImplementor, DS_2DDATAMATRIXBARCODEIMPLEMENTOR);
        break;
    case DS_PDFDOCUMENTPARSER:
        dropSlot(pmPDFDocumentParser, DS_PDFDOCUMENTPARSER);
        break;
    case DS_MMDDOCUMENTPARSER:
        dropSlot(pmMMDDataParser, DS_MMDDOCUMENTPARSER);
        break;
    case DS_RASTERDOCUMENTPARSER:
        dropSlot(pmRASTERDocumentParser, DS_RASTERDOCUMENTPARSER);
        break;
    case DS_AFPLIBRESOURCESPOOL:
        dropSlot(pmAFPLibResourceSpool, DS_AFPLIBRESOURCESPOOL);
        break;
    case DS_OPENSSLHANDLER:
        dropSlot(pmOpensslHandler, DS_OPENSSLHANDLER);
        break;
    }
}

zorIOStream* zorGlobalDSPool::getIOStream(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (pmIOStreamList != nullptr) {
        for (zorNode<zorIOStream>* node = pmIOStreamList->getFirst(); node != nullptr;
             node = pmIOStreamList->getNext(node)) {
            zorIOStream* stream = node->getInfo();
            if (stream != nullptr && zorString::compare(stream->getName(), name, true))
                return stream;
        }
    }
    // Nothing is remembered of a name that no location carries: the next
    // call asks the option model again.
    zorIOStream* stream = createIOStream(name);
    addIOStream(stream);
    return stream;
}

zorIOStream* zorGlobalDSPool::createIOStream(const char* name)
{
    if (name == nullptr)
        return nullptr;
    zorIni* ini = getIni();
    if (ini == nullptr)
        return nullptr;
    zorLogicalLocation* location = ini->getLogicalLocation(name);
    if (location == nullptr)
        return nullptr;
    return new zorIOStream(location);
}

void zorGlobalDSPool::addIOStream(zorIOStream* stream)
{
    if (stream == nullptr)
        return;
    if (pmIOStreamList == nullptr)
        pmIOStreamList = new zorLinkedList<zorIOStream>(true);
    pmIOStreamList->add(stream);
}

void zorGlobalDSPool::deleteIOStream(const char* name)
{
    if (name == nullptr || pmIOStreamList == nullptr)
        return;
    zorNode<zorIOStream>* prev = nullptr;
    for (zorNode<zorIOStream>* node = pmIOStreamList->getFirst(); node != nullptr;
         prev = node, node = pmIOStreamList->getNext(node)) {
        zorIOStream* stream = node->getInfo();
        if (stream != nullptr && zorString::compare(stream->getName(), name, true)) {
            pmIOStreamList->remove(prev, node);
            return;
        }
    }
}

zorFontRepresentation* zorGlobalDSPool::getFontRep(const char* uniqueId)
{
    if (uniqueId == nullptr || pmFontRepList == nullptr)
        return nullptr;
    for (zorNode<zorFontRepresentation>* node = pmFontRepList->getFirst(); node != nullptr;
         node = pmFontRepList->getNext(node)) {
        zorFontRepresentation* rep = node->getInfo();
        if (rep == nullptr)
            continue;
        const char* id = rep->getUniqueId();
        if (zorString::compare(id != nullptr ? id : "", uniqueId, true))
            return rep;
    }
    return nullptr;
}

void zorGlobalDSPool::addFontRep(zorFontRepresentation* rep)
{
    if (rep == nullptr)
        return;
    if (pmFontRepList == nullptr)
        pmFontRepList = new zorLinkedList<zorFontRepresentation>(true);
    pmFontRepList->add(rep);
}

zorGlobalDSPool::~zorGlobalDSPool()
{
    // Nothing is built any more from here on: a held object's destructor that
    // asks for an object already deleted must not bring it back to life.
    destroying = true;

    // The two collections first. Each list is taken out of the registry
    // before it is deleted, so a call-back from an element's destructor finds
    // no half-deleted collection.
    zorLinkedList<zorIOStream>* streams = pmIOStreamList;
    pmIOStreamList = nullptr;
    delete streams;
    zorLinkedList<zorFontRepresentation>* reps = pmFontRepList;
    pmFontRepList = nullptr;
    delete reps;

    // Each slot is read afresh at its step: destructors of earlier slots
    // delete later ones through the registry (document and AFP parsers).
    dropSlot(pmCoordinateSystem, DS_COORDINATESYSTEM);
    dropSlot(pmIndexFile, DS_INDEXFILE);
    dropSlot(pmPageDefParser, DS_PAGEDEFPARSER);
    dropSlot(pmTiffParser, DS_TIFFPARSER);
    dropSlot(pmGlobalRes, DS_GLOBALRES);
    dropSlot(pmGlobalNOP, DS_GLOBALNOP);
    dropSlot(pmGlobalAFPIndex, DS_GLOBALAFPINDEX);
    dropSlot(pmGlobalZFM, DS_GLOBALZFM);
    dropSlot(pmResourceNameMapper, DS_RESOURCENAMEMAPPER);
    dropSlot(pmPageOffset, DS_PAGEOFFSET);
    dropSlot(pmMappingDef, DS_MAPPINGDEF);
    dropSlot(pmGCGID2UnicodeDef, DS_GCGID2UNICODEDEF);
    dropSlot(pmArrayFontMapper, DS_ARRAYFONTMAPPER);
    dropSlot(pmFileFontMapper, DS_FILEFONTMAPPER);
    dropSlot(pmAEGParser, DS_AEGPARSER);
    dropSlot(pmCharSetParser, DS_CHARSETPARSER);
    dropSlot(pmCodePageParser, DS_CODEPAGEPARSER);
    dropSlot(pmCodedFontParser, DS_CODEDFONTPARSER);
    dropSlot(pmFormDefParser, DS_FORMDEFPARSER);
    dropSlot(pmImImageParser, DS_IMIMAGEPARSER);
    dropSlot(pmIocaParser, DS_IOCAPARSER);
    dropSlot(pmModcaParser, DS_MODCAPARSER);
    dropSlot(pmGocaParser, DS_GOCAPARSER);
    dropSlot(pmObjectContainerParser, DS_OBJECTCONTAINERPARSER);
    dropSlot(pmOverlayParser, DS_OVERLAYPARSER);
    dropSlot(pmPSEGParser, DS_PSEGPARSER);
    dropSlot(pmPageParser, DS_PAGEPARSER);
    dropSlot(pmPresentationTextParser, DS_PRESENTATIONTEXTPARSER);
    dropSlot(pmResGroupParser, DS_RESGROUPPARSER);
    dropSlot(pmDocumentIndexParser, DS_DOCUMENTINDEXPARSER);
    dropSlot(pmTripletParser, DS_TRIPLETPARSER);
    dropSlot(pmBarcodeParser, DS_BARCODEPARSER);
    dropSlot(pmPageTextList, DS_PAGETEXTLIST);
    dropSlot(pmCODE128BarcodeImplementor, DS_CODE128BARCODEIMPLEMENTOR);
    dropSlot(pmCODE39BarcodeImplementor, DS_CODE39BARCODEIMPLEMENTOR);
    dropSlot(pm2DDataMatrixBarcodeImplementor, DS_2DDATAMATRIXBARCODEIMPLEMENTOR);
    dropSlot(pmPDFDocumentParser, DS_PDFDOCUMENTPARSER);
    dropSlot(pmMMDDataParser, DS_MMDDOCUMENTPARSER);
    dropSlot(pmRASTERDocumentParser, DS_RASTERDOCUMENTPARSER);
    dropSlot(pmIni, DS_INI);
    dropSlot(pmLogStream, DS_LOGSTREAM);
    dropSlot(pmAFPLibResourceSpool, DS_AFPLIBRESOURCESPOOL);
    dropSlot(pmAFPLibFileLogger, 0);
    dropSlot(pmAFPLibConsoleLogger, 0);
    dropSlot(pmOpensslHandler, DS_OPENSSLHANDLER);

    pmGlobalDSPool = nullptr;
}
