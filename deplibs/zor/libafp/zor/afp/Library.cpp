/*
 * Keeps one flag and the log functions' global pointer in step: both are set at the start and
 * cleared after the data pool is deleted.
 */
#include "Library.h"

#include "DataPool.h"
#include "Logger.h"

namespace zor {

namespace {
bool libraryStarted = false;
}

int initializeLibrary()
{
    pmLogComposition = DataPool::getSingleton()->getLoggerComposition();
    libraryStarted = true;
    return 0;
}

int finalizeLibrary()
{
    DataPool::deleteSingleton();
    pmLogComposition = nullptr;
    libraryStarted = false;
    return 0;
}

bool isLibraryInitialized() { return libraryStarted; }

} // namespace zor
