// AFP output: the visitor's document, spool and page flow.
#include "zorAFPVisitor.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "DataPool.h"
#include "DataStream.h"
#include "Document.h"
#include "Error.h"
#include "GOCAOrders.h"
#include "Image.h"
#include "Logger.h"
#include "Page.h"
#include "Spool.h"
#include "zorBufferStream.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorFileInfo.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorPage.h"
#include "zorSpillFile.h"
#include "zorUtils.h"

namespace {

// The memory output grows from this size.
const long MEMORY_STREAM_SIZE = 1024;
// The unit base of the AFP page: ten inches.
const unsigned char UNIT_BASE_TEN_INCHES = 0;
const unsigned short AFP_DEFAULT_RESOLUTION = 240;
const unsigned short DEVTEST_ONLY_DOCUMENT_COMMENTS = 0x20;
// Bits of the run's log mask that switch on the writer library's own log.
const uint32_t LOG_AFPLIB_INFO = 0x1000000;
const uint32_t LOG_AFPLIB_WARNING = 0x2000000;
const uint32_t LOG_AFPLIB_DEBUG = 0x4000000;
// W041: invisible texts of a document left out of AFP output.
const int INVISIBLE_TEXT_LEFT_OUT = 41;
// W042: strokes drawn otherwise than the page strokes them.
const int STROKE_UNSAID = 42;
// W043: letters across the page's edge left out.
const int LETTERS_ACROSS_EDGE = 43;
// W047: texts whose font found no local id of its own on a full page.
const int FONT_GIVEN_WAY = 47;

unsigned short clip16(long value)
{
    if (value < 0)
        return 0;
    return value > 0xFFFF ? 0xFFFF : static_cast<unsigned short>(value);
}

std::string libraryErrorText(zor::Error* error)
{
    std::string text = error != nullptr && error->getErrorMsg() != nullptr ? error->getErrorMsg() : "";
    delete error;
    return text;
}

} // namespace

zorAFPVisitor::zorAFPVisitor()
    : initialized(false), memoryOutput(false), inlineResources(false), inlineGroupStream(nullptr), spool(nullptr), outputStream(nullptr), dataStream(nullptr),
      afpDocument(nullptr), pageGroup(nullptr), afpPage(nullptr), resourceGroup(nullptr), rotationFormMap(nullptr),
      rotationMapsAdded(0), currentRotation(0), resourceGroupMode("n"),
      simpleResourceGroupName(nullptr), complianceLevel(LEVEL_MODCAP), pageType(0), inRasterizedArea(false),
      inRasterizedClip(false), inGOCAArea(false), currentGOCA(nullptr), currentArea(nullptr), curveOrder(nullptr),
      gocaObjectCount(0), gocaOrderCount(0), figuresWarned(0), inputFontLogged(false), lastLoggedColorSpace(-1), lastLoggedColor(0)
{
    setVisitorType("afp");
    setCoordinateSystemAxisOrigin();
    if (settings != nullptr) {
        memoryOutput = settings->isMemoryOutputStream();
        if (settings->getResourceGroup() != nullptr)
            resourceGroupMode = settings->getResourceGroup();
        complianceLevel = complianceLevelOf(settings->getAFPComplianceLevel());
    }
}

zorAFPVisitor::~zorAFPVisitor()
{
    // A visitor dropped with its output still open (an aborted run that never
    // reached cleanup) must not leak the spool and everything it holds.
    delete afpPage;
    afpPage = nullptr;
    // A curve cut off by a value out of range is in no object yet.
    delete curveOrder;
    curveOrder = nullptr;
    releaseSpool();
    delete[] simpleResourceGroupName;
}

namespace {

// A value in AFP units, truncated toward zero; one that does not fit the
// field's 16 bits (or is no number) ends the run with E201 rather than be
// written wrapped to another place or length.
int64_t fieldValue(double value, int64_t low, int64_t high)
{
    if (std::isfinite(value) && value > static_cast<double>(low) - 1 && value < static_cast<double>(high) + 1)
        return static_cast<int64_t>(value);
    char message[160];
    std::snprintf(message, sizeof message, "The value %.0f does not fit a 16-bit field of AFP output (%lld to %lld).",
                  value, static_cast<long long>(low), static_cast<long long>(high));
    throw new zorException(__FILE__, __LINE__, zorException::AFP_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                           message);
}

} // namespace

short zorAFPVisitor::toShort(double value)
{
    return static_cast<short>(fieldValue(value, -32768, 32767));
}

