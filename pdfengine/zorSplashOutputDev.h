// zorSplashOutputDev: the PDF engine's Splash rasteriser as the page
// renderer uses it, and the engine's error callback with room for user
// data. Everything of the engine the rest of the system calls goes through
// here, so that an engine release changes this folder only.
#ifndef ZORSPLASHOUTPUTDEV_H
#define ZORSPLASHOUTPUTDEV_H

#include <poppler/SplashOutputDev.h>

class PDFDoc;
class zorLogStream;

class zorSplashOutputDev : public SplashOutputDev {
public:
    // Rows padded to rowPad bytes; the paper colour is copied.
    zorSplashOutputDev(SplashColorMode mode, int rowPad, bool reverseVideo, SplashColorPtr paperColour, bool topDown,
                       bool antiAlias);
    ~zorSplashOutputDev() override;
    zorSplashOutputDev(const zorSplashOutputDev&) = delete;
    zorSplashOutputDev& operator=(const zorSplashOutputDev&) = delete;

    void setLogStreamReference(zorLogStream* log) { logStream = log; }
    zorLogStream* getLogStreamReference() const { return logStream; }
    // Makes the font engine for the document.
    void startDoc(PDFDoc* document);

private:
    zorLogStream* logStream = nullptr;
};

// An error or warning of the engine: category (0 syntax warning to 7
// internal error), a code (the file offset it was found at, -1 when none)
// and its text.
typedef void (*zorXPDFErrorHandler)(void* data, ErrorCategory category, int code, char* message);

// Installs handler with data for every later engine message (null: the
// engine's own printing); the handler and data it replaces go to the
// out-parameters when given. The engine keeps one callback for the process.
void xpdf_setErrorHandler(zorXPDFErrorHandler handler, void* data, zorXPDFErrorHandler* previous = nullptr,
                          void** previousData = nullptr);
// "Syntax Warning" ... "Internal Error"; "Unknown" outside 0 to 7.
const char* xpdf_getErrorCategoryName(int category);
// The engine's global parameters, made once before the first document.
void xpdf_initialize();

#endif
