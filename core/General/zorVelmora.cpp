// zorVelmora: the kernel object, the start of a run and the per-input
// set-up (input format detection, protocol start, choice and preparation of
// the document parser, the external AFP files).

#include "zorVelmora.h"
#include "zorMMDDataParser.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <string>

#include "Library.h"
#include "velmora.h"
#include "zorAFPParser.h"
#include "zorAFPDocumentIndexParser.h"
#include "zorBarcodeProcessor.h"
#include "zorCheckoutStream.h"
#include "zorCarriageControlKinds.h"
#include "zorCodePage.h"
#include "zorCompositeVisitors.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorDocumentParser.h"
#include "zorException.h"
#include "zorFormDefParser.h"
#include "zorGCGID2UnicodeDef.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorImgLogStream.h"
#include "zorImgProcessor.h"
#include "zorIndexImplementor.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorModcaParser.h"
#include "zorPDFDocumentParser.h"
#include "zorPageDefParser.h"
#include "zorProcessInfo.h"
#include "zorRASTERDocumentParser.h"
#include "zorRes.h"
#include "zorWatchdog.h"
#include "zorResGroupParser.h"
#include "zorResOverlay.h"
#include "zorResPageDef.h"
#include "zorSpoolFileType.h"
#include "zorSpoolFileTypeParser.h"
#include "zorSFMethodsFactory.h"
#include "vmrsfState.h"
#include "zorScriptExecutor.h"
#include "zorScriptVisitor.h"
#include "zorStatistic.h"
#include "zorStream.h"
#include "zorString.h"
#include "zorTiffParser.h"
#include "zorVisitor.h"
#include "zorVisitorMethodsFactory.h"
#include "zorLiveObjects.h"

// Prepares a run and then each input in it. initialize configures the libraries from the settings;
// the initialize...Process methods name their input and meet in setUpInput, which settles format,
// spool file type, script, times and protocol before chooseParser readies the document parser and
// its external files. Most failures are thrown as zorException pointers that the catcher deletes,
// while some unusable arguments give -1. Settings, registry parsers and resources live in the
// zorGlobalDSPool singleton, so one input can change what the next one finds. finishScripts ends
// the scripts when an input fails early or the kernel goes away.
std::string zorVelmora::sCheckInOutputFilename;

namespace
{
// The set-up variants; they differ in where the input comes from.
// FROM_STDIN: standard input read whole into memory, otherwise an input
// like a file.
enum Variant { FROM_FILE = 0, FROM_BUFFER = 1, FROM_STREAM = 2, FROM_CHECKOUT = 3, FROM_STDIN = 4 };

// Log bits of the kernel's own console texts.
const uint32_t KERNEL_LOG = 0x10F;


// A name that was not set comes out of the getters as null, so callers test for that before
// printing it.
const char* textOf(const zorString* s) { return s != nullptr ? s->getValue() : nullptr; }

// Without settings the messages are shown.
bool quiet(zorIni* ini) { return ini != nullptr && ini->isQuiet(); }

// Names of the input codes in the kernel's messages; the empty text for a
// code outside the eleven.
const char* inputFormatName(uint64_t code)
{
    // Just exact single codes match. A combination such as 3 falls to the default and gives the
    // empty text.
    switch (code) {
    case 1: return "AFP";
    case 2: return "TEXT";
    case 4: return "LPD";
    case 8: return "TIFF";
    case 16: return "PDF";
    case 32: return "JPEG";
    case 64: return "GIF";
    case 128: return "BMP";
    case 256: return "PCX";
    case 512: return "MMD";
    case 1024: return "PNG";
    default: return "";
    }
}

// As above, and the detected-only formats too, for the refusal of a format
// this build does not read.
const char* refusedInputName(uint64_t code)
{
    if (code == 2048)
        return "HTML";
    if (code == 4096)
        return "XML";
    const char* name = inputFormatName(code);
    return *name != '\0' ? name : "unknown";
}

bool isInputCode(uint64_t code)
{
    // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, while 6 & 5
    // is 4 and is refused as a mix of two codes.
    return code != 0 && code <= 1024 && (code & (code - 1)) == 0;
}

// Does not return. The exception is allocated with new, so whoever catches it has to delete it.
[[noreturn]] void refuseInput(uint64_t code)
{
    throw new zorException(__FILE__, __LINE__, zorException::NOT_BUILT_FOR, zorException::SEVERITY_ERROR, true,
                           refusedInputName(code), "input format");
}

// The carriage-control kinds a spool file type may name that no line-data
// or mixed-mode reader reads: the run is refused instead of writing nothing.
void refuseUnreadKind(const zorSpoolFileType* sft)
{
    // Without a spool file type the line-data reader defaults to ASA, so there is nothing to
    // refuse.
    if (sft == nullptr)
        return;
    const char* kind = nullptr;
    // These are the four kinds for which createLineDataParser returns null. The two lists have to
    // stay in step: a kind missing here would end the set-up with a bare -1 instead of an error
    // naming it.
    switch (sft->getType()) {
    case zorSpoolFileType::CC_ASCII: kind = "ASCII"; break;
    case zorSpoolFileType::CC_SCS: kind = "SCS"; break;
    case zorSpoolFileType::CC_IBM1403: kind = "IBM1403"; break;
    case zorSpoolFileType::CC_IBMPRINTER: kind = "IBMPrinter"; break;
    default: return;
    }
    throw new zorException(__FILE__, __LINE__, zorException::NOT_BUILT_FOR, zorException::SEVERITY_ERROR, true, kind,
                           "carriage control");
}
} // namespace

// ================================================================ object

zorVelmora::zorVelmora()
    : initialized(false), processInitialized(false), startTimeSet(false), abortProcess(false),
      pageHandedOut(false), afpDocumentIndexExist(false), fileCreationMode(ALL), startTime(0), endTime(0), documentBuffer(nullptr),
      documentBufferLength(0), subDirectoryCount(-1), pageFrom(0), pageTo(0), pageCount(0),
      inputFileFormat(FILE_FORMAT_UNKNOWN), inputFilename(nullptr), indexFilename(nullptr),
      resourceFilename(nullptr), parameterList(nullptr), outputFilePath(nullptr), protocol(nullptr),
      indexImplementor(nullptr), documentParser(nullptr), visitor(nullptr), sfExecutor(nullptr),
      sfMethodsFactory(nullptr), visitorExecutor(nullptr), visitorMethodsFactory(nullptr), imgLogStream(nullptr),
      exitStatus(0), lastErrorMessage(nullptr), parserOwned(false), documentOpen(false)
{
    // The object is entered in the live registry at the end of construction, and the destructor
    // takes it out before it releases anything.
    zorLiveAdd(ZOR_LIVE_KERNEL, this);
}

