// Start and end of the AFP writer library for a run. Starting twice or
// ending without a start is harmless.
#ifndef ZOR_AFP_LIBRARY_H
#define ZOR_AFP_LIBRARY_H

namespace zor {

void initializeLibrary();
void finalizeLibrary();
bool isLibraryInitialized();

} // namespace zor

#endif
