// Construction, library state, parameters and the reading side of the
// image processor.
#include "zorImgProcessor.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "zorImgCxDecoder.h"
#include "zorImgDIBDecoder.h"
#include "zorImgIOCADecoder.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgTIFFIOStreamProcessor.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgEncoder.h"
#include "zorImgErrorHandler.h"
#include "zorImgLogger.h"
#include "zorImgRawDataDecoder.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgText.h"
#include "zorImgUtils.h"
#include "zorModelRecords.h"
#include "zorString.h"

namespace {
const char* const LIBRARY_NAME = "Velmora Image Library";
const char* const IOCA_LIBRARY_NAME = "Velmora IOCA Decoding Library";
const char* const IOCA_LIBRARY_VERSION = "1.0";
const char* const DEFAULT_COPYRIGHT = "Copyright (c) Velmora. All rights reserved.";
// The version number is written out here, in getVersionNr and in getVersion, so a new version has
// to change all three together.
const char* const DEFAULT_PRODUCER = "Velmora Image Library V1.14";
const char* const DEFAULT_CREATOR = "Velmora";

// A stored information text, or the default when it is unset or empty.
const char* textOr(const zorString* text, const char* fallback)
{
    const char* value = zorImgTextOf(text);
    return value != nullptr && value[0] != 0 ? value : fallback;
}

// The pointer comes in by reference so that zorImgSetText can work on the static itself, whose
// object finalizeLibrary later deletes. A null text is ignored and keeps what was set before; it
// does not clear the setting.
void setInfoText(zorString*& owned, const char* text)
{
    if (text != nullptr)
        zorImgSetText(owned, text);
}

// At most 1,023 characters and a NUL.
void copyToCell(zorImgParamValue& cell, const char* text)
{
    // The text is passed as an argument to "%s" and not as the format, so percent signs in it are
    // copied as they are. Longer text is cut to fit the cell without an error.
    std::snprintf(cell.StringValue, sizeof cell.StringValue, "%s", text);
}
} // namespace

// Makes repeated calls of initializeLibrary and of finalizeLibrary do nothing; after a finalize
// the library can be initialized again.
bool zorImgProcessor::bLibraryInitialized = false;
// Owned here as an array and freed with delete[]. It is null until initializeLibrary or
// setTempPath has run, and again after finalizeLibrary.
char* zorImgProcessor::pcTempPath = nullptr;
// This and the six texts below are owned objects. Null means unset, in which case the getters
// answer with a default, so they can be called before initializeLibrary.
zorString* zorImgProcessor::pmsCopyright = nullptr;
zorString* zorImgProcessor::pmsProducer = nullptr;
zorString* zorImgProcessor::pmsCreator = nullptr;
zorString* zorImgProcessor::pmsKeywords = nullptr;
zorString* zorImgProcessor::pmsTitle = nullptr;
zorString* zorImgProcessor::pmsSubject = nullptr;
zorString* zorImgProcessor::pmsAuthor = nullptr;
// Borrowed from the caller: finalizeLibrary drops the pointer without deleting the list.
int* zorImgProcessor::piInputResolutionsRef = nullptr;
// -1 stands for no list given; finalizeLibrary puts it back together with the null pointer above.
int zorImgProcessor::iInputResolutionsCount = -1;
float zorImgProcessor::fDefaultInputImgRes = 300.0f;
bool zorImgProcessor::bGetWidthFromData = true;
// A table apart from the one in each processor. The global accessors work on this one and the
// plain accessors on the processor's own, both through cellOf.
zorImgParamValue zorImgProcessor::globalParameters[ZORIMG_PARAM_COUNT];
ZORIMG_MEM_USAGE zorImgProcessor::memUsage = ZORIMG_MEM_USAGE_MEMORY;

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

void zorImgProcessor::trace(const char* operation)
{
    zorImgLogger::traceCall("zorImgProcessor", operation);
}

// Every constructor calls this before it creates a decoder or encoder. The pointers must be null
// by then, because setDecoder compares with and deletes whatever decoder holds.
void zorImgProcessor::initAttributes()
{
    pagesLeft = 0;
    readIndex = 0;
    // Clears the whole table first, so that a cell for which no default is filled in reads as
    // zero, null or empty text.
    std::memset(parameters, 0, sizeof parameters);
    const char* texts[INFO_TEXT_COUNT] = {getCopyright(), getProducer(), getCreator(), getKeywords(),
                                          getSubject(),   getAuthor(),   getTitle()};
    zorImgUtils::fillDefaultParamValue(parameters, texts);
    decoder = nullptr;
    encoder = nullptr;
    outputStream = nullptr;
    imageType = ZORIMG_IMGTYPE_UNKNOWN;
    pageNumber = 0;
    name = nullptr;
    memUsage = ZORIMG_MEM_USAGE_MEMORY;
}

// Last step of the constructors that read an image; it needs the decoder that createDecoder has
// just set. It takes the page count that readFirst and readNext use up, and copies the image's
// resolution into the parameters.
void zorImgProcessor::commonTail()
{
    // A failure leaves nothing behind: the destructor does not run for an
    // object whose constructor threw.
    try {
        pagesLeft = getPageCount();
        _zorImgInfo* info = getInfo();
        // The cast selects the int overload of setParameter, so both resolutions land in IntValue
        // and have to be read back with getParameterAsInt.
        setParameter(ZORIMG_PARAM_X_RESOLUTION, static_cast<int>(info->XResolution));
        setParameter(ZORIMG_PARAM_Y_RESOLUTION, static_cast<int>(info->YResolution));
    } catch (...) {
        setDecoder(nullptr);
        // Library errors are thrown as pointers to zorImgException. The bare throw passes the same
        // pointer on, so the caller still receives the original object and its message.
        throw;
    }
}

