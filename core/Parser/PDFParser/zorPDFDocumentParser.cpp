/*
 * Turns one PDF input (a named file, standard input, a memory buffer or a caller's stream) into
 * zorDocument objects filled with parsed pages. parseFirst sets the engine up and takes the first
 * document; parseNext goes on from the same page counter until an end condition or a recorded
 * error stops it. The output mode decides whether pages go out under one document, one document a
 * page, or in documents cut by the script's answers. End of input and the page and document limits
 * travel as thrown zorException pointers, which parse turns into a parser status. Engine errors
 * arrive by callback in static fields, so checkEngineError has to follow the engine steps that may
 * report one.
 */
#include "zorPDFDocumentParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <strings.h>

#include <poppler/Catalog.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>
#include <poppler/goo/GooString.h>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGDImplementor.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalParams.h"
#include "zorGlobalRes.h"
#include "zorIPSOutputDev.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPDFDoc.h"
#include "zorWatchdog.h"
#include "zorPDFInputStream.h"
#include "zorPDFPage.h"
#include "zorPDFPageParser.h"
#include "zorSFMethodsFactory.h"
#include "zorStream.h"
#include "zorUtils.h"
#include "zorVelmora.h"
#include "zorXPDFEngine.h"

// Static because the engine's callback has no parser object to write to: the state is shared by
// all parsers, and a new parser or a finalize resets it for the others too.
bool zorPDFDocumentParser::bErrorTriggered = false;
int zorPDFDocumentParser::iErrorCode = 0;
char zorPDFDocumentParser::sErrorMessage[1024] = {0};

namespace {
// Masks tested against the log's level, where one common bit is enough. LOG_PAGES holds the bits
// of LOG_LEVELS and one more, so a log that takes the warnings also takes the page messages.
const uint32_t LOG_LEVELS = 0x10F;
const uint32_t LOG_PAGES = 0x800010F;
// A caller's stream is copied in blocks of this size.
const int STREAM_BLOCK = 4096;
// Page action bits of the script's page sub.
const int PAGE_SKIP = 1, PAGE_NEW_DOCUMENT = 2, PAGE_END_DOCUMENT = 4;

// May be null; the users below test for that and fall back on their defaults.
zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// Only the lowest bit of the level counts: 1 and 3 switch tracing on, 2 does not.
bool traced()
{
    zorIni* ini = settings();
    return ini != nullptr && (ini->getDevTestLevel() & 0x1) != 0;
}

void trace(const char* line)
{
    if (traced())
        std::fputs(line, stderr);
}

// Adapter with the signature the engine's callback needs; the category becomes an int so that the
// handler can check its range.
void relayError(void* data, ErrorCategory category, int code, char* message)
{
    zorPDFDocumentParser::pdfparserErrorHandler(data, static_cast<int>(category), code, message);
}

// What the engine says of a document it could not open.
const char* openFailureText(int code)
{
    switch (code) {
    case errOpenFile: return "Couldn't open the PDF file";
    case errBadCatalog: return "Couldn't read the page catalog";
    case errDamaged: return "The PDF file is damaged and couldn't be repaired";
    case errEncrypted: return "The PDF file is encrypted and the password is incorrect";
    default: return "The PDF document could not be opened";
    }
}

// A null and an empty setting both mean that no password was given, and the engine then gets no
// value instead of an empty password.
std::optional<GooString> passwordOf(const char* text)
{
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    return GooString(text);
}
} // namespace

zorPDFDocumentParser::zorPDFDocumentParser()
    : initialized(false), currentPageNumber(0), documentCount(0), readablePages(0), pdfDocument(nullptr), outputDevice(nullptr),
      pageParser(nullptr), currentDocument(nullptr), pendingPage(nullptr), moreToParse(false)
{
    clearErrorState();
    pageCount = 0;
}

// May run after an explicit finalize or without any initialize: the owned pointers are null then,
// and deleting them does nothing.
zorPDFDocumentParser::~zorPDFDocumentParser() { finalize(); }

PDFDoc* zorPDFDocumentParser::getEngineDocument() const { return pdfDocument; }

// ================================================================ engine messages

void zorPDFDocumentParser::clearErrorState()
{
    bErrorTriggered = false;
    iErrorCode = 0;
    sErrorMessage[0] = '\0';
}

// Sorts the engine's messages. I/O, not-allowed and internal errors are recorded for
// checkEngineError, the other known categories are passed on as warnings, and so is an internal
// error whose text contains "reconstruct". Nothing is thrown from here, since the call comes from
// inside the engine.
void zorPDFDocumentParser::pdfparserErrorHandler(void* data, int category, int code, char* message)
{
    if (traced())
        std::fprintf(stderr, "[PDFDocumentParser]: Error: pdfparserErrorHandler: Category=%s Code=%d Msg=%s\n",
                     xpdf_getErrorCategoryName(category), code, message != nullptr ? message : "");
    if (category < 0 || category > 7)
        return;
    // The engine says so when it rebuilds a damaged cross-reference table
    // from the objects themselves and goes on: it reads such a file, and
    // so does this parser.
    const bool rebuilding = category == errInternal && message != nullptr && std::strstr(message, "reconstruct") != nullptr;
    if ((category == errIO || category == errNotAllowed || category == errInternal) && !rebuilding) {
        // Only the first error is kept until the state is cleared, so the code and the text raised
        // later belong to the same message.
        if (bErrorTriggered)
            return;
        bErrorTriggered = true;
        iErrorCode = code;
        // Longer texts are cut to 1023 characters and the terminator. Without a message the text
        // stays empty, as clearErrorState left it.
        if (message != nullptr)
            std::snprintf(sErrorMessage, sizeof sErrorMessage, "%s", message);
        return;
    }
    pdfparserWarningHandler(data, category, code, message);
}

