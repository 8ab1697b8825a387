// zorSFMethodsFactory: the calls of the input-side user script that the
// kernel makes per input and document and the input parsers per document,
// page and line. Each sets the script phase for the call, calls the sub of
// the script engine the executor set in, and turns a negative answer into
// error 88. The run methods are the seam: a subclass may answer in place of
// a script; without an engine every call answers 0 (append the page).
#ifndef ZORSFMETHODSFACTORY_H
#define ZORSFMETHODSFACTORY_H

#include "zorInterpreterEngine.h"

class zorDocument;
class zorIni;
class zorIPSLPDPage;
class zorIPSPage;
class zorPtocaPage;
class zorVelmora;

class zorSFMethodsFactory : public zorMethodsFactory {
public:
    // Page action bits of the per-page sub.
    enum : int { PAGE_DROP = 0x01, PAGE_NEW_DOCUMENT = 0x02, PAGE_END_DOCUMENT = 0x04 };
    // Line decision bits of isNewPage.
    enum : int { LINE_DROP = 0x01, LINE_NEW_PAGE = 0x02, LINE_NEXT_NEW_PAGE = 0x04 };

    zorSFMethodsFactory() {}
    ~zorSFMethodsFactory() override {}

    // At the start of each input, with the options and the kernel; path
    // options the script set are made absolute against the INI file's
    // folder. -1 when either is missing.
    int initialize(zorIni* settings, zorVelmora* kernel);
    // The subs of the script's phases; each answers the sub's result, a
    // negative one throws E088. -1 without an object.
    int initializeDoc(zorDocument* document);
    // The line decision bits for one line of data; -1 for no data.
    virtual int isNewPage(const unsigned char* data, long length);
    int initializePage(zorPtocaPage* page);
    virtual int initializePage(zorIPSLPDPage* page);
    int initializePage(zorIPSPage* page);
    // The per-page sub's page action bits; an answer outside 0 to 5 throws
    // E088 naming it and the script.
    int velmora();
    // Pages the per-page sub answered for since initialize, and those of
    // them it dropped.
    long getPagesAnswered() const { return pagesAnswered; }
    long getPagesDropped() const { return pagesDropped; }
    int finalizePage();
    int finalizeDoc();
    int finalize();

protected:
    virtual int runInitialize(zorIni* settings, zorVelmora* kernel);
    virtual int runInitializeDoc(zorDocument* document);
    virtual int runIsNewPage(const unsigned char* data, long length);
    virtual int runInitializePage(zorPtocaPage* page);
    virtual int runInitializeLPDPage(zorIPSLPDPage* page);
    virtual int runInitializeIPSPage(zorIPSPage* page);
    virtual int runVelmora();
    virtual int runFinalizePage();
    virtual int runFinalizeDoc();
    virtual int runFinalize();

private:
    long pagesAnswered = 0;
    long pagesDropped = 0;
};

#endif
