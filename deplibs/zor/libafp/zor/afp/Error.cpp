/*
 * Formats a message row with the constructor's arguments, then stores and logs the result.
 */
#include "Error.h"

#include <cstdarg>
#include <cstdio>

#include "Logger.h"
#include "Utils.h"

namespace zor {

extern const char* const asErrorMsg[];
extern const int errorMessageCount;

const char* Error::getMessage(int code)
{
    return code >= 0 && code < errorMessageCount ? asErrorMsg[code] : asErrorMsg[0];
}

Error::Error(const char*, int, int errorCode, ...) : code(errorCode)
{
    char buffer[LOG_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, errorCode);
    // The row is the format string, so the arguments must match it: codes 1 and 2 each take one
    // string. Longer messages are cut to the buffer.
    std::vsnprintf(buffer, sizeof buffer, getMessage(errorCode), arguments);
    va_end(arguments);
    setErrorMsg(buffer);
    _ao_logError(message);
}

Error::~Error() { delete[] message; }

void Error::setErrorMsg(const char* text)
{
    message = Utils::setMutator(message, text, 0);
}

} // namespace zor