namespace {
// The engine's warnings since the last flush, each text once with its count.
// A page gives few kinds; past that many, further kinds are only counted.
struct RepeatedWarning {
    // The key by which repeats are recognised; the code takes no part in the comparison.
    std::string text;
    // Taken from the first message with this text. A later one with the same text and another code
    // only raises the count.
    int code;
    long count;
};
const size_t WARNING_KINDS = 16;
// Guards both warningsSeen and warningsUnshown, which must be changed and taken together.
std::mutex warningsMutex;
std::vector<RepeatedWarning> warningsSeen;
// Counts messages, not kinds: one further kind that comes five times adds five.
long warningsUnshown = 0;

// The log and stderr are served independently: quiet mode silences stderr alone. Callers release
// warningsMutex first, so slow output does not hold up other warnings.
void writeWarningLine(const std::string& line)
{
    if (zorLogStream* log = zorGlobalDSPool::logWith(LOG_LEVELS))
        log->logRaw(("\r\n" + line + "\r\n").c_str());
    zorIni* ini = settings();
    if (ini != nullptr && !ini->isQuiet()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}
} // namespace

void zorPDFDocumentParser::flushRepeatedWarnings()
{
    // The table is swapped out under the lock and written after it, which also leaves it empty for
    // the next input.
    std::vector<RepeatedWarning> seen;
    long unshown = 0;
    {
        std::lock_guard<std::mutex> hold(warningsMutex);
        seen.swap(warningsSeen);
        std::swap(unshown, warningsUnshown);
    }
    // The first occurrence was written when it came, so a text seen five times is reported here as
    // repeated 4 more times, and one seen once is not mentioned again.
    for (const RepeatedWarning& warning : seen)
        if (warning.count > 1)
            writeWarningLine("PDFParser: LibXPDF Warning! " + warning.text + ", rc=" + std::to_string(warning.code) +
                             ": repeated " + std::to_string(warning.count - 1) + " more time(s)");
    if (unshown > 0)
        writeWarningLine("PDFParser: LibXPDF Warning! " + std::to_string(unshown) +
                         " more warning(s) of other kinds not written");
}

// Writes a warning text at its first occurrence and only counts it afterwards;
// flushRepeatedWarnings reports the counts. A null message is treated as an empty text.
void zorPDFDocumentParser::pdfparserWarningHandler(void*, int, int code, char* message)
{
    const char* text = message != nullptr ? message : "";
    // Data the page being drawn cannot decode is named with the page.
    if (zorUndecodableData* undecodable = zorUndecodableData::current())
        undecodable->engineMessage(code, text);
    {
        std::lock_guard<std::mutex> hold(warningsMutex);
        bool known = false;
        for (RepeatedWarning& warning : warningsSeen)
            if (warning.text == text) {
                ++warning.count;
                known = true;
                break;
            }
        if (known)
            return;
        // With 16 texts in the table, a 17th different one is neither stored nor written, only
        // counted. Texts already in the table go on being counted under their own entry.
        if (warningsSeen.size() >= WARNING_KINDS) {
            ++warningsUnshown;
            return;
        }
        warningsSeen.push_back({text, code, 1});
    }
    writeWarningLine("PDFParser: LibXPDF Warning! " + std::string(text) + ", rc=" + std::to_string(code));
}

// Answers true from the first recorded error until the state is cleared. Warnings do not change
// the answer.
bool zorPDFDocumentParser::checkAndAbortProcessingPage(void*) { return bErrorTriggered; }

// The callback can only record an error, so this raises it at a point where the parser can be
// left. The step names the engine call that was under way.
void zorPDFDocumentParser::checkEngineError(const char* step)
{
    if (bErrorTriggered)
        xpdf_raiseEngineError(iErrorCode, sErrorMessage, step);
}

// ================================================================ set-up

bool zorPDFDocumentParser::hasDynamicXFAForm(PDFDoc* document)
{
    // Both signs are needed: an XFA entry in the AcroForm dictionary and NeedsRendering set to
    // true in the catalog. A form with XFA but without that flag is accepted, and a flag that is
    // not a boolean counts as false.
    if (document == nullptr || document->getXRef() == nullptr || !document->getXRef()->isOk())
        return false;
    Catalog* catalog = document->getCatalog();
    // Any XFA entry counts, whatever form the engine would take it in.
    Object* acroForm = catalog != nullptr && catalog->isOk() ? catalog->getAcroForm() : nullptr;
    if (acroForm == nullptr || !acroForm->isDict() || acroForm->dictLookup("XFA").isNull())
        return false;
    Object root = document->getXRef()->getCatalog();
    if (!root.isDict())
        return false;
    Object needsRendering = root.dictLookup("NeedsRendering");
    return needsRendering.isBool() && needsRendering.getBool();
}

// True only for a page tree whose Kids is an array of length 0. If Kids is missing or of another
// type the answer is false, and initialize then treats a page count of 0 as an unreadable tree.
bool zorPDFDocumentParser::hasEmptyPageTree(PDFDoc* document)
{
    if (document == nullptr || document->getXRef() == nullptr)
        return false;
    Object root = document->getXRef()->getCatalog();
    if (!root.isDict())
        return false;
    Object pages = root.dictLookup("Pages");
    if (!pages.isDict())
        return false;
    Object kids = pages.dictLookup("Kids");
    return kids.isArray() && kids.arrayGetLength() == 0;
}

namespace {

// What the input inflates and keeps, whichever way it is read.
zorPDFInflatedStreams* inflatedStreamsOf(PDFDoc* document)
{
    // A null document gives a null base, and both casts then fail. A document the engine opened by
    // file name has neither of these stream types, so callers must expect null.
    BaseStream* base = document != nullptr ? document->getBaseStream() : nullptr;
    if (auto* memory = dynamic_cast<zorPDFInputStream*>(base))
        return &memory->getInflatedStreams();
    if (auto* file = dynamic_cast<zorPDFFileInputStream*>(base))
        return &file->getInflatedStreams();
    return nullptr;
}

} // namespace

// Returns null when there is nothing to open. A document the engine could not use is returned all
// the same, so the caller has to test isOk as well.
zorPDFDoc* zorPDFDocumentParser::openInput()
{
    zorIni* ini = settings();
    const std::optional<GooString> owner = passwordOf(ini != nullptr ? ini->getPDFSecurityOwnerPwd() : nullptr);
    checkEngineError("GString( OwnerPassword )");
    const std::optional<GooString> user = passwordOf(ini != nullptr ? ini->getPDFSecurityUserPwd() : nullptr);
    checkEngineError("GString( UserPassword )");

    const char* name = getFileName();
    // Shared by the three sources that are in memory as a whole. The bytes are not copied here, so
    // the caller passes either inputBytes or a buffer that outlives the document.
    auto fromMemory = [&](const char* bytes, size_t length) -> zorPDFDoc* {
        // The engine reads the bytes in place: they stay until finalize.
        auto* stream = new zorPDFInputStream(bytes, static_cast<Goffset>(length));
        auto* document = new zorPDFDoc(stream, owner, user);
        // The engine decrypts a stream before its filters: an encrypted
        // document's streams are all inflated by the engine.
        stream->setInflating(document->isOk() && !document->isEncrypted());
        return document;
    };
    switch (streamType) {
    case zorStream::STREAM_FILE: {
        // The name is compared without regard to case. A null name is not standard input: it takes
        // the file branch and reaches the engine as an empty file name.
        if (name == nullptr || strcasecmp(name, "stdin") != 0) {
            // A file is read in place, a piece at a time, so that memory
            // does not grow with its size; the streams read again on every
            // page (fonts, forms) are inflated and kept as from memory. A
            // file that cannot be opened here goes to the engine, which
            // reports it.
            if (zorPDFFileInputStream* file = zorPDFFileInputStream::open(name)) {
                auto* document = new zorPDFDoc(file, owner, user);
                // Whether the document is usable and encrypted is known only once it has been
                // opened, so inflating is decided after construction.
                file->setInflating(document->isOk() && !document->isEncrypted());
                return document;
            }
            auto fileName = std::make_unique<GooString>(name != nullptr ? name : "");
            checkEngineError("GString( Filename )");
            return new zorPDFDoc(std::move(fileName), owner, user);
        }
        // The engine seeks in its input, which a pipe cannot: standard
        // input is read whole first.
        inputBytes.clear();
        char block[65536];
        size_t got;
        // fread gives 0 both at the end of the input and on an error, which is why ferror is asked
        // after the loop.
        while ((got = std::fread(block, 1, sizeof block, stdin)) > 0)
            inputBytes.insert(inputBytes.end(), block, block + got);
        if (std::ferror(stdin)) {
            // Clears the sticky error flag, which would otherwise still be set at the next use of
            // stdin.
            std::clearerr(stdin);
            // This char pointer lands in the catch-all of initialize, which passes it on through
            // xpdf_rethrowAsEngineError.
            throw const_cast<char*>("Unable to allocate stdin file stream for PDF parsing");
        }
        // Empty standard input still goes to the engine, with length 0, whereas an empty buffer or
        // caller's stream returns null.
        return fromMemory(inputBytes.data(), inputBytes.size());
    }
    case zorStream::STREAM_BUFFER:
        if (parseBuffer == nullptr || parseBufferLength <= 0)
            return nullptr;
        // The buffer is used where it lies, so its owner must keep it unchanged until finalize.
        return fromMemory(reinterpret_cast<const char*>(parseBuffer), static_cast<size_t>(parseBufferLength));
    case zorStream::STREAM_CALLER: {
        if (stream == nullptr)
            return nullptr;
        // The stream must be open before its length is asked for.
        if (!stream->isOpen())
            stream->open();
        const long length = stream->getDataLen();
        // The name is taken over before the length test, so that messages about an empty stream
        // can use it too.
        if (stream->getName() != nullptr)
            setFileName(stream->getName());
        if (length <= 0)
            return nullptr;
        // Sized once for the whole input, so the addresses that getChars fills and the engine
        // later reads do not move.
        inputBytes.assign(static_cast<size_t>(length), '\0');
        long done = 0;
        // Copies full blocks, then the rest: 10000 bytes are two blocks of 4096 (8192) and a last
        // piece of 1808. An exact multiple of the block leaves no last piece.
        while (length - done >= STREAM_BLOCK) {
            stream->getChars(inputBytes.data() + done, STREAM_BLOCK);
            done += STREAM_BLOCK;
        }
        if (length > done)
            stream->getChars(inputBytes.data() + done, static_cast<int>(length - done));
        return fromMemory(inputBytes.data(), inputBytes.size());
    }
    default:
        return nullptr;
    }
}

// Opens the input and builds what the parse calls need. The flag is set at the very end, so a
// set-up that throws does not count as done. The order matters: error handler first, then the
// global parameters, then the document, and the output device and page parser only for a document
// that was accepted.
void zorPDFDocumentParser::initialize()
{
    if (initialized)
        return;
    // Cleared before the handler is in place, so an error found by the checks below comes from
    // this set-up.
    clearErrorState();
    xpdf_initializeLibrary();
    xpdf_setErrorHandler(relayError, nullptr);

    zorIni* ini = settings();
    // The document's operation count starts with the document (its clock
    // is the run's).
    zorWatchdog::beginDocument(ini != nullptr ? ini->getPDFInputDocumentOperations() : 0);
    {
        auto params = std::make_unique<zorGlobalParams>(ini != nullptr ? ini->getPDFParseConfFile() : nullptr,
                                                        ini != nullptr ? ini->getINIFilePath() : nullptr);
        const unsigned short filters = ini != nullptr ? ini->getPDFCustomFilterStream() : 0;
        // A mask of 0 means no custom filtering, and no record is made for it.
        if (filters != 0) {
            auto* record = new CustomFilterStream();
            record->enabled = 1;
            record->filterMask = filters;
            params->setCustomFilterStream(record);
        }
        if (ini != nullptr && ini->getTempPath() != nullptr)
            params->setTempPath(ini->getTempPath());
        if (ini != nullptr && ini->isDevTest())
            params->setDevTest(1);
        // A configuration given up half-way (an include cycle) would run
        // the document on settings nobody wrote: the run ends with it.
        if (!params->getFailure().empty())
            xpdf_raiseEngineError(-1, params->getFailure().c_str(), "GlobalParams");
        // Installed only after the failure test and before the document is opened, so the engine
        // never opens it on settings that were given up.
        zorGlobalParams::install(std::move(params));
    }
    checkEngineError("GlobalParams");

    std::unique_ptr<zorPDFDoc> document;
    // The check stands inside the try so that an error recorded while opening is reported the same
    // way as one thrown by openInput.
    try {
        document.reset(openInput());
        checkEngineError("PDFDoc()");
    } catch (...) {
        xpdf_rethrowAsEngineError("\nError while creating PDFDoc instance at zorPDFDocumentParser::initialize()",
                                  "zorPDFDocumentParser::initialize()");
    }
    // Null from openInput: an empty buffer, a caller's stream that is missing or has no data, or a
    // stream type it does not know.
    if (!document)
        throw const_cast<char*>("Unable to allocate PDFDoc instance at zorPDFDocumentParser::initialize");
    // A document the engine cannot use (a wrong password, a cross-reference
    // table beyond repair) is refused before anything of it is read.
    if (!document->isOk())
        xpdf_raiseEngineError(document->getErrorCode(),
                              bErrorTriggered ? sErrorMessage : openFailureText(document->getErrorCode()),
                              "PDFDoc()");
    // The parser owns the document from here on. If a later step throws, finalize still finds it
    // in pdfDocument and deletes it.
    pdfDocument = document.release();
    // Empty is the sign for not yet worked out. Values left from an earlier input would otherwise
    // be given to this one.
    derivedValues.clear();

    setPageCount(pdfDocument->getNumPages());
    checkEngineError("PDFDoc->getNumPages()");
    // A page tree that cannot be read (null, not a dictionary, its kids
    // damaged) leaves no page: that is a failure, not a PDF without pages.
    if (pageCount == 0 && !hasEmptyPageTree(pdfDocument))
        xpdf_raiseEngineError(-1, "The page tree cannot be read", "PDFDoc->getNumPages()");
    processOutlines();

    processDocOpenAction();
    pdfDocument->processInfo();
    pdfDocument->processMetaDataStream();
    checkEngineError("PDFDoc->processMetaDataStream()");
    if (pmLogStream != nullptr && (pmLogStream->getLogLevel() & LOG_PAGES) != 0)
        logDocumentProperties();

    // Stands after the properties are logged, so the log of a refused file still shows what it
    // was.
    if (hasDynamicXFAForm(pdfDocument))
        xpdf_raiseEngineError(-1, "Unsupported object (dynamic XFAForm) found, transformation aborted",
                              "PDFDocumentParser::initialize()");

    outputDevice = new zorIPSOutputDev();
    outputDevice->setLogStreamReference(pmLogStream);
    outputDevice->setParserReference(this);
    outputDevice->setSFMethodsFactory(sfMethodsFactory);
    // The page parser keeps references to the document and the output device, so both have to
    // exist first and must outlive it.
    pageParser = new zorPDFPageParser();
    pageParser->setDocumentReference(pdfDocument);
    pageParser->setOutputDeviceReference(outputDevice);
    pageParser->setSFMethodsFactory(sfMethodsFactory);
    currentDocument = nullptr;
    initialized = true;
}

// Undoes initialize and leaves the object ready for another one. The order of the deletions
// follows who refers to whom.
void zorPDFDocumentParser::finalize()
{
    // The counts belong to this input; left in the table, they would be added to those of the
    // next.
    flushRepeatedWarnings();
    zorWatchdog::endDocument();
    xpdf_finalizeLibrary();
    clearErrorState();
    // A page held back at a document cut belongs to the parser until a document takes it.
    delete pendingPage;
    pendingPage = nullptr;
    // parseFirst and parseNext clear this pointer when they hand a document out, so one found here
    // was left behind by a call that threw.
    delete currentDocument;
    currentDocument = nullptr;
    // Goes before the output device and the document it refers to.
    delete pageParser;
    pageParser = nullptr;
    delete outputDevice;
    outputDevice = nullptr;
    delete pdfDocument;
    pdfDocument = nullptr;
    derivedValues.clear();
    // Only after the document is deleted, because the engine reads these bytes in place. clear
    // alone keeps the memory reserved, hence the request to shrink.
    inputBytes.clear();
    inputBytes.shrink_to_fit();
    zorGlobalParams::uninstall();
    zorGDImplementor::releaseFontCache();
    initialized = false;
}

namespace {
// Indexed by property kind, so the order is fixed: 0 to 8 come from the information dictionary, 9
// to 13 are derived. A name added to the first group moves both constants below and the kinds of
// the derived values.
const char* const PROPERTY_NAMES[] = {"Title",   "Author",       "Subject",          "Keywords",
                                      "Creator", "Producer",     "CreationDate",     "ModificationDate",
                                      "Trapped", "DocumentVersion", "PageCount",     "Tagged",
                                      "Encrypted", "Optimized"};
const int FIRST_DERIVED = 9, PROPERTY_COUNT = 14;

// The properties the document itself gives: version, page count, tagged,
// encrypted, optimised.
void derivedProperties(zorPDFDoc* pdf, std::vector<std::string>& values)
{
    // Makes 14 - 9 = 5 entries; entry i belongs to kind 9 + i, and both readers rely on that
    // offset.
    values.assign(PROPERTY_COUNT - FIRST_DERIVED, std::string());
    char text[32];
    // Major 1 and minor 7 give 1 + 7 / 10, written as "1.7".
    std::snprintf(text, sizeof text, "%.1f",
                  static_cast<float>(pdf->getPDFMajorVersion()) + static_cast<float>(pdf->getPDFMinorVersion()) / 10.0f);
    values[0] = text;
    values[1] = std::to_string(pdf->getNumPages());
    Object root = pdf->getXRef()->getCatalog();
    // Tagged is judged by a structure tree root that is a dictionary. A catalog that cannot be
    // read gives "no".
    values[2] = root.isDict() && root.dictLookup("StructTreeRoot").isDict() ? "yes" : "no";
    values[3] = pdf->isEncrypted() ? "yes" : "no";
    values[4] = pdf->isLinearized() ? "yes" : "no";
}
} // namespace

// Needs an open document; both callers test pdfDocument first. The reference stays good until
// finalize or the next initialize clears the vector.
const std::vector<std::string>& zorPDFDocumentParser::documentDerivedProperties()
{
    // Worked out once per input: the catalog lookup costs a parse of the
    // catalog, and a run by page makes a document of every page.
    if (derivedValues.empty())
        derivedProperties(pdfDocument, derivedValues);
    return derivedValues;
}

void zorPDFDocumentParser::processDocumentProperties(zorDocument* document)
{
    // A PDF without an information dictionary still has a version, pages,
    // flags and possibly metadata.
    if (pdfDocument == nullptr || document == nullptr)
        return;
    // Properties the document lacks are left out here, while the derived ones below are added in
    // full.
    for (int kind = zorPDFDoc::INFO_TITLE; kind < zorPDFDoc::INFO_COUNT; ++kind)
        if (const char* text = pdfDocument->getInfoProperty(kind))
            document->addProperty(kind, text);
    const std::vector<std::string>& derived = documentDerivedProperties();
    // Kind 9 takes derived[0] and kind 13 takes derived[4].
    for (int kind = FIRST_DERIVED; kind < PROPERTY_COUNT; ++kind)
        document->addProperty(kind, derived[kind - FIRST_DERIVED].c_str());
    if (const char* metadata = pdfDocument->getMetaDataStream())
        document->setMetaDataStream(metadata);
}

void zorPDFDocumentParser::logDocumentProperties()
{
    if (pmLogStream == nullptr || pdfDocument == nullptr)
        return;
    pmLogStream->log("\nPDF document properties\n");
    for (int kind = zorPDFDoc::INFO_TITLE; kind < zorPDFDoc::INFO_COUNT; ++kind) {
        const char* text = pdfDocument->getInfoProperty(kind);
        if (text == nullptr)
            continue;
        // Keywords are written in three steps, so that their text passes through logRaw and not
        // through the formatted call.
        if (kind != zorPDFDoc::INFO_KEYWORDS) {
            pmLogStream->log("%20s : %s\n", PROPERTY_NAMES[kind], text);
            continue;
        }
        // Keywords go as they are, whatever they hold.
        pmLogStream->log("%20s :", PROPERTY_NAMES[kind]);
        pmLogStream->logRaw(text);
        pmLogStream->log("\n");
    }
    const std::vector<std::string>& derived = documentDerivedProperties();
    for (int kind = FIRST_DERIVED; kind < PROPERTY_COUNT; ++kind)
        pmLogStream->log("%20s : %s\n", PROPERTY_NAMES[kind], derived[kind - FIRST_DERIVED].c_str());
    if (const char* metadata = pdfDocument->getMetaDataStream()) {
        pmLogStream->log("%20s :\n", "Document Metadata");
        pmLogStream->logRaw(metadata);
        pmLogStream->log("\n");
    }
}

// ================================================================ calls

zorDocument* zorPDFDocumentParser::parseFirst(zorVelmora* caller)
{
    trace("[PDFDocumentParser]: Begin: parseFirst\n");
    // Kept for writeKeptPage, which hands script-cut pages to the caller while parse is still
    // running.
    kernel = caller;
    // Does nothing if the parser is already set up. Failures in it pass to the caller directly,
    // since they happen outside the try block of parse.
    initialize();
    moreToParse = true;
    setParserStatus(STATUS_DOC_END);
    zorDocument* document = parse();
    // The document now belongs to the caller; a pointer kept here would make finalize delete it a
    // second time.
    currentDocument = nullptr;
    trace("[PDFDocumentParser]: End: parseFirst\n");
    return document;
}

// Null means there is nothing more, either after a recorded error or after an end condition. The
// parser status tells the end conditions apart.
zorDocument* zorPDFDocumentParser::parseNext(zorVelmora* caller)
{
    trace("[PDFDocumentParser]: Begin: parseNext\n");
    kernel = caller;
    if (bErrorTriggered) {
        trace("[PDFDocumentParser]: End (E1): parseNext\n");
        return nullptr;
    }
    if (!moreToParse) {
        trace("[PDFDocumentParser]: End (E2): parseNext\n");
        return nullptr;
    }
    zorDocument* document = parse();
    currentDocument = nullptr;
    trace("[PDFDocumentParser]: End: parseNext\n");
    return document;
}

// Runs the script's document set-up once a document. parseSFDocument calls it early and parse may
// call it again at the end of the input; the flag makes the second call harmless. The flag is set
// even without a script.
void zorPDFDocumentParser::initializeScriptDocument()
{
    if (currentDocument == nullptr || currentDocument->isInitialized())
        return;
    if (sfMethodsFactory != nullptr)
        sfMethodsFactory->initializeDoc(currentDocument);
    currentDocument->setInitialize(true);
}

// Runs one step of the chosen mode and turns the exceptions that only mean an end into a status.
// Exceptions are pointers: those dealt with here are deleted, those thrown on are left to the next
// handler.
zorDocument* zorPDFDocumentParser::parse()
{
    zorIni* ini = settings();
    const int mode = ini != nullptr ? ini->getOPFileCreationMode() : zorIni::FCM_DOC;
    try {
        // If a mode function throws, the assignment does not happen, and currentDocument holds
        // what that function stored itself. The two that collect several pages store their
        // document first, so a partly filled one is still returned at the end of the input; the
        // single-page mode leaves null.
        if (mode == zorIni::FCM_PAGE)
            currentDocument = parseSinglePageDocument();
        else if (mode == zorIni::FCM_DOC_COLD)
            currentDocument = parseSFDocument();
        else
            currentDocument = parseAsOneDocument();
    } catch (zorException* e) {
        const int code = e->getErrorCode();
        switch (e->getExceptionType()) {
        case zorException::TYPE_INFO:
            // parsePage throws 1 for a page past the last one and 22 for a page past the requested
            // limit. Both are normal ends, not failures.
            if (code == 1 || code == 22 || code == 199) {
                if (code == 199 || mode == zorIni::FCM_DOC_COLD)
                    initializeScriptDocument();
                setParserStatus(code == 22 ? STATUS_PAGE_LIMIT : STATUS_END_OF_INPUT);
                if (code == 1 && !zorGlobalDSPool::isQuietMode()) {
                    const char* name = getFileName();
                    if (ini != nullptr && ini->isStdin())
                        std::fprintf(pSTDERR, "End of processing Stdin \n");
                    else if (name != nullptr)
                        std::fprintf(pSTDERR, "End of File - %s\n", name);
                    else
                        std::fprintf(pSTDERR, "End of File.\n");
                }
                moreToParse = false;
                delete e;
            } else if (code == 83) {
                // parseSFDocument throws this before it makes a new document, so the call then
                // returns null.
                setParserStatus(STATUS_DOC_LIMIT);
                moreToParse = false;
                delete e;
            } else {
                setException(true);
                setParserStatus(STATUS_ERROR);
                // Makes parseNext return null from now on, although moreToParse is still set.
                bErrorTriggered = true;
                throw;
            }
            break;
        case zorException::TYPE_WARNING:
            // A warning ends this step only: moreToParse stays set, so the next call goes on after
            // the current page.
            delete e;
            break;
        default:
            moreToParse = false;
            throw;
        }
    }
    return currentDocument;
}

zorDocument* zorPDFDocumentParser::newDocument()
{
    const char* input = getFileName();
    // The name returned is an array this function has to free. If it is null or empty, the
    // document is made without a name.
    std::unique_ptr<char[]> shortName(zorUtils::getFileNameOnly(input != nullptr ? input : "", false));
    zorDocument* document = shortName && shortName[0] != '\0' ? new zorDocument(shortName.get(), 2) : new zorDocument();
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALRES))
        if (zorTagList* tags = pool->getGlobalRes()->getMetainfoTagList())
            document->setMetainfoTagList(tags);
    // There is a single output device, so it is pointed at each new document before that
    // document's pages are parsed.
    outputDevice->setDocumentReference(document);
    processDocumentProperties(document);
    document->setInputFilename(input);
    return document;
}

