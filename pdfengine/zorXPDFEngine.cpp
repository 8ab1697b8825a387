#include "zorXPDFEngine.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <memory>

#include <poppler/Annot.h>
#include <poppler/Form.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/poppler-config.h>

#include "zorException.h"
#include "zorWatchdog.h"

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

// ================================================================ page budget

namespace {
double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

zorPageBudget::zorPageBudget(long pageNumber, long maxOperations, long maxSeconds, bool (*also)(void*),
                             void* alsoData)
    : maxOperations(maxOperations), maxSeconds(maxSeconds), startSeconds(nowSeconds()), also(also), alsoData(alsoData)
{
    zorWatchdog::beginPage(pageNumber, maxSeconds);
}

zorPageBudget::~zorPageBudget()
{
    zorWatchdog::endPage();
}

bool zorPageBudget::timeUp()
{
    if (exceeded == 0 && zorWatchdog::isTripped())
        exceeded = 3;
    if (exceeded == 0 && maxSeconds > 0 && nowSeconds() - startSeconds > static_cast<double>(maxSeconds))
        exceeded = 2;
    return exceeded != 0;
}

bool zorPageBudget::spend(long count)
{
    if (exceeded != 0)
        return false;
    operations += count;
    if (maxOperations > 0 && operations > maxOperations) {
        exceeded = 1;
        return false;
    }
    if (!zorWatchdog::spendOperations(count)) {
        exceeded = 3;
        return false;
    }
    // The clock is read now and then: the engine's abort check reads it too.
    sinceClock += count;
    if (sinceClock >= 4096) {
        sinceClock = 0;
        return !timeUp();
    }
    return true;
}

bool zorPageBudget::abortCheck(void* data)
{
    auto* budget = static_cast<zorPageBudget*>(data);
    if (budget == nullptr)
        return false;
    if (budget->also != nullptr && budget->also(budget->alsoData))
        return true;
    return budget->timeUp();
}

void zorPageBudget::raise(long pageNumber) const
{
    zorWatchdog::check();
    zorWatchdog::noteLimitMet();
    const bool seconds = exceeded == 2;
    throw new zorException(__FILE__, __LINE__, zorException::PDF_PAGE_LIMIT, zorException::SEVERITY_ERROR, true,
                           pageNumber, seconds ? maxSeconds : maxOperations,
                           seconds ? "seconds" : "drawing operations",
                           seconds ? "PDFInputPageSeconds" : "PDFInputPageOperations");
}

// ================================================================ annotations

namespace {
// The size before the last "Tf" of a default appearance ("/Helv 12 Tf 0 g"):
// 0 sizes the text to the box; a negative or missing one is no size, and the
// engine's layout of a text in it does not end for some fonts. A text
// without "Tf" takes the engine's own size.
bool isTextSizeUsable(const std::string& appearance)
{
    const size_t tf = appearance.rfind("Tf");
    if (tf == std::string::npos)
        return true;
    const char* const blanks = " \t\r\n";
    const size_t end = tf == 0 ? std::string::npos : appearance.find_last_not_of(blanks, tf - 1);
    if (end == std::string::npos)
        return false;
    const size_t before = appearance.find_last_of(blanks, end);
    const std::string size = appearance.substr(before == std::string::npos ? 0 : before + 1,
                                               end - (before == std::string::npos ? 0 : before + 1) + 1);
    char* stop = nullptr;
    const double points = strtod(size.c_str(), &stop);
    return stop != size.c_str() && *stop == '\0' && std::isfinite(points) && points >= 0;
}
} // namespace

bool xpdf_isAnnotDrawable(Annot* annot)
{
    if (annot == nullptr || annot->getType() != Annot::typeWidget)
        return true;
    auto* widget = static_cast<AnnotWidget*>(annot);
    // The engine makes the appearance of a form field's widget when it has
    // none, or when the form asks for new ones.
    PDFDoc* document = annot->getDoc();
    Form* form = document != nullptr && document->getCatalog() != nullptr ? document->getCatalog()->getForm() : nullptr;
    FormWidget* field = form != nullptr ? form->findWidgetByRef(annot->getRef()) : nullptr;
    if (field == nullptr || (field->getType() != formText && field->getType() != formChoice))
        return true;
    if (!annot->getAppearance().isNull() && !form->getNeedAppearances())
        return true;
    // The field's text size (its default appearance's, else the form's).
    const GooString* appearance = field->getField() != nullptr ? field->getField()->getDefaultAppearance() : nullptr;
    if (appearance == nullptr)
        appearance = form->getDefaultAppearance();
    if (appearance != nullptr && !isTextSizeUsable(appearance->toStr()))
        return false;
    double x1, y1, x2, y2;
    annot->getRect(&x1, &y1, &x2, &y2);
    double width = x2 - x1, height = y2 - y1;
    if (width < 0)
        width = -width;
    if (height < 0)
        height = -height;
    AnnotAppearanceCharacs* characs = widget->getAppearCharacs();
    if (characs != nullptr && (characs->getRotation() == 90 || characs->getRotation() == 270))
        std::swap(width, height);
    AnnotBorder* border = annot->getBorder();
    const double line = border != nullptr ? border->getWidth() : 0;
    // The engine keeps two points of padding inside the border on each side.
    const double room = 2 * line + 4;
    return std::isfinite(width) && std::isfinite(height) && std::isfinite(room) && width - room >= 1 &&
           height - room >= 1;
}

bool xpdf_decideAnnot(Annot* annot, void*) { return xpdf_isAnnotDrawable(annot); }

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