unsigned short zorAFPVisitor::toUShort(double value)
{
    return static_cast<unsigned short>(fieldValue(value, 0, 65535));
}

unsigned short zorAFPVisitor::blankIncrement(double advance)
{
    return toUShort(advance < 0 ? 0.0 : zorUtils::round(advance));
}

int zorAFPVisitor::complianceLevelOf(const char* option)
{
    if (option != nullptr && strcasecmp(option, "modcais1") == 0)
        return LEVEL_MODCAIS1;
    if (option != nullptr && strcasecmp(option, "modcais2") == 0)
        return LEVEL_MODCAIS2;
    return LEVEL_MODCAP;
}

void zorAFPVisitor::setPageOffset(tagSIZE)
{
    pageOffset = tagSIZE{0, 0};
}

void zorAFPVisitor::setCoordinateSystemAxisOrigin()
{
    if (coordinateSystem != nullptr)
        coordinateSystem->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_TOP_LEFT);
}

bool zorAFPVisitor::writesStandardOutput() const
{
    return !memoryOutput && settings != nullptr && settings->isStdout();
}

bool zorAFPVisitor::isFileCreationMode(int mode) const
{
    return settings != nullptr && settings->getOPFileCreationMode() == mode;
}

void zorAFPVisitor::releaseSpool()
{
    // Deleting the spool deletes the document, its groups and the data stream
    // attached to it; nothing may point into that tree afterwards. The
    // output's own resource file is closed first.
    if (spool != nullptr && spool->getResourceGroup() != nullptr)
        spool->getResourceGroup()->close();
    delete spool;
    spool = nullptr;
    // The spool file of standard output goes with it, whatever happened.
    inlineSpool.reset();
    outputStream = nullptr;
    dataStream = nullptr;
    inlineGroupStream = nullptr;
    afpDocument = nullptr;
    pageGroup = nullptr;
    // The output's group went with the spool; the run's group (mode "1")
    // stays in the registry and is taken from there again.
    resourceGroup = nullptr;
    rotationFormMap = nullptr;
    rotationMapsAdded = 0;
}

int zorAFPVisitor::initializeDoc(zorDocument* document)
{
    if (document == nullptr)
        return -1;
    zorVisitor::initializeDoc(document);
    currentGOCA = nullptr;
    gocaObjectCount = 0;
    figuresWarned = 0;
    invisibleTexts = 0;
    firstInvisiblePage = 0;
    strokesUnsaid = 0;
    firstStrokeUnsaidPage = 0;
    lettersAcrossEdge = 0;
    firstAcrossEdgePage = 0;
    textsGivenWay = 0;
    firstGivenWayPage = 0;
    invisibleTextInput = document->getInputFilename() != nullptr ? document->getInputFilename() : "the input";
    simpleResourceGroupName = zorUtils::copyText(simpleResourceGroupName, document->getSimpleResourceGroupName());
    attachLibraryLoggers();
    if (spool == nullptr)
        openSpool(document);
    initialized = true;
    return 0;
}

unsigned int zorAFPVisitor::libraryLogLevelOf(uint32_t mask)
{
    unsigned int level = 0;
    if ((mask & LOG_AFPLIB_INFO) != 0)
        level |= zor::LOG_INFO;
    if ((mask & LOG_AFPLIB_WARNING) != 0)
        level |= zor::LOG_WARNING;
    if ((mask & LOG_AFPLIB_DEBUG) != 0)
        level |= zor::LOG_DEBUG;
    if (level != 0)
        level |= zor::LOG_ERROR;
    return level;
}

void zorAFPVisitor::attachLibraryLoggers()
{
    unsigned int level = libraryLogLevelOf(log != nullptr ? log->logLevel : 0);
    if (level == 0)
        return;
    // The loggers live in the registry for the whole run; the library's pool
    // only points at them, and is pointed at them again because it may have
    // been rebuilt since they were made.
    zorGlobalDSPool* registry = zorGlobalDSPool::getSingleton();
    zor::DataPool* pool = zor::DataPool::getSingleton();
    zor::FileLogger* file = registry->getAFPLibFileLogger();
    if (file == nullptr) {
        file = new zor::FileLogger();
        file->setLogLevel(level);
        registry->setAFPLibFileLogger(file);
    }
    pool->attachLogger(file);
    // The run's log file may have changed since the last document.
    file->setFile(log->getOutStreamHandle());
    if (settings != nullptr && settings->isQuiet())
        return;
    zor::ConsoleLogger* console = registry->getAFPLibConsoleLogger();
    if (console == nullptr) {
        console = new zor::ConsoleLogger();
        console->setLogLevel(level & ~static_cast<unsigned int>(zor::LOG_INFO));
        registry->setAFPLibConsoleLogger(console);
    }
    pool->attachLogger(console);
}

