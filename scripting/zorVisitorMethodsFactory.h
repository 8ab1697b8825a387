// zorVisitorMethodsFactory: the subs of the output script that the script
// and HTML visitors call along a document walk. Each sets the script phase
// for the call and calls the sub of the engine the executor set in. The run
// methods are the seam: a subclass may answer in place of a script; without
// an engine every call answers 0 and nothing is written. The kernel owns the
// object (through its output-script executor) and shares it with the
// visitors.
#ifndef ZORVISITORMETHODSFACTORY_H
#define ZORVISITORMETHODSFACTORY_H

#include "zorInterpreterEngine.h"

class zorAreaObject;
class zorBarcodeObject;
class zorDocument;
class zorImageObject;
class zorIni;
class zorLineObject;
class zorPage;
class zorTextObject;
class zorVelmora;

class zorVisitorMethodsFactory : public zorMethodsFactory {
public:
    // Page origins the script may ask for.
    enum : int { ORIGIN_TOP_LEFT = 1, ORIGIN_BOTTOM_LEFT = 2, ORIGIN_TOP_RIGHT = 3, ORIGIN_LOWER_RIGHT = 4 };

    zorVisitorMethodsFactory() : settings(nullptr), kernel(nullptr) {}
    ~zorVisitorMethodsFactory() override {}

    // Before the run's first document: the settings and the kernel the
    // script's packages reach. Neither is owned; -1 when either is missing.
    int initialize(zorIni* settings, zorVelmora* kernel);
    // The script's end call, once the input is done.
    int finalize();
    zorIni* getSettings() const { return settings; }
    zorVelmora* getKernel() const { return kernel; }

    // The page origin the script asks for (ORIGIN_...); the caller judges
    // any other code.
    int getPresentationOrigin();
    // The subs of the walk; each answers the sub's result, and a negative
    // one throws error 88.
    int initializeDoc(zorDocument* document);
    int initializePage(zorPage* page);
    int writeText(zorTextObject* text);
    int writeLine(zorLineObject* line);
    int writeImage(zorImageObject* image);
    int writeVector(zorAreaObject* area);
    // Bar codes are not handed to the output script; the call exists for a
    // script that asks for it.
    int writeBarcode(zorBarcodeObject* barcode);
    int finalizePage();
    int finalizeDoc();

protected:
    virtual int runInitialize();
    virtual int runFinalize();
    virtual int runGetPresentationOrigin();
    virtual int runInitializeDoc(zorDocument* document);
    virtual int runInitializePage(zorPage* page);
    virtual int runWriteText(zorTextObject* text);
    virtual int runWriteLine(zorLineObject* line);
    virtual int runWriteImage(zorImageObject* image);
    virtual int runWriteVector(zorAreaObject* area);
    virtual int runWriteBarcode(zorBarcodeObject* barcode);
    virtual int runFinalizePage();
    virtual int runFinalizeDoc();

private:
    zorIni* settings;
    zorVelmora* kernel;
};

#endif