// Makes a processor with no source. Calls that go through requireDecoder fail until createDecoder
// or setDecoder supplies a decoder, and pagesLeft stays 0 because neither of them runs commonTail.
zorImgProcessor::zorImgProcessor()
{
    initAttributes();
}

zorImgProcessor::zorImgProcessor(const char* fileName)
{
    // Checked before anything is set up, so a missing name is reported as such and not as an
    // unknown image type.
    if (fileName == nullptr || fileName[0] == 0)
        fail(MSG_NO_FILE_NAME);
    initAttributes();
    imageType = zorImgUtils::getImageType(fileName);
    if (zorImgLogger* log = getLogger())
        log->logInfo("\nSource file name=>%s, Type=>%s", fileName, zorImgUtils::getImageTypeName(imageType));
    createDecoder(imageType, fileName);
    commonTail();
}

// Skips the detection: the given type alone picks the decoder, and a type without one ends in
// MSG_UNSUPPORTED_TYPE.
zorImgProcessor::zorImgProcessor(ZORIMG_IMGTYPE type, const char* fileName)
{
    if (fileName == nullptr || fileName[0] == 0)
        fail(MSG_NO_FILE_NAME);
    initAttributes();
    if (zorImgLogger* log = getLogger())
        log->logInfo("\nSource file name=>%s, Type=>%s", fileName, zorImgUtils::getImageTypeName(type));
    createDecoder(type, fileName);
    commonTail();
}

zorImgProcessor::zorImgProcessor(unsigned char* data, unsigned long length)
{
    if (data == nullptr || length == 0)
        fail(MSG_NO_BUFFER);
    initAttributes();
    imageType = zorImgUtils::getImageType(data, length);
    if (zorImgLogger* log = getLogger())
        log->logInfo("\nMemory Source. Buffer length=>%ld, Type=>%s", static_cast<long>(length),
                     zorImgUtils::getImageTypeName(imageType));
    // The decoder gets the caller's pointer and no copy is made here, which is why the buffer has
    // to stay alive as long as the processor.
    createDecoder(imageType, data, length);
    commonTail();
}

zorImgProcessor::zorImgProcessor(ZORIMG_IMGTYPE type, unsigned char* data, unsigned long length)
{
    if (data == nullptr || length == 0)
        fail(MSG_NO_BUFFER);
    initAttributes();
    if (zorImgLogger* log = getLogger())
        log->logInfo("\nMemory Source. Buffer length=>%ld, Type=>%s", static_cast<long>(length),
                     zorImgUtils::getImageTypeName(type));
    createDecoder(type, data, length);
    commonTail();
}

// Only the record is checked here; data, length and colorTable go to the decoder as they are. The
// decoder follows from info->Type, and raw pixels can be opened through this constructor alone,
// since they carry no header to describe them.
zorImgProcessor::zorImgProcessor(_zorImgInfo* info, unsigned char* data, unsigned long length,
                                 _zorRGBQuad* colorTable)
{
    initAttributes();
    if (info == nullptr) {
        if (zorImgLogger* log = getLogger())
            log->logInfo("\nSource Image information is null.");
        // The decoder is chosen by the record's type: without one there is
        // nothing to build.
        fail(MSG_NO_INFO);
    }
    createDecoder(info, data, length, colorTable);
    commonTail();
}

// Sets up the writing side. No decoder is made, so commonTail is not called and the reading
// methods that need a decoder fail on such a processor.
zorImgProcessor::zorImgProcessor(zorImgIOStream* stream, ZORIMG_ENCODETYPE encodeType)
{
    initAttributes();
    if (zorImgLogger* log = getLogger())
        log->logInfo("\nStream Source. Encode Type=>%s", zorImgUtils::getEncodeTypeName(encodeType));
    outputStream = stream;
    createEncoder(encodeType, stream);
}

// Exists so that a call with a descriptor compiles and then fails with a message naming the
// signature; no object ever results from it.
zorImgProcessor::zorImgProcessor(int)
{
    initAttributes();
    fail(MSG_NOT_IMPLEMENTED, "zorImgProcessor( int iFileDescPar)", "zorImgProcessor");
}

zorImgProcessor::zorImgProcessor(zorImgProcessor*)
{
    initAttributes();
    fail(MSG_NOT_IMPLEMENTED, "zorImgProcessor( pmProcessorPar )", "zorImgProcessor");
}

zorImgProcessor::~zorImgProcessor()
{
    // The processor owns its decoder, encoder and name. Deleting a null pointer does nothing, so
    // unused ones need no test.
    delete decoder;
    delete encoder;
    delete[] name;
    // The stream belongs to the caller, so the pointer is dropped and the stream is not deleted.
    outputStream = nullptr;
}

// ---------------------------------------------------------------------------
// Library lifecycle and shared settings
// ---------------------------------------------------------------------------