// Fits a page to the output format before it joins a document. The order of the tests matters: a
// coded output binds its objects and never reaches the test for whole-page rasterising.
void zorPDFDocumentParser::preparePage(zorPDFPage* page)
{
    zorIni* ini = settings();
    if (page == nullptr || ini == nullptr)
        return;
    // Text output writes the letters alone: it draws no raster block, so
    // none is cut.
    if (ini->getOutputFormat() == zorIni::OUT_ASCII)
        return;
    // Coded output writes the page's objects and renders only its raster
    // blocks from the PDF.
    if (ini->isCodedOutput()) {
        page->bindObjects();
        return;
    }
    if (ini->isCustomer("UseGD"))
        return;
    // The raster output renders such a page whole from the PDF: its objects
    // would only take memory.
    if (page->assertToBeRasterized())
        page->deleteObjects();
}

void zorPDFDocumentParser::addNextPage(zorDocument* document)
{
    // The counter moves on even if the page is left out, so the next call does not ask for it
    // again. Past the last page, parsePage throws through this function.
    zorPDFPage* page = parsePage(++currentPageNumber);
    if (page == nullptr)
        return;
    preparePage(page);
    // A page the document refuses has no other owner and is deleted here.
    if (!document->addPage(page, 0))
        delete page;
}

