// zorSplashOutputDev: the PDF engine's Splash rasteriser as the page
// renderer uses it. Everything of the engine the rest of the system calls
// goes through this folder, so that an engine release changes it only.
#ifndef ZORSPLASHOUTPUTDEV_H
#define ZORSPLASHOUTPUTDEV_H

#include <poppler/SplashOutputDev.h>

#include "zorXPDFEngine.h"

class PDFDoc;
class zorLogStream;

// Its annotation hooks keep the engine's default: every annotation drawn.
class zorSplashOutputDev : public SplashOutputDev, public zorAnnotHooks {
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

#endif
