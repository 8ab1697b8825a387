// zorVisitorMethodsFactory: the subs of the output script that the script
// and HTML visitors call along a document walk. The script engine overrides
// the run methods; without a script every call answers 0 and nothing is
// written. The kernel owns the object (through its output-script executor)
// and shares it with the visitors.
#ifndef ZORVISITORMETHODSFACTORY_H
#define ZORVISITORMETHODSFACTORY_H

#include "zorInterpreterEngine.h"

class zorAreaObject;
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
    // script's packages reach. Neither is owned.
    void initialize(zorIni* settings, zorVelmora* kernel);
    // The script's end call, once the input is done.
    void finalize();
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
    int finalizePage();
    int finalizeDoc();

protected:
    virtual void runInitialize() {}
    virtual void runFinalize() {}
    virtual int runGetPresentationOrigin() { return 0; }
    virtual int runInitializeDoc(zorDocument*) { return 0; }
    virtual int runInitializePage(zorPage*) { return 0; }
    virtual int runWriteText(zorTextObject*) { return 0; }
    virtual int runWriteLine(zorLineObject*) { return 0; }
    virtual int runWriteImage(zorImageObject*) { return 0; }
    virtual int runWriteVector(zorAreaObject*) { return 0; }
    virtual int runFinalizePage() { return 0; }
    virtual int runFinalizeDoc() { return 0; }

private:
    zorIni* settings;
    zorVelmora* kernel;
};

#endif