void zorImgProcessor::initializeLibrary()
{
    if (bLibraryInitialized)
        return;
    bLibraryInitialized = true;
    zorImgErrorHandler::initialize();
    // setTempPath may have run before the library was initialized. Its folder is freed and
    // replaced by the system's here, so a folder of the caller's own has to be set after
    // initializeLibrary.
    delete[] pcTempPath;
    pcTempPath = zorImgUtils::getSystemTempPath();
    std::memset(globalParameters, 0, sizeof globalParameters);
    // Same positional order as in initAttributes. Texts set before this call go into the global
    // table in place of the defaults.
    const char* texts[INFO_TEXT_COUNT] = {getCopyright(), getProducer(), getCreator(), getKeywords(),
                                          getSubject(),   getAuthor(),   getTitle()};
    zorImgUtils::fillDefaultParamValue(globalParameters, texts);
}

void zorImgProcessor::finalizeLibrary()
{
    if (!bLibraryInitialized)
        return;
    bLibraryInitialized = false;
    // Each pointer is set to null after the delete, so the getters go back to the defaults and a
    // later finalizeLibrary cannot delete the same object twice.
    for (zorString** text : {&pmsProducer, &pmsCreator, &pmsTitle, &pmsSubject, &pmsKeywords, &pmsAuthor,
                             &pmsCopyright}) {
        delete *text;
        *text = nullptr;
    }
    piInputResolutionsRef = nullptr;
    iInputResolutionsCount = -1;
    zorImgErrorHandler::resetLibTIFFHandlers();
    zorImgLogger::setLibraryLogger(nullptr);
    delete[] pcTempPath;
    pcTempPath = nullptr;
}

// Clears state left behind by earlier work: the libtiff handlers, the current exception and the
// two TIFF context arrays. The settings held in this class, such as texts, temporary folder and
// parameters, are not touched.
void zorImgProcessor::resetStaticVariables()
{
    zorImgErrorHandler::resetLibTIFFHandlers();
    zorImgErrorHandler::resetCurrentException();
    resetTIFFContextArray();
    resetTIFFStreamContextArray();
}

void zorImgProcessor::setLogger(zorImgLogger* log)
{
    zorImgLogger::setLibraryLogger(log);
}

zorImgLogger* zorImgProcessor::getLogger()
{
    return zorImgLogger::getLibraryLogger();
}

void zorImgProcessor::setTempPath(const char* path)
{
    pcTempPath = zorImgUtils::setMutator(pcTempPath, path, 1);
    // With no path stored there is nothing to check, and the system folder is not put in its
    // place; getTempPath then returns null.
    if (pcTempPath == nullptr)
        return;
    // The slash is added before the checks, so the path is tested in the same form in which it
    // will later be used.
    zorImgUtils::checkAndAddSlash(pcTempPath);
    if (!zorImgUtils::isPathValid(pcTempPath) || !zorImgUtils::isWritable(pcTempPath)) {
        // A folder that does not exist or cannot be written is dropped without an error. Callers
        // who need to know compare getTempPath with what they passed.
        delete[] pcTempPath;
        pcTempPath = zorImgUtils::getSystemTempPath();
    }
}

void zorImgProcessor::setCopyright(const char* text) { setInfoText(pmsCopyright, text); }
void zorImgProcessor::setProducer(const char* text) { setInfoText(pmsProducer, text); }
void zorImgProcessor::setCreator(const char* text) { setInfoText(pmsCreator, text); }
void zorImgProcessor::setKeywords(const char* text) { setInfoText(pmsKeywords, text); }
void zorImgProcessor::setTitle(const char* text) { setInfoText(pmsTitle, text); }
void zorImgProcessor::setSubject(const char* text) { setInfoText(pmsSubject, text); }
void zorImgProcessor::setAuthor(const char* text) { setInfoText(pmsAuthor, text); }
// The getters may return one of the literals above, so the caller must not free the result.
const char* zorImgProcessor::getCopyright() { return textOr(pmsCopyright, DEFAULT_COPYRIGHT); }
const char* zorImgProcessor::getProducer() { return textOr(pmsProducer, DEFAULT_PRODUCER); }
const char* zorImgProcessor::getCreator() { return textOr(pmsCreator, DEFAULT_CREATOR); }
// This and the three getters below have no text of their own to fall back on and give an empty
// string, never null.
const char* zorImgProcessor::getKeywords() { return textOr(pmsKeywords, ""); }
const char* zorImgProcessor::getTitle() { return textOr(pmsTitle, ""); }
const char* zorImgProcessor::getSubject() { return textOr(pmsSubject, ""); }
const char* zorImgProcessor::getAuthor() { return textOr(pmsAuthor, ""); }

void zorImgProcessor::setExceptionLogLevel(zorImgException::ZORIMG_EXCEP_LOGLEVEL level)
{
    zorImgException::setLogLevel(level);
}

zorImgException::ZORIMG_EXCEP_LOGLEVEL zorImgProcessor::getExceptionLogLevel()
{
    return zorImgException::getLogLevel();
}

const char* zorImgProcessor::getCompressionName(ZORIMG_COMPRESSION compression)
{
    return zorImgUtils::getCompressionName(compression);
}

const char* zorImgProcessor::getImageTypeName(ZORIMG_IMGTYPE type)
{
    return zorImgUtils::getImageTypeName(type);
}