zorVelmora::~zorVelmora()
{
    zorLiveRemove(ZOR_LIVE_KERNEL, this);
    // The buffer is released with free, so a buffer given to setDocumentBuffer must come from
    // malloc or a relative of it.
    free(documentBuffer);
    delete inputFilename;
    delete indexFilename;
    delete resourceFilename;
    delete parameterList;
    delete outputFilePath;
    delete lastErrorMessage;
    releaseParser();
    delete indexImplementor;
    // An input that failed before its end left its scripts: their END
    // blocks run now, their failures are no one's to report.
    try {
        finishScripts();
    } catch (zorException* e) {
        delete e;
    }
    // The visitor goes after finishScripts, which still looks into it to detach the script handler
    // that is being deleted.
    delete visitor;
    if (imgLogStream != nullptr) {
        // The image library keeps a reference to the logger, so it is unhooked before the delete.
        // A logger that someone else has set in the meantime stays in place.
        if (zorImgProcessor::getLogger() == imgLogStream)
            zorImgProcessor::setLogger(nullptr);
        delete imgLogStream;
    }
    // The protocol was released by finalize; the registry outlives the
    // kernel.
}

void zorVelmora::setInputFilename(const char* t) { inputFilename = zorUtils::copyText(inputFilename, t); }
const char* zorVelmora::getInputFilename() const { return textOf(inputFilename); }
void zorVelmora::setIndexFilename(const char* t) { indexFilename = zorUtils::copyText(indexFilename, t); }
const char* zorVelmora::getIndexFilename() const { return textOf(indexFilename); }
void zorVelmora::setResourceFilename(const char* t) { resourceFilename = zorUtils::copyText(resourceFilename, t); }
const char* zorVelmora::getResourceFilename() const { return textOf(resourceFilename); }
void zorVelmora::setParameterList(const char* t) { parameterList = zorUtils::copyText(parameterList, t); }
const char* zorVelmora::getParameterList() const { return textOf(parameterList); }
void zorVelmora::setOutputFilePath(const char* t) { outputFilePath = zorUtils::copyText(outputFilePath, t); }
const char* zorVelmora::getOutputFilePath() const { return textOf(outputFilePath); }
void zorVelmora::setLastErrorMessage(const char* t) { lastErrorMessage = zorUtils::copyText(lastErrorMessage, t); }
const char* zorVelmora::getLastErrorMessage() const { return textOf(lastErrorMessage); }

void zorVelmora::setDocumentBuffer(unsigned char* buffer)
{
    // The kernel takes ownership of the new buffer. Setting the same pointer again must not free
    // it, or documentBuffer would point to released memory.
    if (buffer != documentBuffer)
        free(documentBuffer);
    documentBuffer = buffer;
}

const char* zorVelmora::getVersion() { return velmora_getBuildVersion(); }

const char* zorVelmora::getCopyright() { return "Copyright (C) Velmora. All rights reserved."; }

const char* zorVelmora::getSupport() { return "Support: see the documentation delivered with the product"; }

bool zorVelmora::isInputFormatBuilt(uint64_t code)
{
    // chooseParser asks this before it picks a parser and treats whatever none of its branches
    // takes as AFP. A format added here therefore needs its own branch there.
    return code == FILE_FORMAT_AFP || code == FILE_FORMAT_LPD || code == FILE_FORMAT_MMD ||
           code == FILE_FORMAT_PDF || isRasterInput(code);
}

bool zorVelmora::isRasterInput(uint64_t code)
{
    switch (code) {
    case FILE_FORMAT_TIFF:
    case FILE_FORMAT_JPEG:
    case FILE_FORMAT_GIF:
    case FILE_FORMAT_BMP:
    case FILE_FORMAT_PCX:
    case FILE_FORMAT_PNG:
        return true;
    default:
        return false;
    }
}

bool zorVelmora::isOutputFormatBuilt(uint64_t code)
{
    switch (code) {
    case zorIni::OUT_AFP:
    case zorIni::OUT_ASCII:
    case zorIni::OUT_HTML:
    case zorIni::OUT_PDF:
    case zorIni::OUT_PDFA:
    case zorIni::OUT_PDFUA:
    case zorIni::OUT_GIF:
    case zorIni::OUT_JPEG:
    case zorIni::OUT_PNG:
    case zorIni::OUT_TIFF:
    case zorIni::OUT_PCX:
        return true;
    default:
        return false;
    }
}

void zorVelmora::throwSettingsRefused(zorIni* ini)
{
    // Ends in a throw on each path; the output format just decides which setting the message
    // blames. For TIFF it is the format type, given as a number when it has no name.
    if (ini != nullptr && ini->getOutputFormat() == zorIni::OUT_TIFF) {
        const char* name = zorIni::getFormatTypeName(ini->getFormatType());
        char number[16];
        std::snprintf(number, sizeof number, "%d", ini->getFormatType());
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_PARAMETER, zorException::SEVERITY_ERROR,
                               true, "Velmora", "FormatType", name != nullptr ? name : number);
    }
    if (ini != nullptr) {
        // For the PDF family the refused setting is reported as the attachments; other formats,
        // and a call without settings, end in the general OutputFormat message below.
        uint64_t out = ini->getOutputFormat();
        if (out == zorIni::OUT_PDF || out == zorIni::OUT_PDFA || out == zorIni::OUT_PDFUA)
            throw new zorException(__FILE__, __LINE__, zorException::INVALID_PARAMETER,
                                   zorException::SEVERITY_ERROR, true, "PDFOutput", "Attachments", "");
    }
    throw new zorException(__FILE__, __LINE__, zorException::INVALID_PARAMETER, zorException::SEVERITY_ERROR, true,
                           "Velmora", "OutputFormat", ini != nullptr ? ini->getOutputFormatAsText() : "");
}

// ================================================================ run start

int zorVelmora::initialize()
{
    // The pool must already hold the settings when this is called, as they are read straight away.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    initialized = true;
    fileCreationMode = static_cast<OPFileMode>(ini->getOPFileCreationMode());

    zorImgProcessor::initializeLibrary();
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    // The image logger is created once, and just when the log level has at least one bit of this
    // mask set. The kernel owns it and deletes it in the destructor.
    if (imgLogStream == nullptr && log != nullptr && (log->getLogLevel() & 0x7000000u) != 0) {
        imgLogStream = new zorImgLogStream();
        zorImgProcessor::setLogger(imgLogStream);
    }

    char producer[1024];
    // The library's own producer text is read here, before setProducer replaces it further down,
    // because it becomes part of the new text.
    const char* current = zorImgProcessor::getProducer();
    std::snprintf(producer, sizeof producer, "Velmora v%s, %s, %s %s", getVersion(),
                  current != nullptr ? current : "", "Linux", "64-bit");

    zorImgProcessor::setDefaultInputImageResolution(ini->getDefaultInputImageResolution());
    if (ini->getInputResolutions() != nullptr) {
        zorImgProcessor::setInputResolutionsRef(ini->getInputResolutionsArray());
        zorImgProcessor::setInputResolutionsCount(ini->getInputResolutionsArrayCount());
    }
    // Test runs get fixed metadata, so these fields do not vary with the version or the settings.
    // In normal runs title, creator and the like come from the settings.
    if (ini->isDevTest()) {
        zorImgProcessor::setProducer("DevTest");
        zorImgProcessor::setCreator("DevTest");
        zorImgProcessor::setTitle("DevTest");
        zorImgProcessor::setSubject("DevTest");
        zorImgProcessor::setKeywords("DevTest");
        zorImgProcessor::setCopyright(nullptr);
    } else {
        zorImgProcessor::setCopyright(getCopyright());
        zorImgProcessor::setProducer(producer);
        zorImgProcessor::setCreator(ini->getCreator());
        zorImgProcessor::setTitle(ini->getTitle());
        zorImgProcessor::setSubject(ini->getSubject());
        zorImgProcessor::setKeywords(ini->getKeywords());
    }
    zorImgProcessor::setGetWidthFromData(ini->isGetWidthFromDataEnabled());
    zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR,
                                        ini->isIgnoreImageDecompErrorEnabled() ? 1 : 0);

    zor::initializeLibrary();
    // The table belongs to the pool and outlives this object, so it is loaded just once even if
    // several kernels are initialized.
    zorGCGID2UnicodeDef* gcgid = zorGlobalDSPool::getSingleton()->getGCGID2UnicodeDef();
    if (gcgid != nullptr && !gcgid->isLoaded())
        gcgid->load();
    zorBarcodeProcessor::initializeLibrary();
    return 0;
}

