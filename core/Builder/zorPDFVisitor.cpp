// zorPDFVisitor: the library document, its error handlers, the check after
// every library call, and the document's begin and end with the version rule.

#include "zorPDFBMImpl.h"
#include "zorPDFBookMark.h"
#include "zorPDFVisitor.h"

#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <strings.h>

#include "velmora.h"
#include "zorDocument.h"
#include "zorDocumentParser.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPDFOutConfig.h"
#include "zorTiffParser.h"
#include "zorUtils.h"

namespace {
// DevTestLevel bit that traces the PDF engine on standard error.
const unsigned short TRACE_PDF = 2;
// Library message level of a failed allocation.
const int LEVEL_NO_MEMORY = -99;
// FileCreationMode values that gather several input documents in one file.
enum { PDF_MODE_ALL = 0, PDF_MODE_DOC_MERGE = 5 };
// Key lengths of RC4 encryption, in bits; the library reads only the low 8.
const int MIN_KEY_BITS = 40;
const int MAX_KEY_BITS = 128;

// The out-of-memory text as it is thrown: the shared buffer is cleared once
// its text is on its way, so the next check does not throw it again.
char thrownMemText[2 * zorVisitor::MEM_ALLOC_MSG_SIZE];

void pdfTrace(zorIni* ini, const char* line)
{
    if (ini != nullptr && (ini->getDevTestLevel() & TRACE_PDF) != 0)
        std::fputs(line, stderr);
}

// A library report: what failed and in which file on the first line, then
// "\nModule Name: %s\nLevel Number: %d\nMsg: %s".
void composeReport(char (&out)[1024], int level, const char* module, const char* format, va_list args,
                   const char* file)
{
    char message[512];
    int n = std::vsnprintf(message, sizeof message - 2, format != nullptr ? format : "", args);
    size_t used = n < 0 ? 0 : std::strlen(message);
    std::string first(message, used);
    while (!first.empty() && (first.back() == '.' || first.back() == '\n'))
        first.pop_back();
    if (file != nullptr && *file != '\0' && first.find(file) == std::string::npos)
        first += std::string(" (") + file + ")";
    std::snprintf(message + used, sizeof message - used, ".\n");
    std::snprintf(out, sizeof out, "%s.\nModule Name: %s\nLevel Number: %d\nMsg: %s", first.c_str(),
                  module != nullptr ? module : "", level, message);
}

// A library error becomes the active engine's pending error 86; replace
// false keeps the first error of a sequence.
void reportLibraryError(int level, const char* module, const char* format, va_list args, bool replace)
{
    zorVisitor* active = zorPDFVisitor::pmvParentVisitor;
    char composed[1024];
    composeReport(composed, level, module, format, args, active != nullptr ? active->getOutputFileName() : nullptr);
    // The library writes the file under its hidden name; the message names
    // the file the user asked for.
    if (active != nullptr && active->getOutputFileName() != nullptr && zorGlobalDSPool::hasSingleton()) {
        const std::string staged = zorGlobalDSPool::getSingleton()->stagedName(active->getOutputFileName());
        std::string text = composed;
        for (size_t at; !staged.empty() && (at = text.find(staged)) != std::string::npos;)
            text.replace(at, staged.size(), active->getOutputFileName());
        std::snprintf(composed, sizeof composed, "%s", text.c_str());
    }
    if (level == LEVEL_NO_MEMORY) {
        zorVisitor::setMemAllocExcpMsg(composed);
        return;
    }
    if (active == nullptr || (!replace && active->getCurrentException() != nullptr))
        return;
    active->setCurrentException(new zorException(__FILE__, __LINE__, zorException::PDF_LIBRARY_ERROR,
                                                 zorException::SEVERITY_ERROR, true, composed));
}

void throwLibraryFailure(const char* label, bool keep, long returnCode)
{
    zorVisitor* active = zorPDFVisitor::pmvParentVisitor;
    if (active == nullptr)
        return;
    // Nearly every call succeeds: the texts are made only for a failure.
    const char* memText = zorVisitor::getMemAllocExcpMsg();
    const bool outOfMemory = memText != nullptr && memText[0] != '\0';
    if (active->getCurrentException() == nullptr && !outOfMemory)
        return;
    std::string suffix = std::string("\nFunction Name : ") + (label != nullptr ? label : "");
    if (keep && returnCode != 0) {
        char code[48];
        std::snprintf(code, sizeof code, "\nReturn Code : %ld\n", returnCode);
        suffix += code;
    }
    if (zorException* e = active->getCurrentException()) {
        // From here on the exception is its catcher's: a later library
        // error makes a new one and never deletes this.
        static_cast<zorPDFVisitor*>(active)->forgetCurrentException();
        e->appendExceptionMessage(suffix.c_str());
        throw e;
    }
    if (outOfMemory) {
        std::snprintf(thrownMemText, sizeof thrownMemText, "%s%s", memText, suffix.c_str());
        zorVisitor::setMemAllocExcpMsg("");
        throw thrownMemText;
    }
}

// The console stream of the library's messages.
FILE* console() { return pSTDERR != nullptr ? pSTDERR : stderr; }
} // namespace

