#include "zorSplashOutputDev.h"

#include <memory>
#include <mutex>

#include <poppler/Error.h>
#include <poppler/GlobalParams.h>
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

namespace {
zorXPDFErrorHandler currentHandler = nullptr;
void* currentData = nullptr;

void relay(ErrorCategory category, Goffset position, const char* message)
{
    if (currentHandler == nullptr)
        return;
    // The engine's text is the callback's for the call only.
    currentHandler(currentData, category, position >= 0 && position <= 0x7FFFFFFF ? static_cast<int>(position) : -1,
                   const_cast<char*>(message != nullptr ? message : ""));
}
} // namespace

void xpdf_setErrorHandler(zorXPDFErrorHandler handler, void* data, zorXPDFErrorHandler* previous,
                          void** previousData)
{
    if (previous != nullptr)
        *previous = currentHandler;
    if (previousData != nullptr)
        *previousData = currentData;
    currentHandler = handler;
    currentData = data;
    setErrorCallback(handler != nullptr ? relay : nullptr);
}

const char* xpdf_getErrorCategoryName(int category)
{
    static const char* const names[] = {"Syntax Warning",     "Syntax Error",     "Config Error",
                                        "Command Line Error", "I/O Error",        "Permission Error",
                                        "Unimplemented Feature", "Internal Error"};
    return category >= 0 && category < 8 ? names[category] : "Unknown";
}

void xpdf_initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
    });
}