// ================================================================ set-ups

namespace
{
// A file that cannot be read says so, with the system's reason: its format
// is not what is wrong with it.
void requireReadable(const char* name)
{
    // No name means there is nothing to check. The file is opened for reading and closed again at
    // once, since an actual open yields the system's reason in errno.
    if (name == nullptr)
        return;
    FILE* file = fopen(name, "rb");
    if (file == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR, true,
                               name, strerror(errno));
    fclose(file);
}

// The text of a DOC_COLD run's missing script: the file looked for, or that
// the run named none.
std::string missingScriptText(const char* script)
{
    // Distinguishes a run that named no script from one whose script is missing. ENOENT is used
    // directly, as errno may have changed since the file was looked for.
    if (script == nullptr || script[0] == '\0')
        return "Unable to parse the file (no script named)";
    return std::string("Unable to parse the file ") + script + ": " + strerror(ENOENT);
}
} // namespace

int zorVelmora::initializeStdinProcess()
{
    // "stdin" stands in as the file name for messages and the protocol; the bytes reach the parser
    // through memory.
    setInputFilename("stdin");
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "\nProcessing stdin\n");
    // This failure is thrown as a character string, not as a zorException pointer, so a handler
    // for the latter does not catch it.
    if (zorGlobalDSPool::getSingleton()->getIni() == nullptr)
        throw "Unable to allocate INI at zorVelmora";
    // Standard input is read whole and then parsed from memory: a pipe gives
    // its bytes once only, and the readers look back (the format's first
    // bytes, the line-data and mixed-mode records, AFP's structured fields),
    // which a pipe cannot do.
    standardInput.clear();
    unsigned char chunk[65536];
    size_t got;
    // fread returns 0 both at the end of the input and on an error, so ferror is asked after the
    // loop. The bytes gathered before an error are not parsed.
    while ((got = fread(chunk, 1, sizeof chunk, stdin)) > 0)
        standardInput.insert(standardInput.end(), chunk, chunk + got);
    if (ferror(stdin)) {
        // errno is saved before clearerr and the construction of the exception can change it.
        int err = errno;
        clearerr(stdin);
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_READ_ERROR, zorException::SEVERITY_ERROR,
                               true, "stdin", strerror(err));
    }
    // The parser is given a pointer into standardInput, not a copy. The vector must therefore stay
    // unchanged until the parser has finished with this input.
    return setUpInput(FROM_STDIN, standardInput.data(), standardInput.size(), nullptr, nullptr, nullptr, nullptr);
}

int zorVelmora::initializeFileProcess(const char* name)
{
    // A missing file is answered with -1, while a file that exists but cannot be opened makes
    // requireReadable throw. Callers have to handle both.
    if (name == nullptr || !zorUtils::isFileExists(name, nullptr))
        return -1;
    requireReadable(name);
    setInputFilename(name);
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "\nProcessing %s file\n", name);
    return initializeProcess();
}

int zorVelmora::initializeProcess()
{
    // Works on the input file name set earlier, so setInputFilename has to come first when this is
    // called directly.
    if (zorGlobalDSPool::getSingleton()->getIni() == nullptr)
        throw "Unable to allocate INI at zorVelmora";
    return setUpInput(FROM_FILE, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
}

int zorVelmora::initializeBufferProcess(unsigned char* buffer, uint64_t length, const char* name)
{
    // An empty buffer is refused before any state changes. The buffer itself is passed on by
    // pointer, so it has to stay valid while the document is parsed.
    if (buffer == nullptr || length == 0)
        return -1;
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "\nProcessing %s document\n", name != nullptr ? name : "");
    setInputFilename(name);
    return setUpInput(FROM_BUFFER, buffer, length, nullptr, nullptr, nullptr, nullptr);
}

int zorVelmora::initializeStreamProcess(zorStream* input, zorStream* resource, zorStream* index,
                                        zorStream* formdef, const char* name)
{
    // Just the main stream is required; the overload of parseExternalFile for streams skips a null
    // resource, index or form definition.
    if (input == nullptr)
        return -1;
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "\nProcessing %s document\n", name != nullptr ? name : "");
    setInputFilename(name);
    return setUpInput(FROM_STREAM, nullptr, 0, input, resource, index, formdef);
}

int zorVelmora::initializeCheckoutProcess(_vmr_NameElement* names, const char* name)
{
    if (names == nullptr)
        return -1;
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "\nProcessing %s document\n", name != nullptr ? name : "");
    setInputFilename(name);
    zorCheckoutStream* stream = new zorCheckoutStream(names);
    // Local arrays rather than literals, so that the property values are passed as writable
    // characters.
    char on[] = "on";
    char off[] = "off";
    // The console warning for an id without document is a console message
    // like any other: shown unless Quiet.
    stream->setProperty(zorStream::PROP_CONSOLE_LOG, zorGlobalDSPool::isQuietMode() ? off : on);
    stream->setProperty(zorStream::PROP_FILE_LOG,
                        zorGlobalDSPool::logWith(KERNEL_LOG) != nullptr ? on : off);
    // The member owns the stream and releases the one of an earlier checkout. The parser gets just
    // the plain pointer, so the stream has to outlive its reading.
    checkoutStream.reset(stream);
    return setUpInput(FROM_CHECKOUT, nullptr, 0, stream, nullptr, nullptr, nullptr);
}