zorDocument* zorPDFDocumentParser::parseAsOneDocument()
{
    if (pdfDocument == nullptr || outputDevice == nullptr)
        return nullptr;
    // Held by a unique_ptr, so that the document is freed if parsePage throws for want of a
    // further page.
    std::unique_ptr<zorDocument> document(newDocument());
    documentCount = 1;
    // The id stays 1 on each call: with immediate writing, the pages come in separate objects that
    // stand for one document.
    document->setId(1);
    zorIni* ini = settings();
    if (ini == nullptr || ini->isImmediatePageWrite()) {
        // One page a call: the document holds at most the next page. The
        // last page ends the document, so that output by documents closes
        // its file.
        addNextPage(document.get());
        // With three pages, calls one and two give STATUS_PAGE_READY and the third STATUS_DOC_END.
        // A fourth asks for page 4, which ends the input and returns null.
        setParserStatus(currentPageNumber >= getPageCount() ? STATUS_DOC_END : STATUS_PAGE_READY);
        return document.release();
    }
    // Every page in one document; the end of the input returns it.
    currentDocument = document.release();
    // Left only by an exception, normally the one parsePage throws at the end or at the page
    // limit. parse then returns currentDocument, which is why the document was stored there first.
    for (;;)
        addNextPage(currentDocument);
}

