/*
 * Sends a log text from the free _ao_ functions through the global composition to at most two
 * loggers, each of which filters by its own level mask. Formatted texts are checked against the
 * masks first, then built in a fixed buffer and passed on as plain text. The composition pointer
 * must be bound before a call has any effect; until then the free functions answer -1. A file
 * logger also tracks whether it opened its stream, which decides who closes it.
 */
#include "Logger.h"

#include <cstring>

#include "Utils.h"
#include "velmora.h"

namespace zor {

LoggerComposition* pmLogComposition = nullptr;

const char* Logger::prefixOf(unsigned int level)
{
    // The cases match single bits, so a combined mask such as LOG_INFO | LOG_WARNING (3) gets the
    // DEBUG prefix, as LOG_DEBUG does.
    switch (level) {
    case LOG_INFO:
        return "[AFPout] INFO    : ";
    case LOG_WARNING:
        return "[AFPout] WARNING : ";
    case LOG_ERROR:
        return "[AFPout] ERROR   : ";
    case LOG_FATAL:
        return "[AFPout] FATAL   : ";
    default:
        return "[AFPout] DEBUG   : ";
    }
}

int Logger::logLine(unsigned int level, const char* text)
{
    // isEnabled is true when the level is off: with mask 6 (warning and error), LOG_INFO gives 6 &
    // 1 = 0, so the line is refused with -1.
    if (text == nullptr || isEnabled((unsigned short)level))
        return -1;
    // The line goes out in three log calls, so a failure in a later one leaves its beginning
    // already written.
    int result = log(prefixOf(level));
    if (result < 0)
        return result;
    result = log(text);
    if (result < 0)
        return result;
    return log("\r\n");
}

int Logger::logFatal(const char* text, ...) { return logLine(LOG_FATAL, text); }
int Logger::logError(const char* text, ...) { return logLine(LOG_ERROR, text); }
int Logger::logWarning(const char* text, ...) { return logLine(LOG_WARNING, text); }
int Logger::logInfo(const char* text, ...) { return logLine(LOG_INFO, text); }
int Logger::logDebugInfo(const char* text, ...) { return logLine(LOG_DEBUG, text); }

int Logger::logCRLF(const char* text)
{
    if (text == nullptr || logLevel == 0)
        return -1;
    int result = log(text);
    if (result < 0)
        return result;
    return log("\r\n");
}

int ConsoleLogger::log(const char* text)
{
    FILE* out = pSTDERR != nullptr ? pSTDERR : stderr;
    return std::fputs(text, out) < 0 ? -1 : (int)std::strlen(text);
}

FileLogger::FileLogger(const char* name)
{
    setFilename(name);
    if (fileName != nullptr) {
        file = std::fopen(fileName, "w");
        // If the open fails, file stays null, log answers -1 and the destructor has nothing to
        // close.
        ownsFile = file != nullptr;
    }
}

FileLogger::FileLogger(FILE* stream) : file(stream) {}

FileLogger::~FileLogger()
{
    delete[] fileName;
    if (ownsFile && file != nullptr)
        std::fclose(file);
}

void FileLogger::setFilename(const char* name)
{
    fileName = Utils::setMutator(fileName, name, 0);
}

void FileLogger::setFile(FILE* stream)
{
    // Passing the stream already in use must not close it. Ownership still ends below, so from
    // then on the caller has to close that stream.
    if (ownsFile && file != nullptr && file != stream)
        std::fclose(file);
    ownsFile = false;
    file = stream;
}

int FileLogger::log(const char* text)
{
    if (file == nullptr)
        return -1;
    return std::fputs(text, file) < 0 ? -1 : (int)std::strlen(text);
}

int LoggerComposition::logAt(unsigned int level, const char* text)
{
    if (consoleLogger != nullptr)
        consoleLogger->logLine(level, text);
    // The console result is dropped, so a return of 0 or more says nothing about the console line.
    return fileLogger != nullptr ? fileLogger->logLine(level, text) : 0;
}

bool LoggerComposition::takes(unsigned int level) const
{
    return (consoleLogger != nullptr && consoleLogger->takes(level)) ||
           (fileLogger != nullptr && fileLogger->takes(level));
}

int LoggerComposition::logFatal(const char* text) { return logAt(LOG_FATAL, text); }
int LoggerComposition::logError(const char* text) { return logAt(LOG_ERROR, text); }
int LoggerComposition::logWarning(const char* text) { return logAt(LOG_WARNING, text); }
int LoggerComposition::logInfo(const char* text) { return logAt(LOG_INFO, text); }
int LoggerComposition::logDebugInfo(const char* text) { return logAt(LOG_DEBUG, text); }

namespace {

int logPlain(unsigned int level, const char* text)
{
    // The level is not tested here; logLine of each logger does that.
    if (text == nullptr || pmLogComposition == nullptr)
        return -1;
    return pmLogComposition->logAt(level, text);
}

int logFormatted(unsigned int level, const char* format, va_list arguments)
{
    if (format == nullptr || pmLogComposition == nullptr)
        return -1;
    // Nothing to format for a level no logger writes: -1 as a switched-off
    // logger answers, and the composition's 0 without a file logger.
    if (!pmLogComposition->takes(level))
        return pmLogComposition->getFileLogger() != nullptr ? -1 : 0;
    char buffer[LOG_BUFFER_SIZE];
    // The format has been used up by this call, so percent signs in the resulting text are not
    // interpreted again by logAt.
    _ao_fillLogBuffer(buffer, format, arguments);
    return pmLogComposition->logAt(level, buffer);
}

} // namespace

int _ao_logFatal(const char* text) { return logPlain(LOG_FATAL, text); }
int _ao_logError(const char* text) { return logPlain(LOG_ERROR, text); }
int _ao_logWarning(const char* text) { return logPlain(LOG_WARNING, text); }
int _ao_logInfo(const char* text) { return logPlain(LOG_INFO, text); }
int _ao_logDebugInfo(const char* text) { return logPlain(LOG_DEBUG, text); }

// Expects the enclosing function to name its last fixed parameter "format", and supplies its
// return statement after va_end.
#define ZOR_LOG_VA(level)                                     \
    va_list arguments;                                        \
    va_start(arguments, format);                              \
    int result = logFormatted(level, format, arguments);      \
    va_end(arguments);                                        \
    return result

int _ao_logFatalVA(const char* format, ...) { ZOR_LOG_VA(LOG_FATAL); }
int _ao_logErrorVA(const char* format, ...) { ZOR_LOG_VA(LOG_ERROR); }
int _ao_logWarningVA(const char* format, ...) { ZOR_LOG_VA(LOG_WARNING); }
int _ao_logInfoVA(const char* format, ...) { ZOR_LOG_VA(LOG_INFO); }
int _ao_logDebugInfoVA(const char* format, ...) { ZOR_LOG_VA(LOG_DEBUG); }

#undef ZOR_LOG_VA

void _ao_fillLogBuffer(char* buffer, const char* format, va_list arguments)
{
    if (buffer == nullptr)
        return;
    buffer[0] = '\0';
    if (format == nullptr)
        return;
    int wanted = std::vsnprintf(buffer, LOG_BUFFER_SIZE, format, arguments);
    // vsnprintf returns the length the whole text needs without the terminating zero: 2,047 still
    // fits, 2,048 loses its last character and triggers the warning. A negative result, a
    // formatting error, gives no warning.
    if (wanted >= LOG_BUFFER_SIZE)
        std::fprintf(stderr, "Warning! Number of bytes to log exceeds buffer size (%d). Copied only (%ld) bytes\n",
                     LOG_BUFFER_SIZE, (long)LOG_BUFFER_SIZE);
}

bool _ao_logTakes(unsigned int level)
{
    return pmLogComposition != nullptr && pmLogComposition->takes(level);
}

} // namespace zor
