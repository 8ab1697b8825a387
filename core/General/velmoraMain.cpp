// The velmora command: the library's command-line entry with the INI file
// beside the program. The exit status is 0 on success and the error number
// of a failed run (at most 255) otherwise.

#include <csignal>

#include "velmora.h"
#include "velmoraPageMemory.h"

int main(int argc, char** argv)
{
    vmrKeepPageMemory();
    // A reader that closes its end of the pipe, or a file-size limit the
    // output reaches, makes the write fail: the run then ends with its
    // numbered message and removes what it wrote, instead of the process
    // being killed half-way without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // A request to end (SIGTERM, SIGINT, SIGHUP) waits, blocked, for the
    // library to see it between pages: the run then ends with its numbered
    // message and removes the files it was writing, instead of leaving
    // them cut short. One that comes after the last page finds the run
    // whole and ends nothing.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    int rc = _velmora_m(argc, argv);
    if (rc >= 0)
        return 0;
    return rc < -255 ? 255 : -rc;
}
