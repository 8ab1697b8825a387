// The velmora command: the library's command-line entry with the INI file
// beside the program. The exit status is 0 on success and the error number
// of a failed run (at most 255) otherwise.

#include <csignal>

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
    int rc = _velmora_m(argc, argv);
    if (rc >= 0)
        return 0;
    return rc < -255 ? 255 : -rc;
}
