#include "zorVisitor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "velmora.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorContainerObject.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorLinkedList.h"
#include "zorGraphicObject.h"
#include "zorMappingDef.h"
#include "zorPage.h"
#include "zorPageOffset.h"
#include "zorStatistic.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {
// 256 lies outside the one-byte local ids: no font is current.
const int NO_FONT = 256;

// Warning: pictures that reach past their page.
const int PICTURE_OFF_PAGE = 50;
// A page offset part that keeps the process-wide offset.
const int64_t KEEP_OFFSET = 0x8000;
// DevTestLevel bit that traces the visitor base on standard error.
const unsigned short TRACE_VISITOR = 2;
// Log mask bit of the visitor base's warnings.
const uint32_t LOG_VISITOR_WARNINGS = 2;
// FileCreationMode values.
enum { MODE_ALL = 0, MODE_DOC = 1, MODE_PAGE = 2, MODE_DOC_INDEX = 3, MODE_DOC_COLD = 4, MODE_DOC_MERGE = 5 };

char memAllocExcpMsg[zorVisitor::MEM_ALLOC_MSG_SIZE];

void trace(zorIni* ini, const char* line)
{
    if (ini != nullptr && (ini->getDevTestLevel() & TRACE_VISITOR) != 0)
        std::fputs(line, stderr);
}

// CustomFileExtension, else the output format's own.
std::string outputExtension(zorIni* ini)
{
    if (ini == nullptr)
        return "";
    if (ini->getCustomFileExtension() != nullptr)
        return ini->getCustomFileExtension();
    const char* ext = ini->getDefaultOutputFormatExt();
    return ext != nullptr ? ext : "";
}

// The file-name builder's result as a string; false when the pattern gave
// no name.
bool buildBaseName(zorIni* ini, int64_t pageId, int64_t docId, const char* spoolName, std::string& base)
{
    if (ini == nullptr)
        return false;
    char* built = ini->buildFilename(pageId, docId, zorUtils::getProcessId(), spoolName);
    if (built == nullptr)
        return false;
    base = built;
    std::free(built);
    return true;
}
} // namespace

zorVisitor::zorVisitor()
    : settings(nullptr), log(nullptr), coordinateSystem(nullptr), documentName(nullptr),
      documentFileNumber(0), pageNoInDocument(0), pageEngineValue(-1), lastLoggedColorSpace(0),
      pageEngineValues{0, 0, 0}, lastLoggedColor(0), pageEnginePointers{nullptr, nullptr, nullptr},
      opColorSpace(nullptr), engineFontCounters{0, 0}, areaFlag(false), currentAFPFont(nullptr),
      currentFontHeight(0), currentFontSubsetId(-1), pageWidth(0), pageHeight(0), pageResolution(0), currentDocName(nullptr),
      operationMode(OPMODE_OUTPUT), fontLocalMapId(NO_FONT), etFontLocalMapId(NO_FONT), transparent(false), pageCount(0),
      pageOffset{0, 0}, visitorType(nullptr), outputFileName(nullptr), outputBuffer(nullptr),
      outputBufferLength(0), currentException(nullptr), exceptionProcess(false), currentPageNo(0),
      currentPage(nullptr), currentContentBlock(nullptr)
{
    zorVisitor::initialize();
}

zorVisitor::~zorVisitor()
{
    // The exception, the page and the block are only forgotten. The output
    // buffer is forgotten once handed out, so one never taken goes here.
    delete[] visitorType;
    delete[] outputFileName;
    delete[] outputBuffer;
    std::free(mallocOutput);
    delete[] documentName;
}

// ---- Set-up and state
void zorVisitor::setTransparency(bool on) { transparent = on; }
void zorVisitor::setPageCount(int count) { pageCount = count; }

void zorVisitor::setPageOffset(tagSIZE offset)
{
    if (zorPageOffset* global = zorGlobalDSPool::getSingleton()->getPageOffset())
        pageOffset = tagSIZE{global->getXOffset(), global->getYOffset()};
    if (offset.cx != KEEP_OFFSET && offset.cy != KEEP_OFFSET)
        pageOffset = offset;
}

