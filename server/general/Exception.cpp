#include "Exception.h"

#include "svrGlobals.h"
#include "zorString.h"

#include <cstdarg>
#include <cstdio>
#include <string>


Exception::Exception(const char* sourceFile, int sourceLine, int code, int log, ...)
    : line(sourceLine), errorCode(code), logFlag(log != 0)
{
    setFile(sourceFile);
    // The message takes the room it needs: a long module text is kept whole.
    va_list args;
    va_start(args, log);
    va_list again;
    va_copy(again, args);
    const char* format = rowFormat(code);
    std::string text;
    if (format != nullptr) {
        int n = vsnprintf(nullptr, 0, format, args);
        text.assign(n > 0 ? static_cast<size_t>(n) : 0, '\0');
        if (n > 0)
            vsnprintf(&text[0], text.size() + 1, format, again);
    } else {
        // An unknown code still gives a message: the missing-row text with the code.
        text = svrFormat(rowFormat(E_MISSING_MESSAGE), code);
    }
    va_end(again);
    va_end(args);
    message = zorString::extractString(text.c_str(), 0);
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
