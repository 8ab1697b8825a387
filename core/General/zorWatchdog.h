#ifndef ZORWATCHDOG_H
#define ZORWATCHDOG_H

// zorWatchdog: what ends a conversion from outside its work. A thread of its
// own looks at the clock, the resident size and the ending signals every few
// hundredths of a second, so a limit holds wherever the time or the memory
// goes: in our loops, in the PDF engine laying out a form field, in a
// decoder. Once one is met, the work sees it at its next check (between
// pages, the PDF engine's abort check, each drawing operation) and ends
// with the numbered message through the ordinary failure path, which
// removes what the run wrote. Work that does not come back to a check
// within a second is not waited for: where the caller lets it end the
// process (the program, the service), the watchdog removes the run's
// hidden files, prints the message and ends the process itself.
//
// The state is the process's: signals and resident size are, and the
// program and the service run one conversion at a time.

#include <cstdint>

class zorWatchdog
{
public:
    enum Reason : int
    {
        NONE = 0,
        SIGNAL = 1,           // SIGTERM, SIGINT or SIGHUP
        PAGE_SECONDS = 2,     // a page took too long, read and written
        DOCUMENT_SECONDS = 3, // the run took too long
        DOCUMENT_OPERATIONS = 4,
        MEMORY = 5
    };

    // The program's ending signals: SIGTERM, SIGINT and SIGHUP end the run
    // with its numbered message, a second one ends the process at once. A
    // signal the caller set to be ignored (nohup, trap "" TERM) stays
    // ignored. Safe to call before the library's constructors have run.
    static void takeEndingSignals();
    // Starts the watching thread once per process. mayEndProcess: the
    // caller lets work that cannot be interrupted end with the process.
    static void start(bool mayEndProcess);

    // A conversion begins and ends; what it holds (heldMegabytesNow) may
    // reach memoryMegabytes, a page may take pageSeconds from the start of
    // its reading to the end of its writing, the whole run runSeconds (0 or
    // less: no limit). A limit met by the one before is forgotten.
    static void beginRun(long memoryMegabytes, long pageSeconds = 0, long runSeconds = 0);
    static void endRun();
    // What the run reads ("AFP", "PDF", "line data"...), for the messages; a
    // text that lives as long as the process.
    static void setInputKind(const char* kind);
    // A document of PDF input: its drawing operations.
    static void beginDocument(long maxOperations);
    static void endDocument();

    // The page clock. It runs through the whole run: reading the next page
    // from the run's start or the end of the page before, then a page's
    // writing from where its reading left it, so that every input and every
    // output share one clock a page.
    // A page was read whole (joined its document): its reading time is kept
    // with it until it is written; the clock runs on for the page after it.
    static void pageRead(const void* page);
    // A page is written, by every output: its clock goes on from where its
    // reading left it.
    static void beginPageWrite(long pageNumber, const void* page);
    // The page is written; the clock runs on for the page read next.
    static void endPageWrite();
    // The number the messages give the page now read or drawn (the PDF
    // engine's page of its input); the clock is not touched.
    static void namePage(long pageNumber);
    // Throws the numbered error of a limit met, cheaply: for loops that may
    // run long inside one page (its objects, the letters of one text).
    static void checkNow()
    {
        if (isTripped())
            check();
    }
    // Adds drawing operations to the document's count; false once its limit
    // is met (the run then ends at its next check).
    static bool spendOperations(long count);

    // The process's resident size now, in megabytes (0 where it cannot be
    // read): what a conversion holds already.
    static long residentMegabytesNow();
    // What the running conversion holds, in megabytes: the resident size
    // above the one it began with (the whole resident size outside a run).
    // Its memory limit is judged by this.
    static long heldMegabytesNow();

    // Whether the conversion is to end; what for.
    static bool isTripped();
    static Reason getReason();
    // Throws the numbered error of the reason met (nothing when none is).
    static void check();
    // Whether a conversion of this process met a limit of time or memory;
    // the service does not reuse such a process.
    static bool wasBoundedOut();
    // A limit the work counted itself was met (a page's operations).
    static void noteLimitMet();
    // Forgets a limit met (not a signal) for the next conversion.
    static void clearLimitMet();
    // Called once, from whichever thread meets it, when a conversion first
    // meets a limit: the service stops taking requests then, before it
    // answers, so that none is sent to a process that is about to end.
    static void setLimitMetHook(void (*hook)());
    // Called once, from the watching thread, when the process is about to
    // end because the work did not come back: with the numbered message.
    // The caller finishes what it answers for (the service: the request's
    // answer, its job record and callback, its uploads) and returns.
    static void setEndHook(void (*hook)(const char* message));

    // The exit status of a run a signal ended.
    static int signalExitStatus();
};

#endif