const char* zorImgProcessor::getVersionNr()
{
    return "1.14";
}

const char* zorImgProcessor::getVersion()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank, __TIME__
    // "hh:mm:ss".
    static char version[128];
    // The static buffer starts out zeroed, so the text is built on the first call and later calls
    // return the same buffer, which the caller must not free.
    if (version[0] == 0)
        std::snprintf(version, sizeof version, "%s Version 1.14 [Compiled on %s at %s]", LIBRARY_NAME, __DATE__,
                      __TIME__);
    return version;
}

char* zorImgProcessor::getSubComponentList()
{
    const size_t size = 1024;
    char* list = new char[size]();
    // Each line is four blanks, the name padded to 32 columns, then a colon and the version. This
    // first one takes 4 + 32 + 7 = 43 characters.
    int n = std::snprintf(list, size, "%4s%-32s: V%s\n", "", IOCA_LIBRARY_NAME, IOCA_LIBRARY_VERSION);
    // snprintf returns the length the text would have had, so n can pass the size of the list when
    // a line is cut. The room is then given as 0 and the remaining lines are left out, where a
    // plain subtraction would wrap to a huge unsigned value. After the first line it is 1024 - 43
    // = 981.
    auto room = [&]() { return n >= 0 && static_cast<size_t>(n) < size ? size - static_cast<size_t>(n) : 0; };
    if (room() > 0)
        n += std::snprintf(list + n, room(), "%4s%-32s: %s\n", "", "TIFF Library", TIFFGetVersion());
    if (room() > 0)
        n += std::snprintf(list + n, room(), "%4s%-32s: V%s\n", "", "JPEG Library", "6");
    char kitVersion[64] = {0};
    zorImgCxDecoder::getVersion(kitVersion);
    if (room() > 0)
        std::snprintf(list + n, room(), "%4s%-32s: V%s\n", "", "CxImage Library", kitVersion);
    return list;
}

// Takes ownership of newDecoder and deletes the one held before; null just removes the decoder.
// pagesLeft, readIndex and pageNumber keep their values.
void zorImgProcessor::setDecoder(zorImgDecoder* newDecoder)
{
    // Without this test, setting the decoder already held would delete it and then keep the dead
    // pointer.
    if (newDecoder == decoder)
        return;
    delete decoder;
    decoder = newDecoder;
}