zorVisitor* zorPDFVisitor::pmvParentVisitor = nullptr;
_zpdf_limits zorPDFVisitor::zpdfDocLimits = {5000, 180, 500, 100, 25000};

zorPDFVisitor::zorPDFVisitor()
    : pdfDoc(nullptr), plotDomain(nullptr), savedLibraryDomain(nullptr), savedGlobalErrorHandler(nullptr),
      savedDocErrorHandler(nullptr), savedGlobalWarnHandler(nullptr), tiffInputFileName{},
      strokeColorSpace(zorGraphicObject::COLOR_SPACE_SOCA), fillColorSpace(zorGraphicObject::COLOR_SPACE_SOCA),
      strokeColor(0), fillColor(0), horizontalScaling(100), activeBlendMode(0), markedContentId(NO_MARKED_CONTENT),
      markedContentOpen(false), tableHeaderOpen(false), universalAccessibility(false), listLabelOpen(false),
      documentPageCount(0), ownsOutputFile(false)
{
    setVisitorType("pdf");
    setOPColorSpace("RGB");
    pmvParentVisitor = this;
}

zorPDFVisitor::~zorPDFVisitor()
{
    // A run given up before its cleanup still leaves no partial file and
    // no library document behind.
    if (pdfDoc != nullptr)
        cleanupOnError();
    delete bookmarkWriter;
    bookmarkWriter = nullptr;
    delete currentException;
    currentException = nullptr;
    if (pmvParentVisitor == this)
        pmvParentVisitor = nullptr;
}

// ---- The check after library calls

void zorPDFVisitor::checkLibraryCall(const char* label) { throwLibraryFailure(label, false, 0); }

void zorPDFVisitor::checkLibraryCall(const char* label, long returnCode)
{
    throwLibraryFailure(label, true, returnCode);
}

int zorPDFVisitor::zorPDFVisitorErrorHandler(_zpdf_doc*, int level, const char* module, const char* format,
                                             va_list args)
{
    reportLibraryError(level, module, format, args, true);
    return level;
}

int zorPDFVisitor::zorPDFVisitorGlobalErrorHandler(int level, const char* module, const char* format, va_list args)
{
    reportLibraryError(level, module, format, args, false);
    return level;
}

int zorPDFVisitor::zorPDFVisitorGlobalWarnHandler(int level, const char* module, const char* format, va_list args)
{
    char message[512];
    int n = std::vsnprintf(message, sizeof message - 2, format != nullptr ? format : "", args);
    size_t used = n < 0 ? 0 : std::strlen(message);
    std::snprintf(message + used, sizeof message - used, ".\n");
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(console(), "Warning! %s", message);
    // The library's warnings are of the fonts it shows text in (a code a
    // font has no character for) or of the data it packs.
    if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_FONT | ZOR_LOG_WARNINGS))
        out->log("Warning! %s", message);
    static_cast<void>(module);
    return level;
}

void zorPDFVisitor::warn(const char* text)
{
    if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        out->log("%s", text);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(console(), "%s\n", text);
}

// ---- Limits

