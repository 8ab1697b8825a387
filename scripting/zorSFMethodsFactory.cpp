#include "zorSFMethodsFactory.h"

#include <cstdio>

#include "vmrsfState.h"
#include "zorException.h"
#include "zorIPSLPDPage.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zorScriptResult.h"

int zorSFMethodsFactory::initialize(zorIni* settings, zorVelmora* kernel)
{
    if (settings == nullptr || kernel == nullptr)
        return -1;
    // A relative path the script sets is taken like one read from the INI
    // file: against the INI file's folder.
    settings->setPathsUpdatedFlag(0);
    pagesAnswered = 0;
    pagesDropped = 0;
    int rc = zorCheckScriptResult(runInitialize(settings, kernel), "Unable to execute initialize function");
    if (settings->getPathsUpdatedFlag() != 0)
        settings->updatePathsWithIniBasePath(settings->getPathsUpdatedFlag());
    return rc;
}

int zorSFMethodsFactory::initializeDoc(zorDocument* document)
{
    if (document == nullptr)
        return -1;
    return zorCheckScriptResult(runInitializeDoc(document), "Unable to execute initializeDoc function");
}

int zorSFMethodsFactory::isNewPage(const unsigned char* data, long length)
{
    if (data == nullptr || length <= 0)
        return -1;
    return zorCheckScriptResult(runIsNewPage(data, length), "Unable to execute isNewPage with line data function");
}

int zorSFMethodsFactory::initializePage(zorPtocaPage* page)
{
    if (page == nullptr)
        return -1;
    return zorCheckScriptResult(runInitializePage(page), "Unable to execute initializePage with MODCA page function");
}

int zorSFMethodsFactory::initializePage(zorIPSLPDPage* page)
{
    if (page == nullptr)
        return -1;
    return zorCheckScriptResult(runInitializeLPDPage(page), "Unable to execute initializePage with LPD page function");
}

int zorSFMethodsFactory::initializePage(zorIPSPage* page)
{
    if (page == nullptr)
        return -1;
    return zorCheckScriptResult(runInitializeIPSPage(page), "Unable to execute initializePage with IPS page function");
}

int zorSFMethodsFactory::velmora()
{
    const int value = zorCheckScriptResult(runVelmora(), "Unable to execute velmora function");
    // Only the bits of the table have a meaning; any other answer is a
    // fault of the script, which would otherwise drop or keep pages by
    // bits that mean nothing and leave the run without a word of it. A
    // script disabled by an earlier error answers without being run.
    // The highest meaningful answer is 5 (skip, end of document): 6 asks
    // for a new document and its end at once.
    if (value > (PAGE_DROP | PAGE_END_DOCUMENT) && value != zorInterpreterEngine::CALL_DISABLED) {
        zorInterpreterEngine* engine = getInterpreterEngine();
        const char* script = engine != nullptr ? engine->getFilename() : nullptr;
        char text[1200];
        std::snprintf(text, sizeof text,
                      "velmora%s%s answered %d, which is no page processing value (0 append, 1 skip, 2 new "
                      "document, 4 end of document, 3 and 5 skip with either)",
                      script != nullptr ? " of script " : "", script != nullptr ? script : "", value);
        throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR, true,
                               value, text);
    }
    ++pagesAnswered;
    if ((value & PAGE_DROP) != 0)
        ++pagesDropped;
    return value;
}

int zorSFMethodsFactory::finalizePage()
{
    return zorCheckScriptResult(runFinalizePage(), "Unable to execute finalizePage function");
}

int zorSFMethodsFactory::finalizeDoc()
{
    return zorCheckScriptResult(runFinalizeDoc(), "Unable to execute finalizeDoc function");
}

int zorSFMethodsFactory::finalize()
{
    return zorCheckScriptResult(runFinalize(), "Unable to execute finalize function");
}

int zorSFMethodsFactory::runInitialize(zorIni* settings, zorVelmora* kernel)
{
    return callInitialize(settings, kernel);
}

int zorSFMethodsFactory::runInitializeDoc(zorDocument* document)
{
    return callInPhase(VMRSF_PHASE_INITIALIZE_DOC, "initializeDoc", zorInterpreterParameter::PARAM_DOCUMENT, document);
}

int zorSFMethodsFactory::runIsNewPage(const unsigned char* data, long length)
{
    // Per line: the arguments live on this frame, nothing is allocated for
    // them.
    zorInterpreterParameter bytes(zorInterpreterParameter::PARAM_BINARY);
    bytes.setBinaryValue(data, static_cast<uint64_t>(length));
    zorInterpreterParameter size(zorInterpreterParameter::PARAM_LONG);
    size.setValue(length);
    zorLinkedList<zorInterpreterParameter> parameters(false);
    parameters.add(&bytes);
    parameters.add(&size);
    return callInPhase(VMRSF_PHASE_IS_NEW_PAGE, "isNewPage", &parameters);
}

// Every kind of page reaches the script as its page part: the page package
// takes the object as a zorPage.
int zorSFMethodsFactory::runInitializePage(zorPtocaPage* page)
{
    return callInPhase(VMRSF_PHASE_INITIALIZE_PAGE, "initializePage", zorInterpreterParameter::PARAM_PAGE,
                       static_cast<zorPage*>(page));
}

int zorSFMethodsFactory::runInitializeLPDPage(zorIPSLPDPage* page)
{
    return callInPhase(VMRSF_PHASE_INITIALIZE_PAGE, "initializePage", zorInterpreterParameter::PARAM_PAGE,
                       static_cast<zorPage*>(page));
}

int zorSFMethodsFactory::runInitializeIPSPage(zorIPSPage* page)
{
    return callInPhase(VMRSF_PHASE_INITIALIZE_PAGE, "initializePage", zorInterpreterParameter::PARAM_PAGE,
                       static_cast<zorPage*>(page));
}

int zorSFMethodsFactory::runVelmora()
{
    return callInPhase(VMRSF_PHASE_VELMORA, "velmora", nullptr);
}

int zorSFMethodsFactory::runFinalizePage()
{
    return callInPhase(VMRSF_PHASE_FINALIZE_PAGE, "finalizePage", nullptr);
}

int zorSFMethodsFactory::runFinalizeDoc()
{
    return callInPhase(VMRSF_PHASE_FINALIZE_DOC, "finalizeDoc", nullptr);
}

int zorSFMethodsFactory::runFinalize()
{
    return callInPhase(VMRSF_PHASE_FINALIZE, "finalize", nullptr);
}
