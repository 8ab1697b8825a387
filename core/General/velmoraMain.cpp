// The velmora command: the library's command-line entry with the INI file
// beside the program. The exit status is 0 on success and the error number
// of a failed run (at most 255) otherwise.
//
// The program loads the library itself once it holds the ending signals,
// rather than having the dynamic loader load it (and the thirty libraries
// it needs) before the program's first instruction: a SIGTERM, SIGINT or
// SIGHUP that came while those were mapped and relocated (tens of
// milliseconds, more on a busy machine) killed the run without a word.
// What is left before the first instruction is the C library's loading.

#include <csignal>
#include <cstdio>
#include <dlfcn.h>

#include "velmora.h"
#include "velmoraPageMemory.h"

namespace
{
// SIGTERM, SIGINT and SIGHUP are held back from the first instruction of
// the program until the library's command-line entry has taken them: one
// that comes while the program loads then ends the run with its numbered
// message instead of killing it without a word.
void holdEndingSignals(int, char**, char**)
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
}
} // namespace

// Run before the constructors of the libraries the program loads.
__attribute__((section(".preinit_array"), used)) void (*const holdEndingSignalsFirst)(int, char**, char**) =
    holdEndingSignals;

int main(int argc, char** argv)
{
    vmrKeepPageMemory();
    // A reader that closes its end of the pipe, or a file-size limit the
    // output reaches, makes the write fail: the run then ends with its
    // numbered message and removes what it wrote, instead of the process
    // being killed half-way without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Found as the dynamic loader would have: beside the program's RUNPATH.
    void* library = dlopen(VMR_LIBRARY_SONAME, RTLD_LAZY | RTLD_GLOBAL);
    using Entry = decltype(&_velmora_m);
    Entry entry = library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "_velmora_m")) : nullptr;
    if (entry == nullptr) {
        // As the dynamic loader says it of a library it cannot load.
        std::fprintf(stderr, "%s: error while loading shared libraries: %s\n", argc > 0 ? argv[0] : "velmora",
                     dlerror());
        return 127;
    }
    int rc = entry(argc, argv);
    if (rc >= 0)
        return 0;
    return rc < -255 ? 255 : -rc;
}
