// The run frame of the exported API: its process-wide state, the console
// stream and its redirection, the callbacks, and the steps every family's
// public run call shares.

#include "velmora.h"
#include "velmoraFrame.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "zorDocumentParser.h"
#include "zorException.h"
#include "zorFileInfo.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorProcessInfo.h"
#include "zorRepeatedWarnings.h"
#include "zorStatistic.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zorVMRIniParser.h"
#include "zorVelmora.h"
#include "zorWatchdog.h"

FILE* pSTDERR = nullptr;

namespace
{
// stderr is not a constant expression, so the console stream is set when the
// library is loaded, by a constructor that runs before the ordinary static
// initialisers of the library: code run from those may already print.
__attribute__((constructor(101))) void initConsoleStream()
{
    pSTDERR = stderr;
}


// Log mask bits of the resource listing and of thrown texts in the log.
const uint32_t kLogResources = 0x7F0000;
const uint32_t kLogRunErrors = 0x13F;

vmrErrorHandler vmrErrorCallbackHandler = nullptr;
vmrStatisticsHandler cbStatistics = nullptr;
bool bSTDERRRedirected = false;
FILE* pRedirectFile = nullptr;

// The INI directory of setIniPath, the input file of the file-based families
// and their input-file iterator; all end with the run's teardown.
std::unique_ptr<zorString> pmsIniFilePath;

// Whether an input of the run held a page; a run without any names no
// output it has written.
bool bPageFoundInRun = false;
// Warning row of an input without pages.
const int kNoPageFound = 23;

bool isOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (strcasecmp(name, n) == 0)
            return true;
    return false;
}

bool isPrimaryName(const char* name)
{
    return isOneOf(name, {"IniFilePath", "IniPath", "IniFilename", "TransformationProfile"});
}

// Runs body; swallows what it throws. For the clean-up steps of a handler,
// which must not replace the failure being reported.
template <class F> void quietly(F body)
{
    try {
        body();
    } catch (zorException* e) {
        delete e;
    } catch (...) {
    }
}

// The mapping of the attribute and initialisation steps: an error calls the
// error callback and gives minus its code; a warning or information gives 0,
// another type minus its code; a thrown text -100, anything else -2.
template <class F> int catchToResult(F body, void (*onFailure)() = nullptr)
{
    int rc = 0;
    try {
        return body();
    } catch (zorException* e) {
        int type = e->getExceptionType();
        if (type == zorException::TYPE_ERROR)
            zorExceptionError(e);
        rc = (type == zorException::TYPE_WARNING || type == zorException::TYPE_INFO) ? 0 : -e->getErrorCode();
        delete e;
    } catch (const char* text) {
        fprintf(pSTDERR, "E100: Memory allocation error: %s", text);
        zorExceptionError(zorException::MEMORY_ALLOCATION_ERROR, text);
        rc = -100;
    } catch (...) {
        fprintf(pSTDERR, "E002: Unknown exception occurred, leaving...\n");
        zorExceptionError(zorException::UNKNOWN_EXCEPTION, "Unknown exception occurred, leaving...");
        rc = -2;
    }
    if (onFailure != nullptr)
        onFailure();
    return rc;
}

// The error file of a failed run, in the log folder.
void writeErrorRecord(const char* text, const char* inputFileName)
{
    quietly([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        zorError record;
        record.setTimeStamp(tStart, tEnd);
        record.setVersion(ini->getVelmoraVersion());
        record.setCopyRight(zorVelmora::getCopyright());
        record.setSupport(zorVelmora::getSupport());
        record.setErrorFilePath(ini->getLogPath());
        record.setParmList(ini->getCommandLineArguments());
        record.setInputFileName(inputFileName);
        record.setErrorString(text);
        record.write();
    });
}

// The last steps of every run that ends in an exception: the kernel's end,
// its deletion, and for a failure the removal of every output file the run
// wrote (nothing of a failed run passes for its output), then the teardown.
void endFailedRun(const vmrRunHandling& handling, bool failed)
{
    if (handling.finalizeKernel && pmVelmora != nullptr)
        quietly([] { pmVelmora->finalize(); });
    quietly([] { finalise(); });
    if (failed && zorGlobalDSPool::hasSingleton())
        zorGlobalDSPool::getSingleton()->removeOutputFiles();
    quietly([] { deleteAllObjects(); });
    if (handling.resetVersion)
        pcVersionString = sVelmoraSDK_Version;
}

} // namespace