zorDocument* zorPDFDocumentParser::parseSinglePageDocument()
{
    if (pdfDocument == nullptr || outputDevice == nullptr)
        return nullptr;
    std::unique_ptr<zorDocument> document(newDocument());
    // A page that is left out still uses up a number and yields a document without pages, so null
    // does not stand for a left-out page.
    document->setId(static_cast<uint32_t>(++documentCount));
    addNextPage(document.get());
    setParserStatus(STATUS_PAGE_READY);
    return document.release();
}

void zorPDFDocumentParser::writeKeptPage(zorDocument* document, zorPDFPage* page)
{
    // The page is already in the document, which goes on owning it; without a kernel it simply
    // stays there.
    if (kernel != nullptr && page != nullptr)
        kernel->writePage(document, page);
}

zorDocument* zorPDFDocumentParser::parseSFDocument()
{
    if (pdfDocument == nullptr || outputDevice == nullptr)
        return nullptr;
    zorIni* ini = settings();
    const int ending = ini != nullptr ? ini->getEndDocumentID() : 0;
    const int starting = ini != nullptr ? ini->getStartDocumentID() : 0;
    // With an end of 3, the fourth call finds a count of 3 and stops. A page held back by the
    // third document's cut will not be used any more and is freed.
    if (ending > 0 && documentCount >= ending) {
        delete pendingPage;
        pendingPage = nullptr;
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 83, zorException::SEVERITY_WARNING, true);
    }
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
    // Stored in the member at once, so that parse can return the document when the end of the
    // input is thrown out of the loop below.
    currentDocument = newDocument();
    currentDocument->setId(static_cast<uint32_t>(++documentCount));
    initializeScriptDocument();
    // A document before StartingDocument is read for the script's sake but
    // never written: its pages are not handed to the output at all.
    const bool skipped = starting > 0 && documentCount < starting;

    // The page that made the script cut the last document opens this one. If the script answers
    // new document on page 3, pages 1 and 2 form the first document and page 3 starts the second.
    if (pendingPage != nullptr) {
        retrieveCurrentDocIndex(currentDocument);
        zorPDFPage* page = pendingPage;
        // Cleared before the page is added, so that it never has two owners.
        pendingPage = nullptr;
        if (currentDocument->addPage(page, 0)) {
            if (!skipped)
                writeKeptPage(currentDocument, page);
        } else {
            delete page;
        }
    }
    try {
        for (;;) {
            zorPDFPage* page = parsePage(++currentPageNumber);
            // A page that is left out does not reach the script; the loop goes on until a cut or
            // an exception.
            if (page == nullptr)
                continue;
            // addSFPage may delete the page, so the pointer cannot be trusted afterwards. Only a
            // grown page count proves that the page is in the document and may be written.
            const int before = currentDocument->getPageCount();
            const int decision = addSFPage(currentDocument, page);
            // The page is waiting in pendingPage for the next document, so it must not be indexed
            // or written with this one.
            if (decision == 2)
                break;
            retrieveCurrentDocIndex(currentDocument);
            if (currentDocument->getPageCount() > before && !skipped)
                writeKeptPage(currentDocument, page);
            // Tested after the writing, because with this answer the page still belongs to the
            // document it closes.
            if (decision == 4)
                break;
        }
    } catch (zorException* e) {
        const int code = e->getErrorCode();
        // At a normal end the index of the last document still has to be fetched; the exception
        // then goes on to parse, which sets the status.
        if (e->getExceptionType() == zorException::TYPE_INFO && (code == 1 || code == 2 || code == 22 || code == 83))
            retrieveCurrentDocIndex(currentDocument);
        throw;
    }
    if (skipped)
        currentDocument->deleteAllPages();
    if (getParserStatus() != STATUS_DOC_END)
        setParserStatus(STATUS_DOC_CUT);
    return currentDocument;
}

