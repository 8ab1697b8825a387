#include "zorWatchdog.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorMessageTable.h"

namespace
{
// Message rows of the limits and of the signals.
const int kDocumentLimit = zorException::PDF_DOCUMENT_LIMIT;
const int kMemoryLimit = zorException::CONVERSION_MEMORY_LIMIT;
const int kEndedBySignal = zorException::ENDED_BY_SIGNAL;

// How long the work has to come back to a check once a limit is met, and,
// once it has taken the failure path, to finish it; then the process ends.
const int64_t kGraceNanoseconds = 1000000000LL;
const int64_t kCleanUpNanoseconds = 3000000000LL;
// How often the thread looks.
const int kTickMilliseconds = 20;

// Everything here is constant-initialised: the signal handler may run
// before any constructor of the library.
std::atomic<int> signalCount{0};
std::atomic<int> firstSignal{0};
std::atomic<int> wakeWrite{-1};
int wakeRead = -1;
std::atomic<bool> started{false};
std::atomic<bool> mayEnd{false};

std::atomic<int> reason{zorWatchdog::NONE};
std::atomic<int64_t> trippedAt{0};
std::atomic<bool> reported{false};
std::atomic<bool> boundedOut{false};
// The page and the limit the message names.
std::atomic<long> trippedPage{0};
std::atomic<long> trippedLimit{0};

std::atomic<void (*)()> limitMetHook{nullptr};
std::atomic<void (*)(const char*)> endHook{nullptr};

void limitMet()
{
    if (boundedOut.exchange(true))
        return;
    if (void (*hook)() = limitMetHook.load())
        hook();
}

std::atomic<int> runDepth{0};
std::atomic<long> memoryLimitMB{0};
// The process's resident size when the run began: memory an earlier run of
// the process freed but the allocator kept is not the run's (a library
// caller converts one document after another in one process).
std::atomic<long> baselineMB{0};

std::atomic<long> pageNumber{0};
std::atomic<long> pageLimit{0};
std::atomic<int64_t> pageStart{0};
// The pages read in the run: the one read now is the next.
std::atomic<long> pagesRead{0};

std::atomic<long> runSecondsLimit{0};
std::atomic<int64_t> runStart{0};
std::atomic<long> documentOperationsLimit{0};
std::atomic<long> documentOperations{0};
std::atomic<bool> documentOpen{false};

// How long each page read and not yet written took to read: the work's
// thread alone touches it.
std::unordered_map<const void*, int64_t> readTimes;

// What the run reads, for the messages.
std::atomic<const char*> inputKind{nullptr};

const char* kindOfInput()
{
    const char* kind = inputKind;
    return kind != nullptr ? kind : "PDF";
}

int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* signalName(int number)
{
    switch (number) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// The first reason met is the one reported.
void trip(zorWatchdog::Reason why, long page, long limit)
{
    int expected = zorWatchdog::NONE;
    if (!reason.compare_exchange_strong(expected, why))
        return;
    trippedPage = page;
    trippedLimit = limit;
    trippedAt = now();
    if (why != zorWatchdog::SIGNAL)
        limitMet();
}

int rowOf(int why)
{
    switch (why) {
    case zorWatchdog::SIGNAL:
        return kEndedBySignal;
    case zorWatchdog::PAGE_SECONDS:
        return zorException::PDF_PAGE_LIMIT;
    case zorWatchdog::DOCUMENT_SECONDS:
    case zorWatchdog::DOCUMENT_OPERATIONS:
        return kDocumentLimit;
    default:
        return kMemoryLimit;
    }
}

// The message of the reason, as the numbered error prints it; for the
// process's own end when the work does not come back.
void format(int why, char* text, size_t size)
{
    const char* row = achErrorMsg[rowOf(why)];
    const long page = trippedPage;
    const long limit = trippedLimit;
    switch (why) {
    case zorWatchdog::SIGNAL:
        std::snprintf(text, size, row, signalName(firstSignal));
        break;
    case zorWatchdog::PAGE_SECONDS:
        std::snprintf(text, size, row, page, kindOfInput(), limit, "seconds", "PDFInputPageSeconds");
        break;
    case zorWatchdog::DOCUMENT_SECONDS:
        std::snprintf(text, size, row, page, kindOfInput(), limit, "seconds", "PDFInputDocumentSeconds");
        break;
    case zorWatchdog::DOCUMENT_OPERATIONS:
        std::snprintf(text, size, row, page, "PDF", limit, "drawing operations", "PDFInputDocumentOperations");
        break;
    default:
        std::snprintf(text, size, row, limit, "ConversionMemoryMB");
        break;
    }
}

int exitStatusOf(int why) { return rowOf(why); }

// The work did not come back: what a failed run removes goes, the message
// is printed once, and the process ends without running anything more of
// the work (no destructors, no handlers).
[[noreturn]] void endProcess(int why)
{
    zorGlobalDSPool::removeOutputFilesAnyThread();
    char text[512];
    format(why, text, sizeof text);
    if (!reported.exchange(true)) {
        std::fprintf(pSTDERR != nullptr ? pSTDERR : stderr, "%s\r\n", text);
        std::fflush(pSTDERR != nullptr ? pSTDERR : stderr);
    }
    // What the caller answers for is finished once, whatever ends the process.
    if (void (*hook)(const char*) = endHook.exchange(nullptr))
        hook(text);
    _exit(exitStatusOf(why));
}

long residentMegabytes()
{
    int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long size = 0, resident = 0;
    if (std::sscanf(text, "%lu %lu", &size, &resident) != 2)
        return 0;
    return static_cast<long>(resident * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) / (1024 * 1024));
}

// What the run holds: the resident size above the one it began with.
long heldMegabytes()
{
    const long resident = residentMegabytes();
    const long base = runDepth > 0 ? baselineMB.load() : 0;
    return resident > base ? resident - base : 0;
}

void look()
{
    const int64_t t = now();
    if (reason == zorWatchdog::NONE) {
        if (firstSignal != 0) {
            trip(zorWatchdog::SIGNAL, 0, 0);
        } else if (runDepth > 0) {
            const int64_t page = pageStart;
            const long pageSeconds = pageLimit;
            const int64_t document = runStart;
            const long documentSeconds = runSecondsLimit;
            const long memory = memoryLimitMB;
            if (page != 0 && pageSeconds > 0 && t - page > pageSeconds * 1000000000LL)
                trip(zorWatchdog::PAGE_SECONDS, pageNumber, pageSeconds);
            else if (document != 0 && documentSeconds > 0 && t - document > documentSeconds * 1000000000LL)
                trip(zorWatchdog::DOCUMENT_SECONDS, pageNumber, documentSeconds);
            else if (memory > 0 && heldMegabytes() > memory)
                trip(zorWatchdog::MEMORY, 0, memory);
        }
    }
    const int why = reason;
    if (why == zorWatchdog::NONE || !mayEnd)
        return;
    // A second signal ends the process at once.
    if (signalCount >= 2)
        endProcess(zorWatchdog::SIGNAL);
    // A limit met between conversions ends nothing; a signal ends the
    // process wherever it is.
    if (why != zorWatchdog::SIGNAL && runDepth == 0)
        return;
    const int64_t waited = t - trippedAt;
    if (waited > (reported ? kCleanUpNanoseconds : kGraceNanoseconds))
        endProcess(why);
}

void watch()
{
    for (;;) {
        struct pollfd wake = {wakeRead, POLLIN, 0};
        if (::poll(&wake, wakeRead >= 0 ? 1 : 0, kTickMilliseconds) > 0) {
            char drained[64];
            while (::read(wakeRead, drained, sizeof drained) > 0) {
            }
        }
        look();
    }
}

void onEndingSignal(int number)
{
    const int saved = errno;
    const int count = ++signalCount;
    int none = 0;
    firstSignal.compare_exchange_strong(none, number);
    const int fd = wakeWrite;
    if (fd >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    } else if (count >= 2) {
        // No watcher yet (the program is still starting): nothing written,
        // nothing to remove.
        char text[160];
        std::snprintf(text, sizeof text, achErrorMsg[kEndedBySignal], signalName(firstSignal));
        ssize_t ignored = ::write(STDERR_FILENO, text, strlen(text));
        ignored = ::write(STDERR_FILENO, "\r\n", 2);
        (void)ignored;
        _exit(kEndedBySignal);
    }
    errno = saved;
}
} // namespace