_zpdf_limits zorPDFVisitor::computePDFDocLimits(zorIni* ini, int pageCount, bool asRead)
{
    _zpdf_limits out = {0, 0, 0, 0, 0};
    if (ini == nullptr)
        return out;
    const _zorPDFDocLimits& set = ini->getPDFDocumentLimits();
    const bool single = set.format1;
    const int64_t given = static_cast<int64_t>(set.maxPages);
    // The library's caps are 32-bit counts.
    auto capped = [](int64_t value) { return value > INT_MAX ? static_cast<int64_t>(INT_MAX) : value; };
    int64_t pages;
    if (!ini->isImmediatePageWrite() && !asRead)
        pages = given + (pageCount > 0 ? pageCount : 0);
    else if (!ini->isPDFDocLimitsGiven())
        // Pages written as they end keep only their offsets and resource
        // lists in memory, so a run of any length fits by default; a user
        // who sets the limits still gets them.
        pages = INT_MAX;
    else if (single)
        pages = given * 100;
    else
        pages = given != 0 ? given : 20000;
    pages = capped(pages);
    auto listed = [&](uint64_t value, int64_t otherwise) {
        return capped(single || value == 0 ? otherwise : static_cast<int64_t>(value));
    };
    out.maxPages = pages;
    out.maxFonts = listed(set.maxFonts, 200);
    out.maxImages = listed(set.maxImages, pages * 25);
    out.maxAnnotations = listed(set.maxAnnotations, pages);
    out.maxObjects = listed(set.maxObjects, pages * 50);
    return out;
}

void zorPDFVisitor::setPDFDocLimits()
{
    zpdfDocLimits = computePDFDocLimits(settings, documentPageCount, documentPagesAsRead);
    if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
        log->log("\nPDFDocLimits=>MaxPages=%u, MaxFonts=%u, MaxImages=%u, MaxAnnots=%u, MaxObjects=%u",
                 static_cast<unsigned>(zpdfDocLimits.maxPages), static_cast<unsigned>(zpdfDocLimits.maxFonts),
                 static_cast<unsigned>(zpdfDocLimits.maxImages), static_cast<unsigned>(zpdfDocLimits.maxAnnotations),
                 static_cast<unsigned>(zpdfDocLimits.maxObjects));
}

// ---- Creating and setting up the library document

int zorPDFVisitor::createPDFDoc()
{
    pdfTrace(settings, "[zorPDFVisitor]: Begin: createPDFDoc\n");
    if (pdfDoc != nullptr) {
        pdfTrace(settings, "[zorPDFVisitor]: End(E1): createPDFDoc\n");
        return -1;
    }
    savedGlobalErrorHandler = zpdf_setGlobalErrorHandler(zorPDFVisitorGlobalErrorHandler);
    savedGlobalWarnHandler = zpdf_setGlobalWarnHandler(zorPDFVisitorGlobalWarnHandler);
    setPDFDocLimits();
    pdfDoc = zpdf_open(0, &zpdfDocLimits);
    checkLibraryCall("createPDFDoc()->zpdf_open()");
    if (pdfDoc == nullptr) {
        pdfTrace(settings, "[zorPDFVisitor]: End(E2): createPDFDoc\n");
        throw new zorException(__FILE__, __LINE__, zorException::NO_PDF_DOC_HANDLE, zorException::SEVERITY_ERROR,
                               true);
    }
    if (universalAccessibility && settings != nullptr)
        identifyAsPDFUA(settings);
    pdfTrace(settings, "[zorPDFVisitor]: End: createPDFDoc\n");
    return 1;
}

void zorPDFVisitor::identifyAsPDFUA(zorIni* ini)
{
    const _zorPDFAIdentifier& id = ini->getPDFUAIdentifier();
    zpdf_generatePDFUA(pdfDoc, 1, id.part, id.amendmentYear, id.amendmentNumber, id.corrigendumYear,
                       id.corrigendumNumber);
    // A PDF/UA file names its natural language in the catalog's /Lang.
    const char* language = ini->getOutputLanguage();
    zpdf_setLanguage(pdfDoc, language != nullptr && *language != '\0' ? language : DEFAULT_PDFUA_LANGUAGE);
}

