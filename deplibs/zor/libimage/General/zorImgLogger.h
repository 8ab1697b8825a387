// zorImgLogger: the image library's logger. Messages below the logger's
// level are dropped; the rest are formatted into one text that ends with
// "\n" and handed to writeMsg, the one operation a host overrides to send
// them elsewhere (the base prints them on the console stream).
#ifndef ZORIMGLOGGER_H
#define ZORIMGLOGGER_H

#include <cstdarg>

// 0: errors only; 1: and information; 2: and warnings; 3: and debug messages.
typedef int ZORIMG_LOGLEVEL;

class zorImgLogger {
public:
    enum {
        MESSAGE_SIZE = 1024 // one formatted message with its "\n" and zero byte
    };

    zorImgLogger();
    explicit zorImgLogger(ZORIMG_LOGLEVEL level);
    // Not virtual: loggers are deleted through their own type.
    ~zorImgLogger();

    void setLogLevel(ZORIMG_LOGLEVEL level) { logLevel = level; }
    ZORIMG_LOGLEVEL getLogLevel() const { return logLevel; }

    // A message longer than the text holds is cut; its "\n" is kept.
    void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Written as "Warning! " and the message.
    void logWarn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logDebug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    virtual void writeMsg(char* message);

    // The one logger of the whole library (not owned), or null: every class
    // of the library asks for it before each log call and logs nothing
    // without it. The image processor's getLogger and setLogger are this.
    static zorImgLogger* getLibraryLogger() { return libraryLogger; }
    static void setLibraryLogger(zorImgLogger* logger) { libraryLogger = logger; }
    // The debug line "\t<class>::<operation>" an operation of the library
    // starts with, through the library's logger when there is one.
    static void traceCall(const char* className, const char* operation);

protected:
    ZORIMG_LOGLEVEL logLevel;

private:
    static zorImgLogger* libraryLogger;

    void emit(const char* prefix, const char* format, va_list args);
};

#endif