void zorVisitor::resetPageOffset() { pageOffset = tagSIZE{0, 0}; }

void zorVisitor::setVisitorType(const char* name) { visitorType = zorUtils::copyText(visitorType, name); }

void zorVisitor::setOutputFileName(const char* name)
{
    if (name == nullptr) {
        outputFileName = zorUtils::copyText(outputFileName, nullptr);
        return;
    }
    // A name that starts at the root (a script may name where its output
    // goes) is used as it stands; any other lies in the output folder.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const char* folder = name[0] != '/' && ini && ini->getOutputFilePath() ? ini->getOutputFilePath() : "";
    outputFileName = zorUtils::copyText(outputFileName, (std::string(folder) + name).c_str());
}

void zorVisitor::setOutputBuffer(const char* data, long length)
{
    delete[] outputBuffer;
    outputBuffer = nullptr;
    if (data == nullptr || length <= 0)
        return;
    outputBufferLength = length;
    outputBuffer = new char[static_cast<size_t>(length)];
    std::memcpy(outputBuffer, data, static_cast<size_t>(length));
}

void zorVisitor::setOutputBuffer(const char* data)
{
    delete[] outputBuffer;
    outputBuffer = nullptr;
    if (data == nullptr || outputBufferLength <= 0)
        return;
    outputBuffer = new char[static_cast<size_t>(outputBufferLength)];
    std::memcpy(outputBuffer, data, static_cast<size_t>(outputBufferLength));
}

void zorVisitor::setMallocOutput(unsigned char* data, long length)
{
    if (data != mallocOutput)
        std::free(mallocOutput);
    mallocOutput = nullptr;
    outputBufferLength = 0;
    if (data == nullptr || length <= 0) {
        std::free(data);
        return;
    }
    mallocOutput = data;
    outputBufferLength = length;
}

unsigned char* zorVisitor::takeMallocOutput(long* length)
{
    unsigned char* taken = mallocOutput;
    if (length != nullptr)
        *length = taken != nullptr ? outputBufferLength : 0;
    mallocOutput = nullptr;
    return taken;
}

void zorVisitor::setOutputBufferLength(long length)
{
    if (length >= 0)
        outputBufferLength = length;
}

void zorVisitor::setCurrentFontLocalMapId(int id)
{
    fontLocalMapId = id;
    etFontLocalMapId = id;
}

void zorVisitor::setCurrentException(zorException* e)
{
    if (e != currentException)
        delete currentException;
    currentException = e;
}

void zorVisitor::setExceptionProcess(bool aborted) { exceptionProcess = aborted; }
bool zorVisitor::isTransparent() { return transparent; }
int zorVisitor::getPageCount() { return pageCount; }
tagSIZE zorVisitor::getPageOffset() { return pageOffset; }
char* zorVisitor::getVisitorType() { return visitorType; }
char* zorVisitor::getOutputFileName() { return outputFileName; }

char* zorVisitor::getOutputBuffer()
{
    // The caller owns what it takes.
    char* taken = outputBuffer;
    outputBuffer = nullptr;
    if (taken == nullptr && mallocOutput != nullptr) {
        taken = new char[static_cast<size_t>(outputBufferLength)];
        std::memcpy(taken, mallocOutput, static_cast<size_t>(outputBufferLength));
        std::free(mallocOutput);
        mallocOutput = nullptr;
    }
    return taken;
}

long zorVisitor::getOutputBufferLength() { return outputBufferLength; }
int zorVisitor::getCurrentFontLocalMapId() { return fontLocalMapId; }
int zorVisitor::getCurrentPageNo() { return currentPageNo; }
void zorVisitor::initialize()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    settings = pool->getIni();
    log = pool->getLogStream();
    coordinateSystem = pool->getCoordinateSystem();
    if (settings != nullptr && settings->isCustomer("Transparent"))
        transparent = true;
}

