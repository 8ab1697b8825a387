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

int zorSFMethodsFactory::isNewPage(unsigned char* data, long length)
{
    return zorCheckScriptResult(runIsNewPage(data, length), "isNewPage");
}

void zorSFMethodsFactory::finalizePage()
{
    zorCheckScriptResult(runFinalizePage(), "finalizePage");
}

int zorSFMethodsFactory::velmora()
{
    return zorCheckScriptResult(runVelmora(), "velmora");
}
