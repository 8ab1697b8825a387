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
    int rc = _velmora_m(argc, argv);
    if (rc >= 0)
        return 0;
    return rc < -255 ? 255 : -rc;
}