int zorPDFVisitor::initPDFDoc()
{
    pdfTrace(settings, "[zorPDFVisitor]: Begin: initPDFDoc\n");
    if (pdfDoc == nullptr || settings == nullptr) {
        pdfTrace(settings, "[zorPDFVisitor]: End(E1): initPDFDoc\n");
        return -1;
    }
    zorIni* ini = settings;
    if (ini->isDevTest())
        zpdf_setDevTest(pdfDoc, 1);
    savedDocErrorHandler = zpdf_setErrorHandler(pdfDoc, zorPDFVisitorErrorHandler);

    const char* owner = ini->getPDFSecurityOwnerPwd();
    const char* user = ini->getPDFSecurityUserPwd();
    if ((owner != nullptr && *owner != '\0') || (user != nullptr && *user != '\0')) {
        // The library reads the low 8 bits of the length only: 296 would
        // silently become 40. A length it cannot take fails here.
        const int bits = ini->getPDFSecurityKeyLength();
        int rc = -1;
        if (bits >= MIN_KEY_BITS && bits <= MAX_KEY_BITS)
            rc = zpdf_setEncryptOptions(pdfDoc, owner != nullptr ? owner : "", user != nullptr ? user : "",
                                        static_cast<unsigned long>(ini->getPDFSecurityFlags()),
                                        static_cast<uint8_t>(bits));
        if (rc < 0) {
            char text[128];
            std::snprintf(text, sizeof text, "Unable to set encrpyt options, failed with return code %d", rc);
            pdfTrace(settings, "[zorPDFVisitor]: End(E2): initPDFDoc\n");
            throw new zorException(__FILE__, __LINE__, zorException::PDF_LIBRARY_ERROR, zorException::SEVERITY_ERROR,
                                   true, text);
        }
    }
    zpdf_setTIFFWarningHandler(pdfDoc, zorTiff2PdfWarningHandler);
    zpdf_setTIFFErrorHandler(pdfDoc, zorTiff2PdfErrorHandler);
    const char* fonts = ini->getExtFontDir();
    if (fonts != nullptr)
        zpdf_setFontDirectories(pdfDoc, fonts, fonts);
    if (ini->isPDFCompression())
        zpdf_enableCompression(pdfDoc, 1);
    // Runs of text written one after another share a text object: text
    // placed glyph by glyph costs a move and a string a glyph.
    zpdf_joinTextObjects(pdfDoc, 1);
    if (!ini->isMemoryOutputStream()) {
        if (ini->isStdout()) {
            zpdf_setOutputFilename(pdfDoc, "-");
            zpdf_useStdout(pdfDoc, 1);
        } else if (getOutputFileName() != nullptr) {
            // A folder under the output's name is the library's to refuse
            // (it cannot open it); any other output is written under its
            // hidden name.
            struct stat st;
            if (stat(getOutputFileName(), &st) == 0 && S_ISDIR(st.st_mode))
                zpdf_setOutputFilename(pdfDoc, getOutputFileName());
            else
                zpdf_setOutputFilename(pdfDoc, stageOutputFile(getOutputFileName()).c_str());
        }
    }
    // The spools of finished pages' contents and images go to the temporary
    // folder too, not to the current folder.
    if (ini->getTempPath() != nullptr)
        zpdf_setTemporaryPath(pdfDoc, ini->getTempPath());
    if (ini->isFlush())
        zpdf_useContentMemStream(pdfDoc, 0);
    int rc = zpdf_init(pdfDoc);
    checkLibraryCall("InitPDFDoc()->zpdf_init()");
    // The file is this engine's from the moment the library created it.
    ownsOutputFile = rc == 0 && !ini->isMemoryOutputStream() && !ini->isStdout() && getOutputFileName() != nullptr;

    zpdf_setAuthor(pdfDoc, ini->getCreator());
    zpdf_setCreator(pdfDoc, ini->getVelmoraVersion());
    zpdf_setTitle(pdfDoc, ini->getTitle());
    zpdf_setSubject(pdfDoc, ini->getSubject());
    zpdf_setKeywords(pdfDoc, ini->getKeywords());

    const unsigned short ui = ini->getPDFUIOptions();
    const unsigned short win = ini->getPDFWinOptions();
    int pageMode = 0;
    const char* mode = ini->getPDFOutConfig()->getPageMode();
    if (mode != nullptr) {
        if (strcasecmp(mode, "useoutlines") == 0)
            pageMode = 1;
        else if (strcasecmp(mode, "usethumbs") == 0)
            pageMode = 2;
        else if (strcasecmp(mode, "useattachments") == 0)
            pageMode = 4;
    }
    // A PDF/UA file shows its title, not its file name, in the window title.
    if (ui != 0 || win != 0 || pageMode != 0 || universalAccessibility) {
        _zpdf_viewer_preferences prefs = {};
        prefs.pageMode = pageMode | ((win & 4) != 0 ? 0xF0 : 0);
        prefs.hideToolbar = (ui & 2) != 0;
        prefs.hideMenubar = (ui & 1) != 0;
        prefs.hideWindowUI = (ui & 4) != 0;
        prefs.fitWindow = (win & 1) != 0;
        prefs.centerWindow = (win & 2) != 0;
        prefs.displayDocTitle = (win & 8) != 0 || universalAccessibility;
        zpdf_setViewerPreferences(pdfDoc, &prefs);
    }
    zpdf_setJPEGQuality(pdfDoc, ini->getJPEGQuality());
    if (ini->isPDFBookMarkOn())
        bookmarks();
    addDocumentAttachments(pdfDoc, ini);
    pdfTrace(settings, "[zorPDFVisitor]: End: initPDFDoc\n");
    return 1;
}