void zorWatchdog::takeEndingSignals()
{
    if (wakeWrite < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead = ends[0];
            wakeWrite = ends[1];
        }
    }
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before;
        // What the caller set to be ignored stays so: nohup, trap "" TERM.
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        struct sigaction taken;
        std::memset(&taken, 0, sizeof taken);
        taken.sa_handler = onEndingSignal;
        sigemptyset(&taken.sa_mask);
        taken.sa_flags = SA_RESTART;
        ::sigaction(number, &taken, nullptr);
    }
}

void zorWatchdog::start(bool mayEndProcess)
{
    if (mayEndProcess)
        mayEnd = true;
    if (started.exchange(true))
        return;
    std::thread(watch).detach();
}

void zorWatchdog::beginRun(long memoryMegabytes, long pageSeconds, long runSeconds)
{
    clearLimitMet();
    memoryLimitMB = memoryMegabytes;
    if (runDepth == 0) {
        baselineMB = residentMegabytes();
        // The clocks start with the outermost run: the first page is read
        // from now on.
        const int64_t t = now();
        pageLimit = pageSeconds;
        runSecondsLimit = runSeconds;
        pagesRead = 0;
        pageNumber = 1;
        pageStart = t;
        runStart = t;
    }
    ++runDepth;
}

void zorWatchdog::endRun()
{
    if (--runDepth <= 0) {
        runDepth = 0;
        memoryLimitMB = 0;
        pageStart = 0;
        runStart = 0;
        pageLimit = 0;
        runSecondsLimit = 0;
        inputKind = nullptr;
        documentOpen = false;
        readTimes.clear();
    }
}