void zorImgProcessor::setName(const char* text)
{
    // The copy is made before the old name is freed, so passing in the result of getName works. It
    // has to be a new[] array, since it is released with delete[].
    char* copy = text != nullptr ? zorString::extractString(text, 0) : nullptr;
    delete[] name;
    name = copy;
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------

zorImgParamValue& zorImgProcessor::cellOf(zorImgParamValue* table, ZORIMG_PARAM id)
{
    // The id is checked before the table is indexed. The result is a reference into the table, so
    // the setters can assign through it.
    checkId(id);
    return table[id];
}

void zorImgProcessor::checkId(ZORIMG_PARAM id)
{
    // Reported with warning severity, unlike the errors thrown by fail, but it is still an
    // exception and ends the call.
    if (id < 0 || id >= ZORIMG_PARAM_COUNT)
        throw new zorImgException(__FILE__, __LINE__, zorImgException::ZORIMG_EXCP_WARNING, MSG_BAD_PARAMETER,
                                  zorImgException::ZORIMG_SEVERITY_WARNING, true, static_cast<int>(id));
}

// The typed getters read one member of the cell and convert nothing. A value has to be read with
// the type it was set with: one stored through the int overload is found by getParameterAsInt.
unsigned char zorImgProcessor::getParameterAsByte(ZORIMG_PARAM id)
{
    return cellOf(parameters, id).ByteValue;
}

int zorImgProcessor::getParameterAsInt(ZORIMG_PARAM id)
{
    return cellOf(parameters, id).IntValue;
}

char* zorImgProcessor::getParameterAsString(ZORIMG_PARAM id)
{
    return cellOf(parameters, id).StringValue;
}

unsigned long zorImgProcessor::getParameterAsLong(ZORIMG_PARAM id)
{
    // The cell holds 64 bits. Where unsigned long has 32, as on Windows, the upper half is lost
    // here.
    return static_cast<unsigned long>(cellOf(parameters, id).LongValue);
}

float zorImgProcessor::getParameterAsFloat(ZORIMG_PARAM id)
{
    return cellOf(parameters, id).FloatValue;
}

void* zorImgProcessor::getParameterAsVoidPointer(ZORIMG_PARAM id)
{
    return cellOf(parameters, id).VoidPointerValue;
}

void zorImgProcessor::setParameter(ZORIMG_PARAM id, const char* value)
{
    trace("setParameter(1)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s, Value=>%s", zorImgUtils::getParameterName(id), value != nullptr ? value : "null");
    // The cell is looked up even for a null value, so that a bad id is still reported. Null then
    // leaves the old text in place, whereas setGlobalParameter clears its cell.
    zorImgParamValue& cell = cellOf(parameters, id);
    if (value != nullptr)
        copyToCell(cell, value);
}

void zorImgProcessor::setParameter(ZORIMG_PARAM id, unsigned char value)
{
    trace("setParameter(2)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s, Value=>0x%2X", zorImgUtils::getParameterName(id), value);
    cellOf(parameters, id).ByteValue = value;
}

void zorImgProcessor::setParameter(ZORIMG_PARAM id, int value)
{
    trace("setParameter(3)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s, Value=>%d", zorImgUtils::getParameterName(id), value);
    // A plain integer literal chooses this overload. A value meant as a byte, float or long needs
    // a cast at the call, or it lands in IntValue.
    cellOf(parameters, id).IntValue = value;
}

void zorImgProcessor::setParameter(ZORIMG_PARAM id, float value)
{
    trace("setParameter(4)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s, Value=>%f", zorImgUtils::getParameterName(id), static_cast<double>(value));
    cellOf(parameters, id).FloatValue = value;
}

void zorImgProcessor::setParameter(ZORIMG_PARAM id, unsigned long value)
{
    trace("setParameter(5)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s, Value=>%ld", zorImgUtils::getParameterName(id), static_cast<long>(value));
    cellOf(parameters, id).LongValue = static_cast<int64_t>(value);
}

// Stores the address only, so the object must live as long as the parameter is used. An unsigned
// char pointer also ends up here, as it does not convert to const char*, and is therefore not
// copied as text.
void zorImgProcessor::setParameter(ZORIMG_PARAM id, void* value)
{
    trace("setParameter(ZORIMG_PARAM, void*)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s< Value=>%p<", zorImgUtils::getParameterName(id), value);
    cellOf(parameters, id).VoidPointerValue = value;
}

unsigned char zorImgProcessor::getGlobalParameterAsByte(ZORIMG_PARAM id)
{
    return cellOf(globalParameters, id).ByteValue;
}

int zorImgProcessor::getGlobalParameterAsInt(ZORIMG_PARAM id)
{
    return cellOf(globalParameters, id).IntValue;
}

char* zorImgProcessor::getGlobalParameterAsString(ZORIMG_PARAM id)
{
    return cellOf(globalParameters, id).StringValue;
}

unsigned long zorImgProcessor::getGlobalParameterAsLong(ZORIMG_PARAM id)
{
    return static_cast<unsigned long>(cellOf(globalParameters, id).LongValue);
}

float zorImgProcessor::getGlobalParameterAsFloat(ZORIMG_PARAM id)
{
    return cellOf(globalParameters, id).FloatValue;
}

void* zorImgProcessor::getGlobalParameterAsVoidPointer(ZORIMG_PARAM id)
{
    return cellOf(globalParameters, id).VoidPointerValue;
}

void zorImgProcessor::setGlobalParameter(ZORIMG_PARAM id, unsigned char value)
{
    trace("setGlobalParameter(ZORIMG_PARAM, byte)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s< Value=>0x%2X<", zorImgUtils::getParameterName(id), value);
    cellOf(globalParameters, id).ByteValue = value;
}

void zorImgProcessor::setGlobalParameter(ZORIMG_PARAM id, const char* value)
{
    trace("setGlobalParameter(ZORIMG_PARAM, char *)");
    zorImgLogger* log = getLogger();
    // Null and empty text both clear the parameter; this differs from setParameter, which ignores
    // null.
    if (value == nullptr || value[0] == 0) {
        if (log != nullptr)
            log->logDebug("\t\tName=>%s< Value=>null<", zorImgUtils::getParameterName(id));
        // Zeroing the first character is enough for the cell to read as empty text; the characters
        // behind it stay as they were.
        cellOf(globalParameters, id).StringValue[0] = 0;
        return;
    }
    if (log != nullptr)
        log->logDebug("\t\tName=>%s< Value=>%s<", zorImgUtils::getParameterName(id), value);
    copyToCell(cellOf(globalParameters, id), value);
}

void zorImgProcessor::setGlobalParameter(ZORIMG_PARAM id, int value)
{
    trace("setGlobalParameter(ZORIMG_PARAM, int)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s< Value=>%d<", zorImgUtils::getParameterName(id), value);
    cellOf(globalParameters, id).IntValue = value;
}

void zorImgProcessor::setGlobalParameter(ZORIMG_PARAM id, float value)
{
    trace("setGlobalParameter(ZORIMG_PARAM, float)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s< Value=>%f<", zorImgUtils::getParameterName(id), static_cast<double>(value));
    cellOf(globalParameters, id).FloatValue = value;
}

void zorImgProcessor::setGlobalParameter(ZORIMG_PARAM id, unsigned long value)
{
    trace("setGlobalParameter(ZORIMG_PARAM, unsigned long)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s< Value=>%ld<", zorImgUtils::getParameterName(id), static_cast<long>(value));
    cellOf(globalParameters, id).LongValue = static_cast<int64_t>(value);
}

void zorImgProcessor::setGlobalParameter(ZORIMG_PARAM id, void* value)
{
    trace("setGlobalParameter(ZORIMG_PARAM, void *)");
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tName=>%s< Value=>%p<", zorImgUtils::getParameterName(id), value);
    cellOf(globalParameters, id).VoidPointerValue = value;
}

// ---------------------------------------------------------------------------
// Decoder selection
// ---------------------------------------------------------------------------

void zorImgProcessor::createDecoder(ZORIMG_IMGTYPE type, const char* fileName)
{
    trace("createDecoder");
    // The new decoder is fully built before setDecoder deletes the old one, so if its constructor
    // throws, the processor keeps the decoder it had.
    switch (type) {
    case ZORIMG_IMGTYPE_DIB: setDecoder(new zorImgDIBDecoder(fileName)); break;
    case ZORIMG_IMGTYPE_JPEG: setDecoder(new zorImgJPEGDecoder(fileName)); break;
    case ZORIMG_IMGTYPE_TIFF: setDecoder(new zorImgTIFFDecoder(fileName)); break;
    case ZORIMG_IMGTYPE_IOCA: setDecoder(new zorImgIOCADecoder(const_cast<char*>(fileName))); break;
    // One decoder class serves these four formats, so the type is passed along to tell it which
    // one to read.
    case ZORIMG_IMGTYPE_BMP:
    case ZORIMG_IMGTYPE_PNG:
    case ZORIMG_IMGTYPE_PCX:
    case ZORIMG_IMGTYPE_GIF: setDecoder(new zorImgCxDecoder(const_cast<char*>(fileName), type)); break;
    // Detection that found no known format also ends here, and so does raw data, which needs an
    // image record.
    default: fail(MSG_UNSUPPORTED_TYPE, "");
    }
}

void zorImgProcessor::createDecoder(ZORIMG_IMGTYPE type, unsigned char* data, unsigned long length)
{
    trace("createDecoder");
    // Same choice as for a file, but the decoders read from the buffer passed in.
    switch (type) {
    case ZORIMG_IMGTYPE_DIB: setDecoder(new zorImgDIBDecoder(data, length)); break;
    case ZORIMG_IMGTYPE_JPEG: setDecoder(new zorImgJPEGDecoder(data, length)); break;
    case ZORIMG_IMGTYPE_TIFF: setDecoder(new zorImgTIFFDecoder(data, length)); break;
    case ZORIMG_IMGTYPE_IOCA: setDecoder(new zorImgIOCADecoder(data, length)); break;
    case ZORIMG_IMGTYPE_BMP:
    case ZORIMG_IMGTYPE_PNG:
    case ZORIMG_IMGTYPE_PCX:
    case ZORIMG_IMGTYPE_GIF: setDecoder(new zorImgCxDecoder(data, length, type)); break;
    default: fail(MSG_UNSUPPORTED_TYPE, "");
    }
}

void zorImgProcessor::createDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length,
                                    _zorRGBQuad* colorTable)
{
    trace("createDecoder");
    if (info == nullptr)
        fail(MSG_NO_INFO);
    // The choice is driven by the record. Raw data is accepted here, IOCA is not, and only the
    // TIFF and raw decoders are given the colour table.
    switch (info->Type) {
    case ZORIMG_IMGTYPE_DIB: setDecoder(new zorImgDIBDecoder(info, data, length)); break;
    case ZORIMG_IMGTYPE_JPEG: setDecoder(new zorImgJPEGDecoder(info, data, length)); break;
    case ZORIMG_IMGTYPE_TIFF: setDecoder(new zorImgTIFFDecoder(info, data, length, colorTable)); break;
    case ZORIMG_IMGTYPE_RAW: setDecoder(new zorImgRawDataDecoder(info, data, length, colorTable)); break;
    case ZORIMG_IMGTYPE_BMP:
    case ZORIMG_IMGTYPE_PNG:
    case ZORIMG_IMGTYPE_PCX:
    case ZORIMG_IMGTYPE_GIF: setDecoder(new zorImgCxDecoder(info, data, length)); break;
    default: fail(MSG_UNSUPPORTED_TYPE, "");
    }
}

