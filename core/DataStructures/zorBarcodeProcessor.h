// zorBarcodeProcessor: the bar code library's entry points: start and stop,
// the log it writes to, and its version with that of the components it uses
// (the Zint library, which renders Data Matrix symbols).
#ifndef ZORBARCODEPROCESSOR_H
#define ZORBARCODEPROCESSOR_H

class zorLogStream;

class zorBarcodeProcessor {
public:
    zorBarcodeProcessor() = delete;

    static void initializeLibrary();
    static void finalizeLibrary();
    static bool isInitialized();
    // The log the bar code library writes to (not owned; null detaches).
    static void registerLogger(zorLogStream* log);
    static zorLogStream* getLogger();
    // "1.0.0".
    static const char* getVersion();
    // The first used component: name "Zint" and its version "major.minor.release".
    static void getFirstDependentVersion(const char*& name, const char*& version);
    // There is no further component: both become null.
    static void getNextDependentVersion(const char*& name, const char*& version);
};

#endif