int zorVelmora::setUpInput(int variant, unsigned char* buffer, uint64_t length, zorStream* input,
                           zorStream* resource, zorStream* index, zorStream* formdef)
{
    // The order matters: format first, then spool file type, paths and script, since the script
    // may still change settings, and just then the parser, which works from the result. An
    // exception or a -1 on the way leaves processInitialized as it was.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    if (ini == nullptr)
        throw "Unable to allocate INI at zorVelmora";

    // Cleared for each input, so that an index found for the previous one is not taken to belong
    // to this one.
    afpDocumentIndexExist = false;
    setParameterList(ini->getCommandLineArguments());

    // source is used for messages only. For a buffer or standard input it is a fixed text, as
    // there is no file to point to.
    const char* source = getInputFilename();
    int detected = 0;
    switch (variant) {
    case FROM_BUFFER:
        detected = zorUtils::getFileFormat(buffer, static_cast<long>(length));
        source = "BufferInput";
        break;
    case FROM_STDIN:
        detected = zorUtils::getFileFormat(buffer, static_cast<long>(length));
        // Only the format option can help where the bytes do not tell.
        source = "stdin (name the input format with an option such as -afpin)";
        break;
    case FROM_STREAM:
    case FROM_CHECKOUT:
        detected = zorUtils::getFileFormat(input);
        break;
    default:
        detected = zorUtils::getFileFormat(getInputFilename());
        break;
    }
    // From here on format is the code to work with: the detected one, or the configured one if
    // detection gave 0.
    uint64_t format = verifyAndGetInputFormat(static_cast<uint64_t>(detected), source != nullptr ? source : "");

    // The spool file type is read once per run, before any input needs it.
    if (!ini->isSectionLoaded(SECTION_SPOOL_FILE_TYPE))
        loadSpoolFileType(ini);
    // Line data cannot go on without a named spool file type section. Mixed-mode input is not held
    // to this here.
    if (format == FILE_FORMAT_LPD && ini->getSFTSectionName() == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_SPOOL_FILE_TYPE,
                               zorException::SEVERITY_ERROR, true);

    int mode = ini->getOPFileCreationMode();
    // The paths are checked once per settings object; the temporary path is handed to the image
    // library right after, because the check may have settled it.
    if (!ini->isPathsVerified()) {
        ini->verifyPaths();
        zorImgProcessor::setTempPath(ini->getTempPath());
    }
    // Standard input counts as a file here although its bytes are in memory: the resource file
    // name is taken from the settings and the mapping information is filled in below.
    bool fileLike = variant == FROM_FILE || variant == FROM_STDIN;
    if (fileLike)
        setResourceFilename(ini->getResourceFile());

    // Line data is always read with the COLD writer, whether or not the user
    // asked for it: without a script of its own and without the
    // installation's it is read as one document. A script the run named
    // must be there, for every kind of input.
    const char* script = ini->getScriptFilename();
    // Existence is all that is tested here; a script that is there but cannot be read or compiled
    // fails later, when the executor is created.
    const bool scriptThere = script != nullptr && script[0] != '\0' && access(script, F_OK) == 0;
    // A missing script is forgiven when the settings say line data and the user did not name the
    // script. In other cases DOC_COLD without its script ends the set-up.
    const bool scriptOptional = ini->getInputFormat() == zorIni::IN_LPD && !ini->isScriptNamed();
    if (mode == DOC_COLD && !scriptThere && !scriptOptional)
        throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR, true,
                               -998, missingScriptText(script).c_str());
    if (mode == DOC_COLD && scriptThere) {
        // An executor left from an earlier input is used again. Creation also returns 0 without
        // making one when the low bit of the COLD format is clear, so the methods factory is
        // tested for null before it is used.
        if (sfExecutor == nullptr && createSFExecutor(ini) < 0)
            throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR,
                                   true, -988, "Unable to create SF executor instance");
        // Options the script sets here apply to the whole input: the paths
        // are verified and the settings validated after it.
        if (sfMethodsFactory != nullptr) {
            try {
                sfMethodsFactory->initialize(ini, this);
            } catch (...) {
                // The input ends before it began: its script goes with it
                // (END blocks run), so the next input compiles it afresh.
                try {
                    finishScripts();
                } catch (zorException* e) {
                    delete e;
                }
                throw;
            }
        }
        // Done again even if the paths were verified above, because the script may have set other
        // ones. The image library then gets the new temporary path.
        ini->verifyPaths();
        zorImgProcessor::setTempPath(ini->getTempPath());
        // A check that finds no run possible ends the set-up with an error:
        // going on would write output the settings do not allow.
        if (!ini->validateSelf())
            throwSettingsRefused(ini);
        // The setting is switched off in the shared settings, so it stays off for what follows in
        // the run as well.
        if (variant == FROM_CHECKOUT && ini->isAutoSplit()) {
            ini->setAutoSplit(false);
            fprintf(pSTDERR, "Warning! AutoSplit is not allowed for Merge process, Ignoring ...\n");
        }
    }

    // The start time belongs to the whole run and is taken with the first input; the end time
    // below is renewed with each input.
    if (!startTimeSet) {
        startTime = time(nullptr);
        pool->setStartTime(startTime);
        startTimeSet = true;
    }
    endTime = time(nullptr);
    pool->setEndTime(endTime);

    if (ini->isProtocol()) {
        // One record per run: a later input of the same run only adds its
        // per-input header below.
        if (protocol == nullptr) {
            protocol = new zorProtocol();
            protocol->setTimeStamp(startTime, endTime);
            protocol->setVersion(ini->getVelmoraVersion());
            protocol->setParmList(ini->getCommandLineArguments());
            protocol->writeHeader();
            // The number handed over is one below the configured start, so a start of 100 sets 99.
            // Without a positive start the protocol keeps its own first number.
            if (ini->getStartDocumentID() > 0)
                protocol->setDocumentId(static_cast<unsigned>(ini->getStartDocumentID() - 1));
        }
    }

    // Comes before chooseParser, which already reads external files: a reset after it would wipe
    // counters and state that belong to this input.
    resetProcessStaticVariables();
    inputFileFormat = static_cast<_zorFileFormat>(format);

    // Sets documentParser, which the steps below use without a test for null, so a negative result
    // has to leave at once.
    int chosen = chooseParser(format, variant, buffer, length, input, resource, index, formdef);
    if (chosen < 0)
        return -1;
    if (variant == FROM_CHECKOUT) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_LOG))
            log->logInfo("Warning! AutoSplit is not allowed for Checkout process, Ignoring ...");
    }

    // A registry parser may have served an earlier input, and a line-data parser is new, so the
    // factory is handed over for each input.
    if (sfMethodsFactory != nullptr)
        documentParser->setSFMethodsFactory(sfMethodsFactory);

    // The status starts as an error, so an input that breaks off before a later status is set
    // stays recorded as failed.
    if (protocol != nullptr) {
        protocol->setInputFileName(getInputFilename());
        protocol->writeFileHeader();
        protocol->setCurrentDocumentStatus(zorProtocol::DOC_STATUS_ERROR);
    }

    // Asks first whether the coordinate system exists, so that a run that has not used one is left
    // alone. When there is one it is initialized anew for this input, and ASCII and TIFF output
    // then set their own axis origin.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_COORDINATESYSTEM)) {
        zorCoordinateSystem* cs = pool->getCoordinateSystem();
        cs->initialize();
        if (ini->getOutputFormat() == zorIni::OUT_ASCII || ini->getOutputFormat() == zorIni::OUT_TIFF)
            cs->setNativeAxisOrgin(2);
    }

    if (ini->getDocumentCount() > 0)
        setOutputFilePath(ini->getOutputFilePath());

    // In merge mode one visitor can serve several inputs. It is there from the second input on and
    // is initialized again, while on the first there may be none yet.
    if (fileCreationMode == DOC_MERGE && visitor != nullptr)
        visitor->initialize();

    if (fileLike) {
        pool->getGlobalRes()->fillSFGlobalResourcesWithMappingInfo();
    } else if (!ini->isCodedOutput() && format != FILE_FORMAT_PDF) {
        // Reached for buffer, stream and checkout input that is not PDF. Non coded output is not
        // carried through for these, so the run goes on with coded output instead of failing.
        const char* text =
            "Warning! Non coded output format is allowed only for PDF input. Ignoring non coded output option.";
        if (!ini->isQuiet())
            fprintf(pSTDERR, "%s\n", text);
        if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_LOG))
            log->logInfo("%s", text);
        ini->setCodedOutput(true);
    }

    zorBarcodeProcessor::registerLogger(pool->getLogStream());
    // Set at the very end, so it tells that the whole set-up went through.
    processInitialized = true;
    return 0;
}

