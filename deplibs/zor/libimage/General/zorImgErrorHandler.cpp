/*
 * Library callbacks end here, and what they report is kept for the calling thread until the code
 * that made the library call asks for it. An error becomes one pending zorImgException, to which
 * assertCall later adds the call's context before throwing it. The per-handle TIFF error and
 * warning callbacks act only while bTIFFHandlersActive is set, so a TIFF operation opens that
 * window, calls the library and then runs assertLibTIFFCall or checkLibTIFFCall. JPEG errors leave
 * their library by longjmp, and assertLibJPEGCall raises them. Warnings go to the logger and row
 * length problems into the scan-line record; neither makes an exception pending.
 */
#include "zorImgErrorHandler.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "zorImgException.h"
#include "zorImgLogger.h"

thread_local zorImgException* zorImgErrorHandler::pmCurrentException = nullptr;
thread_local unsigned zorImgErrorHandler::uiLine = 0;
thread_local unsigned zorImgErrorHandler::uiActualWidth = 0;
thread_local unsigned zorImgErrorHandler::uiExpected = 0;
thread_local bool zorImgErrorHandler::bTIFFHandlersActive = false;

namespace {
// Drops the leading pointer, for which the static member has no parameter, so that the signature
// fits the handler table.
void badLength(void*, TIFF* tif, const char* module, uint32_t row, uint32_t actualWidth, uint32_t expectedWidth)
{
    zorImgErrorHandler::libTIFF_ScanlineBadLength(tif, module, row, actualWidth, expectedWidth);
}

void prematureEOF(void*, TIFF* tif, const char* module, uint32_t row, uint32_t actualWidth)
{
    zorImgErrorHandler::libTIFF_ScanlinePrematureEOF(tif, module, row, actualWidth);
}

const zorTIFFHandlers handlers = {zorImgErrorHandler::libTIFF_ErrorExtR, zorImgErrorHandler::libTIFF_WarningExtR,
                                  badLength, prematureEOF, nullptr};

// A cleared record looks like a report for row 0 with width 0, so uiLine alone cannot tell whether
// row 0 had a problem.
void clearScanlineRecord()
{
    zorImgErrorHandler::uiLine = 0;
    zorImgErrorHandler::uiActualWidth = 0;
    zorImgErrorHandler::uiExpected = 0;
}

// Appends to a bounded text; a longer text is cut.
void appendf(char* text, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void appendf(char* text, size_t size, const char* format, ...)
{
    size_t used = std::strlen(text);
    // One byte stays reserved for the terminator: with size 512 and 500 characters used, up to 11
    // more are written; with 511 used, none.
    if (used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, size - used, format, args);
    va_end(args);
}
} // namespace

// bTIFFHandlersActive is not touched, so a window that is open stays open.
void zorImgErrorHandler::initialize()
{
    pmCurrentException = nullptr;
    clearScanlineRecord();
}

void zorImgErrorHandler::setCurrentException(zorImgException* e)
{
    if (e == nullptr)
        return;
    // The slot owns its exception until assertCall hands it to the catcher, so a replaced one has
    // to be freed here.
    delete pmCurrentException;
    pmCurrentException = e;
}

const zorTIFFHandlers* zorImgErrorHandler::tiffHandlers()
{
    return &handlers;
}

void zorImgErrorHandler::setLibTIFFHandlers()
{
    bTIFFHandlersActive = true;
    clearScanlineRecord();
}

void zorImgErrorHandler::resetLibTIFFHandlers()
{
    bTIFFHandlersActive = false;
    clearScanlineRecord();
}

void zorImgErrorHandler::libTIFFMessage(const char* module, const char* format, va_list args, char* text,
                                        size_t size, const char* fileName, int cause)
{
    char message[LIB_MESSAGE_SIZE] = {0};
    // Two bytes are held back for the ".\n" appended below: 509 characters, those 2 and the
    // terminator fill the 512 bytes exactly.
    if (format != nullptr)
        std::vsnprintf(message, sizeof message - 2, format, args);
    // The first line says what failed, in which file and why; the lines
    // after it keep libtiff's own module and text.
    std::string first = message;
    if (fileName != nullptr && *fileName != '\0')
        first += std::string(" in ") + fileName;
    if (cause != 0)
        first += std::string(": ") + std::strerror(cause);
    std::strcat(message, ".\n");
    // first was copied before the full stop was added, so the format supplies one: "Write error at
    // row 5", file a.tif and cause text "disk full" give "Write error at row 5 in a.tif: disk
    // full." as the first line.
    std::snprintf(text, size, "%s.\nFile Name: %s\nLibTiffMsg: %s", first.c_str(), module != nullptr ? module : "",
                  message);
}

void zorImgErrorHandler::libTIFF_Error(const char* module, const char* format, va_list args)
{
    libTIFF_Error(module, format, args, nullptr, 0);
}

void zorImgErrorHandler::libTIFF_Error(const char* module, const char* format, va_list args, const char* fileName,
                                       int cause)
{
    if (pmCurrentException != nullptr)
        return; // the first error of a call wins
    char text[LIB_TEXT_SIZE];
    libTIFFMessage(module, format, args, text, sizeof text, fileName, cause);
    // The text is passed as an argument and not as the format, so percent signs in it are not
    // interpreted. Creating the exception also logs it if there is a logger, before assertCall has
    // added the context.
    pmCurrentException = new zorImgException(__FILE__, __LINE__, MSG_TIFF_LIBRARY,
                                             zorImgException::ZORIMG_SEVERITY_ERROR, true, text);
}

// Does not look at bTIFFHandlersActive: the error becomes pending even outside the window.
void zorImgErrorHandler::libTIFF_ErrorExt(thandle_t, const char* module, const char* format, va_list args)
{
    libTIFF_Error(module, format, args);
}

int zorImgErrorHandler::libTIFF_ErrorExtR(TIFF* tif, void*, const char* module, const char* format, va_list args)
{
    // A failed write leaves its cause in errno (the disk is full, the file
    // too large); other errors are the data's and have none.
    const int cause = errno;
    if (!bTIFFHandlersActive)
        return 0;
    // Leaving out the first letter lets both "Write error" and "write error" match. For other
    // messages errno may be left over from an unrelated call, so 0 is passed and no cause is
    // added.
    const bool writing = format != nullptr && (std::strstr(format, "rite error") != nullptr ||
                                               std::strstr(format, "Error writing") != nullptr);
    libTIFF_Error(module, format, args, tif != nullptr ? TIFFFileName(tif) : nullptr, writing ? cause : 0);
    return 1;
}

int zorImgErrorHandler::libTIFF_WarningExtR(TIFF*, void*, const char* module, const char* format, va_list args)
{
    if (!bTIFFHandlersActive)
        return 0;
    libTIFF_Warning(module, format, args);
    return 1;
}

void zorImgErrorHandler::libTIFF_Warning(const char* module, const char* format, va_list args)
{
    // Without a logger the warning is dropped before any formatting.
    zorImgLogger* logger = zorImgLogger::getLibraryLogger();
    if (logger == nullptr)
        return;
    char text[LIB_TEXT_SIZE];
    libTIFFMessage(module, format, args, text, sizeof text, nullptr, 0);
    logger->logWarn("%s", text);
}

void zorImgErrorHandler::libTIFF_WarningExt(thandle_t, const char* module, const char* format, va_list args)
{
    libTIFF_Warning(module, format, args);
}

// Logs and records without testing the window flag. A later report overwrites the record, so only
// the last bad row can be read.
void zorImgErrorHandler::libTIFF_ScanlineBadLength(TIFF*, const char* module, uint32_t row, uint32_t actualWidth,
                                                   uint32_t expectedWidth)
{
    if (zorImgLogger* logger = zorImgLogger::getLibraryLogger())
        logger->logInfo("TIFF Library: BadLength: Module=%s Scanline=%d ActualWidth=%d ExpectedWidth=%d",
                        module != nullptr ? module : "", static_cast<int>(row), static_cast<int>(actualWidth),
                        static_cast<int>(expectedWidth));
    uiLine = row;
    uiActualWidth = actualWidth;
    uiExpected = expectedWidth;
    // The handle keeps its width: changing it while its rows are decoded
    // would resize the rows under the codec. The caller reads the record.
}

// uiExpected keeps its value, which is 0 unless a bad length was reported since the last clearing.
void zorImgErrorHandler::libTIFF_ScanlinePrematureEOF(TIFF*, const char* module, uint32_t row, uint32_t actualWidth)
{
    if (zorImgLogger* logger = zorImgLogger::getLibraryLogger())
        logger->logInfo("TIFF Library: Premature EOF: Module=%s Scanline=%d ActualWidth=%d",
                        module != nullptr ? module : "", static_cast<int>(row), static_cast<int>(actualWidth));
    uiLine = row;
    uiActualWidth = actualWidth;
}

void zorImgErrorHandler::libJPEG_ErrorExit(j_common_ptr cinfo)
{
    // A second error keeps the first exception but still takes the jump below.
    if (pmCurrentException == nullptr) {
        char message[JMSG_LENGTH_MAX] = {0};
        (*cinfo->err->format_message)(cinfo, message);
        pmCurrentException = new zorImgException(__FILE__, __LINE__, MSG_JPEG_LIBRARY,
                                                 zorImgException::ZORIMG_SEVERITY_ERROR, true, message);
    }
    // The JPEG library must not continue after an error exit.
    std::longjmp(reinterpret_cast<zorImgJPEGErrorMgr*>(cinfo->err)->jump, 1);
}

void zorImgErrorHandler::assertCall(const char* library, const char* className, const char* function, int rc)
{
    // rc is only printed in the context: without a pending exception the call returns, even when
    // rc reports a failure.
    if (pmCurrentException == nullptr)
        return;
    char context[CONTEXT_SIZE] = {0};
    appendf(context, sizeof context, "(Lib: %s", library != nullptr ? library : "");
    if (function != nullptr)
        appendf(context, sizeof context, ", Function: %s", function);
    if (className != nullptr)
        appendf(context, sizeof context, ", Class: %s", className);
    if (rc != 0)
        appendf(context, sizeof context, ", rc=%d", rc);
    // The closing parenthesis stays even when the context was cut.
    size_t used = std::strlen(context);
    // A full context has 511 characters: used becomes 510, so the parenthesis replaces the last
    // character and the terminator goes to index 511.
    if (used + 1 >= sizeof context)
        used = sizeof context - 2;
    context[used] = ')';
    context[used + 1] = '\0';
    zorImgException* e = pmCurrentException;
    e->appendExceptionMessage(context);
    // The slot is emptied before the throw because the catcher deletes the exception; a pointer
    // left here would be thrown again by the next check.
    pmCurrentException = nullptr;
    throw e;
}

void zorImgErrorHandler::assertLibTIFFCall(const char* className, const char* function, int rc)
{
    // The window closes first because assertCall may throw. This also clears the scan-line record,
    // so a caller that needs the row or widths must read them before this check.
    resetLibTIFFHandlers();
    assertCall("LibTIFF", className, function, rc);
}

void zorImgErrorHandler::checkLibTIFFCall(const char* className, const char* function, int rc)
{
    assertLibTIFFCall(className, function, rc);
    // Reached only when nothing was pending; after a throw the window stays closed.
    setLibTIFFHandlers();
}

void zorImgErrorHandler::assertLibJPEGCall(const char* className, const char* function, int rc)
{
    assertCall("LibJPEG", className, function, rc);
}
