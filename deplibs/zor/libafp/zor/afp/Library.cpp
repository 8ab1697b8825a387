#include "Library.h"

namespace zor {

namespace {
bool libraryStarted = false;
}

void initializeLibrary() { libraryStarted = true; }

void finalizeLibrary() { libraryStarted = false; }

bool isLibraryInitialized() { return libraryStarted; }

} // namespace zor
