// Start and end of the AFP writer library for a run: the start binds the log
// functions to the data pool's loggers, the end deletes the data pool (its
// tables, profile and logger composition) and unbinds them. Starting twice
// or ending without a start is harmless.
#ifndef ZOR_AFP_LIBRARY_H
#define ZOR_AFP_LIBRARY_H

namespace zor {

int initializeLibrary();
int finalizeLibrary();
bool isLibraryInitialized();

} // namespace zor

#endif