// ---- process-wide state ----
zorVelmora* pmVelmora = nullptr;
zorIni* pmIni = nullptr;
zorLogStream* pmLogStream = nullptr;
time_t tStart = 0;
time_t tEnd = 0;
bool bNoConsoleMessage = false;
zorString* pmsInputFileName = nullptr;
zorFileInfo* pmFileInfo = nullptr;

// ---- exported functions of the frame ----

extern "C" int initSDKProcess(void)
{
    zorStatistic::reInitialize();
    return 0;
}

extern "C" bool setNoConsoleMessage(bool flag)
{
    bNoConsoleMessage = flag;
    return bNoConsoleMessage;
}

extern "C" int openSTDERRFile(char* path)
{
    // A second redirection replaces the first.
    closeSTDERRFile();
    std::string reason;
    if (path != nullptr) {
        if (FILE* f = fopen(path, "w")) {
            pRedirectFile = f;
            pSTDERR = f;
            bSTDERRRedirected = true;
            return 0;
        }
        reason = strerror(errno);
    }

    // The default file: vmr_msg_<local date and time>.txt in the temporary
    // directory; a name taken already (another process in the same second)
    // moves on to _1, _2, ... so no one's messages are overwritten.
    std::unique_ptr<char[]> temp(zorUtils::getSystemTempPath());
    std::string stem = temp ? temp.get() : "./";
    tStart = time(nullptr);
    struct tm now;
    char stamp[80];
    if (localtime_r(&tStart, &now) != nullptr)
        snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                 now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    else
        snprintf(stamp, sizeof stamp, "_00000000_000000");
    stem += "vmr_msg";
    stem += stamp;
    std::string chosen;
    FILE* f = zorProcessInfo::createRecordFile(stem, chosen);
    if (f == nullptr) {
        int err = errno;
        pSTDERR = stderr;
        if (path == nullptr)
            return -1;
        fprintf(stderr, "Unable to open console redirection file %s, reason: %s\n", path, reason.c_str());
        fprintf(stderr, "Unable to open default console redirection file %s also, reason: %s\n", chosen.c_str(),
                strerror(err));
        return -2;
    }
    if (path != nullptr) {
        fprintf(f, "Unable to open console redirection file %s, reason: %s\n", path, reason.c_str());
        fprintf(f, "Using default console redirection file %s\n", chosen.c_str());
    }
    pRedirectFile = f;
    pSTDERR = f;
    bSTDERRRedirected = true;
    return 0;
}

extern "C" int closeSTDERRFile(void)
{
    if (pRedirectFile != nullptr) {
        // Console messages printed while the file is being closed go to the
        // console again.
        FILE* f = pRedirectFile;
        pRedirectFile = nullptr;
        pSTDERR = stderr;
        fclose(f);
    }
    bSTDERRRedirected = false;
    pSTDERR = stderr;
    return 0;
}

extern "C" vmrErrorHandler velmora_setErrorHandler(vmrErrorHandler handler)
{
    vmrErrorHandler previous = vmrErrorCallbackHandler;
    vmrErrorCallbackHandler = handler;
    return previous;
}

extern "C" vmrStatisticsHandler velmora_setStatisticsHandler(vmrStatisticsHandler handler)
{
    vmrStatisticsHandler previous = cbStatistics;
    cbStatistics = handler;
    return previous;
}

// ---- callbacks ----

void zorExceptionError(zorException* e)
{
    if (e == nullptr)
        return;
    const char* text = e->getExcMsg();
    _vmr_Exception record;
    record.number = -e->getErrorCode();
    // The handler may keep nothing of the record: the copy goes right after.
    std::unique_ptr<char[]> copy(zorUtils::newText(text != nullptr ? text : "", text != nullptr ? strlen(text) : 0));
    record.message = copy.get();
    invokeErrorHandlerCallback(&record);
}

