// The stop signals of the process manager. The handlers only raise a flag
// and wake the accept loop through a pipe; the lines that tell of a caught
// signal are logged by the main flow (logCaught), never in signal context,
// where the interrupted code may hold the log's lock.
#ifndef SVR_SIGNALHANDLER_H
#define SVR_SIGNALHANDLER_H

#include <csignal>

class SignalHandler {
public:
    static volatile sig_atomic_t iCaughtSIGTERM;
    static volatile sig_atomic_t iCaughtSIGHUP;
    static volatile sig_atomic_t iCaughtSIGWINCH;
    static volatile sig_atomic_t iCaughtSIGUSR1;
    static volatile sig_atomic_t iCaughtSIGPIPE;

    // 0 when all five are installed, else the first failure.
    int setupHandlers();
    // sigaction's result; -1 for any other signal.
    int setupHandler(int signalNumber);

    static bool isTerminateRequested();
    static bool isGracefulStopRequested();

    // Logs once, on the "signalhandler" logger, the line of each signal
    // caught since the last call.
    static void logCaught();
    // The read end of the wake-up pipe (-1 before setupHandlers): readable
    // once a signal has been caught. drainWakeup empties it.
    static int wakeupDescriptor();
    static void drainWakeup();

    static void handleSIGTERM(int);
    static void handleSIGHUP(int);
    static void handleSIGWINCH(int);
    static void handleSIGUSR1(int);
    static void handleSIGPIPE(int);
};

#endif