// ---- Document and page
int zorVisitor::initializeDoc(zorDocument* document)
{
    trace(settings, "[zorVisitor]: Begin: initializeDoc\n");
    if (document == nullptr) {
        trace(settings, "[zorVisitor]: End(E1): initializeDoc\n");
        return -1;
    }
    documentName = zorUtils::copyText(documentName, document->getDocName());
    documentFileNumber = static_cast<long>(document->getId());
    if (operationMode == OPMODE_OUTPUT)
        zorStatistic::setDocumentCounter(-1);
    if (documentName == nullptr || settings == nullptr) {
        trace(settings, "[zorVisitor]: End: initializeDoc\n");
        return 1;
    }
    int mode = settings->getOPFileCreationMode();
    std::string ext = outputExtension(settings);
    std::string base;
    // Unique file names the user asked for move on to a number no other run
    // holds, in every file creation mode: the documents of index and COLD
    // runs start from their own numbers (an index file takes the name of
    // the file it indexes), a merged run's one file is claimed once. (The
    // file creation modes that only imply unique names keep their names run
    // after run.)
    const bool unique = settings->isUniqueFileName() && settings->isUniqueFileNameAsked();
    // With unique names no file takes the place of another, this run's or
    // not.
    if (unique)
        zorGlobalDSPool::getSingleton()->setExclusiveRun(true);
    const bool counted = mode != MODE_ALL && mode != MODE_DOC_INDEX && mode != MODE_DOC_COLD;
    if (settings->isSinglePageOutput()) {
        if (mode == MODE_ALL || mode == MODE_DOC_MERGE)
            documentFileNumber = 1;
        else if (mode == MODE_DOC || mode == MODE_PAGE || settings->isUniqueFileName())
            documentFileNumber = static_cast<long>(++zorUtils::uiUniqueFileCount);
        if (buildBaseName(settings, 1, documentFileNumber, documentName, base)) {
            // The first page's name holds the document's number for all its
            // pages.
            std::string name = base + "." + ext;
            firstPagePatternName = name;
            firstPageNamed = false;
            if (unique) {
                int64_t number = documentFileNumber;
                claimUniqueName(1, number, documentName, ext, counted, base, name);
                documentFileNumber = static_cast<long>(number);
            }
            setOutputFileName(name.c_str());
            document->setSimpleFilename(base.c_str());
        }
    } else {
        // A merged run writes one file, whatever the number of documents.
        if (operationMode == OPMODE_OUTPUT &&
            (mode != MODE_DOC_MERGE || zorStatistic::getTotalOutputFileCount() == 0))
            zorStatistic::incrementOutputFileCount();
        if (document->getOutputFilename() != nullptr) {
            // A name a script gave: with unique names, one given before in
            // this run (or held by a file) takes a number of its own.
            std::string name = document->getOutputFilename();
            if (unique) {
                const size_t slash = name.rfind('/');
                const size_t dot = name.rfind('.');
                const bool dotted = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
                std::string stem = dotted ? name.substr(0, dot) : name;
                const std::string extension = dotted ? name.substr(dot + 1) : std::string();
                int64_t number = documentFileNumber;
                claimUniqueName(0, number, nullptr, extension, false, stem, name);
                document->setOutputFilename(name.c_str());
            }
            setOutputFileName(name.c_str());
        } else {
            int64_t pageId = 0;
            int64_t docId = 0;
            const char* spool = documentName;
            switch (mode) {
            case MODE_ALL:
                docId = 1;
                break;
            case MODE_PAGE:
                pageId = 1;
                docId = ++zorUtils::uiUniqueFileCount;
                break;
            case MODE_DOC_INDEX:
            case MODE_DOC_COLD:
                docId = document->getId();
                break;
            case MODE_DOC_MERGE:
                docId = ++zorUtils::uiUniqueFileCount;
                spool = "Merge";
                break;
            default:
                docId = settings->isUniqueFileName() ? ++zorUtils::uiUniqueFileCount : 0;
                break;
            }
            if (buildBaseName(settings, pageId, docId, spool, base)) {
                std::string name = base + "." + ext;
                if (unique)
                    claimUniqueName(pageId, docId, spool, ext, counted, base, name);
                document->setSimpleFilename(base.c_str());
                setOutputFileName(name.c_str());
                document->setOutputFilename(name.c_str());
            }
        }
    }
    refuseInputAsOutput();
    resetFontState();
    trace(settings, "[zorVisitor]: End: initializeDoc\n");
    return 1;
}