void zorExceptionError(int code, const char* text)
{
    if (code == 0 || text == nullptr)
        return;
    _vmr_Exception record;
    record.number = -code;
    record.message = const_cast<char*>(text);
    invokeErrorHandlerCallback(&record);
}

int invokeErrorHandlerCallback(_vmr_Exception* exception)
{
    if (vmrErrorCallbackHandler == nullptr)
        velmora_setErrorHandler(_vmr_defaultErrorHandler);
    return vmrErrorCallbackHandler(exception);
}

int _vmr_defaultErrorHandler(_vmr_Exception* exception)
{
    if (exception == nullptr)
        return -1;
    // The message itself is on the console already (the run printed it
    // when it was raised); only its number is added.
    fprintf(pSTDERR, "Error Number : %d\n", exception->number);
    return exception->number;
}

bool isStatisticsHandlerInstalled()
{
    return cbStatistics != nullptr;
}

int invokeStatisticsHandlerCallback(_vmr_Statistics* statistics)
{
    if (cbStatistics == nullptr)
        velmora_setStatisticsHandler(_vmr_defaultStatisticsHandler);
    return cbStatistics(statistics);
}

int _vmr_defaultStatisticsHandler(_vmr_Statistics* statistics)
{
    if (statistics == nullptr)
        return -1;
    char elapsed[32];
    zorProcessInfo::formatElapsed(static_cast<long long>(statistics->elapsedTime), elapsed, sizeof elapsed);
    fprintf(stderr, "Input Pages count : %d\n", statistics->inputPages);
    fprintf(stderr, "Pages count : %d\n", statistics->pages);
    fprintf(stderr, "Document count : %d\n", statistics->documents);
    fprintf(stderr, "File count : %d\n", statistics->files);
    fprintf(stderr, "Elapsed time : %s\n", elapsed);
    fprintf(stderr, "Parameters : %s\n", statistics->parameters != nullptr ? statistics->parameters : "");
    fprintf(stderr, "Input file name : %s\n", statistics->inputFileName != nullptr ? statistics->inputFileName : "");
    return 0;
}

int reportUnsupportedAPI(const char* name)
{
    fprintf(pSTDERR, "Error! API %s not supported\n", name != nullptr ? name : "(null)");
    return name != nullptr ? 0 : -1;
}

bool doesOptionExist(int argc, char** argv, const char* name)
{
    if (argc <= 0 || argv == nullptr || name == nullptr)
        return false;
    size_t n = strlen(name);
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && strncasecmp(argv[i], name, n) == 0)
            return true;
    return false;
}

// ---- steps of a run ----

int processPrimaryConfigProperties(_vmr_AttributeKeyValue* attributes)
{
    if (attributes == nullptr)
        return -1;
    return catchToResult([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        for (_vmr_AttributeKeyValue* node = attributes; node != nullptr; node = node->next) {
            if (node->name == nullptr)
                continue;
            if (isOneOf(node->name, {"IniFilePath", "IniPath"}))
                setIniPath(node->value);
            else if (strcasecmp(node->name, "IniFilename") == 0)
                ini->setINIFileName(node->value);
            else if (strcasecmp(node->name, "TransformationProfile") == 0)
                ini->setTransformationProfile(node->value);
        }
        return 0;
    });
}

int setIniParameters(_vmr_AttributeKeyValue* attributes)
{
    if (attributes == nullptr)
        return 1;
    return catchToResult([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        // Attributes override the profile section, which overrides [Settings].
        if (ini->getTransformationProfile() != nullptr) {
            zorVMRIniParser profile;
            profile.parseSection(ini->getTransformationProfile());
        }
        for (_vmr_AttributeKeyValue* node = attributes; node != nullptr; node = node->next)
            if (node->name != nullptr && !isPrimaryName(node->name))
                (void)ini->setAttribute(node->name, node->value, false);
        return 0;
    });
}