void zorAFPVisitor::setProfileCompliance()
{
    zor::OutputProfile* profile = zor::DataPool::getSingleton()->getOutputProfile();
    profile->setActiveComplianceLevel(static_cast<zor::OutputProfile::eComplianceLevel>(complianceLevel));
    if (settings == nullptr || (complianceLevel != LEVEL_MODCAIS1 && complianceLevel != LEVEL_MODCAIS2))
        return;
    // The IS/2 switches only ever switch a check on: another output of the
    // run may have asked for it already.
    if (settings->isIS2ForcePTValueControlEnabled())
        profile->setForcePTIValueControlEnabled(true);
    if (settings->isIS2AllowFullRangeOfColorsForPTOCA())
        profile->setAllowFullRangeOfColorsForPTOCA(true);
    if (settings->isIS2AllowFullRangeOfColorsForGOCA())
        profile->setAllowFullRangeOfColorsForGOCA(true);
}

void zorAFPVisitor::openSpool(zorDocument* document)
{
    bool introducer = settings == nullptr || settings->isAFPOutput5AEnabled();
    setProfileCompliance();

    spool = new zor::afp::Spool();
    spool->set5A(introducer);
    bool console = settings != nullptr && settings->isStdout();
    inlineResources = console && !memoryOutput && resourceGroupMode != nullptr && strcmp(resourceGroupMode, "0") != 0;
    if (inlineResources)
        openInlineSpool();
    if (inlineSpool) {
        zorFileStream* file = new zorFileStream();
        file->setName(const_cast<char*>(inlineSpool->getPath().c_str()));
        outputStream = file;
    } else if (memoryOutput || inlineResources) {
        outputStream = new zorBufferStream(MEMORY_STREAM_SIZE);
    } else {
        std::string name = console                        ? "stdout"
                           : getOutputFileName() != nullptr ? stageOutputFile(getOutputFileName())
                                                            : "";
        // Write mode: the stream creates the file (and its folder) when the
        // spool opens it.
        zorFileStream* file = new zorFileStream();
        file->setName(const_cast<char*>(name.c_str()));
        outputStream = file;
    }
    dataStream = new zor::DataStream(outputStream);
    spool->attachOutputStream(dataStream);
    try {
        // The stream opens here: an output that cannot be opened raises the
        // core's exception.
        spool->initialize();
    } catch (...) {
        releaseSpool();
        throw;
    }

    afpDocument = new zor::afp::Document(document->getDocName());
    if (settings != nullptr && !settings->isAFPOutputWriteBDTEDT()) {
        afpDocument->skipBDT();
        afpDocument->skipEDT();
    }
    setDocumentCodePage();
    spool->addDocument(afpDocument);
    if (settings == nullptr || (settings->getDevTestLevel() & DEVTEST_ONLY_DOCUMENT_COMMENTS) == 0)
        addInfoComments(afpDocument, document);
    addDocumentComments(afpDocument, document);

    if (complianceLevel == LEVEL_MODCAP && (isFileCreationMode(zorIni::FCM_DOC_INDEX) ||
                                            isFileCreationMode(zorIni::FCM_DOC_COLD))) {
        openPageGroup(std::to_string(document->getId()).c_str());
        addDocIndexToPageGroup(document);
    }
}

void zorAFPVisitor::setPageGeometry(zorPage* page)
{
    zorMedia* media = dynamic_cast<zorMedia*>(page);
    int option = settings != nullptr ? settings->getPageResolution() : 0;
    if (pageType == zorPage::PAGE_AFP && media != nullptr) {
        pageWidth = static_cast<long>(media->getWidth());
        pageHeight = static_cast<long>(media->getHeight());
        pageResolution = media->getResolution() != 0 ? media->getResolution() : AFP_DEFAULT_RESOLUTION;
    } else if (pageType == zorPage::PAGE_IPS && media != nullptr && media->getResolution() != 0) {
        float r = option != 0 ? static_cast<float>(option) : AFP_DEFAULT_RESOLUTION;
        float scale = r / static_cast<float>(media->getResolution());
        pageWidth = static_cast<long>(static_cast<float>(media->getWidth()) * scale);
        pageHeight = static_cast<long>(static_cast<float>(media->getHeight()) * scale);
        pageResolution = static_cast<long>(r);
    }
    // The medium is never cut: the page is at least as large as its medium.
    if (static_cast<long>(page->getMediumWidth()) > pageWidth)
        pageWidth = static_cast<long>(page->getMediumWidth());
    if (static_cast<long>(page->getMediumHeight()) > pageHeight)
        pageHeight = static_cast<long>(page->getMediumHeight());
}

