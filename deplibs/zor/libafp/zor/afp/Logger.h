// The log of the AFP writer library: loggers with a level mask
// (zor::ConsoleLogger writes to the program's error output, zor::FileLogger
// to a file), a composition that sends each line to one console and one
// file logger, and the log functions every writer calls. A line is the
// level's prefix, the text and "\r\n".
//
// The AFP output hands its loggers to the registry, which deletes them; the
// composition and the data pool never do.
#ifndef ZOR_LOGGER_H
#define ZOR_LOGGER_H

#include <cstdarg>
#include <cstdio>

#include "Writable.h"

namespace zor {

// Level bits of a logger's mask.
enum LogLevel : unsigned int {
    LOG_INFO = 1,
    LOG_WARNING = 2,
    LOG_ERROR = 4,
    LOG_FATAL = 8,
    LOG_DEBUG = 16
};

// Formatted log texts are cut to this size, the terminating zero included.
const int LOG_BUFFER_SIZE = 2048;

class Logger : public Object {
public:
    Logger() = default;
    ~Logger() override = default;

    void setLogLevel(unsigned int mask) { logLevel = mask; }
    unsigned int getLogLevel() const { return logLevel; }
    // True when the level is switched OFF: no bit of `level` is in the mask.
    bool isEnabled(unsigned short level) const { return (logLevel & level) == 0; }
    // Whether a line of this level would be written.
    bool takes(unsigned int level) const { return (logLevel & level) != 0; }

    // Each writes prefix, text and "\r\n"; -1 for a null text or a level
    // switched off, a negative log result at once, else the last result.
    // The text is written as it stands: arguments after it are not used.
    int logFatal(const char* text, ...);
    int logError(const char* text, ...);
    int logWarning(const char* text, ...);
    int logInfo(const char* text, ...);
    int logDebugInfo(const char* text, ...);
    // The text and "\r\n", for any non-zero mask.
    int logCRLF(const char* text);

    virtual int log(const char* text) = 0;
    // 1 console, 2 file.
    virtual int getType() = 0;

    // The prefix of a level bit ("[AFPout] INFO    : "...).
    static const char* prefixOf(unsigned int level);
    int logLine(unsigned int level, const char* text);

private:
    unsigned int logLevel = 0;
};

class ConsoleLogger : public Logger {
public:
    ConsoleLogger() = default;
    ~ConsoleLogger() override = default;
    // Writes to pSTDERR as it is at the time of the line.
    int log(const char* text) override;
    int getType() override { return 1; }
};

class FileLogger : public Logger {
public:
    FileLogger() = default;
    // Opens the named file for writing from its start and owns it.
    explicit FileLogger(const char* name);
    // Writes to the caller's stream, which stays the caller's.
    explicit FileLogger(FILE* stream);
    ~FileLogger() override;

    void setFilename(const char* name);
    const char* getFilename() const { return fileName; }
    // A stream the logger opened itself is closed first.
    void setFile(FILE* stream);
    FILE* getFile() const { return file; }
    int log(const char* text) override;
    int getType() override { return 2; }

private:
    bool ownsFile = false;
    char* fileName = nullptr;
    FILE* file = nullptr;
};

class LoggerComposition : public Object {
public:
    LoggerComposition() = default;
    LoggerComposition(Logger* console, Logger* file) : consoleLogger(console), fileLogger(file) {}
    ~LoggerComposition() override = default;

    void setConsoleLogger(Logger* logger) { consoleLogger = logger; }
    void setFileLogger(Logger* logger) { fileLogger = logger; }
    Logger* getConsoleLogger() const { return consoleLogger; }
    Logger* getFileLogger() const { return fileLogger; }

    // The console logger first (its result dropped), then the file logger,
    // whose result is returned; 0 without a file logger.
    int logFatal(const char* text);
    int logError(const char* text);
    int logWarning(const char* text);
    int logInfo(const char* text);
    int logDebugInfo(const char* text);
    int logAt(unsigned int level, const char* text);
    // Whether any attached logger writes lines of the level.
    bool takes(unsigned int level) const;

private:
    Logger* consoleLogger = nullptr;
    Logger* fileLogger = nullptr;
};

// The composition the log functions use; null before initializeLibrary and
// after finalizeLibrary, when every log function returns -1.
extern LoggerComposition* pmLogComposition;

int _ao_logFatal(const char* text);
int _ao_logError(const char* text);
int _ao_logWarning(const char* text);
int _ao_logInfo(const char* text);
int _ao_logDebugInfo(const char* text);

// printf-style; the text is formatted only when an attached logger takes
// the level, and cut at 2,047 characters.
int _ao_logFatalVA(const char* format, ...) __attribute__((format(printf, 1, 2)));
int _ao_logErrorVA(const char* format, ...) __attribute__((format(printf, 1, 2)));
int _ao_logWarningVA(const char* format, ...) __attribute__((format(printf, 1, 2)));
int _ao_logInfoVA(const char* format, ...) __attribute__((format(printf, 1, 2)));
int _ao_logDebugInfoVA(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into buffer (LOG_BUFFER_SIZE bytes). A text that does not fit is
// cut and a warning line goes to the process's standard error.
void _ao_fillLogBuffer(char* buffer, const char* format, va_list arguments);

// Whether a line of the level would reach a logger: writers skip building
// their trace texts otherwise.
bool _ao_logTakes(unsigned int level);

} // namespace zor

#endif