extern "C" void setIniPath(char* path)
{
    if (path == nullptr) {
        fprintf(pSTDERR, "setIniPath called with NULL value, discarded\n");
        return;
    }
    if (zorGlobalDSPool::getSingleton()->getIni()->isSectionLoaded(1)) {
        fprintf(pSTDERR, "setIniPath( %s ) ignored, as it is called after loading ini\n", path);
        return;
    }
    pmsIniFilePath.reset(new zorString(path));
}

int loadIni()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (pmsIniFilePath)
        ini->setINIFilePath(pmsIniFilePath->getValue());
    zorVMRIniParser parser;
    return parser.parse();
}

int verifyFormatsAgainstBuild(zorIni* ini)
{
    if (ini == nullptr)
        return -3;
    if (!zorVelmora::isInputFormatBuilt(ini->getInputFormat()))
        return -1;
    if (!zorVelmora::isOutputFormatBuilt(ini->getOutputFormat()))
        return -2;
    return 0;
}

void requireFormatsBuilt(zorIni* ini)
{
    int rc = verifyFormatsAgainstBuild(ini);
    if (rc == -1)
        throw new zorException(__FILE__, __LINE__, zorException::NOT_BUILT_FOR, zorException::SEVERITY_ERROR, true,
                               ini->getInputFormatAsText(), "input format");
    if (rc == -2)
        throw new zorException(__FILE__, __LINE__, zorException::NOT_BUILT_FOR, zorException::SEVERITY_ERROR, true,
                               ini->getOutputFormatAsText(), "output format");
}

void initialize()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    zorLinkedList<char>* names = ini->getInputFilenameList();
    bool source = (names != nullptr && !names->isEmpty()) || ini->isStdin() || ini->isCheckOut() ||
                  ini->isVelmora() || ini->isVelmora_s() || ini->isVelmora_f();
    if (!source)
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_INPUT_FILE, zorException::SEVERITY_ERROR,
                               true);
    if (pmVelmora == nullptr) {
        pmVelmora = new (std::nothrow) zorVelmora();
        if (pmVelmora == nullptr)
            throw new zorException(__FILE__, __LINE__, zorException::MEMORY_ALLOCATION_ERROR,
                                   zorException::SEVERITY_ERROR, true, "Unable to allocate Velmora instance");
    }
}

void finalise()
{
    delete pmVelmora;
    pmVelmora = nullptr;
    if (zorGlobalDSPool::hasSingleton()) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        if (pool->isInstanceCreated(zorGlobalDSPool::DS_MAPPINGDEF))
            pool->deleteInstance(zorGlobalDSPool::DS_MAPPINGDEF);
    }
}

// An output that could not take its name when the run ended (its hidden
// file is kept): the run fails with it once its objects are gone.
static std::string uncommittedOutput;
static int uncommittedError = 0;
static bool uncommittedRepeated = false;

void deleteAllObjects()
{
    delete pmsInputFileName;
    pmsInputFileName = nullptr;
    pmsIniFilePath.reset();
    delete pmFileInfo;
    pmFileInfo = nullptr;
    if (zorGlobalDSPool::hasSingleton()) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        for (zorGlobalDSPool::zorDSType kind :
             {zorGlobalDSPool::DS_LOGSTREAM, zorGlobalDSPool::DS_INDEXFILE, zorGlobalDSPool::DS_INI})
            if (pool->isInstanceCreated(kind))
                pool->deleteInstance(kind);
        // Every writer has closed its file: each output takes its name now.
        // A failed run has removed its files before it comes here.
        std::string failed;
        if (!pool->commitOutputFiles(&failed) && uncommittedOutput.empty()) {
            uncommittedError = errno;
            uncommittedOutput = failed;
            uncommittedRepeated = pool->isNameRepeated();
        }
        delete pool;
    }
    pmIni = nullptr;
    pmLogStream = nullptr;
    vmrErrorCallbackHandler = nullptr;
}