// Asks the script about the parsed page and carries out the answer. Returns 0 to go on, 2 to cut
// before the page, 4 to cut after it, and -1 without a page. It takes the page over: afterwards
// the page is in the document, in pendingPage or deleted.
int zorPDFDocumentParser::addSFPage(zorDocument* document, zorPDFPage* page)
{
    if (page == nullptr)
        return -1;
    // Without a script every page is appended, as the script's default.
    const int answer = sfMethodsFactory != nullptr ? sfMethodsFactory->velmora() : 0;
    if (sfMethodsFactory != nullptr)
        sfMethodsFactory->finalizePage();
    pendingPage = nullptr;
    const bool logged = pmLogStream != nullptr && (pmLogStream->getLogLevel() & LOG_LEVELS) != 0;
    if ((answer & PAGE_SKIP) != 0) {
        delete page;
        // The other bits still count for a skipped page: 3 leaves 2, which cuts here if the
        // document has pages, and 5 leaves 4, which ends the document without the page. 7 leaves
        // 6, which is logged and ignored.
        const int rest = answer & ~PAGE_SKIP;
        switch (rest) {
        case 0: return 0;
        case PAGE_NEW_DOCUMENT: return document != nullptr && document->getPageCount() > 0 ? 2 : 0;
        case PAGE_END_DOCUMENT: return 4;
        default:
            if (logged)
                pmLogStream->logInfo("Invalid page processing value (%d) returned with SKIP from velmora, Ignoring "
                                     "value",
                                     rest);
            return 0;
        }
    }
    page->bindScriptIncludedRes();
    // Only pages that are kept get here, and after the script has run, so preparation sees the
    // page as the script left it.
    preparePage(page);
    int decision = answer;
    // A cut before the first page would leave an empty document behind, so the page is appended to
    // the current one instead.
    if (decision == PAGE_NEW_DOCUMENT && (document == nullptr || document->getPageCount() == 0))
        decision = 0;
    auto add = [&]() {
        if (document == nullptr || !document->addPage(page, 0))
            delete page;
    };
    switch (decision) {
    case 0: add(); return 0;
    // Held back without being added; the next parseSFDocument call puts it first in its document.
    case PAGE_NEW_DOCUMENT: pendingPage = page; return 2;
    case PAGE_END_DOCUMENT: add(); return 4;
    // Combined answers without the skip bit, such as 6, end here: the page is kept and the
    // document goes on.
    default:
        if (logged)
            pmLogStream->logInfo("Invalid page processing value (%d) from velmora, Using default (APPEND)", decision);
        add();
        return 0;
    }
}

