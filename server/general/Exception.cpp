#include "Exception.h"

#include "svrGlobals.h"
#include "zorString.h"

#include <cstdarg>
#include <cstdio>

#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

Exception::Exception(const char* sourceFile, int sourceLine, int code, int log, ...)
    : line(sourceLine), errorCode(code), logFlag(log != 0)
{
    setFile(sourceFile);
    char buffer[2048] = {0};
    va_list args;
    va_start(args, log);
    const char* format = rowFormat(code);
    if (format != nullptr) {
        vsnprintf(buffer, sizeof(buffer), format, args);
    } else {
        // An unknown code still gives a message: the missing-row text with the code.
        snprintf(buffer, sizeof(buffer), rowFormat(E_MISSING_MESSAGE), code);
    }
    va_end(args);
    message = zorString::extractString(buffer, 0);
    if (logFlag)
        SVR_ERROR(nullptr, message);
}

Exception::~Exception()
{
    delete[] file;
    delete[] message;
}

void Exception::setFile(const char* value)
{
    char* copy = value != nullptr ? zorString::extractString(value, 0) : nullptr;
    delete[] file;
    file = copy;
}