void printResourceInfo(int kind, const char* spoolName)
{
    zorLogStream* log = zorGlobalDSPool::logWith(kLogResources);
    if (log == nullptr)
        return;
    zorGlobalRes* resources = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (resources != nullptr)
        resources->printShortForms();
    if (kind & 1) {
        log->logInfo("\r\nList of Spool Level Global Resources at the end of the Spool:");
        log->log("\r\n%s", std::string(61, '=').c_str());
        log->log("\r\nSpoolName: %s", spoolName != nullptr ? spoolName : "");
        if (resources != nullptr)
            resources->printSpoolResourceInfo();
    }
    if (kind & 2) {
        log->logInfo("\r\nList of Process Level Global Resources at the end of the program:");
        log->log("\r\n%s", std::string(65, '=').c_str());
        if (resources != nullptr)
            resources->printProcessResourceInfo();
    }
}

void formatClock(time_t t, char* buf, size_t size)
{
    struct tm local;
    buf[0] = '\0';
    if (localtime_r(&t, &local) != nullptr)
        strftime(buf, size, "%H:%M:%S", &local);
}

// ---- families ----

int initFamily(const vmrFamily& family)
{
    auto failed = [] {
        quietly([] { deleteAllObjects(); });
        if (bNoConsoleMessage)
            closeSTDERRFile();
    };
    int rc = catchToResult(
        [&] {
            initSDKProcess();
            if (bNoConsoleMessage)
                openSTDERRFile(nullptr);
            setlocale(LC_NUMERIC, "C");
            *family.flag = true;
            if (vmrErrorCallbackHandler == nullptr)
                velmora_setErrorHandler(_vmr_defaultErrorHandler);
            if (family.installDefaults != nullptr)
                family.installDefaults();
            if (!family.loadsIni)
                return 0;
            int result = loadIni();
            zorGlobalDSPool::getSingleton()->getIni()->setProductType(2);
            return result;
        },
        failed);
    // A failed initialisation leaves the family uninitialised, so that the
    // next call reads the INI file again instead of running on defaults.
    if (rc < 0)
        *family.flag = false;
    return rc;
}

int startFamily(const vmrFamily& family)
{
    tStart = time(nullptr);
    return *family.flag ? 0 : initFamily(family);
}

int cleanFamily(const vmrFamily& family)
{
    *family.flag = false;
    if (bNoConsoleMessage)
        closeSTDERRFile();
    if (family.forgetCallbacks != nullptr)
        family.forgetCallbacks();
    return 0;
}

int runPublicCall(const vmrFamily& family, _vmr_AttributeKeyValue* attributes, const std::function<int()>& run)
{
    int rc = processPrimaryConfigProperties(attributes);
    if (rc < 0)
        return rc;
    if (!*family.flag) {
        rc = initFamily(family);
        if (rc < 0)
            return rc;
    }
    rc = setIniParameters(attributes);
    if (rc < 0) {
        cleanFamily(family);
        return rc;
    }
    rc = run();
    cleanFamily(family);
    return rc;
}

int guardRun(const vmrRunHandling& handling, const std::function<int()>& body)
{
    auto inputName = [&]() -> const char* {
        if (handling.inputFileName != nullptr)
            return handling.inputFileName;
        return pmsInputFileName != nullptr ? pmsInputFileName->getValue() : nullptr;
    };
    try {
        return body();
    } catch (zorException* e) {
        printResourceInfo(2, nullptr);
        tEnd = time(nullptr);
        int type = e->getExceptionType();
        int rc = -e->getErrorCode();
        if (type == zorException::TYPE_ERROR) {
            // QuietMode kept a recoverable error off the console; it ended
            // the run, so it is shown now.
            e->showHeldMessage();
            writeErrorRecord(e->getExceptionMessage(), inputName());
            if (handling.errorCallback)
                zorExceptionError(e);
        } else if (type == zorException::TYPE_WARNING || type == zorException::TYPE_INFO) {
            rc = 0;
        }
        delete e;
        endFailedRun(handling, rc != 0);
        return rc;
    } catch (const char* text) {
        printResourceInfo(2, nullptr);
        char line[2048];
        snprintf(line, sizeof line, "E100: Memory allocation error: %s", text);
        fputs(line, pSTDERR);
        if (zorLogStream* log = zorGlobalDSPool::logWith(kLogRunErrors))
            log->logInfo("%s", line);
        if (handling.errorCallback)
            zorExceptionError(zorException::MEMORY_ALLOCATION_ERROR, text);
        tEnd = time(nullptr);
        // The command-line entry's record of a thrown text names no input.
        writeErrorRecord(line, handling.errorCallback ? inputName() : nullptr);
        endFailedRun(handling, true);
        return -100;
    } catch (...) {
        printResourceInfo(2, nullptr);
        fprintf(pSTDERR, "E002: Unknown exception occurred, leaving...\n");
        if (handling.errorCallback)
            zorExceptionError(zorException::UNKNOWN_EXCEPTION, "Unknown exception occurred, leaving...");
        tEnd = time(nullptr);
        writeErrorRecord("Unknown exception occurred", inputName());
        endFailedRun(handling, true);
        return -2;
    }
}