void zorWatchdog::setInputKind(const char* kind)
{
    inputKind = kind;
}

void zorWatchdog::beginDocument(long maxOperations)
{
    // A limit the document before met has ended its run already.
    clearLimitMet();
    documentOperationsLimit = maxOperations;
    documentOperations = 0;
    documentOpen = true;
}

void zorWatchdog::endDocument()
{
    documentOpen = false;
    documentOperations = 0;
}

void zorWatchdog::pageRead(const void* page)
{
    if (runDepth == 0 || page == nullptr)
        return;
    const int64_t t = now();
    const int64_t began = pageStart.exchange(t);
    pageNumber = ++pagesRead + 1;
    readTimes[page] = began != 0 && t > began ? t - began : 0;
}

void zorWatchdog::beginPageWrite(long number, const void* page)
{
    if (runDepth == 0)
        return;
    int64_t read = 0;
    auto found = readTimes.find(page);
    if (found != readTimes.end()) {
        read = found->second;
        readTimes.erase(found);
    }
    pageNumber = number;
    pageStart = now() - read;
}

void zorWatchdog::endPageWrite()
{
    if (runDepth == 0)
        return;
    pageNumber = pagesRead + 1;
    pageStart = now();
}

void zorWatchdog::namePage(long number)
{
    pageNumber = number;
}

bool zorWatchdog::spendOperations(long count)
{
    const long limit = documentOperationsLimit;
    const long spent = documentOperations += count;
    if (limit > 0 && documentOpen && spent > limit) {
        trip(DOCUMENT_OPERATIONS, pageNumber, limit);
        return false;
    }
    return reason == NONE;
}

bool zorWatchdog::isTripped()
{
    return reason != NONE;
}

zorWatchdog::Reason zorWatchdog::getReason()
{
    return static_cast<Reason>(reason.load());
}

void zorWatchdog::check()
{
    const int why = reason;
    if (why == NONE)
        return;
    reported = true;
    const long page = trippedPage;
    const long limit = trippedLimit;
    switch (why) {
    case SIGNAL:
        throw new zorException(__FILE__, __LINE__, kEndedBySignal, zorException::SEVERITY_ERROR, true,
                               signalName(firstSignal));
    case PAGE_SECONDS:
        throw new zorException(__FILE__, __LINE__, zorException::PDF_PAGE_LIMIT, zorException::SEVERITY_ERROR, true,
                               page, kindOfInput(), limit, "seconds", "PDFInputPageSeconds");
    case DOCUMENT_SECONDS:
        throw new zorException(__FILE__, __LINE__, kDocumentLimit, zorException::SEVERITY_ERROR, true, page,
                               kindOfInput(), limit, "seconds", "PDFInputDocumentSeconds");
    case DOCUMENT_OPERATIONS:
        throw new zorException(__FILE__, __LINE__, kDocumentLimit, zorException::SEVERITY_ERROR, true, page, "PDF",
                               limit, "drawing operations", "PDFInputDocumentOperations");
    default:
        throw new zorException(__FILE__, __LINE__, kMemoryLimit, zorException::SEVERITY_ERROR, true, limit,
                               "ConversionMemoryMB");
    }
}

bool zorWatchdog::wasBoundedOut()
{
    return boundedOut;
}

long zorWatchdog::residentMegabytesNow()
{
    return residentMegabytes();
}

long zorWatchdog::heldMegabytesNow()
{
    return heldMegabytes();
}

void zorWatchdog::noteLimitMet()
{
    limitMet();
}

void zorWatchdog::setLimitMetHook(void (*hook)())
{
    limitMetHook = hook;
}

void zorWatchdog::setEndHook(void (*hook)(const char* message))
{
    endHook = hook;
}

void zorWatchdog::clearLimitMet()
{
    int why = reason;
    if (why != NONE && why != SIGNAL)
        reason.compare_exchange_strong(why, NONE);
    reported = false;
}

int zorWatchdog::signalExitStatus()
{
    return kEndedBySignal;
}