void zorAFPVisitor::switchPageGroup(zorPage* page)
{
    const char* wanted = page->getPageGroupName();
    const char* open = pageGroup != nullptr ? pageGroup->getName() : nullptr;
    bool same = (wanted == nullptr && open == nullptr) ||
                (wanted != nullptr && open != nullptr && strcasecmp(wanted, open) == 0);
    if (same)
        return;
    if (pageGroup != nullptr)
        pageGroup->finalize();
    pageGroup = nullptr;
    if (wanted == nullptr || afpDocument == nullptr)
        return;
    openPageGroup(wanted);
    addGroupIndexTags(pageGroup);
}

void zorAFPVisitor::openPageGroup(const char* name)
{
    pageGroup = new zor::afp::PageGroup(name);
    if (settings != nullptr && !settings->isAFPOutputWriteBNGENG()) {
        pageGroup->skipBNG();
        pageGroup->skipENG();
    }
    afpDocument->addPageGroup(pageGroup);
}

void zorAFPVisitor::initializePage(zorPage* page)
{
    zorVisitor::initializePage(page);
    ++currentPageNo;
    if (page == nullptr)
        return;
    pageType = page->getType();
    inRasterizedArea = false;
    inRasterizedClip = false;
    textsOverRaster.clear();
    inGOCAArea = false;
    currentGOCA = nullptr;
    currentArea = nullptr;
    gocaObjectCount = 0;
    gocaOrderCount = 0;
    setPageGeometry(page);
    if (spool == nullptr)
        return;
    std::string mediumMap = mediumMapNameOf(page);
    bool fromRotation = mediumMap.empty();
    if (fromRotation)
        mediumMap = rotationMediumMapOf(page);
    delete afpPage;
    textPen = TextPen();
    glyphPen = GlyphPen();
    runPen = RunPen();
    afpPage = new zor::afp::Page(page->getName(), UNIT_BASE_TEN_INCHES, clip16(pageResolution * 10),
                                 clip16(pageWidth), clip16(pageHeight));
    if (complianceLevel == LEVEL_MODCAP &&
        (isFileCreationMode(zorIni::FCM_ALL) || isFileCreationMode(zorIni::FCM_DOC)))
        switchPageGroup(page);
    invokeMediumMap(mediumMap, fromRotation);
    addPageIndexTags(page);
    addPageComments(afpPage, page);
}

void zorAFPVisitor::finalizePage()
{
    // The raster blocks are on the page: the texts above them follow.
    std::vector<zorTextObject*> over;
    over.swap(textsOverRaster);
    writingOverRaster = true;
    for (zorTextObject* text : over)
        writeTextObject(text);
    writingOverRaster = false;
    // A page with letters no font can carry is never written without them,
    // and the document it belongs to is not left behind in part.
    try {
        failOnTextsWithoutFont("letter", "letters", "written");
    } catch (zorException*) {
        lettersRefused = true;
        throw;
    }
    currentGOCA = nullptr;
    currentArea = nullptr;
    inGOCAArea = false;
    if (afpPage != nullptr && isFileCreationMode(zorIni::FCM_DOC_COLD)) {
        savePageAsFileObject();
    } else if (afpPage != nullptr) {
        zor::afp::Page* page = afpPage;
        afpPage = nullptr;
        int rc = -1;
        if (pageGroup != nullptr)
            rc = pageGroup->addPage(page);
        else if (afpDocument != nullptr)
            rc = afpDocument->addPage(page);
        if (rc < 0)
            delete page;
        else if (spool != nullptr) {
            // Everything finished so far is written: the page leaves memory.
            zor::DNode<zor::WritableContext>* node = nullptr;
            spool->flush(dataStream, spool->getWriteControlFlags(), &node);
        }
    }
    pageType = 0;
}