// ---- Document begin and end

bool zorPDFVisitor::writesStandardOutput() const
{
    return settings != nullptr && !settings->isMemoryOutputStream() && settings->isStdout();
}

int zorPDFVisitor::initializeDoc(zorDocument* document)
{
    pdfTrace(settings, "[zorPDFVisitor]: Begin: initializeDoc\n");
    if (document == nullptr) {
        pdfTrace(settings, "[zorPDFVisitor]: End(E1): initializeDoc\n");
        return -1;
    }
    pageNoInDocument = 0;
    zorVisitor::initializeDoc(document);
    documentPageCount = document->getPageCount();
    documentPagesAsRead = document->arePagesWrittenAsRead();
    if (document->getDocType() == zorDocument::DOC_TIFF) {
        zorTiffParser* parser = zorGlobalDSPool::getSingleton()->getTiffParser();
        const char* name = parser != nullptr ? parser->getFileName() : nullptr;
        if (name == nullptr) {
            pdfTrace(settings, "[zorPDFVisitor]: End(E1): initializeDoc\n");
            return -1;
        }
        zpdf_convertUpathToOS(tiffInputFileName, name);
    }
    if (pdfDoc == nullptr) {
        if (createPDFDoc() > 0)
            initPDFDoc();
    } else if (settings != nullptr) {
        // The file gathers this document too: its pages, images and
        // objects come on top of what the caps allowed so far.
        int mode = settings->getOPFileCreationMode();
        if (mode == PDF_MODE_ALL || mode == PDF_MODE_DOC_MERGE) {
            setPDFDocLimits();
            zpdf_raiseLimits(pdfDoc, &zpdfDocLimits);
        }
    }
    // The document's bookmarks point to its first page, the page the next
    // page of the file becomes.
    if (zorLinkedList<zorPDFBookMark>* list = document->getBookmarkList()) {
        document->setBookmarkListToNULL();
        bookmarks()->addBookmark(list, currentPageNo + 1);
    }
    // A PDF input's outline keeps each entry on its own page.
    if (zorTagList* tags = document->getMetainfoTagList())
        bookmarks()->addOutline(tags, currentPageNo);
    addDocumentComments(pdfDoc, document);
    pdfTrace(settings, "[zorPDFVisitor]: End: initializeDoc\n");
    return 1;
}

void zorPDFVisitor::finalizeDoc() { zorVisitor::finalizeDoc(); }

zorPDFBMImpl* zorPDFVisitor::bookmarks()
{
    if (bookmarkWriter == nullptr)
        bookmarkWriter = new zorPDFBMImpl(pdfDoc);
    bookmarkWriter->setPDFDocument(pdfDoc);
    return bookmarkWriter;
}

void zorPDFVisitor::writeAttachments(zorDocument* document) { addDocumentAttachments(pdfDoc, document); }

void zorPDFVisitor::restoreLibraryState()
{
    // The library frees its own page domains as the pages end, the one kept
    // at the first page among them: the live one of an open page, if any,
    // becomes current again, else none, so that nothing reaches a freed
    // domain.
    if (pdfDoc != nullptr && (plotDomain == nullptr || pdfDoc->currentPlotDomain == plotDomain)) {
        if (pdfDoc->pagePlotDomain != nullptr)
            zpdf_setPlotDomain(pdfDoc, pdfDoc->pagePlotDomain);
        else
            pdfDoc->currentPlotDomain = nullptr;
    }
    savedLibraryDomain = nullptr;
    if (plotDomain != nullptr) {
        zpdf_freePlotDomain(plotDomain);
        plotDomain = nullptr;
    }
}