uint64_t zorVelmora::getUserInputFormat()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // A value that is not exactly one known input code, such as 0 or a sum of two codes, is
    // reported as 0, meaning nothing configured.
    uint64_t code = ini != nullptr ? ini->getInputFormat() : 0;
    return isInputCode(code) ? code : 0;
}

uint64_t zorVelmora::verifyAndGetInputFormat(uint64_t detected, const char* source)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (source == nullptr)
        source = "";
    // With no settings, or when they report the default, just the detected format counts, and an
    // unrecognized input ends in an exception.
    if (ini == nullptr || ini->isDefault(1)) {
        if (detected != 0)
            return detected;
        throw new zorException(__FILE__, __LINE__, zorException::UNKNOWN_INPUT_FORMAT, zorException::SEVERITY_ERROR,
                               true, source);
    }
    uint64_t configured = getUserInputFormat();
    // What the bytes say wins over the settings. If AFP (1) is detected and PDF (16) configured,
    // the mismatch is reported to console and log and 1 is returned.
    if (detected != 0) {
        if (detected != configured) {
            const char* format = "\nWarning! User configured input file format (%s) does not match with actual "
                                 "input file format (%s). Source: %s\n";
            if (!ini->isQuiet())
                fprintf(pSTDERR, format, inputFormatName(configured), inputFormatName(detected), source);
            if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_LOG))
                log->logInfo(format, inputFormatName(configured), inputFormatName(detected), source);
        }
        return detected;
    }
    // Here detection gave 0, so the user's choice is the last resort. This is how an option on the
    // command line makes an unrecognized input readable.
    if (configured != 0) {
        if (!ini->isQuiet())
            fprintf(pSTDERR, "Warning! Velmora could not recognize format of input (%s). Using configured format %s\n",
                    source, zorUtils::getFileFormatAsString(static_cast<_zorFileFormat>(configured)));
        return configured;
    }
    throw new zorException(__FILE__, __LINE__, zorException::UNKNOWN_INPUT_FORMAT, zorException::SEVERITY_ERROR, true,
                           source);
}

// ================================================================ parser choice

void zorVelmora::loadMapping()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorMappingDef* mapping = pool->getMappingDef();
    // An open mapping was loaded for an earlier input. Leaving here also skips the code page
    // below, so that array is filled once, together with the first load.
    if (mapping == nullptr || mapping->isOpen())
        return;
    mapping->load();
    zorIni* ini = pool->getIni();
    const char* codePage = ini != nullptr ? ini->getDefaultAFPCodePage() : nullptr;
    if (codePage != nullptr)
        zorCodePage::fillCodePageArray(zorUtils::getASCIICodePage(), codePage);
}

void zorVelmora::prepareParser(zorDocumentParser* parser, int variant, unsigned char* buffer, uint64_t length,
                               zorStream* input)
{
    // Tells the parser where its bytes come from and must run before anything is parsed. For a
    // file just the type is set here; the name follows in nameParser.
    switch (variant) {
    case FROM_BUFFER:
    case FROM_STDIN:
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(buffer, static_cast<long>(length));
        break;
    case FROM_STREAM:
        parser->setStreamType(zorStream::STREAM_CALLER);
        parser->setStream(input);
        break;
    case FROM_CHECKOUT:
        parser->setStreamType(zorStream::STREAM_CHECKOUT);
        parser->setStream(input);
        break;
    default:
        parser->setStreamType(zorStream::STREAM_FILE);
        break;
    }
}

namespace
{
// What the run reads, as its messages name it.
const char* inputKindName(uint64_t format)
{
    // Unlike inputFormatName this gives descriptive names, such as line data for LPD, and they go
    // to the watchdog.
    switch (format) {
    case FILE_FORMAT_AFP: return "AFP";
    case FILE_FORMAT_LPD: return "line data";
    case FILE_FORMAT_MMD: return "mixed-mode";
    case FILE_FORMAT_PDF: return "PDF";
    case FILE_FORMAT_TIFF: return "TIFF";
    case FILE_FORMAT_JPEG: return "JPEG";
    case FILE_FORMAT_GIF: return "GIF";
    case FILE_FORMAT_BMP: return "BMP";
    case FILE_FORMAT_PCX: return "PCX";
    case FILE_FORMAT_PNG: return "PNG";
    default: return "";
    }
}
} // namespace