void zorAFPVisitor::savePageAsFileObject()
{
    if (afpPage == nullptr)
        return;
    std::unique_ptr<zor::afp::Page> page(afpPage);
    afpPage = nullptr;
    // The document's name is part of the file name only when it cannot lead
    // out of the temporary folder.
    const char* folder = settings != nullptr && settings->getTempPath() != nullptr ? settings->getTempPath() : "";
    const char* name = documentName != nullptr && zorUtils::isPlainFileName(documentName) ? documentName : "";
    char path[2048];
    std::snprintf(path, sizeof path, "%s%s_%s_%d_%d.afp", folder, name, std::to_string(getpid()).c_str(),
                  static_cast<int>(documentFileNumber), currentPageNo);
    zorFileStream* file = new zorFileStream();
    file->setName(path);
    std::unique_ptr<zor::DataStream> stream(new zor::DataStream(file));
    stream->open();
    page->write(stream.get(), spool != nullptr ? spool->getWriteControlFlags() : 0, nullptr);
    stream->close();
    stream.reset();
    // The page's file is copied into the output where the page belongs.
    auto* object = new zor::FileObject(path, settings == nullptr || !settings->isDevTest());
    if (pageGroup != nullptr)
        pageGroup->addFileObject(object);
    else if (afpDocument != nullptr)
        afpDocument->addFileObject(object);
    else
        delete object;
}

void zorAFPVisitor::openInlineSpool()
{
    std::unique_ptr<zorSpillFile> file(new zorSpillFile());
    try {
        file->create(settings != nullptr ? settings->getTempPath() : nullptr, "afp");
    } catch (zorException* e) {
        // No spool file: the documents are gathered in memory.
        delete e;
        return;
    }
    inlineSpool = std::move(file);
}

void zorAFPVisitor::writeInlinePrintFile()
{
    // The resource group, then the documents: a reader meets every resource
    // before the pages that name it.
    zorFileStream out;
    out.setName(const_cast<char*>("stdout"));
    out.open();
    if (inlineGroupStream != nullptr && inlineGroupStream->getDataLen() > 0)
        out.write(inlineGroupStream->getData(), static_cast<unsigned long>(inlineGroupStream->getDataLen()));
    if (inlineSpool) {
        // The spool (closed with the documents) is copied a block at a time.
        zorFileStream in(const_cast<char*>(inlineSpool->getPath().c_str()));
        in.open();
        std::vector<unsigned char> block(1 << 20);
        for (long got; (got = in.readBytes(block.data(), static_cast<long>(block.size()))) > 0;)
            out.write(block.data(), static_cast<unsigned long>(got));
        in.close();
    } else if (outputStream->getDataLen() > 0) {
        out.write(outputStream->getData(), static_cast<unsigned long>(outputStream->getDataLen()));
    }
    out.close();
}

void zorAFPVisitor::dropPage(zor::Error* error)
{
    // A page the writer refused is dropped whole rather than written
    // without what it refused.
    std::string message = libraryErrorText(error);
    delete afpPage;
    afpPage = nullptr;
    throw new zorException(__FILE__, __LINE__, zorException::AFP_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                           message.c_str());
}

void zorAFPVisitor::finalizeDoc()
{
    currentGOCA = nullptr;
    gocaObjectCount = 0;
    // What the document lost, counted while written: said once, with how
    // many and the first page.
    const auto sayCounted = [this](long& counted, int warning, long firstPage) {
        if (counted <= 0)
            return;
        const long count = counted;
        counted = 0;
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, warning,
                                zorException::SEVERITY_WARNING, true, count, invisibleTextInput.c_str(), firstPage);
    };
    sayCounted(invisibleTexts, INVISIBLE_TEXT_LEFT_OUT, firstInvisiblePage);
    sayCounted(strokesUnsaid, STROKE_UNSAID, firstStrokeUnsaidPage);
    sayCounted(lettersAcrossEdge, LETTERS_ACROSS_EDGE, firstAcrossEdgePage);
    if (textsGivenWay > 0) {
        const long count = textsGivenWay;
        textsGivenWay = 0;
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, FONT_GIVEN_WAY,
                                zorException::SEVERITY_WARNING, true, count, invisibleTextInput.c_str(),
                                firstGivenWayPage, static_cast<int>(zor::afp::ActiveEnvironmentGroup::TABLE_SIZE));
    }
    zorVisitor::finalizeDoc();
}

