#include "zorImgLogger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "velmora.h"

zorImgLogger* zorImgLogger::libraryLogger = nullptr;

zorImgLogger::zorImgLogger()
    : logLevel(0)
{
}

zorImgLogger::zorImgLogger(ZORIMG_LOGLEVEL level)
    : logLevel(level)
{
}

zorImgLogger::~zorImgLogger()
{
}

void zorImgLogger::emit(const char* prefix, const char* format, va_list args)
{
    if (format == nullptr)
        return;
    char message[MESSAGE_SIZE];
    int used = std::snprintf(message, sizeof message, "%s", prefix);
    // One byte stays free for the "\n".
    std::vsnprintf(message + used, sizeof message - static_cast<size_t>(used) - 1, format, args);
    size_t n = std::strlen(message);
    message[n] = '\n';
    message[n + 1] = '\0';
    writeMsg(message);
}

void zorImgLogger::logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit("", format, args);
    va_end(args);
}

void zorImgLogger::logInfo(const char* format, ...)
{
    if (logLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    emit("", format, args);
    va_end(args);
}

void zorImgLogger::logWarn(const char* format, ...)
{
    if (logLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    emit("Warning! ", format, args);
    va_end(args);
}

void zorImgLogger::logDebug(const char* format, ...)
{
    if (logLevel < 3)
        return;
    va_list args;
    va_start(args, format);
    emit("", format, args);
    va_end(args);
}

void zorImgLogger::writeMsg(char* message)
{
    if (message != nullptr)
        std::fputs(message, pSTDERR);
}

void zorImgLogger::traceCall(const char* className, const char* operation)
{
    if (libraryLogger != nullptr)
        libraryLogger->logDebug("\t%s::%s", className, operation);
}