int guardProcess(const char* inputName, const std::function<void()>& finalizeInput, const std::function<int()>& body)
{
    // Closes the kernel's current input after a failure, so the output
    // engines finish (marked aborted) before the failure ends the run.
    auto close = [&](int status, const char* message) {
        if (pmVelmora == nullptr || !pmVelmora->isProcessInitialized())
            return;
        pmVelmora->setAbortProcess(true);
        pmVelmora->setExitStatus(status);
        pmVelmora->setLastErrorMessage(message);
        printResourceInfo(1, inputName);
        quietly(finalizeInput);
    };
    try {
        return body();
    } catch (zorException* e) {
        close(-e->getErrorCode(), e->getExcMsg());
        throw;
    } catch (const char* text) {
        close(-100, text);
        throw;
    } catch (...) {
        close(-1, "Unknown error");
        throw new zorException(__FILE__, __LINE__, zorException::UNKNOWN_ERROR, zorException::SEVERITY_ERROR, true);
    }
}

void vmrTakenBuffer::takeFrom(zorVelmora* kernel)
{
    free(data);
    data = kernel->getDocumentBuffer();
    length = static_cast<long>(kernel->getDocumentBufferLength());
    kernel->resetDocumentBufferAndLength();
}

// A form definition the user named (-fd, FormdefFilename) that the run
// found nowhere, neither in the resource folders (E058 said so) nor inline
// in the input, ends the run: its pages would not be the ones asked for
// (copies, sides, overlays), and a run that went on would pass for one that
// had it.
static void requireNamedFormDef()
{
    const char* named = pmIni != nullptr ? pmIni->getFormDef() : nullptr;
    if (named == nullptr || *named == '\0')
        return;
    zorGlobalRes* resources = zorGlobalDSPool::getSingleton()->getGlobalRes();
    for (int level = 0; level < 2 && resources != nullptr; ++level) {
        zorLinkedList<zorRes>* list =
            resources->getResourceList(zorRes::RES_FORMDEF, static_cast<zorGlobalRes::ResLocation>(level), nullptr);
        for (zorNode<zorRes>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr; n = n->getNextNodePtr())
            if (n->getInfo() != nullptr && n->getInfo()->isFound())
                return;
    }
    throw new zorException(__FILE__, __LINE__, zorException::REQUIRED_RESOURCE_NOT_FOUND, zorException::SEVERITY_ERROR,
                           true, named, "Form Definition");
}