// Null means that this page is left out and the next may be asked for; an exception means that the
// input or the range has ended, or that the engine failed. Callers rely on that difference to end
// their loops.
zorPDFPage* zorPDFDocumentParser::parsePage(long pageNumber)
{
    if (pageParser == nullptr || pageNumber < 1)
        return nullptr;
    if (pageNumber > getPageCount())
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING, true,
                               getFileName() != nullptr ? getFileName() : "");
    zorIni* ini = settings();
    const long ending = ini != nullptr ? ini->getEndPageId() : -1;
    const long parseCount = ini != nullptr ? ini->getPageParseCount() : -1;
    // A negative count means no limit. With a count of 5, page 6 throws code 22, which parse
    // reports as the page limit.
    if ((parseCount >= 0 && pageNumber > parseCount) || (ini != nullptr && ini->isPastPageRange(pageNumber)))
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 22, zorException::SEVERITY_WARNING, true);
    const bool skipped = ini != nullptr && ini->isPageLeftOut(pageNumber);
    bool announced = !skipped;
    const int startingDocument = ini != nullptr ? ini->getStartDocumentID() : 0;
    // The page that opens the starting document is read while the one before is still current.
    // With a start of 3, pages are therefore announced from a count of 2 on.
    if (startingDocument > 0)
        announced = documentCount >= startingDocument - 1;
    if (announced) {
        char text[64];
        std::snprintf(text, sizeof text, "Parsing Page %ld\n", pageNumber);
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "%s", text);
        if (pmLogStream != nullptr && (pmLogStream->getLogLevel() & LOG_PAGES) != 0)
            pmLogStream->logInfo("%s", text);
    }
    if (skipped)
        return nullptr;
    releaseWrittenPages(pageNumber);
    char step[128];
    std::snprintf(step, sizeof step, "PDFDoc->displayPages( %ld )", pageNumber);
    // A page the page tree counts but cannot give (a kid missing, of the
    // wrong type or the tree itself) is left out with a warning, never
    // written empty; a tree that gives no page at all fails the run, as does
    // a page range none of whose pages it gives.
    if (pdfDocument != nullptr && pdfDocument->getPage(static_cast<int>(pageNumber)) == nullptr) {
        // True for the last page that can be asked for, be it the end of the input, of the page
        // range or of the page count.
        const bool lastAsked = pageNumber >= getPageCount() || (ending > 0 && pageNumber >= ending) ||
                               (parseCount >= 0 && pageNumber >= parseCount);
        // If none of three pages can be given, pages 1 and 2 are left out with a warning and page
        // 3 raises the error. One readable page before it is enough to avoid that.
        if (readablePages == 0 && lastAsked) {
            char text[96];
            std::snprintf(text, sizeof text, "Page %ld of the page tree cannot be read", pageNumber);
            xpdf_raiseEngineError(-1, text, step);
        }
        // Built but not thrown, so that the parse goes on with the next page.
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 26, zorException::SEVERITY_WARNING,
                                true, pageNumber, getFileName() != nullptr ? getFileName() : "");
        return nullptr;
    }
    ++readablePages;
    std::unique_ptr<zorPDFPage> page;
    // The engine's repeated warnings are counted up when the document ends
    // (pages that each repeat them would write them again each page).
    page.reset(pageParser->parse(pageNumber));
    // What the page could not decode is said once a kind; what decoded is
    // converted.
    static const char* const kinds[] = {"content stream", "picture"};
    // The texts above are indexed by kind, so their order and number must match
    // zorUndecodableData::Kind.
    for (int kind = 0; kind < zorUndecodableData::KINDS; ++kind) {
        const std::string& reason = pageParser->getUndecodable().reason(static_cast<zorUndecodableData::Kind>(kind));
        if (!reason.empty())
            delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 39, zorException::SEVERITY_WARNING,
                                    true, kinds[kind], pageNumber, getFileName() != nullptr ? getFileName() : "",
                                    reason.c_str());
    }
    // Checked after the warnings above, so they are given even if the page fails. The unique_ptr
    // then frees the page.
    if (bErrorTriggered)
        checkEngineError(step);
    if (page)
        page->bind();
    // Told only after the page is parsed and bound; input opened by the engine itself has no such
    // store.
    if (zorPDFInflatedStreams* streams = inflatedStreamsOf(pdfDocument))
        streams->endPage();
    return page.release();
}

