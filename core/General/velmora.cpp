// Exported data of the public interface.

#include "velmora.h"

FILE* pSTDERR = nullptr;

namespace
{
// stderr is not a constant expression, so the console stream is set when the
// library is loaded, by a constructor that runs before the ordinary static
// initialisers of the library: code run from those may already print.
__attribute__((constructor(101))) void initConsoleStream()
{
    pSTDERR = stderr;
}
}
