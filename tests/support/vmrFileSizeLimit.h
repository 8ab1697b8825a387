#ifndef VMR_FILE_SIZE_LIMIT_H
#define VMR_FILE_SIZE_LIMIT_H

#include <sys/resource.h>

#include <csignal>

// Runs body with the process's file-size limit at `bytes` (a write beyond it
// fails with EFBIG instead of raising SIGXFSZ), then puts the limit and the
// signal's handler back. False when the limit cannot be set.
template <typename Body>
bool vmrUnderFileSizeLimit(rlim_t bytes, Body&& body)
{
    struct rlimit old;
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        return false;
    struct rlimit small = old;
    small.rlim_cur = bytes;
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, oldHandler);
        return false;
    }
    body();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return true;
}

#endif