void zorVisitor::claimUniqueName(int64_t pageId, int64_t& docId, const char* spool, const std::string& ext,
                                 bool counted, std::string& base, std::string& name)
{
    // Unique file names: the next number whose name no file has and no
    // other run holds, taken at once (runs side by side never pick the
    // same). A pattern without the number gives one name: the files after
    // the first take that name with a number of their own ("name.2.pdf").
    if (writesStandardOutput() || settings->isStdout() || settings->isMemoryOutputStream())
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    auto inFolder = [&](const std::string& n) {
        const char* folder = n[0] != '/' && settings->getOutputFilePath() ? settings->getOutputFilePath() : "";
        return std::string(folder) + n;
    };
    const std::string patternBase = base;
    const std::string patternName = name;
    bool numbered = false;
    for (int tries = 0; tries < 100000 && !pool->claimOutputFile(inFolder(name).c_str()); ++tries) {
        const int64_t next = docId + 1;
        std::string nextBase;
        if (numbered || spool == nullptr || !buildBaseName(settings, pageId, next, spool, nextBase) ||
            nextBase + "." + ext == name) {
            // The run's numbers for this name go on from the last one taken.
            int& number = repeatedNameNumbers[patternName];
            number = std::max(number, 1) + 1;
            numbered = true;
            base = patternBase + "." + std::to_string(number);
            name = ext.empty() ? base : base + "." + ext;
            continue;
        }
        // The run's later documents count on from here.
        if (counted && static_cast<int64_t>(zorUtils::uiUniqueFileCount) < next)
            zorUtils::uiUniqueFileCount = static_cast<unsigned int>(next);
        docId = next;
        base = nextBase;
        name = nextBase + "." + ext;
    }
}

void zorVisitor::refuseInputAsOutput() const
{
    // An output file that is one of the run's inputs would be emptied before
    // it is read to its end: the input is lost and the output cut short.
    // Output that goes to standard output or to memory never opens the file
    // its name gives: only an output file really written can clobber an input.
    struct stat output;
    if (outputFileName == nullptr || settings == nullptr || settings->getInputFilenameList() == nullptr ||
        writesStandardOutput() || settings->isMemoryOutputStream() || stat(outputFileName, &output) != 0)
        return;
    zorLinkedList<char>* inputs = settings->getInputFilenameList();
    for (zorNode<char>* n = inputs->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        struct stat input;
        if (n->getInfo() != nullptr && stat(n->getInfo(), &input) == 0 && input.st_dev == output.st_dev &&
            input.st_ino == output.st_ino)
            throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR,
                                   true, outputFileName, "the output file is an input file of the run");
    }
}

void zorVisitor::noteOutputFile(const char* path)
{
    zorGlobalDSPool::getSingleton()->addOutputFile(path);
}

std::string zorVisitor::stageOutputFile(const char* path)
{
    // A folder under the output's name would refuse the rename at the end:
    // refused here, before anything is written.
    struct stat st;
    if (path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR, true,
                               path, std::strerror(EISDIR));
    return zorGlobalDSPool::getSingleton()->stageOutputFile(path);
}

void zorVisitor::commitOutputFile(const char* path)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (path == nullptr || !pool->commitOutputFile(path))
        throw pool->commitFailure(path, errno);
}

void zorVisitor::dropOutputFile(const char* path)
{
    zorGlobalDSPool::getSingleton()->dropOutputFile(path);
}

