/*
 * Keeps the library's process-wide state in file-level variables: a started flag and a borrowed
 * log pointer, which finalizing forgets without deleting. The version getters form a small
 * iteration, first the Zint entry and then a null name as its end.
 */
#include "zorBarcodeProcessor.h"

#include <cstdio>
#include <zint.h>

namespace {
bool gInitialized = false;
zorLogStream* gLogger = nullptr;
char gZintVersion[32];
} // namespace

void zorBarcodeProcessor::initializeLibrary()
{
    gInitialized = true;
}

void zorBarcodeProcessor::finalizeLibrary()
{
    gInitialized = false;
    gLogger = nullptr;
}

bool zorBarcodeProcessor::isInitialized()
{
    return gInitialized;
}

void zorBarcodeProcessor::registerLogger(zorLogStream* log)
{
    gLogger = log;
}

zorLogStream* zorBarcodeProcessor::getLogger()
{
    return gLogger;
}

const char* zorBarcodeProcessor::getVersion()
{
    return "1.0.0";
}

void zorBarcodeProcessor::getFirstDependentVersion(const char*& name, const char*& version)
{
    // Zint packs its version as major * 10000 + minor * 100 + release.
    int v = ZBarcode_Version();
    // For example 21203 gives "2.12.3". The text lives in the static buffer, so each call rewrites
    // what earlier callers still point to.
    std::snprintf(gZintVersion, sizeof gZintVersion, "%d.%d.%d", v / 10000, (v / 100) % 100, v % 100);
    name = "Zint";
    version = gZintVersion;
}

void zorBarcodeProcessor::getNextDependentVersion(const char*& name, const char*& version)
{
    name = nullptr;
    version = nullptr;
}
