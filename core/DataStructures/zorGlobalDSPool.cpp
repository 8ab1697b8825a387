#include "zorGlobalDSPool.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <new>

#include "zorException.h"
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
#include "DataPool.h"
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

zorLogStream* zorGlobalDSPool::logWith(uint32_t levelBits)
{
    zorLogStream* log = getSingleton()->getLogStream();
    return (log != nullptr && (log->logLevel & levelBits) != 0) ? log : nullptr;
}

void zorGlobalDSPool::logIf(uint32_t levelBits, const char* format, ...)
{
    zorLogStream* log = logWith(levelBits);
    if (log == nullptr)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log->logInfo("%s", text);
}

bool zorGlobalDSPool::isQuietMode()
{
    zorIni* ini = getSingleton()->getIni();
    return ini != nullptr && ini->isQuiet();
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

// Builds the object of a slot on first use. While the registry is being
// destroyed nothing is built any more: a held object's destructor that asks
// for an object already deleted must not bring it back to life.
template <class T>
T* zorGlobalDSPool::buildSlot(T*& slot)
{
    if (slot == nullptr && !destroying)
        slot = new T();
    return slot;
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
    return buildSlot(pmLogStream);
}

void zorGlobalDSPool::setLogStream(zorLogStream* object)
{
    replaceSlot(pmLogStream, object, DS_LOGSTREAM);
}

zorCoordinateSystem* zorGlobalDSPool::getCoordinateSystem()
{
    return buildSlot(pmCoordinateSystem);
}

void zorGlobalDSPool::setCoordinateSystem(zorCoordinateSystem* object)
{
    replaceSlot(pmCoordinateSystem, object, DS_COORDINATESYSTEM);
}

zorIndexFile* zorGlobalDSPool::getIndexFile()
{
    return buildSlot(pmIndexFile);
}

void zorGlobalDSPool::setIndexFile(zorIndexFile* object)
{
    replaceSlot(pmIndexFile, object, DS_INDEXFILE);
}

zorPageDefParser* zorGlobalDSPool::getPageDefParser()
{
    return buildSlot(pmPageDefParser);
}

void zorGlobalDSPool::setPageDefParser(zorPageDefParser* object)
{
    replaceSlot(pmPageDefParser, object, DS_PAGEDEFPARSER);
}

zorTiffParser* zorGlobalDSPool::getTiffParser()
{
    return buildSlot(pmTiffParser);
}

void zorGlobalDSPool::setTiffParser(zorTiffParser* object)
{
    replaceSlot(pmTiffParser, object, DS_TIFFPARSER);
}

zorGlobalRes* zorGlobalDSPool::getGlobalRes()
{
    return buildSlot(pmGlobalRes);
}

void zorGlobalDSPool::setGlobalRes(zorGlobalRes* object)
{
    replaceSlot(pmGlobalRes, object, DS_GLOBALRES);
}

zorGlobalNOP* zorGlobalDSPool::getGlobalNOP()
{
    return buildSlot(pmGlobalNOP);
}

void zorGlobalDSPool::setGlobalNOP(zorGlobalNOP* object)
{
    replaceSlot(pmGlobalNOP, object, DS_GLOBALNOP);
}

zorGlobalAFPIndex* zorGlobalDSPool::getGlobalAFPIndex()
{
    return buildSlot(pmGlobalAFPIndex);
}

void zorGlobalDSPool::setGlobalAFPIndex(zorGlobalAFPIndex* object)
{
    replaceSlot(pmGlobalAFPIndex, object, DS_GLOBALAFPINDEX);
}

zorGlobalZFM* zorGlobalDSPool::getGlobalZFM()
{
    return buildSlot(pmGlobalZFM);
}

void zorGlobalDSPool::setGlobalZFM(zorGlobalZFM* object)
{
    replaceSlot(pmGlobalZFM, object, DS_GLOBALZFM);
}

zorResourceNameMapper* zorGlobalDSPool::getResourceNameMapper()
{
    return buildSlot(pmResourceNameMapper);
}

void zorGlobalDSPool::setResourceNameMapper(zorResourceNameMapper* object)
{
    replaceSlot(pmResourceNameMapper, object, DS_RESOURCENAMEMAPPER);
}

zorPageOffset* zorGlobalDSPool::getPageOffset()
{
    return buildSlot(pmPageOffset);
}

void zorGlobalDSPool::setPageOffset(zorPageOffset* object)
{
    replaceSlot(pmPageOffset, object, DS_PAGEOFFSET);
}

zorMappingDef* zorGlobalDSPool::getMappingDef()
{
    return buildSlot(pmMappingDef);
}

void zorGlobalDSPool::setMappingDef(zorMappingDef* object)
{
    replaceSlot(pmMappingDef, object, DS_MAPPINGDEF);
}

zorGCGID2UnicodeDef* zorGlobalDSPool::getGCGID2UnicodeDef()
{
    return buildSlot(pmGCGID2UnicodeDef);
}

void zorGlobalDSPool::setGCGID2UnicodeDef(zorGCGID2UnicodeDef* object)
{
    replaceSlot(pmGCGID2UnicodeDef, object, DS_GCGID2UNICODEDEF);
}

zorArrayFontMapper* zorGlobalDSPool::getArrayFontMapper()
{
    return buildSlot(pmArrayFontMapper);
}

void zorGlobalDSPool::setArrayFontMapper(zorArrayFontMapper* object)
{
    replaceSlot(pmArrayFontMapper, object, DS_ARRAYFONTMAPPER);
}

zorFileFontMapper* zorGlobalDSPool::getFileFontMapper()
{
    return buildSlot(pmFileFontMapper);
}

void zorGlobalDSPool::setFileFontMapper(zorFileFontMapper* object)
{
    replaceSlot(pmFileFontMapper, object, DS_FILEFONTMAPPER);
}

zorAEGParser* zorGlobalDSPool::getAEGParser()
{
    return buildSlot(pmAEGParser);
}

void zorGlobalDSPool::setAEGParser(zorAEGParser* object)
{
    replaceSlot(pmAEGParser, object, DS_AEGPARSER);
}

zorCharSetParser* zorGlobalDSPool::getCharSetParser()
{
    return buildSlot(pmCharSetParser);
}

void zorGlobalDSPool::setCharSetParser(zorCharSetParser* object)
{
    replaceSlot(pmCharSetParser, object, DS_CHARSETPARSER);
}

zorCodePageParser* zorGlobalDSPool::getCodePageParser()
{
    return buildSlot(pmCodePageParser);
}

void zorGlobalDSPool::setCodePageParser(zorCodePageParser* object)
{
    replaceSlot(pmCodePageParser, object, DS_CODEPAGEPARSER);
}

zorCodedFontParser* zorGlobalDSPool::getCodedFontParser()
{
    return buildSlot(pmCodedFontParser);
}

void zorGlobalDSPool::setCodedFontParser(zorCodedFontParser* object)
{
    replaceSlot(pmCodedFontParser, object, DS_CODEDFONTPARSER);
}

zorFormDefParser* zorGlobalDSPool::getFormDefParser()
{
    return buildSlot(pmFormDefParser);
}

void zorGlobalDSPool::setFormDefParser(zorFormDefParser* object)
{
    replaceSlot(pmFormDefParser, object, DS_FORMDEFPARSER);
}

zorImImageParser* zorGlobalDSPool::getImImageParser()
{
    return buildSlot(pmImImageParser);
}

void zorGlobalDSPool::setImImageParser(zorImImageParser* object)
{
    replaceSlot(pmImImageParser, object, DS_IMIMAGEPARSER);
}

zorIocaParser* zorGlobalDSPool::getIocaParser()
{
    return buildSlot(pmIocaParser);
}

void zorGlobalDSPool::setIocaParser(zorIocaParser* object)
{
    replaceSlot(pmIocaParser, object, DS_IOCAPARSER);
}

zorModcaParser* zorGlobalDSPool::getModcaParser()
{
    return buildSlot(pmModcaParser);
}

void zorGlobalDSPool::setModcaParser(zorModcaParser* object)
{
    replaceSlot(pmModcaParser, object, DS_MODCAPARSER);
}

zorGocaParser* zorGlobalDSPool::getGOCAParser()
{
    return buildSlot(pmGocaParser);
}

void zorGlobalDSPool::setGOCAParser(zorGocaParser* object)
{
    replaceSlot(pmGocaParser, object, DS_GOCAPARSER);
}

zorObjectContainerParser* zorGlobalDSPool::getObjectContainerParser()
{
    return buildSlot(pmObjectContainerParser);
}

void zorGlobalDSPool::setObjectContainerParser(zorObjectContainerParser* object)
{
    replaceSlot(pmObjectContainerParser, object, DS_OBJECTCONTAINERPARSER);
}

zorOverlayParser* zorGlobalDSPool::getOverlayParser()
{
    return buildSlot(pmOverlayParser);
}

void zorGlobalDSPool::setOverlayParser(zorOverlayParser* object)
{
    replaceSlot(pmOverlayParser, object, DS_OVERLAYPARSER);
}

zorPSEGParser* zorGlobalDSPool::getPSEGParser()
{
    return buildSlot(pmPSEGParser);
}

void zorGlobalDSPool::setPSEGParser(zorPSEGParser* object)
{
    replaceSlot(pmPSEGParser, object, DS_PSEGPARSER);
}

zorPageParser* zorGlobalDSPool::getPageParser()
{
    return buildSlot(pmPageParser);
}

void zorGlobalDSPool::setPageParser(zorPageParser* object)
{
    replaceSlot(pmPageParser, object, DS_PAGEPARSER);
}

zorPresentationTextParser* zorGlobalDSPool::getPresentationTextParser()
{
    return buildSlot(pmPresentationTextParser);
}

void zorGlobalDSPool::setPresentationTextParser(zorPresentationTextParser* object)
{
    replaceSlot(pmPresentationTextParser, object, DS_PRESENTATIONTEXTPARSER);
}

zorResGroupParser* zorGlobalDSPool::getResGroupParser()
{
    return buildSlot(pmResGroupParser);
}

void zorGlobalDSPool::setResGroupParser(zorResGroupParser* object)
{
    replaceSlot(pmResGroupParser, object, DS_RESGROUPPARSER);
}

zorAFPDocumentIndexParser* zorGlobalDSPool::getDocumentIndexParser()
{
    return buildSlot(pmDocumentIndexParser);
}

void zorGlobalDSPool::setDocumentIndexParser(zorAFPDocumentIndexParser* object)
{
    replaceSlot(pmDocumentIndexParser, object, DS_DOCUMENTINDEXPARSER);
}

zorTripletParser* zorGlobalDSPool::getTripletParser()
{
    return buildSlot(pmTripletParser);
}

void zorGlobalDSPool::setTripletParser(zorTripletParser* object)
{
    replaceSlot(pmTripletParser, object, DS_TRIPLETPARSER);
}

zorBarcodeParser* zorGlobalDSPool::getBarcodeParser()
{
    return buildSlot(pmBarcodeParser);
}

void zorGlobalDSPool::setBarcodeParser(zorBarcodeParser* object)
{
    replaceSlot(pmBarcodeParser, object, DS_BARCODEPARSER);
}

zorPageTextList* zorGlobalDSPool::getPageTextList()
{
    return buildSlot(pmPageTextList);
}

void zorGlobalDSPool::setPageTextList(zorPageTextList* object)
{
    replaceSlot(pmPageTextList, object, DS_PAGETEXTLIST);
}

zorCODE128BarcodeImplementor* zorGlobalDSPool::getCODE128BarcodeImplementor()
{
    return buildSlot(pmCODE128BarcodeImplementor);
}

void zorGlobalDSPool::setCODE128BarcodeImplementor(zorCODE128BarcodeImplementor* object)
{
    replaceSlot(pmCODE128BarcodeImplementor, object, DS_CODE128BARCODEIMPLEMENTOR);
}

zorCODE39BarcodeImplementor* zorGlobalDSPool::getCODE39BarcodeImplementor()
{
    return buildSlot(pmCODE39BarcodeImplementor);
}

void zorGlobalDSPool::setCODE39BarcodeImplementor(zorCODE39BarcodeImplementor* object)
{
    replaceSlot(pmCODE39BarcodeImplementor, object, DS_CODE39BARCODEIMPLEMENTOR);
}

zor2DDataMatrixBarcodeImplementor* zorGlobalDSPool::get2DDataMatrixBarcodeImplementor()
{
    return buildSlot(pm2DDataMatrixBarcodeImplementor);
}

void zorGlobalDSPool::set2DDataMatrixBarcodeImplementor(zor2DDataMatrixBarcodeImplementor* object)
{
    replaceSlot(pm2DDataMatrixBarcodeImplementor, object, DS_2DDATAMATRIXBARCODEIMPLEMENTOR);
}

zorPDFDocumentParser* zorGlobalDSPool::getPDFDocumentParser()
{
    return buildSlot(pmPDFDocumentParser);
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
    return buildSlot(pmRASTERDocumentParser);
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

namespace {

// The writer library's pool only points at the loggers the registry owns: a
// logger about to be deleted leaves it first, so no line goes to freed memory.
void detachFromWriter(zor::Logger* logger)
{
    zor::DataPool* pool = zor::DataPool::pmSingletonThe;
    if (pool == nullptr || logger == nullptr)
        return;
    zor::LoggerComposition* composition = pool->getLoggerComposition();
    if (composition->getFileLogger() == logger)
        composition->setFileLogger(nullptr);
    if (composition->getConsoleLogger() == logger)
        composition->setConsoleLogger(nullptr);
}

} // namespace

zor::FileLogger* zorGlobalDSPool::getAFPLibFileLogger()
{
    return pmAFPLibFileLogger;
}

void zorGlobalDSPool::setAFPLibFileLogger(zor::FileLogger* object)
{
    if (object != pmAFPLibFileLogger)
        detachFromWriter(pmAFPLibFileLogger);
    replaceSlot(pmAFPLibFileLogger, object, 0);
}

zor::ConsoleLogger* zorGlobalDSPool::getAFPLibConsoleLogger()
{
    return pmAFPLibConsoleLogger;
}

void zorGlobalDSPool::setAFPLibConsoleLogger(zor::ConsoleLogger* object)
{
    if (object != pmAFPLibConsoleLogger)
        detachFromWriter(pmAFPLibConsoleLogger);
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

// Applies f to the slot of a kind; false for a value that names no slot.
template <class F>
bool zorGlobalDSPool::forSlot(zorDSType kind, F&& f)
{
    switch (kind) {
    case DS_INI:
        f(pmIni);
        return true;
    case DS_LOGSTREAM:
        f(pmLogStream);
        return true;
    case DS_COORDINATESYSTEM:
        f(pmCoordinateSystem);
        return true;
    case DS_INDEXFILE:
        f(pmIndexFile);
        return true;
    case DS_PAGEDEFPARSER:
        f(pmPageDefParser);
        return true;
    case DS_TIFFPARSER:
        f(pmTiffParser);
        return true;
    case DS_GLOBALRES:
        f(pmGlobalRes);
        return true;
    case DS_GLOBALNOP:
        f(pmGlobalNOP);
        return true;
    case DS_GLOBALAFPINDEX:
        f(pmGlobalAFPIndex);
        return true;
    case DS_GLOBALZFM:
        f(pmGlobalZFM);
        return true;
    case DS_RESOURCENAMEMAPPER:
        f(pmResourceNameMapper);
        return true;
    case DS_PAGEOFFSET:
        f(pmPageOffset);
        return true;
    case DS_MAPPINGDEF:
        f(pmMappingDef);
        return true;
    case DS_GCGID2UNICODEDEF:
        f(pmGCGID2UnicodeDef);
        return true;
    case DS_ARRAYFONTMAPPER:
        f(pmArrayFontMapper);
        return true;
    case DS_FILEFONTMAPPER:
        f(pmFileFontMapper);
        return true;
    case DS_AEGPARSER:
        f(pmAEGParser);
        return true;
    case DS_CHARSETPARSER:
        f(pmCharSetParser);
        return true;
    case DS_CODEPAGEPARSER:
        f(pmCodePageParser);
        return true;
    case DS_CODEDFONTPARSER:
        f(pmCodedFontParser);
        return true;
    case DS_FORMDEFPARSER:
        f(pmFormDefParser);
        return true;
    case DS_IMIMAGEPARSER:
        f(pmImImageParser);
        return true;
    case DS_IOCAPARSER:
        f(pmIocaParser);
        return true;
    case DS_MODCAPARSER:
        f(pmModcaParser);
        return true;
    case DS_GOCAPARSER:
        f(pmGocaParser);
        return true;
    case DS_OBJECTCONTAINERPARSER:
        f(pmObjectContainerParser);
        return true;
    case DS_OVERLAYPARSER:
        f(pmOverlayParser);
        return true;
    case DS_PSEGPARSER:
        f(pmPSEGParser);
        return true;
    case DS_PAGEPARSER:
        f(pmPageParser);
        return true;
    case DS_PRESENTATIONTEXTPARSER:
        f(pmPresentationTextParser);
        return true;
    case DS_RESGROUPPARSER:
        f(pmResGroupParser);
        return true;
    case DS_DOCUMENTINDEXPARSER:
        f(pmDocumentIndexParser);
        return true;
    case DS_TRIPLETPARSER:
        f(pmTripletParser);
        return true;
    case DS_BARCODEPARSER:
        f(pmBarcodeParser);
        return true;
    case DS_PAGETEXTLIST:
        f(pmPageTextList);
        return true;
    case DS_CODE128BARCODEIMPLEMENTOR:
        f(pmCODE128BarcodeImplementor);
        return true;
    case DS_CODE39BARCODEIMPLEMENTOR:
        f(pmCODE39BarcodeImplementor);
        return true;
    case DS_2DDATAMATRIXBARCODEIMPLEMENTOR:
        f(pm2DDataMatrixBarcodeImplementor);
        return true;
    case DS_PDFDOCUMENTPARSER:
        f(pmPDFDocumentParser);
        return true;
    case DS_MMDDOCUMENTPARSER:
        f(pmMMDDataParser);
        return true;
    case DS_RASTERDOCUMENTPARSER:
        f(pmRASTERDocumentParser);
        return true;
    case DS_AFPLIBRESOURCESPOOL:
        f(pmAFPLibResourceSpool);
        return true;
    case DS_OPENSSLHANDLER:
        f(pmOpensslHandler);
        return true;
    }
    return false;
}

bool zorGlobalDSPool::isInstanceCreated(zorDSType kind)
{
    bool held = false;
    forSlot(kind, [&held](auto*& slot) { held = slot != nullptr; });
    return held;
}

void zorGlobalDSPool::deleteInstance(zorDSType kind)
{
    forSlot(kind, [this, kind](auto*& slot) { dropSlot(slot, kind); });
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

namespace
{
// The identity of the file under a name, 0 and 0 when there is none.
void identify(const std::string& path, uint64_t* device, uint64_t* inode)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        *device = static_cast<uint64_t>(st.st_dev);
        *inode = static_cast<uint64_t>(st.st_ino);
    } else {
        *device = 0;
        *inode = 0;
    }
}

// Hidden names of one process are told apart by this count, across runs
// and conversions side by side.
std::atomic<unsigned> stagedCount{0};

std::atomic<bool> exclusiveNames{false};

// Gives the hidden file the name only when no file has it, in one step:
// renameat2 without replacing, or, where the file system cannot, a second
// link (which fails just the same on a name taken) and the hidden name
// removed. False with errno when the name was not given.
bool moveWithoutReplacing(const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// The machine's start, in seconds of the epoch (0 when unknown).
time_t bootTime()
{
    FILE* stat = std::fopen("/proc/stat", "r");
    if (stat == nullptr)
        return 0;
    char line[256];
    long long boot = 0;
    while (std::fgets(line, sizeof line, stat) != nullptr)
        if (std::sscanf(line, "btime %lld", &boot) == 1)
            break;
    std::fclose(stat);
    return static_cast<time_t>(boot);
}

// Whether the process that last wrote a hidden file or claim at `written`
// has ended: no process has its number, or the one that has it started
// after the file was written (the number was given out again). A process
// of another user that runs is taken as running.
bool processEnded(long pid, time_t written)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = '\0';
    // The name in parentheses may hold blanks: the fields are counted from
    // its closing parenthesis; the start time is the 20th after it.
    const char* p = std::strrchr(buffer, ')');
    if (p == nullptr)
        return false;
    unsigned long long started = 0;
    int field = 0;
    for (const char* q = p + 1; *q != '\0' && field < 20; ++q)
        if (*q == ' ' && ++field == 20)
            started = std::strtoull(q + 1, nullptr, 10);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const time_t boot = bootTime();
    if (field < 20 || ticks <= 0 || boot == 0)
        return false;
    const time_t start = boot + static_cast<time_t>(started / static_cast<unsigned long long>(ticks));
    return start > written + 1;
}

// Every hidden name this program makes begins so: a sweep looks at no other
// file (a user's ".notes.2023-12.tmp" or ".todo.claim" is not ours).
const char kHiddenPrefix[] = ".~vmr.";
const size_t kHiddenPrefixLength = sizeof kHiddenPrefix - 1;

// A staged file is made with this nanosecond in its modification time: a
// writer that opens or writes it changes the time, so a staged file still
// empty and still so marked was never opened (an output that stayed empty
// of pages) and takes no name.
const long kUnwrittenNanoseconds = 1;

// At most this many staged files without a name are open at once (each
// holds a descriptor until it is linked); more go under hidden names.
const int kMostUnnamed = 64;

// The machine's boot id ("/proc/sys/kernel/random/boot_id"), empty when
// unknown: a process number means something only in the boot it was given.
std::string bootId()
{
    std::string id;
    if (FILE* file = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
        char text[64] = {0};
        if (std::fgets(text, sizeof text, file) != nullptr)
            id = text;
        std::fclose(file);
    }
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

// The boot id as hidden names carry it: its first eight hexadecimal digits.
std::string shortBootId()
{
    std::string id = bootId().substr(0, 8);
    return id.size() == 8 ? id : std::string("00000000");
}

// The process namespace this process sees process numbers in (the inode of
// /proc/self/ns/pid), 0 when unknown: a process of another namespace (a
// container on a shared folder) has a number this one cannot look up.
unsigned long long pidNamespace()
{
    struct stat st;
    return ::stat("/proc/self/ns/pid", &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

// The owner of a staged hidden name
// ".~vmr.<name>.<boot>-<namespace>-<process>-<n>.tmp"; false when the name
// has not that form.
bool hiddenOwner(const char* name, std::string* boot, unsigned long long* ns, long* pid)
{
    const size_t length = std::strlen(name);
    if (length < kHiddenPrefixLength + 20 || std::strncmp(name, kHiddenPrefix, kHiddenPrefixLength) != 0 ||
        std::strcmp(name + length - 4, ".tmp") != 0)
        return false;
    // The four fields from the end, each after its separator.
    std::string fields[4];
    size_t end = length - 4;
    for (int i = 3; i >= 0; --i) {
        size_t at = end;
        while (at > kHiddenPrefixLength && name[at - 1] != (i == 0 ? '.' : '-'))
            --at;
        if (at <= kHiddenPrefixLength || at == end)
            return false;
        fields[i] = std::string(name + at, end - at);
        end = at - 1;
    }
    auto digits = [](const std::string& text, size_t most) {
        return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (fields[0].size() != 8 || fields[0].find_first_not_of("0123456789abcdef") != std::string::npos ||
        !digits(fields[1], 20) || !digits(fields[2], 9) || !digits(fields[3], 10))
        return false;
    *boot = fields[0];
    *ns = std::strtoull(fields[1].c_str(), nullptr, 10);
    *pid = std::strtol(fields[2].c_str(), nullptr, 10);
    return true;
}

// The list of output files is also read by the watchdog's thread, which
// removes them when the work it ends does not come back.
std::recursive_mutex outputFilesLock;
} // namespace

void zorGlobalDSPool::sweepLeftovers(const std::string& folder)
{
    for (const std::string& swept : sweptFolders)
        if (swept == folder)
            return;
    sweptFolders.push_back(folder);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    const uid_t self = ::geteuid();
    const time_t now = std::time(nullptr);
    const std::string boot = bootId();
    const std::string shortBoot = shortBootId();
    const unsigned long long ns = pidNamespace();
    // A process number is looked up only where it means this process's
    // numbering: the same boot of this machine and the same namespace.
    auto ours = [&](const std::string& ownerBoot, unsigned long long ownerNs) {
        return !boot.empty() && ns != 0 && ownerNs == ns && (ownerBoot == boot || ownerBoot == shortBoot);
    };
    while (struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, kHiddenPrefix, kHiddenPrefixLength) != 0)
            continue;
        const size_t length = std::strlen(name);
        const bool claim = length > kHiddenPrefixLength + 6 && std::strcmp(name + length - 6, ".claim") == 0;
        std::string ownerBoot;
        unsigned long long ownerNs = 0;
        long pid = 0;
        if (!claim && !hiddenOwner(name, &ownerBoot, &ownerNs, &pid))
            continue;
        const std::string path = folder + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != self)
            continue;
        bool ended = false;
        if (claim) {
            // A claim holds its process, boot id and namespace; one without
            // (written by a run killed as it made it) is taken as left
            // behind once it is a minute old.
            char text[128] = {0};
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            const ssize_t n = ::read(fd, text, sizeof text - 1);
            ::close(fd);
            char ownerBootText[64] = {0};
            if (n <= 0) {
                ended = now - st.st_mtime > 60;
            } else if (std::sscanf(text, "%ld %63s %llu", &pid, ownerBootText, &ownerNs) == 3) {
                ended = ours(ownerBootText, ownerNs) && processEnded(pid, st.st_mtime);
            }
        } else {
            ended = ours(ownerBoot, ownerNs) && processEnded(pid, st.st_mtime);
        }
        if (ended)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

void zorGlobalDSPool::removeOutputFilesAnyThread()
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (pmGlobalDSPool != nullptr && !pmGlobalDSPool->destroying)
        pmGlobalDSPool->removeOutputFiles();
}

void zorGlobalDSPool::setExclusiveNames(bool on) { exclusiveNames = on; }

bool zorGlobalDSPool::isExclusiveNames() { return exclusiveNames; }

void zorGlobalDSPool::dropClaim(OutputFile& file)
{
    if (!file.claim.empty())
        ::unlink(file.claim.c_str());
    file.claim.clear();
}

namespace
{
// Whether a file made now is writable by its owner (0666 less the umask,
// read from /proc without changing it: the umask is the process's). A file
// made in advance that its writer could not open again is not made.
bool madeWritable()
{
    unsigned mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return (0666 & ~mask & S_IWUSR) != 0;
}

// Marks a staged file as not yet written (see kUnwrittenNanoseconds).
bool markUnwritten(int fd)
{
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const struct timespec times[2] = {{now.tv_sec, kUnwrittenNanoseconds}, {now.tv_sec, kUnwrittenNanoseconds}};
    return ::futimens(fd, times) == 0;
}

// The folder and the file name of a path ("" for the current folder).
void splitPath(const std::string& path, std::string* folder, std::string* base)
{
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name for a file of this folder and name, unique to this process
// (the process and a count: runs at once, and conversions side by side in
// one service process, never share one). A file name has at most 255
// bytes: a long name is shortened in its hidden form.
std::string hiddenName(const std::string& folder, std::string base)
{
    if (base.size() > 200)
        base.resize(200);
    char tail[96];
    std::snprintf(tail, sizeof tail, ".%s-%llu-%ld-%u.tmp", shortBootId().c_str(), pidNamespace(),
                  static_cast<long>(::getpid()), ++stagedCount);
    return folder + kHiddenPrefix + base + tail;
}
} // namespace

void zorGlobalDSPool::closeStaged(OutputFile& file)
{
    if (file.fd >= 0) {
        ::close(file.fd);
        file.fd = -1;
        --openUnnamed;
    }
}

void zorGlobalDSPool::makeStaged(OutputFile& file, const std::string& folder, const std::string& base)
{
    closeStaged(file);
    file.made = false;
    file.madeInode = 0;
    struct stat st;
    const bool writable = madeWritable();
    if (unnamedStaging && writable && openUnnamed < kMostUnnamed) {
        // A file without a name in the output's folder: it gets its name in
        // one link when whole, and a run that dies leaves nothing.
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            if (::access(link, W_OK) == 0 && markUnwritten(fd) && ::fstat(fd, &st) == 0) {
                file.fd = fd;
                ++openUnnamed;
                file.staged = link;
                file.made = true;
                file.madeInode = static_cast<uint64_t>(st.st_ino);
                return;
            }
            ::close(fd);
        }
    }
    file.staged = hiddenName(folder, base);
    if (!writable)
        return;
    // Made here, exclusively: a staged file found missing later has gone,
    // it was not merely never written. A folder that refuses the file is
    // reported by the writer that opens it.
    const int fd = ::open(file.staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (markUnwritten(fd) && ::fstat(fd, &st) == 0) {
            file.made = true;
            file.madeInode = static_cast<uint64_t>(st.st_ino);
        }
        ::close(fd);
    }
}

std::string zorGlobalDSPool::stageOutputFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr || *path == '\0')
        return std::string();
    OutputFile* file = nullptr;
    for (OutputFile& known : outputFiles)
        if (known.path == path) {
            // A file written under its own name stays so; one already given
            // its name (or given up) and begun again is staged anew.
            if (!known.staged.empty() || known.direct)
                return known.staged.empty() ? known.path : known.staged;
            file = &known;
        }
    std::string folder, base;
    splitPath(path, &folder, &base);
    sweepLeftovers(folder);
    if (file == nullptr) {
        outputFiles.emplace_back();
        file = &outputFiles.back();
        file->path = path;
    }
    makeStaged(*file, folder, base);
    return file->staged;
}

zorException* zorGlobalDSPool::commitFailure(const char* path, int error) const
{
    const char* name = path != nullptr ? path : "(null)";
    if (nameRepeated)
        return new zorException(__FILE__, __LINE__, zorException::OUTPUT_NAME_REPEATED, zorException::SEVERITY_ERROR,
                                true, name);
    return new zorException(__FILE__, __LINE__, zorException::OUTPUT_NAME_FAILED, zorException::SEVERITY_ERROR, true,
                            name, std::strerror(error != 0 ? error : EIO));
}

bool zorGlobalDSPool::commitOutputFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr)
        return true;
    for (OutputFile& known : outputFiles)
        if (known.path == path && !known.staged.empty())
            return commit(known);
    return true;
}