void zorVisitor::initializePage(zorPage* page)
{
    bool singlePage = settings != nullptr && settings->isSinglePageOutput();
    if (operationMode == OPMODE_OUTPUT) {
        zorStatistic::setTotalPageCount(-1);
        if (singlePage)
            zorStatistic::incrementOutputFileCount();
    }
    resetFontState();
    textsWithoutFont.clear();
    currentAFPFont = nullptr;
    currentFontHeight = 0;
    currentFontSubsetId = -1;
    fontLocalMapId = NO_FONT;
    etFontLocalMapId = NO_FONT;
    pageEngineValue = -1;
    lastLoggedColorSpace = 0;
    std::fill(std::begin(pageEngineValues), std::end(pageEngineValues), 0);
    lastLoggedColor = 0;
    std::fill(std::begin(pageEnginePointers), std::end(pageEnginePointers), nullptr);
    opColorSpace = nullptr;
    // The previous page's buffer needs no forgetting: taking it
    // (getOutputBuffer) handed it over.
    if (singlePage)
        buildSinglePageOPFileName(page);
    currentPage = page;
}

void zorVisitor::buildSinglePageOPFileName(zorPage* page)
{
    if (page == nullptr || settings == nullptr ||
        (page->getOutputFilename() != nullptr && *page->getOutputFilename() != '\0'))
        return;
    int mode = settings->getOPFileCreationMode();
    int64_t pageId = 0;
    switch (mode) {
    case MODE_ALL:
    case MODE_DOC_MERGE:
        pageId = currentPageNo;
        break;
    case MODE_PAGE:
        pageId = 1;
        break;
    case MODE_DOC:
    case MODE_DOC_INDEX:
    case MODE_DOC_COLD:
        pageId = pageNoInDocument;
        break;
    default:
        break;
    }
    const char* spool = mode == MODE_DOC_MERGE ? "Merge" : documentName;
    std::string base;
    if (!buildBaseName(settings, pageId, documentFileNumber, spool, base))
        return;
    const std::string ext = outputExtension(settings);
    std::string name = base + "." + ext;
    // With unique names a page's name that another file has (a pattern
    // without the page number, an earlier run) takes a number of its own.
    if (settings->isUniqueFileName() && settings->isUniqueFileNameAsked()) {
        if (!firstPageNamed && name == firstPagePatternName && outputFileName != nullptr) {
            // The document's first page: the name the document claimed.
            firstPageNamed = true;
            name = outputFileName;
            const size_t dot = name.rfind('.');
            base = dot == std::string::npos ? name : name.substr(0, dot);
        } else {
            int64_t number = documentFileNumber;
            claimUniqueName(pageId, number, spool, ext, false, base, name);
        }
    }
    page->setSimpleFilename(base.c_str());
    page->setOutputFilename(name.c_str());
}

void zorVisitor::resetFontState()
{
    engineFontCounters[0] = 0;
    engineFontCounters[1] = 0;
}

// ---- Texts no font can draw
std::string zorVisitor::describeFont(zorAFPFont* font, const char* defaultName)
{
    auto has = [](const char* s) { return s != nullptr && *s != '\0'; };
    if (font == nullptr)
        return std::string("TF=") + (has(defaultName) ? defaultName : "(null)");
    const char* face = has(font->getFontTypeFaceName()) ? font->getFontTypeFaceName()
                       : has(font->getAfpFontName())    ? font->getAfpFontName()
                       : has(defaultName)               ? defaultName
                                                        : "(null)";
    std::string out;
    if (has(font->getCodedFontName()))
        out += std::string("CF=") + font->getCodedFontName() + " ";
    if (has(font->getCharacterSetName()))
        out += std::string("CS=") + font->getCharacterSetName() + " ";
    return out + "TF=" + face;
}

void zorVisitor::noteTextWithoutFont(zorAFPFont* font, const char* defaultName)
{
    noteTextWithoutFont(describeFont(font, defaultName));
}

void zorVisitor::noteTextWithoutFont(const std::string& font, int count)
{
    for (auto& known : textsWithoutFont)
        if (known.first == font) {
            known.second += count;
            return;
        }
    textsWithoutFont.emplace_back(font, count);
    if (log != nullptr && (log->getLogLevel() & LOG_VISITOR_WARNINGS) != 0)
        log->log("\n==>%s Warning! No font file found anywhere: the text cannot be drawn.", font.c_str());
}

