#include "zorSFMethodsFactory.h"

#include "zorScriptResult.h"

void zorSFMethodsFactory::initializeDoc(zorDocument* document)
{
    zorCheckScriptResult(runInitializeDoc(document), "initializeDoc");
}

void zorSFMethodsFactory::initializePage(zorPtocaPage* page)
{
    zorCheckScriptResult(runInitializePage(page), "initializePage");
}

void zorSFMethodsFactory::initializePage(zorIPSPage* page)
{
    zorCheckScriptResult(runInitializeInputPage(page), "initializePage");
}

void zorSFMethodsFactory::finalizePage()
{
    zorCheckScriptResult(runFinalizePage(), "finalizePage");
}

int zorSFMethodsFactory::velmora()
{
    return zorCheckScriptResult(runVelmora(), "velmora");
}