bool zorGlobalDSPool::isWrittenName(const char* path) const
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr)
        return false;
    uint64_t device = 0, inode = 0;
    bool looked = false;
    for (const OutputFile& known : outputFiles) {
        if (known.path != path || known.inode == 0)
            continue;
        if (!looked) {
            identify(known.path, &device, &inode);
            looked = true;
        }
        if (inode != 0 && device == known.device && inode == known.inode)
            return true;
    }
    return false;
}

void zorGlobalDSPool::dropOutputFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr)
        return;
    for (OutputFile& known : outputFiles)
        if (known.path == path && !known.staged.empty()) {
            if (known.fd < 0)
                ::unlink(known.staged.c_str());
            closeStaged(known);
            known.staged.clear();
            known.made = false;
            dropClaim(known);
        }
}

bool zorGlobalDSPool::commit(OutputFile& known)
{
    nameRepeated = false;
    std::string folder, base;
    splitPath(known.path, &folder, &base);
    auto fail = [&](int error) {
        if (known.fd < 0 && error == EEXIST)
            ::unlink(known.staged.c_str());
        closeStaged(known);
        known.staged.clear();
        known.made = false;
        dropClaim(known);
        errno = error;
        return false;
    };
    struct stat st;
    const bool there = known.fd >= 0 ? ::fstat(known.fd, &st) == 0 : ::lstat(known.staged.c_str(), &st) == 0;
    // A staged file that is gone is a lost output, never a run without one
    // (one that was not made in advance and that no writer made is none).
    if (!there && known.made)
        return fail(ENOENT);
    if (!there) {
        closeStaged(known);
        known.staged.clear();
        dropClaim(known);
        return true;
    }
    // A writer that never opened its file (an output that stayed empty of
    // pages) leaves nothing to give a name.
    if (known.made && static_cast<uint64_t>(st.st_ino) == known.madeInode && st.st_size == 0 &&
        st.st_mtim.tv_nsec == kUnwrittenNanoseconds) {
        if (known.fd < 0)
            ::unlink(known.staged.c_str());
        closeStaged(known);
        known.staged.clear();
        known.made = false;
        dropClaim(known);
        return true;
    }
    // A name this run gave a file before keeps that file: two documents of
    // one name never leave one file of the last.
    if (isWrittenName(known.path.c_str())) {
        fail(EEXIST);
        nameRepeated = true;
        return false;
    }
    const bool exclusive = exclusiveNames || exclusiveRun;
    if (known.fd >= 0) {
        // The link gives the whole file its name in one step and never
        // replaces a file; a file of that name from before this run is
        // replaced in one step too (a second name of its own, renamed over
        // it) unless names are exclusive.
        if (::linkat(AT_FDCWD, known.staged.c_str(), AT_FDCWD, known.path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST || exclusive)
                return fail(errno);
            const std::string hidden = hiddenName(folder, base);
            if (::linkat(AT_FDCWD, known.staged.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return fail(errno);
            if (::rename(hidden.c_str(), known.path.c_str()) != 0) {
                const int error = errno;
                ::unlink(hidden.c_str());
                return fail(error);
            }
        }
        closeStaged(known);
    } else if (exclusive) {
        if (!moveWithoutReplacing(known.staged, known.path))
            return fail(errno);
    } else if (::rename(known.staged.c_str(), known.path.c_str()) != 0) {
        // rename(2) replaces a file of that name at once: a reader sees the
        // old whole file or the new one, never a part. When it fails the
        // hidden file is kept: what was made is not lost.
        const int error = errno;
        known.staged.clear();
        known.made = false;
        dropClaim(known);
        errno = error;
        return false;
    }
    known.staged.clear();
    known.made = false;
    identify(known.path, &known.device, &known.inode);
    dropClaim(known);
    return true;
}

bool zorGlobalDSPool::claimOutputFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr || *path == '\0')
        return false;
    // A name the run holds while its file is written is the run's (the
    // engines of one output claim it each); one whose file the run has
    // finished is taken, as any file is.
    for (const OutputFile& known : outputFiles)
        if (known.path == path)
            return !known.staged.empty();
    std::string folder, base;
    splitPath(path, &folder, &base);
    sweepLeftovers(folder);
    struct stat st;
    if (::lstat(path, &st) == 0)
        return false;
    if (base.size() > 240)
        return false;
    const std::string claim = folder + kHiddenPrefix + base + ".claim";
    const int fd = ::open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The claim names its process with the machine's boot and the process
    // namespace: a later run of this boot and namespace removes the claim
    // of a run that was killed outright instead of skipping its number for
    // ever, and one of another namespace leaves it alone.
    char owner[128];
    const int length = std::snprintf(owner, sizeof owner, "%ld %s %llu\n", static_cast<long>(::getpid()),
                                     bootId().c_str(), pidNamespace());
    const bool written = length > 0 && length < static_cast<int>(sizeof owner) &&
                         ::write(fd, owner, static_cast<size_t>(length)) == length;
    ::close(fd);
    if (!written) {
        ::unlink(claim.c_str());
        return false;
    }
    // A run that held the claim gives its file its name before it lets the
    // claim go: a claim made afresh sees that file here.
    if (::lstat(path, &st) == 0) {
        ::unlink(claim.c_str());
        return false;
    }
    stageOutputFile(path);
    outputFiles.back().claim = claim;
    return true;
}