void zorAFPVisitor::cleanup()
{
    bool aborting = isExceptionProcess();
    initialized = false;
    delete afpPage;
    afpPage = nullptr;
    if (spool == nullptr)
        return;
    if (aborting) {
        // What was built is still written, so an aborted run leaves the pages
        // it finished; the spool goes whatever happens. A document refused
        // for letters no font can carry leaves no file: its print file and
        // its own resource file are removed.
        std::string groupName;
        const std::string groupFile = resourceGroupFileName(&groupName);
        const bool dropFiles = lettersRefused && !memoryOutput && !inlineResources &&
                               (settings == nullptr || (!settings->isMemoryOutputStream() && !settings->isStdout()));
        lettersRefused = false;
        convertedPrograms.clear();
        convertedProgramFiles.clear();
        convertedBytes = 0;
        try {
            spool->finalize();
        } catch (...) {
            releaseSpool();
            throw;
        }
        releaseSpool();
        if (dropFiles) {
            // Both are still under their hidden names.
            if (getOutputFileName() != nullptr && *getOutputFileName() != '\0')
                dropOutputFile(getOutputFileName());
            const bool ownGroup = resourceGroupMode != nullptr && std::strcmp(resourceGroupMode, "1") != 0 &&
                                  (simpleResourceGroupName == nullptr || *simpleResourceGroupName == '\0');
            if (ownGroup && !groupFile.empty())
                dropOutputFile(groupFile.c_str());
        }
        return;
    }
    // The generated fonts go into the group before it is written; a font
    // that cannot be converted leaves its texts without it, not the run.
    try {
        addGlobalType3Fonts();
    } catch (zor::Error* e) {
        if (log != nullptr)
            log->logInfo("\nWarning! Type3 fonts not added: %s", libraryErrorText(e).c_str());
    } catch (zorException* e) {
        if (log != nullptr)
            log->logInfo("\nWarning! Type3 fonts not added: %s",
                         e->getExceptionMessage() != nullptr ? e->getExceptionMessage() : "");
        delete e;
    }
    // The fonts made of the input's programs, whose texts the pages hold.
    std::string failure = addConvertedFonts();
    bool failed = !failure.empty();
    try {
        if (spool->finalize() < 0 && !failed) {
            failed = true;
            failure = "the AFP document could not be finished";
        }
    } catch (zor::Error* e) {
        failed = true;
        failure = libraryErrorText(e);
    } catch (zorException*) {
        // The core stream's own numbered error (a full disk) goes on as it is.
        releaseSpool();
        throw;
    }
    if (!failed && memoryOutput && outputStream != nullptr) {
        // The stream's own block goes to the caller, not a copy of it.
        long length = 0;
        unsigned char* data = nullptr;
        try {
            if (auto* memory = dynamic_cast<zorBufferStream*>(outputStream))
                data = memory->takeData(&length);
        } catch (const char*) {
            releaseSpool();
            throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR,
                                   zorException::SEVERITY_ERROR, true, "memory output", std::strerror(ENOMEM));
        }
        setMallocOutput(data, length);
    }
    if (!failed && inlineResources && outputStream != nullptr) {
        try {
            writeInlinePrintFile();
        } catch (zorException*) {
            releaseSpool();
            throw;
        }
    }
    releaseSpool();
    // A truncated print file must not pass for a finished one.
    if (failed)
        throw new zorException(__FILE__, __LINE__, zorException::AFP_LIBRARY_ERROR, zorException::SEVERITY_ERROR,
                               true, failure.c_str());
    // The print file and its own resource file are whole: they take their
    // names, the resource file first, so that a print file never stands
    // under its name beside an older resource file or none. Print files of
    // a run's shared resource file wait for it: it takes its name when the
    // run ends, and they theirs after it.
    if (!memoryOutput && !inlineResources && getOutputFileName() != nullptr &&
        (resourceGroupMode == nullptr || std::strcmp(resourceGroupMode, "1") != 0)) {
        std::string groupName;
        const std::string groupFile = resourceGroupFileName(&groupName);
        if (!groupFile.empty()) {
            // A group that received no resource was never written: no empty
            // resource file is left beside the print file, which a reader
            // would refuse.
            const std::string staged = zorGlobalDSPool::getSingleton()->stagedName(groupFile.c_str());
            struct stat st;
            if (!staged.empty() && ::stat(staged.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
                dropOutputFile(groupFile.c_str());
            commitOutputFile(groupFile.c_str());
        }
        commitOutputFile(getOutputFileName());
    }
}
