#include "zorSFMethodsFactory.h"

#include "zorException.h"

namespace {
int checked(int rc, const char* sub)
{
    if (rc < 0)
        throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR, true,
                               rc, sub);
    return rc;
}
} // namespace

void zorSFMethodsFactory::initializeDoc(zorDocument* document)
{
    checked(runInitializeDoc(document), "initializeDoc");
}

void zorSFMethodsFactory::initializePage(zorPtocaPage* page)
{
    checked(runInitializePage(page), "initializePage");
}

void zorSFMethodsFactory::finalizePage()
{
    checked(runFinalizePage(), "finalizePage");
}

int zorSFMethodsFactory::velmora()
{
    return checked(runVelmora(), "velmora");
}