int zorVelmora::chooseParser(uint64_t format, int variant, unsigned char* buffer, uint64_t length,
                             zorStream* input, zorStream* resource, zorStream* index, zorStream* formdef)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    // A format this build does not read, or one no parser takes (HTML, XML,
    // text), ends the set-up with an error naming it: a run that ends well
    // with no output would hide the refusal.
    if (!isInputFormatBuilt(format))
        refuseInput(format);
    // The settings now carry the actual format in place of the configured one, so later code that
    // asks them sees what is being read.
    ini->setInputFormat(format);
    zorWatchdog::setInputKind(inputKindName(format));

    // Must be tested before the raster branch, which would otherwise take this input, as TIFF is a
    // raster format too.
    if (format == FILE_FORMAT_TIFF && ini->isTIFF2PDF()) {
        // The TIFF page reader: a document of the file's directories, which
        // the PDF output draws from the file itself.
        zorTiffParser* tiff = pool->getTiffParser();
        if (!takeRegistryParser(tiff, variant, buffer, length, input))
            return -1;
        nameParser(tiff);
        return 0;
    }

    if (format == FILE_FORMAT_LPD)
        return chooseLineDataParser(variant, buffer, length, input, formdef);

    if (isRasterInput(format)) {
        // Image files: their pages through the image library.
        zorRASTERDocumentParser* raster = pool->getRASTERDocumentParser();
        if (!takeRegistryParser(raster, variant, buffer, length, input))
            return -1;
        nameParser(raster);
        return 0;
    }

    if (format == FILE_FORMAT_PDF) {
        // The registry's PDF parser: the engine opens the input itself.
        zorPDFDocumentParser* pdf = pool->getPDFDocumentParser();
        if (!takeRegistryParser(pdf, variant, buffer, length, input))
            return -1;
        nameParser(pdf);
        return 0;
    }

    if (format == FILE_FORMAT_MMD) {
        // The registry's mixed-mode parser of the spool file type's kind
        // (none for the kinds mixed mode does not read).
        loadMapping();
        // The refusal comes before the pool is asked for the parser, so an unreadable kind gives
        // an error that names it instead of a plain -1.
        refuseUnreadKind(pool->getIni()->getSpoolFileType());
        zorMMDDataParser* parser = pool->getMMDDocumentParser();
        if (!takeRegistryParser(parser, variant, buffer, length, input))
            return -1;
        nameParserAndReadFormDef(parser, variant, formdef);
        // The set-up carries no stream for a page definition, so it is read by its configured name
        // in each variant, after the form definition.
        parseExternalFile(EXT_PAGEDEF, parser);
        return 0;
    }

    // AFP: the registry's MO:DCA parser.
    loadMapping();
    zorModcaParser* parser = pool->getModcaParser();
    if (!takeRegistryParser(parser, variant, buffer, length, input))
        return -1;
    // For stream input the index and the resources come from the caller's streams, and the file
    // names in the settings are not used. A null stream is skipped.
    if (variant == FROM_STREAM) {
        parseExternalFile(EXT_DOCUMENT_INDEX, parser, index);
        parseExternalFile(EXT_RESOURCE, parser, resource);
    } else {
        parseExternalFile(EXT_DOCUMENT_INDEX, parser);
        parseExternalFile(EXT_RESOURCE, parser);
    }
    // Has to follow the external files: the stream overload of parseExternalFile puts the name of
    // the external stream into this parser, and nameParser sets it back to the input's own name.
    nameParserAndReadFormDef(parser, variant, formdef);
    return 0;
}

bool zorVelmora::takeRegistryParser(zorDocumentParser* parser, int variant, unsigned char* buffer, uint64_t length,
                                    zorStream* input)
{
    // Null means the pool has no parser for this input, which the callers turn into -1.
    if (parser == nullptr)
        return false;
    documentParser = parser;
    // Parsers of the registry belong to the pool, so the kernel must not delete this one.
    // chooseLineDataParser sets the flag the other way for the parsers it creates.
    parserOwned = false;
    prepareParser(parser, variant, buffer, length, input);
    return true;
}

void zorVelmora::nameParser(zorDocumentParser* parser)
{
    // The log is initialized last, once the parser has its file name and parameter list.
    parser->setFileName(getInputFilename());
    parser->setParmList(getParameterList());
    parser->initializeLog();
}

void zorVelmora::nameParserAndReadFormDef(zorDocumentParser* parser, int variant, zorStream* formdef)
{
    nameParser(parser);
    // The stream form is used just for the stream variant. A null formdef there means no form
    // definition is read, even if the settings name one.
    if (variant == FROM_STREAM)
        parseExternalFile(EXT_FORMDEF, parser, formdef);
    else
        parseExternalFile(EXT_FORMDEF, parser);
}

zorDocumentParser* zorVelmora::createLineDataParser(const zorSpoolFileType* sft)
{
    // A missing spool file type is treated as ASA. That also makes the HEXID case below able to
    // use sft without a test, because it is reached just when sft is set.
    switch (sft != nullptr ? sft->getType() : zorSpoolFileType::CC_ASA) {
    case zorSpoolFileType::CC_MACHINECODE: return new zorMachineCodeDataParser();
    case zorSpoolFileType::CC_SIEMENS_MACHINECODE: return new zorSiemensMachineCodeDataParser();
    case zorSpoolFileType::CC_S1P: return new zorS1PDataParser();
    case zorSpoolFileType::CC_HEXID: return new zorHexIDDataParser(sft->getHexIdCC(), sft->getHexIdCCLength());
    case zorSpoolFileType::CC_SF: return new zorSFDataParser();
    // Kinds without a reader. Callers run refuseUnreadKind first, so the error is raised there
    // before this null is seen.
    case zorSpoolFileType::CC_ASCII:
    case zorSpoolFileType::CC_SCS:
    case zorSpoolFileType::CC_IBM1403:
    case zorSpoolFileType::CC_IBMPRINTER: return nullptr;
    default: return new zorASADataParser();
    }
}

int zorVelmora::chooseLineDataParser(int variant, unsigned char* buffer, uint64_t length, zorStream* input,
                                     zorStream* formdef)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    loadMapping();
    refuseUnreadKind(ini->getSpoolFileType());
    zorDocumentParser* parser = createLineDataParser(ini->getSpoolFileType());
    if (parser == nullptr)
        return -1;
    documentParser = parser;
    // Line-data parsers are created afresh for each input and belong to the kernel, unlike the
    // ones taken from the pool.
    parserOwned = true;
    prepareParser(parser, variant, buffer, length, input);
    nameParserAndReadFormDef(parser, variant, formdef);
    // The page definition comes after the form definition, and by its configured name for stream
    // input too.
    parseExternalFile(EXT_PAGEDEF, parser);
    return 0;
}

void zorVelmora::loadSpoolFileType(zorIni* settings)
{
    if (settings == nullptr)
        return;
    // Marked as loaded before the reading, so the section is tried once, even if no section is
    // named or the parse throws.
    settings->addSectionLoaded(SECTION_SPOOL_FILE_TYPE);
    const char* section = settings->getSFTSectionName();
    if (section == nullptr)
        return;
    zorSpoolFileTypeParser reader;
    settings->setSpoolFileType(reader.parse(section));
}

// ================================================================ external files

namespace
{
const char* kindName(unsigned char kind)
{
    // The default covers EXT_PAGEDEF. The names are used in messages only.
    switch (kind) {
    case zorVelmora::EXT_RESOURCE: return "Resource";
    case zorVelmora::EXT_DOCUMENT_INDEX: return "Document Index";
    case zorVelmora::EXT_FORMDEF: return "Formdef";
    default: return "Page Definition";
    }
}

// The form definition read as a resource joins the pool as found and not
// inline.
void poolFormDef(zorRes* res)
{
    // Null means the parser delivered no form definition; the pool then stays as it is.
    if (res == nullptr)
        return;
    res->setFound(true);
    res->setInline(false);
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    pool->add(res);
    // The pool's resource count is a separate value and has to be brought up to date after an add.
    pool->setResCount(pool->getCount());
}

// The form definition of the run, read while the AFP parser counts its
// form definition as parsed, joins the pool.
template <class Source> void readFormDef(zorDocumentParser* parser, Source source)
{
    // Just the MO:DCA parser has this flag. The cast confirms the type, and for line-data or
    // mixed-mode parsers modca stays null and the flag handling is skipped.
    zorModcaParser* modca = parser->getType() == 25 ? dynamic_cast<zorModcaParser*>(parser) : nullptr;
    if (modca != nullptr)
        modca->setFormDefParsed(true);
    zorRes* res = nullptr;
    try {
        res = zorGlobalDSPool::getSingleton()->getFormDefParser()->parse(source, zorResParser::PROCESS_LEVEL,
                                                                          nullptr);
    } catch (...) {
        // The flag must drop on failure as well: the parser belongs to the pool and would carry it
        // into the next input.
        if (modca != nullptr)
            modca->setFormDefParsed(false);
        throw;
    }
    if (modca != nullptr)
        modca->setFormDefParsed(false);
    poolFormDef(res);
}

// The page definition of the run becomes the active one; a missing one was
// reported (E058) and the run goes on without.
void readPageDef(const char* name)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorRes* res = pool->getPageDefParser()->parse(name, zorResParser::PROCESS_LEVEL, nullptr);
    // The cast gives null both for a missing result and for a resource of another type. The delete
    // then frees the latter and does nothing for the former.
    zorResPageDef* definition = dynamic_cast<zorResPageDef*>(res);
    if (definition == nullptr) {
        delete res;
        return;
    }
    definition->setFound(true);
    definition->setInline(false);
    // The pool keeps the definition from here on, so it is not deleted in this function.
    pool->getGlobalRes()->setResPageDef(definition);
}