// Frees the engine's pages that have already gone out, so that memory does not grow with the page
// count. Before page 7 is parsed, the call passes 6, and page 6 itself stays.
void zorPDFDocumentParser::releaseWrittenPages(long pageNumber)
{
    zorIni* ini = settings();
    // Pages kept for later are drawn from the engine's pages when written:
    // those of documents a script cuts or that are written at their end.
    if (pdfDocument == nullptr || ini == nullptr || !ini->isImmediatePageWrite() ||
        ini->getOPFileCreationMode() == zorIni::FCM_DOC_COLD || sfMethodsFactory != nullptr || pendingPage != nullptr)
        return;
    // The page before stays: its document may still be on its way out.
    pdfDocument->releasePagesBefore(static_cast<int>(pageNumber - 1));
}

// ================================================================ engine documents for the renderer's tests

PDFDoc* zorPDFDocumentParser::openEngineDocument(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // Goes round initialize: this path takes no passwords and builds no parser state.
    xpdf_initialize();
    std::unique_ptr<zorPDFDoc> document(new zorPDFDoc(std::make_unique<GooString>(path)));
    // A document that did not open is freed here and the caller gets null; otherwise the caller
    // owns it and gives it back through closeEngineDocument.
    return document->isOk() ? document.release() : nullptr;
}

// The cast holds only for objects created as zorPDFDoc, as openEngineDocument does; the object is
// then deleted as the type it was made with. Null is allowed.
void zorPDFDocumentParser::closeEngineDocument(PDFDoc* document) { delete static_cast<zorPDFDoc*>(document); }

int zorPDFDocumentParser::getEnginePageCount(PDFDoc* document) { return document != nullptr ? document->getNumPages() : 0; }
