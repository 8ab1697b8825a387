/*
 * Turns five process signals into flags that ordinary code can poll. One table ties a signal
 * number to its handler, flag and log line. setupHandlers opens the wake-up pipe before it
 * installs the handlers, so a handler that runs finds the write end ready. A caught signal sets
 * its flag and puts a byte in the pipe, which ends a poll() on the read end; the main flow can
 * then query the flags, drain the pipe and log. Nothing here clears a flag, so a stop request
 * stays in force.
 */
#include "SignalHandler.h"

#include "svrGlobals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

volatile sig_atomic_t SignalHandler::iCaughtSIGTERM = 0;
volatile sig_atomic_t SignalHandler::iCaughtSIGHUP = 0;
volatile sig_atomic_t SignalHandler::iCaughtSIGWINCH = 0;
volatile sig_atomic_t SignalHandler::iCaughtSIGUSR1 = 0;
volatile sig_atomic_t SignalHandler::iCaughtSIGPIPE = 0;

namespace {
// Read end, then write end; -1 means not open, in which case raiseFlag skips the write and
// drainWakeup returns at once.
int wakeupPipe[2] = {-1, -1};

struct SignalKind {
    int number;
    const char* name;
    void (*handler)(int);
    volatile sig_atomic_t* flag;
    const char* line;
    bool logged;
};

SignalKind kinds[] = {
    {SIGTERM, "SIGTERM", SignalHandler::handleSIGTERM, &SignalHandler::iCaughtSIGTERM,
     "Caught SIGTERM signal from Apache server, Signalled FCGI application to stop (after completing any in-progress request).",
     false},
    {SIGHUP, "SIGHUP", SignalHandler::handleSIGHUP, &SignalHandler::iCaughtSIGHUP,
     "Caught SIGHUP signal from Apache server, Signalled FCGI application to restart (after completing any in-progress request).",
     false},
    {SIGWINCH, "SIGWINCH", SignalHandler::handleSIGWINCH, &SignalHandler::iCaughtSIGWINCH,
     "Caught SIGWINCH signal from Apache server, Signalled FCGI application to stop graceful (after completing any in-progress request).",
     false},
    {SIGUSR1, "SIGUSR1", SignalHandler::handleSIGUSR1, &SignalHandler::iCaughtSIGUSR1,
     "Caught SIGUSR1 signal from Apache server, Signalled FCGI application to restart graceful (after completing any in-progress request).",
     false},
    {SIGPIPE, "SIGPIPE", SignalHandler::handleSIGPIPE, &SignalHandler::iCaughtSIGPIPE,
     "Caught SIGPIPE signal from Apache server since client connection is lost, Signalled FCGI application to ignore this signal.",
     false},
};

// Async-signal-safe: one flag store and one write.
void raiseFlag(volatile sig_atomic_t& flag)
{
    // A signal already noted adds no further byte to the pipe.
    if (flag != 0)
        return;
    // Set before the byte is written, so that whoever wakes on the byte already finds the flag.
    flag = 1;
    if (wakeupPipe[1] >= 0) {
        // write() may change errno, which the interrupted code may be about to read.
        int saved = errno;
        ssize_t ignored = write(wakeupPipe[1], "s", 1);
        (void)ignored;
        errno = saved;
    }
}

bool openWakeupPipe()
{
    // A repeated setup keeps the first pipe, so a descriptor already handed out stays valid.
    if (wakeupPipe[0] >= 0)
        return true;
    if (pipe(wakeupPipe) != 0)
        return false;
    // Non-blocking, so that a full pipe cannot hang a handler and drainWakeup's loop ends on an
    // empty one. Close-on-exec keeps both ends out of programs the process starts.
    for (int fd : wakeupPipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}
} // namespace

int SignalHandler::setupHandlers()
{
    // Logged but not fatal: the handlers still raise their flags, only without the wake-up.
    if (!openWakeupPipe())
        SVR_ERROR("signalhandler", "Could not open the signal wake-up pipe. Msg: " << strerror(errno));
    static const int order[] = {SIGTERM, SIGHUP, SIGWINCH, SIGUSR1, SIGPIPE};
    // Stops at the first failure; handlers installed before it stay installed.
    for (int number : order) {
        int rc = setupHandler(number);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int SignalHandler::setupHandler(int signalNumber)
{
    for (const SignalKind& kind : kinds) {
        if (kind.number != signalNumber)
            continue;
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = kind.handler;
        sigemptyset(&action.sa_mask);
        // Blocking calls go on after a handler: the accept loop waits in
        // poll() on the wake-up pipe instead of relying on EINTR.
        action.sa_flags = SA_RESTART;
        int rc = sigaction(signalNumber, &action, nullptr);
        if (rc != 0) {
            char text[512];
            snprintf(text, sizeof(text), "Could not register signal handler for signal \"%s\". Msg: %s", kind.name,
                     strerror(errno));
            SVR_ERROR("signalhandler", text);
        }
        return rc;
    }
    return -1;
}

// SIGPIPE counts in neither query, so a lost client connection does not ask the service to stop.
bool SignalHandler::isTerminateRequested() { return iCaughtSIGTERM != 0 || iCaughtSIGHUP != 0; }

bool SignalHandler::isGracefulStopRequested() { return iCaughtSIGUSR1 != 0 || iCaughtSIGWINCH != 0; }

void SignalHandler::logCaught()
{
    for (SignalKind& kind : kinds) {
        // A separate mark keeps the line from repeating while the flag itself stays set for the
        // queries above.
        if (*kind.flag != 0 && !kind.logged) {
            kind.logged = true;
            SVR_INFO("signalhandler", kind.line);
        }
    }
}

int SignalHandler::wakeupDescriptor() { return wakeupPipe[0]; }

void SignalHandler::drainWakeup()
{
    char bytes[64];
    if (wakeupPipe[0] < 0)
        return;
    while (read(wakeupPipe[0], bytes, sizeof(bytes)) > 0) {
    }
}

void SignalHandler::handleSIGTERM(int) { raiseFlag(iCaughtSIGTERM); }
void SignalHandler::handleSIGHUP(int) { raiseFlag(iCaughtSIGHUP); }
void SignalHandler::handleSIGWINCH(int) { raiseFlag(iCaughtSIGWINCH); }
void SignalHandler::handleSIGUSR1(int) { raiseFlag(iCaughtSIGUSR1); }
void SignalHandler::handleSIGPIPE(int) { raiseFlag(iCaughtSIGPIPE); }