void noteDocumentIndex(zorVelmora* kernel, zorDocumentParser* parser, unsigned int result)
{
    // A result of 0 from the index parser means the index was read. The kernel and the MO:DCA
    // parser each hold their own copy of the answer, and both are set together.
    kernel->setAFPDocumentIndexExist(result == 0);
    if (parser->getType() == 25)
        if (zorModcaParser* modca = dynamic_cast<zorModcaParser*>(parser))
            modca->setAFPDocumentIndexExist(result == 0);
}
} // namespace

void zorVelmora::parseExternalFile(unsigned char kind, zorDocumentParser* parser)
{
    // EXT_PAGEDEF is the highest kind, so a greater value is unknown and is ignored.
    if (kind > EXT_PAGEDEF || parser == nullptr)
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    const char* name = nullptr;
    switch (kind) {
    case EXT_DOCUMENT_INDEX:
        name = ini->getDocumentIndexFile();
        setIndexFilename(name);
        break;
    case EXT_RESOURCE:
        name = ini->getResourceFile();
        setResourceFilename(name);
        break;
    case EXT_FORMDEF: name = ini->getFormDef(); break;
    default: name = ini->getPageDefFile(); break;
    }
    // An external file that is not configured is normal and passes without a message.
    if (name == nullptr || *name == '\0')
        return;

    // Form and page definitions are looked up by their own parsers, which get the bare name. The
    // search through folders below is for the index and the resource file.
    if (kind == EXT_FORMDEF) {
        readFormDef(parser, name);
        return;
    }
    if (kind == EXT_PAGEDEF) {
        readPageDef(name);
        return;
    }

    // A bare name is looked for in the resource folder, next to the input,
    // then as given.
    std::string path;
    // A name with a slash in it skips both folder searches and is tried just as given.
    const bool bare = std::strchr(name, '/') == nullptr;
    const char* resPath = ini->getResourcePath();
    if (bare && resPath != nullptr && zorUtils::isFileExists(name, resPath)) {
        // The name is appended directly, so the resource path has to end with a slash.
        path = std::string(resPath) + name;
    } else if (bare && getInputFilename() != nullptr && std::strchr(getInputFilename(), '/') != nullptr) {
        // The folder is the input's name up to and including its last slash: for /in/job.afp it is
        // /in/. If the file is not there either, path stays empty and the name is tried as given.
        std::string dir(getInputFilename(), std::strrchr(getInputFilename(), '/') + 1);
        if (zorUtils::isFileExists(name, dir.c_str()))
            path = dir + name;
    }
    if (path.empty() && zorUtils::isFileExists(name, nullptr))
        path = name;
    // Unlike a missing page definition, a configured index or resource file that cannot be found
    // ends the set-up.
    if (path.empty())
        throw new zorException(__FILE__, __LINE__, zorException::FILE_NOT_FOUND, zorException::SEVERITY_ERROR, true,
                               kindName(kind), name);

    const char* kn = kindName(kind);
    if (!quiet(ini))
        fprintf(pSTDERR, "\nOpening External %s file %s\n", kn, path.c_str());
    if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_LOG))
        log->logInfo("\nOpening External %s file %s", kn, path.c_str());
    if (kind == EXT_DOCUMENT_INDEX) {
        // The index parser gets a writable copy of the path. The array form of unique_ptr matches
        // the new[] in newText and frees the copy even if the parse throws.
        std::unique_ptr<char[]> copy(zorUtils::newText(path.c_str(), path.size()));
        noteDocumentIndex(this, parser, pool->getDocumentIndexParser()->parse(copy.get()));
    } else {
        pool->getResGroupParser()->parse(path.c_str());
        zorGlobalRes* res = pool->getGlobalRes();
        // Reading the group can add resources, so the separate count is refreshed from the pool's
        // real one.
        res->setResCount(res->getCount());
    }
    if (!quiet(ini))
        fprintf(pSTDERR, "\nClosing External %s file %s\n", kn, path.c_str());
    if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_LOG))
        log->logInfo("\nClosing External %s file %s\n\n", kn, path.c_str());
}

void zorVelmora::parseExternalFile(unsigned char kind, zorDocumentParser* parser, zorStream* stream)
{
    // EXT_PAGEDEF lies above EXT_FORMDEF and is turned away here, so a page definition cannot come
    // from a stream. A null stream means the caller supplied none.
    if (stream == nullptr || kind > EXT_FORMDEF || parser == nullptr)
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    const char* streamName = stream->getName();
    // A stream without a name is shown with an empty one; the copy also keeps the text steady
    // while the stream is being read.
    std::string name = streamName != nullptr ? streamName : "";
    if (kind == EXT_RESOURCE)
        setResourceFilename(name.c_str());
    else if (kind == EXT_DOCUMENT_INDEX)
        setIndexFilename(name.c_str());
    const char* kn = kindName(kind);
    if (!quiet(ini))
        fprintf(pSTDERR, "\nOpening External %s stream %s\n", kn, name.c_str());
    if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_LOG))
        log->logInfo("\nOpening External %s stream %s", kn, name.c_str());
    if (kind == EXT_FORMDEF) {
        readFormDef(parser, stream);
    } else {
        // The document parser is renamed to the external stream while that is read. The caller has
        // to give it the input's name again afterwards, which chooseParser does through
        // nameParser.
        parser->setFileName(name.c_str());
        parser->setStreamType(zorStream::STREAM_CALLER);
        parser->setParmList(getParameterList());
        parser->initializeLog();
        if (kind == EXT_DOCUMENT_INDEX) {
            noteDocumentIndex(this, parser, pool->getDocumentIndexParser()->parse(stream));
        } else {
            pool->getResGroupParser()->parse(stream);
            zorGlobalRes* res = pool->getGlobalRes();
            res->setResCount(res->getCount());
        }
    }
    if (zorLogStream* log = zorGlobalDSPool::logWith(KERNEL_LOG))
        log->logInfo("\nClosing External %s stream %s\n\n", kn, name.c_str());
    if (!quiet(ini))
        fprintf(pSTDERR, "\nClosing External %s stream %s\n", kn, name.c_str());
}

