// zorXPDFEngine: the PDF engine's process-wide error callback with room for
// user data, the engine's global parameters made on demand, and the page
// display with per-annotation hooks for our output devices.
#ifndef ZORXPDFENGINE_H
#define ZORXPDFENGINE_H

#include <poppler/Error.h>

#include "zorXPDF.h"

class Annot;
class OutputDev;
class PDFDoc;

// An error or warning of the engine: category (0 syntax warning to 7
// internal error), a code (the file offset it was found at, -1 when none)
// and its text.
typedef void (*zorXPDFErrorHandler)(void* data, ErrorCategory category, int code, char* message);

// Installs handler with data for every later engine message (null: the
// engine's own printing) and returns the handler it replaces; the replaced
// data go to previousData when given. The engine keeps one callback for the
// process, so every user restores the one it replaced.
zorXPDFErrorHandler xpdf_setErrorHandler(zorXPDFErrorHandler handler, void* data,
                                         zorXPDFErrorHandler* previous = nullptr, void** previousData = nullptr);
zorXPDFErrorHandler xpdf_getErrorHandler();
void* xpdf_getErrorHandlerData();

// The engine's global parameters with their defaults, made when none
// exist (a document parser's run makes its own, read from its file).
void xpdf_initialize();

// What an output device of ours decides per annotation: startAnnot answers
// whether the annotation is drawn; endAnnot follows every annotation
// asked about, drawn or not. The defaults draw every annotation.
class zorAnnotHooks {
public:
    virtual ~zorAnnotHooks() = default;
    virtual bool startAnnot(Annot*) { return true; }
    virtual void endAnnot(Annot*) {}
};

// PDFDoc::displayPages with the device's annotation hooks (null: every
// annotation drawn).
void xpdf_displayPages(PDFDoc* document, OutputDev* device, zorAnnotHooks* hooks, int firstPage, int lastPage,
                       double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop, bool printing,
                       bool (*abortCheck)(void*), void* abortCheckData);

// Throws error 231 of the engine with its code, text (null: the empty
// text) and the place it was found at.
[[noreturn]] void xpdf_raiseEngineError(int code, const char* text, const char* place);
// Inside a catch block: error 231 and texts thrown as char* pass on; any
// other failure becomes error 231 with code -1, the text and the place.
[[noreturn]] void xpdf_rethrowAsEngineError(const char* text, const char* place);

#endif
