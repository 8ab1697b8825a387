#include "zorSplashOutputDev.h"

#include <poppler/PDFDoc.h>

zorSplashOutputDev::zorSplashOutputDev(SplashColorMode mode, int rowPad, bool reverseVideo,
                                       SplashColorPtr paperColour, bool topDown, bool antiAlias)
    : SplashOutputDev(mode, rowPad, reverseVideo, paperColour, topDown)
{
    // This engine release takes anti-aliasing as two settings, not as an
    // argument of the device.
    setFontAntialias(antiAlias);
    setVectorAntialias(antiAlias);
}

zorSplashOutputDev::~zorSplashOutputDev() = default;

void zorSplashOutputDev::startDoc(PDFDoc* document) { SplashOutputDev::startDoc(document); }

