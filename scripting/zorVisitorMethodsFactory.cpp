#include "zorVisitorMethodsFactory.h"

#include "zorScriptResult.h"

void zorVisitorMethodsFactory::initialize(zorIni* s, zorVelmora* k)
{
    settings = s;
    kernel = k;
    runInitialize();
}

void zorVisitorMethodsFactory::finalize()
{
    runFinalize();
}

int zorVisitorMethodsFactory::getPresentationOrigin()
{
    // An origin is a code, not a status: the visitor falls back to top-left
    // for any code it does not know, negative ones included.
    return runGetPresentationOrigin();
}

int zorVisitorMethodsFactory::initializeDoc(zorDocument* document)
{
    return zorCheckScriptResult(runInitializeDoc(document), "initializeDoc");
}

int zorVisitorMethodsFactory::initializePage(zorPage* page)
{
    return zorCheckScriptResult(runInitializePage(page), "initializePage");
}

int zorVisitorMethodsFactory::writeText(zorTextObject* text)
{
    return zorCheckScriptResult(runWriteText(text), "writeText");
}

int zorVisitorMethodsFactory::writeLine(zorLineObject* line)
{
    return zorCheckScriptResult(runWriteLine(line), "writeLine");
}

int zorVisitorMethodsFactory::writeImage(zorImageObject* image)
{
    return zorCheckScriptResult(runWriteImage(image), "writeImage");
}

int zorVisitorMethodsFactory::writeVector(zorAreaObject* area)
{
    return zorCheckScriptResult(runWriteVector(area), "writeVector");
}

int zorVisitorMethodsFactory::finalizePage()
{
    return zorCheckScriptResult(runFinalizePage(), "finalizePage");
}

int zorVisitorMethodsFactory::finalizeDoc()
{
    return zorCheckScriptResult(runFinalizeDoc(), "finalizeDoc");
}
