// zorImgErrorHandler: turns the error callbacks of the TIFF and JPEG
// libraries into one pending zorImgException, which the calling code raises
// at its check right after the library call, and records the last scan-line
// length problem the TIFF library reported. The TIFF handlers travel with
// each handle (tiffHandlers, given to the openers) and the state is the
// calling thread's, so conversions side by side keep their own messages and
// the library's process-wide handlers are never changed.
#ifndef ZORIMGERRORHANDLER_H
#define ZORIMGERRORHANDLER_H

#include <csetjmp>
#include <cstdarg>
#include <cstdio>

#include <jpeglib.h>
#include <tiffio.h>

#include "zorTIFFAdditions.h"

class zorImgException;

// The JPEG error manager of the library's codecs. libJPEG_ErrorExit never
// returns into the JPEG library: it leaves the exception pending and jumps
// back to jump, which the caller set with setjmp before its library call;
// the caller then raises the exception with assertLibJPEGCall and destroys
// its JPEG object.
struct zorImgJPEGErrorMgr {
    jpeg_error_mgr pub; // first, so the library's pointer is this record's
    jmp_buf jump;
};

class zorImgErrorHandler {
public:
    enum {
        LIB_MESSAGE_SIZE = 512,   // the library's own message
        LIB_TEXT_SIZE = 1024,     // the text placed into message 20
        CONTEXT_SIZE = 512        // the call context appended at the check
    };

    // Forgets the pending exception (without freeing it), empties the
    // handler slots and clears the scan-line record.
    static void initialize();

    // Deletes the pending exception, then makes e pending (nothing for null).
    static void setCurrentException(zorImgException* e);
    static zorImgException* getCurrentException() { return pmCurrentException; }
    // Forgets the pending exception without deleting it.
    static void resetCurrentException() { pmCurrentException = nullptr; }

    static void setLine(unsigned line) { uiLine = line; }
    static void setActualWidth(unsigned width) { uiActualWidth = width; }
    static void setExpected(unsigned width) { uiExpected = width; }
    static unsigned getLine() { return uiLine; }
    static unsigned getActualWidth() { return uiActualWidth; }
    static unsigned getExpected() { return uiExpected; }

    // The handlers every TIFF handle of this library is opened with.
    static const zorTIFFHandlers* tiffHandlers();
    // Opens and closes the calling thread's window in which the handles'
    // reports become this library's (a pending exception, logged warnings);
    // outside it they go to the TIFF library's process-wide handlers, which
    // this library never changes. Both clear the scan-line record.
    static void setLibTIFFHandlers();
    static void resetLibTIFFHandlers();

    static void libTIFF_Error(const char* module, const char* format, va_list args);
    static void libTIFF_Warning(const char* module, const char* format, va_list args);
    static void libTIFF_ErrorExt(thandle_t clientData, const char* module, const char* format, va_list args);
    static void libTIFF_WarningExt(thandle_t clientData, const char* module, const char* format, va_list args);
    // The per-handle forms: 1 (handled) inside the thread's window, else 0.
    static int libTIFF_ErrorExtR(TIFF* tif, void* userData, const char* module, const char* format, va_list args);
    static int libTIFF_WarningExtR(TIFF* tif, void* userData, const char* module, const char* format, va_list args);
    // Records the row and widths; the handle is left as it is.
    static void libTIFF_ScanlineBadLength(TIFF* tif, const char* module, uint32_t row, uint32_t actualWidth,
                                          uint32_t expectedWidth);
    static void libTIFF_ScanlinePrematureEOF(TIFF* tif, const char* module, uint32_t row, uint32_t actualWidth);
    // The error exit of zorImgJPEGErrorMgr.
    static void libJPEG_ErrorExit(j_common_ptr cinfo);

    // When an exception is pending: appends the call's context to its
    // message and throws it. Returns when none is pending.
    static void assertCall(const char* library, const char* className, const char* function, int rc);
    static void assertLibTIFFCall(const char* className, const char* function, int rc);
    // assertLibTIFFCall, then the handlers installed again for the
    // operation's next library calls.
    static void checkLibTIFFCall(const char* className, const char* function, int rc);
    static void assertLibJPEGCall(const char* className, const char* function, int rc);

    static thread_local zorImgException* pmCurrentException;
    static thread_local unsigned uiLine;
    static thread_local unsigned uiActualWidth;
    static thread_local unsigned uiExpected;
    static thread_local bool bTIFFHandlersActive;

private:
    // "<message>[ in <file>][: <cause>]." on the first line, then
    // "File Name: <module>" and "LibTiffMsg: <message>." on the next.
    static void libTIFFMessage(const char* module, const char* format, va_list args, char* text, size_t size,
                               const char* fileName, int cause);
    static void libTIFF_Error(const char* module, const char* format, va_list args, const char* fileName, int cause);
};

// Brackets an operation's TIFF calls (setLibTIFFHandlers and
// resetLibTIFFHandlers), also when it ends by an exception.
class zorImgTIFFHandlerScope {
public:
    zorImgTIFFHandlerScope() { zorImgErrorHandler::setLibTIFFHandlers(); }
    ~zorImgTIFFHandlerScope() { zorImgErrorHandler::resetLibTIFFHandlers(); }
    zorImgTIFFHandlerScope(const zorImgTIFFHandlerScope&) = delete;
    zorImgTIFFHandlerScope& operator=(const zorImgTIFFHandlerScope&) = delete;
};

#endif