// A missing name or file gives ZORIMG_IMGTYPE_UNKNOWN instead of an error. The detecting
// constructors call zorImgUtils::getImageType directly, without asking the imaging kit first, so
// their answer need not agree with this one.
ZORIMG_IMGTYPE zorImgProcessor::getFormat(const char* fileName)
{
    if (fileName == nullptr || !zorImgUtils::isFile(fileName))
        return ZORIMG_IMGTYPE_UNKNOWN;
    // The imaging kit's detection first.
    ZORIMG_IMGTYPE type = zorImgCxDecoder::getFormat(const_cast<char*>(fileName));
    if (type != ZORIMG_IMGTYPE_UNKNOWN)
        return type;
    type = zorImgUtils::getImageType(fileName);
    if (zorImgLogger* log = getLogger()) {
        if (type == ZORIMG_IMGTYPE_UNKNOWN)
            log->logInfo("\nZIL could not detect format for file %s", fileName);
        else
            log->logInfo("\nZIL detected format for file %s is %s", fileName, zorImgUtils::getImageTypeName(type));
    }
    return type;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

zorImgDecoder* zorImgProcessor::requireDecoder()
{
    // Methods that cannot work without a decoder come through here, so an empty or output
    // processor gives a numbered error instead of a null access. fail does not return, so the
    // result is never null.
    if (decoder == nullptr)
        fail(MSG_NO_DECODER, "");
    return decoder;
}

_zorImgInfo* zorImgProcessor::getInfo()
{
    trace("getInfo");
    return requireDecoder()->getInfo();
}

int zorImgProcessor::getPageCount()
{
    trace("getPageCount");
    int count = requireDecoder()->getPageCount();
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tPageCount=>%d", count);
    return count;
}

void zorImgProcessor::setPageNumber(int page)
{
    trace("setPageNumber");
    // Selecting the current page again does not reach the decoder. As pageNumber starts at 0,
    // asking a new processor for page 0 returns at once, even if it has no decoder.
    if (page == pageNumber)
        return;
    requireDecoder();
    pageNumber = page;
    decoder->setPageNumber(page);
    if (zorImgLogger* log = getLogger())
        log->logInfo("\t\tPage Number=>%d", page);
}

// Tests the page that readPageInfo would select next. The usual loop is hasMorePages,
// readPageInfo, readPage: with two pages readIndex goes 0, 1, 2, and page 2 does not exist, so the
// loop ends.
bool zorImgProcessor::hasMorePages()
{
    return decoder != nullptr && decoder->doesPageExist(readIndex);
}

// Moves the decoder to readIndex but does not advance it, so calling this twice gives the same
// page. The advance is made by readPage.
_zorImgInfo* zorImgProcessor::readPageInfo()
{
    setPageNumber(readIndex);
    return getInfo();
}

// Goes to the given page and leaves readIndex alone, so hasMorePages and the next readPageInfo()
// carry on where they were.
_zorImgInfo* zorImgProcessor::readPageInfo(int page)
{
    setPageNumber(page);
    return getInfo();
}

int zorImgProcessor::readPage(_zorImgInfo*, unsigned char** data, unsigned long* length)
{
    // The index moves on before the data is fetched, so a page whose decoder throws counts as
    // read. The data comes from the page the decoder stands on, normally the one chosen by
    // readPageInfo just before; the record argument is not used.
    ++readIndex;
    getEncodedData(data, length);
    return 0;
}

int zorImgProcessor::readPage(_zorImgInfo*, _zorImgDIB** dib)
{
    ++readIndex;
    // Decodes if that has not been done yet. With a null dib the page is still decoded and
    // skipped, and no pointer is handed back.
    _zorImgDIB* bitmap = getDIBData();
    if (dib != nullptr)
        *dib = bitmap;
    return 0;
}

int zorImgProcessor::readPage(_zorImgInfo*, _zorImgBandData** bands)
{
    ++readIndex;
    // The record is the caller's once filled; a decoder failure frees it.
    std::unique_ptr<_zorImgBandData> record(new (std::nothrow) _zorImgBandData());
    if (record == nullptr)
        return -1;
    getEncodedBandData(record.get());
    // release gives up ownership only when there is somewhere to put the pointer; with a null
    // bands the record is freed on return.
    if (bands != nullptr)
        *bands = record.release();
    return 0;
}

int zorImgProcessor::skipPage(int count)
{
    // The decoder is not moved until the next readPageInfo, and the count is not checked:
    // hasMorePages tells whether the new index exists.
    readIndex += count;
    return 0;
}

// readFirst and readNext count with pagesLeft and pageNumber, separately from the readIndex used
// by readPage and skipPage. With three pages, readFirst selects page 0 and leaves 2, two calls of
// readNext select pages 1 and 2 and leave 0, and the next call returns -1.
int zorImgProcessor::readFirst()
{
    trace("readFirst");
    if (pagesLeft < 1)
        return -1;
    requireDecoder();
    pageNumber = 0;
    --pagesLeft;
    // Calls the decoder directly, because setPageNumber would return without doing so when
    // pageNumber is already 0.
    decoder->setPageNumber(0);
    if (zorImgLogger* log = getLogger())
        log->logInfo("\t\tPage Number=>%d", pageNumber);
    return 0;
}

int zorImgProcessor::readNext()
{
    trace("readNext");
    if (pagesLeft < 1)
        return -1;
    requireDecoder();
    // Counts on from the current page, so a setPageNumber in between changes where this continues,
    // while pagesLeft goes on counting calls.
    ++pageNumber;
    --pagesLeft;
    decoder->setPageNumber(pageNumber);
    if (zorImgLogger* log = getLogger())
        log->logInfo("\t\tPage Number=>%d", pageNumber);
    return 0;
}

int zorImgProcessor::readTilePage(unsigned char** data, unsigned long* length, int tile, long page)
{
    // The index is set to the page and not moved past it, so several tiles of one page can be read
    // in turn. The decoder itself is not moved here; its page has to be selected beforehand.
    readIndex = static_cast<int>(page);
    getEncodedTileData(data, length, tile);
    return 0;
}

int zorImgProcessor::readTilePage(_zorImgDIB** dib, int tile, long page)
{
    readIndex = static_cast<int>(page);
    _zorImgDIB* bitmap = getDIBDataForTileImage(tile);
    if (dib != nullptr)
        *dib = bitmap;
    return 0;
}

void zorImgProcessor::getEncodedTileData(unsigned char** data, unsigned long* length, int tile)
{
    trace("getEncodedTileData");
    requireDecoder()->getEncodedTileData(data, length, tile);
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tReturned Encoded Data Length=>%d", length != nullptr ? static_cast<int>(*length) : 0);
}

_zorImgDIB* zorImgProcessor::getDIBDataForTileImage(int tile)
{
    trace("getDIBDataForTileImage");
    // A null buffer means that this tile has not been decoded. It is decoded then, and the second
    // lookup fetches the result, which is still null if no bitmap was made.
    if (requireDecoder()->getDIBBufferForTile(tile) == nullptr)
        decodeTileImage(tile);
    return decoder->getDIBBufferForTile(tile);
}

void zorImgProcessor::decodeTileImage(int tile)
{
    trace("decodeTileImage");
    requireDecoder()->decodeTileImage(parameters, tile);
}

int zorImgProcessor::getSegmentCount()
{
    // The segment methods treat a missing decoder as having no segments, so a loop over
    // hasMoreSegments simply does not start.
    return decoder != nullptr ? decoder->getSegmentCount() : 0;
}

bool zorImgProcessor::hasMoreSegments()
{
    return decoder != nullptr && decoder->hasMoreSegments();
}

void zorImgProcessor::readNextSegment()
{
    if (decoder != nullptr)
        decoder->readNextSegment();
}

void zorImgProcessor::decode()
{
    trace("decode");
    // The processor's own parameter table goes to the decoder, so parameters that affect decoding
    // must be set before the first call that needs the bitmap.
    requireDecoder()->decode(parameters);
    _zorDecodeResults* results = decoder->getDecodeResults();
    // The rest applies to partly decoded images alone: with no results or any other status the
    // bitmap is left as it is, and no message is logged.
    if (results == nullptr || results->Status != 1)
        return;
    // A partly decoded image keeps the rows it got: the header says so.
    if (_zorImgDIB* dib = decoder->getDIBBuffer()) {
        tagBITMAPINFOHEADER* h = dib->Header;
        int64_t rows = results->RowsDecoded;
        // The height is only ever lowered: of 1,000 rows with 640 decoded it becomes 640. A
        // negative count, or one not below the height, changes nothing.
        if (rows >= 0 && rows < h->biHeight)
            h->biHeight = static_cast<int32_t>(rows);
        // Worked out after the height, so that both fields agree: 640 rows of 300 bytes give
        // 192,000.
        h->biSizeImage = static_cast<uint32_t>(h->biHeight) *
                         static_cast<uint32_t>(zorImgDIBUtils::getScanlineSize(h->biWidth, h->biBitCount));
    }
    if (zorImgLogger* log = getLogger())
        if (results->Message[0] != 0)
            log->logInfo("%s", results->Message);
}

void zorImgProcessor::getEncodedData(unsigned char** data, unsigned long* length)
{
    trace("getEncodedData");
    requireDecoder()->getEncodedData(data, length);
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tReturned Encoded Data Length=>%d", length != nullptr ? static_cast<int>(*length) : 0);
}

void zorImgProcessor::getEncodedBandData(_zorImgBandData* bands)
{
    trace("getEncodedBandData");
    requireDecoder()->getEncodedBandData(bands);
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tBand Count=>%d", bands != nullptr ? bands->bandCount : 0);
}

_zorImgDIB* zorImgProcessor::getDIBData()
{
    trace("getDIBData");
    // An existing bitmap is returned without decoding again, so parameters changed after the first
    // decode have no effect on it.
    if (requireDecoder()->getDIBBuffer() == nullptr)
        decode();
    return decoder->getDIBBuffer();
}

unsigned long zorImgProcessor::getDIBDataLength()
{
    trace("getDIBDataLength");
    // The length is that of the decoded bitmap, so the decode is forced first. This call also
    // makes sure that there is a decoder, which is why the next line uses it unchecked.
    getDIBData();
    unsigned long length = decoder->getDIBDataLength();
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tDIBDataLength=>%ld", static_cast<long>(length));
    return length;
}

int zorImgProcessor::readNextLine(unsigned char* line)
{
    trace("readNextLine");
    return requireDecoder()->readNextLine(line);
}

void zorImgProcessor::getColorTable(_zorRGBQuad** table, int* size)
{
    trace("getColorTable");
    requireDecoder()->getColorTable(table, size);
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tColor Table Size=>%d", size != nullptr ? *size : 0);
}

bool zorImgProcessor::hasMask()
{
    trace("hasMask");
    return requireDecoder()->hasMask();
}

_zorImgInfo* zorImgProcessor::getMaskInfo()
{
    trace("getMaskInfo");
    return requireDecoder()->getMaskInfo();
}

void zorImgProcessor::getEncodedMaskData(unsigned char** data, unsigned long* length)
{
    trace("getEncodedMaskData");
    requireDecoder()->getEncodedMaskData(data, length);
    if (zorImgLogger* log = getLogger())
        log->logDebug("\t\tReturned Encoded Image Mask Data Length=>%d",
                      length != nullptr ? static_cast<int>(*length) : 0);
}

_zorImgDIB* zorImgProcessor::getMaskDIBData()
{
    trace("getMaskDIBData");
    // Works like getDIBData for the mask, which has its own buffer and decoding step. The
    // rows-decoded correction in decode is not applied to it.
    if (requireDecoder()->getMaskDIBBuffer() == nullptr)
        decoder->decodeMask(parameters);
    return decoder->getMaskDIBBuffer();
}

int zorImgProcessor::getWidthFromData()
{
    trace("getWidthFromData");
    // Without a decoder the answer is 0 and not an error. The bGetWidthFromData setting is not
    // looked at here, so callers have to test it themselves.
    int width = decoder != nullptr ? decoder->getWidthFromData() : 0;
    if (zorImgLogger* log = getLogger())
        log->logDebug("\tWidthFromData = %d\n", width);
    return width;
}