void zorPDFVisitor::closeLibraryDocument()
{
    zpdf_setGlobalErrorHandler(savedGlobalErrorHandler);
    zpdf_setErrorHandler(pdfDoc, savedDocErrorHandler);
    zpdf_setGlobalWarnHandler(savedGlobalWarnHandler);
    savedGlobalErrorHandler = nullptr;
    savedDocErrorHandler = nullptr;
    zpdf_close(pdfDoc);
    pdfDoc = nullptr;
    // The structure elements were the library document's.
    currentStructElement = nullptr;
    previousRowElement = nullptr;
    tableCellCounter = 0;
}

void zorPDFVisitor::cleanup()
{
    if (pdfDoc == nullptr)
        return;
    if (isExceptionProcess()) {
        cleanupOnError();
        return;
    }
    try {
        restoreLibraryState();
        zorPDFOutConfig* config = settings != nullptr ? settings->getPDFOutConfig() : nullptr;
        if (config != nullptr && config->isSign())
            signDocument();
        if (universalAccessibility && pdfDoc->pStructTreeRoot == nullptr)
            addEmptyStructure();
        if (bookmarkWriter != nullptr) {
            bookmarkWriter->write();
            delete bookmarkWriter;
            bookmarkWriter = nullptr;
        }
        applyVersionRule();
        zpdf_finalizeAll(pdfDoc);
        checkLibraryCall("cleanup()->zpdf_finalizeAll()");
        if (settings != nullptr && settings->isMemoryOutputStream()) {
            // The library's block is kept as it is, not copied: the kernel
            // hands it on to the caller whole.
            int length = 0;
            unsigned char* buffer = zpdf_takeBufferForPDF(pdfDoc, &length);
            setMallocOutput(buffer, length);
        }
        closeLibraryDocument();
        const bool written = ownsOutputFile;
        ownsOutputFile = false;
        checkLibraryCall("cleanup()->zpdf_close()");
        if (written && getOutputFileName() != nullptr)
            commitOutputFile(getOutputFileName());
    } catch (...) {
        cleanupOnError();
        throw;
    }
    currentPageNo = 0;
    pageNoInDocument = 0;
}

void zorPDFVisitor::cleanupOnError()
{
    delete bookmarkWriter;
    bookmarkWriter = nullptr;
    currentPageNo = 0;
    pageNoInDocument = 0;
    if (pdfDoc != nullptr) {
        restoreLibraryState();
        // Closed before the file goes, so nothing writes to it any more.
        closeLibraryDocument();
    }
    // The file is still under its hidden name: a whole file of that name,
    // another run's or an earlier one's, stays.
    if (ownsOutputFile && getOutputFileName() != nullptr)
        dropOutputFile(getOutputFileName());
    ownsOutputFile = false;
}

// ---- The PDF version rule

void zorPDFVisitor::applyVersionRule()
{
    zorPDFOutConfig* config = settings != nullptr ? settings->getPDFOutConfig() : nullptr;
    if (config == nullptr || config->getMajorVersion() == -1 || config->getMinorVersion() == -1)
        return;
    const int major = config->getMajorVersion();
    const int minor = config->getMinorVersion();
    const int reachedMajor = pdfDoc->pdfMajorVersion;
    const int reachedMinor = pdfDoc->pdfMinorVersion;
    char reason[128] = "";
    bool use = major > reachedMajor || (major == reachedMajor && minor > reachedMinor);
    if (!use)
        std::snprintf(reason, sizeof reason, "Version (%d.%d) determined on demand is greater than configured",
                      reachedMajor, reachedMinor);
    if (use && pdfDoc->pdfaEnabled) {
        if (pdfDoc->pdfaPart == 1 && !(major == 1 && minor == 4)) {
            use = false;
            std::snprintf(reason, sizeof reason, "Version (1.4) is forced for PDF/A-1x output");
        } else if (pdfDoc->pdfaPart != 1 && !(major == 1 && minor == 7)) {
            use = false;
            std::snprintf(reason, sizeof reason, "Version (1.7) is forced for PDF/A-%dx output", pdfDoc->pdfaPart);
        }
    }
    if (use && pdfDoc->pdfuaEnabled && pdfDoc->pdfuaPart == 1 && !(major == 1 && minor == 7)) {
        use = false;
        std::snprintf(reason, sizeof reason, "Version (1.7) is forced for PDF/UA-1x output");
    }
    if (use) {
        zpdf_setPDFLevel(pdfDoc, major, minor);
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "Warning! Ignored configured PDFVersion (%d.%d). Reason: %s", major, minor,
                  reason);
    warn(text);
}
