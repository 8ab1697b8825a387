#include "zorXPDFEngine.h"

#include <memory>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/poppler-config.h>

#include "zorException.h"

namespace {
zorXPDFErrorHandler currentHandler = nullptr;
void* currentData = nullptr;
bool libraryStarted = false;

void relay(ErrorCategory category, Goffset position, const char* message)
{
    if (currentHandler == nullptr)
        return;
    // The engine's text is the callback's for the call only.
    currentHandler(currentData, category, position >= 0 && position <= 0x7FFFFFFF ? static_cast<int>(position) : -1,
                   const_cast<char*>(message != nullptr ? message : ""));
}

// The annotation hooks of one display: endAnnot of an annotation that was
// drawn follows when the engine asks about the next one, or when the
// display ends.
struct AnnotDecision {
    zorAnnotHooks* hooks;
    Annot* drawn = nullptr;

    void finishDrawn()
    {
        if (drawn != nullptr)
            hooks->endAnnot(drawn);
        drawn = nullptr;
    }
    static bool decide(Annot* annot, void* data)
    {
        auto* self = static_cast<AnnotDecision*>(data);
        self->finishDrawn();
        if (annot == nullptr)
            return false;
        if (self->hooks->startAnnot(annot)) {
            self->drawn = annot;
            return true;
        }
        self->hooks->endAnnot(annot);
        return false;
    }
};
} // namespace

const char* xpdf_getVersion() { return POPPLER_VERSION; }

void xpdf_initializeLibrary()
{
    if (libraryStarted)
        return;
    xpdf_setErrorHandler(nullptr, nullptr);
    libraryStarted = true;
}

void xpdf_finalizeLibrary() { libraryStarted = false; }

zorXPDFErrorHandler xpdf_setErrorHandler(zorXPDFErrorHandler handler, void* data, zorXPDFErrorHandler* previous,
                                         void** previousData)
{
    zorXPDFErrorHandler replaced = currentHandler;
    if (previous != nullptr)
        *previous = currentHandler;
    if (previousData != nullptr)
        *previousData = currentData;
    currentHandler = handler;
    currentData = data;
    setErrorCallback(handler != nullptr ? relay : nullptr);
    return replaced;
}

zorXPDFErrorHandler xpdf_getErrorHandler() { return currentHandler; }

void* xpdf_getErrorHandlerData() { return currentData; }

const char* xpdf_getErrorCategoryName(int category)
{
    static const char* const names[] = {"Syntax Warning",     "Syntax Error",     "Config Error",
                                        "Command Line Error", "I/O Error",        "Permission Error",
                                        "Unimplemented Feature", "Internal Error"};
    return category >= 0 && category < 8 ? names[category] : "";
}

void xpdf_initialize()
{
    if (!globalParams)
        globalParams = std::make_unique<GlobalParams>();
}

void xpdf_displayPages(PDFDoc* document, OutputDev* device, zorAnnotHooks* hooks, int firstPage, int lastPage,
                       double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop, bool printing,
                       bool (*abortCheck)(void*), void* abortCheckData)
{
    if (document == nullptr || device == nullptr)
        return;
    if (hooks == nullptr) {
        document->displayPages(device, firstPage, lastPage, hDPI, vDPI, rotate, useMediaBox, crop, printing,
                               abortCheck, abortCheckData);
        return;
    }
    AnnotDecision decision{hooks};
    try {
        document->displayPages(device, firstPage, lastPage, hDPI, vDPI, rotate, useMediaBox, crop, printing,
                               abortCheck, abortCheckData, AnnotDecision::decide, &decision);
    } catch (...) {
        decision.finishDrawn();
        throw;
    }
    decision.finishDrawn();
}

void xpdf_raiseEngineError(int code, const char* text, const char* place)
{
    throw new zorException(__FILE__, __LINE__, zorException::XPDF_ERROR, zorException::SEVERITY_ERROR, true, code,
                           text != nullptr ? text : "", place);
}

void xpdf_rethrowAsEngineError(const char* text, const char* place)
{
    try {
        throw;
    } catch (zorException*) {
        throw;
    } catch (char*) {
        throw;
    } catch (...) {
    }
    xpdf_raiseEngineError(-1, text, place);
}
