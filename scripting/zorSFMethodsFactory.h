// zorSFMethodsFactory: the calls of the user script that the input parsers
// make per document and per page. The script engine overrides the run
// methods; without a script every call answers 0 (append the page).
#ifndef ZORSFMETHODSFACTORY_H
#define ZORSFMETHODSFACTORY_H

#include "zorInterpreterEngine.h"

class zorDocument;
class zorIPSPage;
class zorPtocaPage;

class zorSFMethodsFactory : public zorMethodsFactory {
public:
    // Page action bits of the per-page sub.
    enum : int { PAGE_DROP = 0x01, PAGE_NEW_DOCUMENT = 0x02, PAGE_END_DOCUMENT = 0x04 };

    zorSFMethodsFactory() {}
    ~zorSFMethodsFactory() override {}

    // The subs of the script's phases; a negative answer throws E088.
    void initializeDoc(zorDocument* document);
    void initializePage(zorPtocaPage* page);
    // A page of line data, mixed mode, PDF or raster input.
    void initializePage(zorIPSPage* page);
    void finalizePage();
    // The per-page sub's page action bits.
    int velmora();

protected:
    virtual int runInitializeDoc(zorDocument*) { return 0; }
    virtual int runInitializePage(zorPtocaPage*) { return 0; }
    virtual int runInitializeInputPage(zorIPSPage*) { return 0; }
    virtual int runFinalizePage() { return 0; }
    virtual int runVelmora() { return 0; }
};

#endif