void zorVisitor::failOnTextsWithoutFont(const char* unit, const char* units, const char* outcome)
{
    if (textsWithoutFont.empty())
        return;
    // The first fonts by name, every text counted.
    std::string fonts;
    int texts = 0;
    size_t named = 0;
    for (const auto& known : textsWithoutFont) {
        texts += known.second;
        if (named == 4)
            continue;
        if (named++ > 0)
            fonts += ", ";
        fonts += known.first;
        if (textsWithoutFont.size() > 1)
            fonts += " (" + std::to_string(known.second) + " " + (known.second == 1 ? unit : units) + ")";
    }
    if (named < textsWithoutFont.size())
        fonts += " and " + std::to_string(textsWithoutFont.size() - named) + " more fonts";
    const std::string count =
        ": " + std::to_string(texts) + " " + (texts == 1 ? unit : units) + " of the page cannot be " + outcome;
    textsWithoutFont.clear();
    throw new zorException(__FILE__, __LINE__, zorException::NO_SUBSTITUTE_FONT, zorException::SEVERITY_ERROR, true,
                           "", "", "", "", fonts.c_str(), count.c_str());
}

// ---- Page objects with a default
void zorVisitor::beginControlObject(zorBeginControlObject*) {}
void zorVisitor::endControlObject(zorEndControlObject*) {}

void zorVisitor::writeContainerObject(zorContainerObject* object)
{
    // Suppressed and removed containers are not drawn, like every other
    // object.
    if (isPresentable(object) < 1)
        return;
    if (!object->isImage()) {
        static const char warning[] =
            "Warning! Object Container Data is not a supported Image Format. Cannot process.\r\n";
        if (log != nullptr && (log->logLevel & LOG_VISITOR_WARNINGS) != 0)
            log->log("%s", warning);
        if (settings == nullptr || !settings->isQuiet())
            std::fputs(warning, pSTDERR != nullptr ? pSTDERR : stderr);
        return;
    }
    // The output picture is built once, before either placement reads it.
    if ((settings != nullptr && settings->isSaveOCDataOnDisk()) || object->isDataSavedToDisk()) {
        if (!object->isDataSavedToDisk())
            storeOCDataToDisk(object);
        object->compress(this);
        object->createOPImage();
        writeExtContainerObject(object);
    } else {
        object->createOPImage();
        writeIntContainerObject(object);
    }
}

void zorVisitor::storeOCDataToDisk(zorContainerObject* container)
{
    if (container == nullptr || !container->isImage() || container->isDataSavedToDisk() ||
        container->getBuffer() == nullptr)
        return;
    // Named by the system: the container's name comes from the input.
    container->moveDataToCacheFile(zorContainerObject::getTypeBasedExt(container->getObjectType()));
}

// ---- Page and document end
void zorVisitor::finalizeDoc()
{
    resetFontState();
    // Pictures that reach past their page: said once, with how many and
    // the first page. What lies outside a page is not shown.
    if (picturesOffPage > 0) {
        const long count = picturesOffPage;
        picturesOffPage = 0;
        lastPictureOffPage = nullptr;
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, PICTURE_OFF_PAGE,
                                zorException::SEVERITY_WARNING, true, count, firstPictureOffPage);
    }
}
zorLinkedList<zorGraphicObject>* zorVisitor::processAndFetchRasterBlocksAsImage(zorPage*) { return nullptr; }
zorLinkedList<zorGraphicObject>* zorVisitor::processAndFetchPageAsImage(zorPage*, bool) { return nullptr; }