int processOneInput(const char* listingName, const std::function<void()>& setUp)
{
    // The watchdog holds the conversion to its memory limit until it ends,
    // on every path; the warnings it repeated are counted up then, before
    // the message of a failure.
    struct Watched {
        explicit Watched(const zorIni* ini)
        {
            zorRepeatedWarnings::begin();
            // A page's seconds run from the start of its reading to the end
            // of its writing, whatever the input and the output; the run's
            // over all of it.
            zorWatchdog::beginRun(ini != nullptr ? ini->getConversionMemoryMB() : 0,
                                  ini != nullptr ? ini->getPDFInputPageSeconds() : 0,
                                  ini != nullptr ? ini->getPDFInputDocumentSeconds() : 0);
        }
        ~Watched()
        {
            zorWatchdog::endRun();
            zorRepeatedWarnings::end();
        }
    } watched(pmIni);
    // Every input's end is the kernel's finalizeFileProcess (the buffer,
    // stream and check-out ends are the same operation).
    return guardProcess(listingName, [] { pmVelmora->finalizeFileProcess(); }, [&] {
        setUp();
        pmVelmora->process();
        requireNamedFormDef();
        zorDocumentParser* parser = pmVelmora->getDocumentParser();
        int unsupported = parser != nullptr ? static_cast<int>(parser->getUnsupportedObjectCount()) : 0;
        const bool pagesRead = parser != nullptr && parser->getPageCount() > 0;
        if (parser != nullptr && !pagesRead)
            delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, kNoPageFound,
                                    zorException::SEVERITY_WARNING, true, listingName != nullptr ? listingName : "");
        printResourceInfo(1, listingName);
        pmVelmora->finalizeFileProcess();
        // The run says it wrote output only when a page went to an output:
        // pages read and all left out by a script or a page range (W023)
        // wrote none.
        if (pagesRead && zorStatistic::getTotalPageCount() > 0)
            bPageFoundInRun = true;
        return unsupported;
    });
}

vmrRunClock beginKernelRun(bool settingsOk, const std::function<void()>& checkInput)
{
    pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
    bPageFoundInRun = false;
    checkInput();
    requireFormatsBuilt(pmIni);
    pmIni->updatePathsWithIniBasePath(~0ull);
    if (pmLogStream != nullptr)
        pmLogStream->setLogLevel(pmIni->getLogLevel());
    // A run the settings do not allow ends with an error, never with a
    // success that wrote nothing.
    if (!settingsOk)
        zorVelmora::throwSettingsRefused(pmIni);
    vmrRunClock clock;
    formatClock(tStart, clock.startText, sizeof clock.startText);
    clock.quiet = pmIni->isQuiet();
    if (!pmIni->isStdout() && !pmIni->isMemoryOutputStream() && pmIni->getOutputFilePath() != nullptr) {
        // Shown as the system names it ("/work/out/", not "/work/./out/").
        char real[PATH_MAX];
        const char* folder = pmIni->getOutputFilePath();
        clock.outputFolder = realpath(folder, real) != nullptr ? std::string(real) + "/" : folder;
    }
    return clock;
}

int endKernelRun(int unsupported, bool finalizeKernel, const vmrRunClock& clock, const vmrRunLines& lines,
                 const std::function<void()>& takeOutput)
{
    int status = unsupported > 0 ? 2 : 0;
    if (status == 2)
        pmVelmora->setExitStatus(2);
    printResourceInfo(2, nullptr);
    if (finalizeKernel)
        pmVelmora->finalize();
    if (takeOutput)
        takeOutput();
    finalise();
    // The completion message prints and logs itself by its own rules (I000
    // never reaches the console, I002 unless Quiet2Mode).
    std::unique_ptr<zorException> done(new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, status,
                                                        zorException::SEVERITY_WARNING, true));
    deleteAllObjects();
    done.reset();
    tEnd = time(nullptr);
    if (!uncommittedOutput.empty()) {
        const std::string name = uncommittedOutput;
        uncommittedOutput.clear();
        if (uncommittedRepeated)
            throw new zorException(__FILE__, __LINE__, zorException::OUTPUT_NAME_REPEATED,
                                   zorException::SEVERITY_ERROR, true, name.c_str());
        throw new zorException(__FILE__, __LINE__, zorException::OUTPUT_NAME_FAILED, zorException::SEVERITY_ERROR,
                               true, name.c_str(), std::strerror(uncommittedError));
    }
    char endText[16];
    formatClock(tEnd, endText, sizeof endText);
    if (clock.quiet)
        return status;
    if (lines.label != nullptr) {
        fprintf(pSTDERR, lines.startLine, lines.label, clock.startText);
        fprintf(pSTDERR, lines.finishLine, lines.label, endText);
    } else {
        fprintf(pSTDERR, lines.startLine, clock.startText);
        fprintf(pSTDERR, lines.finishLine, endText);
    }
    if (lines.outputLine != nullptr && !clock.outputFolder.empty() && bPageFoundInRun)
        fprintf(pSTDERR, lines.outputLine, clock.outputFolder.c_str());
    return status;
}