// ================================================================ scripting

int zorVelmora::createSFExecutor(zorIni* settings)
{
    // Returns 0 for nothing to do as well as for success: an executor exists already, there are no
    // settings, or the low bit of the COLD format is clear. Callers look at sfMethodsFactory to
    // tell.
    if (sfExecutor != nullptr || settings == nullptr || (settings->getCOLDFormat() & 1u) == 0)
        return 0;
    // The executor is kept only once its script compiled: BEGIN code has run.
    std::unique_ptr<zorSFExecutor> executor(new zorSFExecutor());
    int rc = executor->createScriptEngineAndMethodsFactory();
    if (rc >= 0)
        rc = executor->parseScript(settings->getScriptFilename());
    // On a failure the unique_ptr deletes the half-made executor and the members stay null, so a
    // later input can try again.
    if (rc < 0)
        return rc;
    sfExecutor = executor.release();
    // The factory belongs to the executor. It is not deleted by itself and must be cleared
    // whenever the executor goes.
    sfMethodsFactory = sfExecutor->getSFMethodsFactory();
    return 0;
}

namespace {

// The output script: as named when it is found so (a relative name from the
// current folder), else beside the INI file, where the default writer ships.
std::string writerPath(const zorIni* settings)
{
    const char* name = settings->getScriptWriter();
    if (name == nullptr)
        return std::string();
    const char* folder = settings->getINIFilePath();
    // An absolute name, a name readable from the current folder, or the lack of an INI folder
    // settles the matter: the name is used as it stands.
    if (name[0] == '/' || access(name, R_OK) == 0 || folder == nullptr || folder[0] == '\0')
        return name;
    // A slash is added when the folder lacks one, so /opt/v and out.pl give /opt/v/out.pl.
    std::string beside = std::string(folder) + (folder[strlen(folder) - 1] == '/' ? "" : "/") + name;
    // If the script is not readable there either, the plain name goes back, and the failure of
    // parseScript then concerns the file the user named.
    return access(beside.c_str(), R_OK) == 0 ? beside : std::string(name);
}

} // namespace

int zorVelmora::createVisitorExecutor(zorIni* settings)
{
    // An existing executor is kept for later inputs. Unlike the input script, the output script
    // does not depend on the COLD format.
    if (visitorExecutor != nullptr || settings == nullptr)
        return 0;
    std::unique_ptr<zorVisitorExecutor> executor(new zorVisitorExecutor());
    int rc = executor->createScriptEngineAndMethodsFactory();
    if (rc >= 0)
        rc = executor->parseScript(writerPath(settings).c_str());
    if (rc < 0)
        return rc;
    // Stored after the script has been parsed, so a failed attempt leaves no executor behind; the
    // factory again belongs to the executor.
    visitorExecutor = executor.release();
    visitorMethodsFactory = visitorExecutor->getVisitorMethodsFactory();
    return 0;
}

void zorVelmora::finishScripts()
{
    // Each script's finalize runs and its executor is deleted (END blocks
    // run, the interpreter is freed) whatever the other script or the
    // finalize call does; the first failure is reported afterwards.
    zorException* failure = nullptr;
    // Keeps the first exception and deletes later ones, so that one pointer at most is left to
    // throw and none leaks.
    auto keep = [&failure](zorException* e) {
        if (failure == nullptr)
            failure = e;
        else
            delete e;
    };
    if (sfExecutor != nullptr) {
        try {
            sfMethodsFactory->finalize();
        } catch (zorException* e) {
            keep(e);
        }
        // Deleted and cleared whether or not finalize failed. A second call finds null pointers
        // and does nothing, so the destructor may call this after an earlier clean-up.
        delete sfExecutor;
        sfExecutor = nullptr;
        sfMethodsFactory = nullptr;
    }
    if (visitorExecutor != nullptr) {
        try {
            visitorMethodsFactory->finalize();
        } catch (zorException* e) {
            keep(e);
        }
        // A visitor kept across inputs must not call a freed script.
        zorVisitor* engine = visitor;
        // A composite visitor wraps the engine that does the output, so the script visitor has to
        // be looked for inside it. If there is no visitor, both casts give null and nothing is
        // detached.
        if (zorCompositeVisitor* composite = dynamic_cast<zorCompositeVisitor*>(visitor))
            engine = composite->getOutputEngine();
        if (zorScriptVisitor* script = dynamic_cast<zorScriptVisitor*>(engine))
            if (script->getScriptHandlerRef() == visitorMethodsFactory)
                script->setScriptHandlerRef(nullptr);
        // Must follow the detaching above, because deleting the executor also ends the methods
        // factory the visitor referred to.
        delete visitorExecutor;
        visitorExecutor = nullptr;
        visitorMethodsFactory = nullptr;
    }
    vmrsf_freeUnowned();
    // Thrown at the very end, when both scripts are gone and the members are cleared. The caller
    // takes over the exception and deletes it.
    if (failure != nullptr)
        throw failure;
}

// ================================================================ per-input reset

void zorVelmora::resetProcessStaticVariables()
{
    // State left by the previous input is set back to its starting values, so that numbering and
    // positions do not carry over.
    zorAFPParser::objTypePrev = 0;
    zorAFPParser::iLastOvlNrThe = 0;
    zorUtils::iLastImgNrThe = 0;
    // Raised as the image number goes back to 0: after Img0001000003 the first image of the next
    // input is Img0002000001.
    ++zorUtils::iSpoolCount;
    // The shared input stream belongs to the document parsers and stays.
    zorDocument::iCurPageNo = 0;
    zorResOverlay::fptInclResPos.x = 0;
    zorResOverlay::fptInclResPos.y = 0;

    // Read before resetAll, which would lose it. The page total runs on across inputs in both
    // branches below.
    int total = zorStatistic::getTotalPageCount();
    // In merge mode the document counter is allowed to restart, while the other modes save it and
    // put it back. After 3 documents with 40 pages, a merge keeps just the 40 and the other modes
    // keep both numbers.
    if (fileCreationMode == DOC_MERGE) {
        zorStatistic::resetAll();
        if (total > 0)
            zorStatistic::setTotalPageCount(total);
    } else {
        int documents = zorStatistic::getDocumentCounter();
        zorStatistic::resetAll();
        if (documents > 0)
            zorStatistic::setDocumentCounter(documents);
        if (total > 0)
            zorStatistic::setTotalPageCount(total);
    }

    zorUtils::uiUniqueFileCount = 0;
    // Resource names start again with 1 for each input, so names from getUniqueGlobalID are unique
    // within one input and not across the run.
    zorUtils::uiResGlobalID = 0;
    // The next conversion opens its converter again, so no state from this input's text reaches
    // the next one.
    zorUtils::closeEncodingConverters();
    zorImgProcessor::resetStaticVariables();
    // The TIFF library's first error is kept per input.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // Asked first so that the reset does not bring a TIFF parser into being for a run that reads
    // no TIFF.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_TIFFPARSER))
        pool->getTiffParser()->setCurrentException(nullptr);
}