std::string zorGlobalDSPool::stagedName(const char* path) const
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr)
        return std::string();
    for (const OutputFile& known : outputFiles)
        if (known.path == path)
            return known.staged;
    return std::string();
}

std::string zorGlobalDSPool::shownName(const char* name) const
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (name == nullptr)
        return std::string();
    for (const OutputFile& known : outputFiles)
        if (!known.staged.empty() && known.staged == name)
            return known.path;
    return name;
}

void zorGlobalDSPool::addOutputFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr || *path == '\0')
        return;
    for (OutputFile& known : outputFiles)
        if (known.path == path) {
            if (known.staged.empty())
                identify(known.path, &known.device, &known.inode);
            return;
        }
    OutputFile file;
    file.path = path;
    file.direct = true;
    identify(file.path, &file.device, &file.inode);
    outputFiles.push_back(file);
}

std::vector<std::string> zorGlobalDSPool::getOutputFiles() const
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    std::vector<std::string> names;
    for (const OutputFile& known : outputFiles)
        names.push_back(known.path);
    return names;
}

void zorGlobalDSPool::commitFirst(const char* path)
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    if (path == nullptr)
        return;
    for (OutputFile& known : outputFiles)
        if (known.path == path)
            known.first = true;
}

bool zorGlobalDSPool::commitOutputFiles(std::string* failed)
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    bool ok = true;
    int error = 0;
    bool repeated = false;
    for (const bool first : {true, false})
        for (OutputFile& known : outputFiles) {
            if (known.first != first || known.staged.empty() || commit(known))
                continue;
            if (ok) {
                error = errno;
                repeated = nameRepeated;
                if (failed != nullptr)
                    *failed = known.path;
            }
            ok = false;
        }
    nameRepeated = repeated;
    if (!ok)
        errno = error;
    return ok;
}