// ---- Tagged structure: nothing in the base
void zorVisitor::tagBeginParagraph() {}
void zorVisitor::tagParagraphObjects(const char*, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagEndParagraph() {}
void zorVisitor::tagBeginTable() {}
void zorVisitor::tagEndTable() {}
void zorVisitor::tagBeginTableHeader() {}
void zorVisitor::tagEndTableHeader() {}
void zorVisitor::tagBeginTableBody() {}
void zorVisitor::tagEndTableBody() {}
void zorVisitor::tagBeginTableFooter() {}
void zorVisitor::tagEndTableFooter() {}
void zorVisitor::tagBeginTableRow(bool) {}
void zorVisitor::tagEndTableRow(bool) {}
void zorVisitor::tagTableCellObjects(bool, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagBeginIllustration() {}
void zorVisitor::tagIllustrationObjects(const char*, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagEndIllustration() {}
void zorVisitor::tagBeginList() {}
void zorVisitor::tagBeginListItem() {}
void zorVisitor::tagEndListItem() {}
void zorVisitor::tagListItemObjects(const char*, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagEndList() {}
void zorVisitor::writeBeginContentBlock(zorContentBlock* block) { currentContentBlock = block; }
void zorVisitor::writeEndContentBlock() { currentContentBlock = nullptr; }

// ---- Services
int zorVisitor::isPresentable(zorGraphicObject* object)
{
    if (object == nullptr)
        return 0;
    int state = 0;
    if (object->isSuppressed())
        state -= 1;
    if (object->isRemoved())
        state -= 2;
    return state < 0 ? state : 1;
}

void zorVisitor::setMemAllocExcpMsg(const char* text)
{
    memAllocExcpMsg[0] = '\0';
    if (text != nullptr)
        std::snprintf(memAllocExcpMsg, sizeof memAllocExcpMsg, "%s", text);
}

char* zorVisitor::getMemAllocExcpMsg() { return memAllocExcpMsg; }

_zorFloatSize zorVisitor::getResizeInfo(float width, float height)
{
    _zorFloatSize size = settings != nullptr ? settings->getOutputSize() : _zorFloatSize{0, 0};
    float small = std::min(size.width, size.height);
    float large = std::max(size.width, size.height);
    if (width < height)
        return _zorFloatSize{small, large};
    return _zorFloatSize{large, small};
}

int zorVisitor::getOutputRotation(float width, float height)
{
    int rotation = settings != nullptr ? settings->getPageRotation() : 0;
    switch (rotation) {
    case ZOR_ROTATION_90:
    case ZOR_ROTATION_180:
    case ZOR_ROTATION_270:
        return rotation;
    case ZOR_ROTATION_LANDSCAPE:
        return width < height ? 90 : 0;
    case ZOR_ROTATION_PORTRAIT:
        return width >= height ? 90 : 0;
    default:
        return 0;
    }
}

bool zorVisitor::isImagePassable(_zorImgInfo* info)
{
    if (info == nullptr || settings == nullptr)
        return false;
    _ImagePassThrough* pass = settings->getImagePassThrough();
    if (pass == nullptr)
        return false;
    if (pass->count > 0) {
        bool listed = false;
        for (int i = 0; i < pass->count && i < 8; ++i)
            listed = listed || info->BitsPerPixel == pass->depths[i];
        if (!listed)
            return false;
    }
    const char* text = pass->text;
    if (settings->isDefault(0x200) || text == nullptr || zorString::compare(text, "all", true, 0))
        return true;
    if (std::strcmp(text, "\"\"") == 0 || zorString::compare(text, "none", true, 0))
        return false;
    if (pass->normalised == nullptr) {
        std::string normal = ",";
        for (const char* c = text; *c; ++c)
            if (*c != ' ')
                normal += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        normal += ",";
        pass->normalised = static_cast<char*>(std::malloc(normal.size() + 1));
        if (pass->normalised == nullptr)
            return false;
        std::memcpy(pass->normalised, normal.c_str(), normal.size() + 1);
    }
    const char* wanted = nullptr;
    switch (info->Compression) {
    case ZORIMG_COMPRESSION_G3_1D:
    case ZORIMG_COMPRESSION_G3_2D:
        wanted = ",g3,";
        break;
    case ZORIMG_COMPRESSION_G4:
        wanted = ",g4,";
        break;
    case ZORIMG_COMPRESSION_LZW:
        wanted = ",lzw,";
        break;
    case ZORIMG_COMPRESSION_ADOBE_DEFLATE:
        wanted = ",flate,";
        break;
    default:
        return false;
    }
    return std::strstr(pass->normalised, wanted) != nullptr;
}
