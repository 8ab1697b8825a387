/*
 * Guards, runs and checks the callbacks of the output script. A public call that takes an object
 * answers -1 for null without reaching the script; otherwise its virtual run method is called and
 * the result goes through zorCheckScriptResult. A returned -1 therefore means a missing argument,
 * while a -1 from the script arrives as an exception. The run methods tie a phase to a sub name
 * and, where there is an object, to its parameter type. The settings and kernel stored by
 * initialize serve runInitialize and the getters.
 */
#include "zorVisitorMethodsFactory.h"

#include "vmrsfState.h"
#include "zorScriptResult.h"

int zorVisitorMethodsFactory::initialize(zorIni* s, zorVelmora* k)
{
    // Both pointers are stored before the check because runInitialize takes no arguments and reads
    // them from the members. A call with one of them missing still replaces what the getters
    // answer.
    settings = s;
    kernel = k;
    if (s == nullptr || k == nullptr)
        return -1;
    return zorCheckScriptResult(runInitialize(), "Unable to execute initialize function");
}

int zorVisitorMethodsFactory::finalize()
{
    return zorCheckScriptResult(runFinalize(), "Unable to execute finalize function");
}

int zorVisitorMethodsFactory::getPresentationOrigin()
{
    // Zero passes the check as well: it is the answer without an engine and matches none of the
    // ORIGIN_ codes, which start at 1, so the caller has to deal with it.
    return zorCheckScriptResult(runGetPresentationOrigin(), "Unable to execute getPresentationOrigin function");
}

int zorVisitorMethodsFactory::initializeDoc(zorDocument* document)
{
    if (document == nullptr)
        return -1;
    return zorCheckScriptResult(runInitializeDoc(document), "Unable to execute initializeDoc function");
}

int zorVisitorMethodsFactory::initializePage(zorPage* page)
{
    if (page == nullptr)
        return -1;
    return zorCheckScriptResult(runInitializePage(page), "Unable to execute initializePage function");
}

int zorVisitorMethodsFactory::writeText(zorTextObject* text)
{
    if (text == nullptr)
        return -1;
    return zorCheckScriptResult(runWriteText(text), "Unable to execute writeText function");
}

int zorVisitorMethodsFactory::writeLine(zorLineObject* line)
{
    if (line == nullptr)
        return -1;
    return zorCheckScriptResult(runWriteLine(line), "Unable to execute writeLine function");
}

int zorVisitorMethodsFactory::writeImage(zorImageObject* image)
{
    if (image == nullptr)
        return -1;
    return zorCheckScriptResult(runWriteImage(image), "Unable to execute writeImage function");
}

int zorVisitorMethodsFactory::writeVector(zorAreaObject* area)
{
    if (area == nullptr)
        return -1;
    return zorCheckScriptResult(runWriteVector(area), "Unable to execute writeVector function");
}

int zorVisitorMethodsFactory::writeBarcode(zorBarcodeObject* barcode)
{
    if (barcode == nullptr)
        return -1;
    return zorCheckScriptResult(runWriteBarcode(barcode), "Unable to execute writeBarcode function");
}

int zorVisitorMethodsFactory::finalizePage()
{
    return zorCheckScriptResult(runFinalizePage(), "Unable to execute finalizePage function");
}

int zorVisitorMethodsFactory::finalizeDoc()
{
    return zorCheckScriptResult(runFinalizeDoc(), "Unable to execute finalizeDoc function");
}

int zorVisitorMethodsFactory::runInitialize()
{
    // Two objects are handed over here, so this goes through callInitialize, where the other run
    // methods use callInPhase with one object or none.
    return callInitialize(settings, kernel);
}

int zorVisitorMethodsFactory::runFinalize()
{
    return callInPhase(VMRSF_PHASE_FINALIZE, "finalize", nullptr);
}

int zorVisitorMethodsFactory::runGetPresentationOrigin()
{
    return callInPhase(VMRSF_PHASE_GET_PRESENTATION_ORIGIN, "getPresentationOrigin", nullptr);
}

int zorVisitorMethodsFactory::runInitializeDoc(zorDocument* document)
{
    return callInPhase(VMRSF_PHASE_INITIALIZE_DOC, "initializeDoc", zorInterpreterParameter::PARAM_DOCUMENT, document);
}

int zorVisitorMethodsFactory::runInitializePage(zorPage* page)
{
    // The pointer already has the static type zorPage, which is what the page package takes the
    // object as, so the cast made for the input side's page classes is not needed.
    return callInPhase(VMRSF_PHASE_INITIALIZE_PAGE, "initializePage", zorInterpreterParameter::PARAM_PAGE, page);
}

int zorVisitorMethodsFactory::runWriteText(zorTextObject* text)
{
    return callInPhase(VMRSF_PHASE_WRITE_TEXT, "writeText", zorInterpreterParameter::PARAM_TEXT, text);
}

int zorVisitorMethodsFactory::runWriteLine(zorLineObject* line)
{
    return callInPhase(VMRSF_PHASE_WRITE_LINE, "writeLine", zorInterpreterParameter::PARAM_LINE, line);
}

int zorVisitorMethodsFactory::runWriteImage(zorImageObject* image)
{
    return callInPhase(VMRSF_PHASE_WRITE_IMAGE, "writeImage", zorInterpreterParameter::PARAM_IMAGE, image);
}

int zorVisitorMethodsFactory::runWriteVector(zorAreaObject* area)
{
    // An area object travels as PARAM_VECTOR. Phase, sub name and parameter type have to be
    // changed together.
    return callInPhase(VMRSF_PHASE_WRITE_VECTOR, "writeVector", zorInterpreterParameter::PARAM_VECTOR, area);
}

int zorVisitorMethodsFactory::runWriteBarcode(zorBarcodeObject* barcode)
{
    return callInPhase(VMRSF_PHASE_WRITE_BARCODE, "writeBarcode", zorInterpreterParameter::PARAM_BARCODE, barcode);
}

int zorVisitorMethodsFactory::runFinalizePage()
{
    return callInPhase(VMRSF_PHASE_FINALIZE_PAGE, "finalizePage", nullptr);
}

int zorVisitorMethodsFactory::runFinalizeDoc()
{
    return callInPhase(VMRSF_PHASE_FINALIZE_DOC, "finalizeDoc", nullptr);
}