void zorGlobalDSPool::removeOutputFiles()
{
    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    // A file already gone (an engine removes what it was writing) is no
    // failure. A file under an output's name goes only while it is the one
    // this run wrote there: another run's whole file stays.
    for (OutputFile& known : outputFiles) {
        if (!known.staged.empty()) {
            if (known.fd < 0)
                ::unlink(known.staged.c_str());
            closeStaged(known);
            dropClaim(known);
        }
        // (A name staged again still has the file it was given first.)
        if (known.inode == 0)
            continue;
        uint64_t device = 0;
        uint64_t inode = 0;
        identify(known.path, &device, &inode);
        if (inode != 0 && device == known.device && inode == known.inode)
            ::unlink(known.path.c_str());
    }
    outputFiles.clear();
}

zorGlobalDSPool::~zorGlobalDSPool()
{
    // Nothing is built any more from here on: a held object's destructor that
    // asks for an object already deleted must not bring it back to life.
    {
        std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
        destroying = true;
    }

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
    detachFromWriter(pmAFPLibFileLogger);
    detachFromWriter(pmAFPLibConsoleLogger);
    dropSlot(pmAFPLibFileLogger, 0);
    dropSlot(pmAFPLibConsoleLogger, 0);
    dropSlot(pmOpensslHandler, DS_OPENSSLHANDLER);

    std::lock_guard<std::recursive_mutex> hold(outputFilesLock);
    // A staged file without a name that nobody linked goes with its
    // descriptor.
    for (OutputFile& known : outputFiles)
        closeStaged(known);
    pmGlobalDSPool = nullptr;
}
