/*
 * Formats a numbered message with the thrower's arguments, stores it with its source position and,
 * if asked, logs it on creation. Both constructors run through build, which logs by way of
 * getExceptionMessage, and that call also fixes the report in Text. A message set or appended
 * afterwards therefore shows in getExcMsg but not in a report already built.
 */
#include "zorImgException.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zorImgLogger.h"
#include "zorImgText.h"

// One level for the whole process, not per thread; a change affects only reports that have not
// been built yet.
zorImgException::ZORIMG_EXCEP_LOGLEVEL zorImgException::ellLogLevel = ZORIMG_EXCEP_LOGLEVEL_MESSAGE;

namespace {
const int MESSAGE_MISSING = 2;
} // namespace

void zorImgException::build(const char* sourceFile, int line, ZORIMG_EXCP_TYPE type, int messageId,
                            ZORIMG_SEVERITY severity, int log, ...)
{
    // The constructors initialize no member, so Text and the three pointers need defined values
    // before the setters and getExceptionMessage use them.
    Text[0] = '\0';
    File = nullptr;
    Function = nullptr;
    Message = nullptr;
    setFileOfException(sourceFile);
    Line = line;
    Severity = severity;
    ExceptionType = type;
    char buffer[MESSAGE_SIZE];
    va_list args;
    va_start(args, log);
    // A longer message is cut to 255 characters; text appended later is not bound by this limit.
    std::vsnprintf(buffer, sizeof buffer, getMessage(messageId), args);
    va_end(args);
    setExcMsg(buffer);
    // Keeps the id as given, even when getMessage fell back to another entry.
    ErrorCode = messageId;

    zorImgLogger* logger = zorImgLogger::getLibraryLogger();
    if (log != 0 && logger != nullptr) {
        const char* report = getExceptionMessage();
        if (type == ZORIMG_EXCP_WARNING)
            logger->logWarn("%s", report);
        else if (type == ZORIMG_EXCP_DEBUG)
            logger->logDebug("%s", report);
        else
            logger->logError("%s", report);
    }
}

zorImgException::~zorImgException()
{
    delete File;
    delete Function;
    delete Message;
}

const char* zorImgException::getMessage(int messageId)
{
    if (messageId < 0 || messageId >= MESSAGE_COUNT)
        return achImgLibErrorMsg[MESSAGE_MISSING];
    return achImgLibErrorMsg[messageId];
}

const char* zorImgException::getExceptionMessage()
{
    // Empty means not built yet. At a level outside the three cases Text stays empty, so a later
    // call tries again.
    if (Text[0] != '\0')
        return Text;
    // A missing text is replaced by an empty one, since a null pointer must not reach %s.
    const char* message = zorImgTextOf(Message) != nullptr ? zorImgTextOf(Message) : "";
    const char* file = zorImgTextOf(File) != nullptr ? zorImgTextOf(File) : "";
    switch (ellLogLevel) {
    case ZORIMG_EXCEP_LOGLEVEL_MESSAGE:
        std::snprintf(Text, sizeof Text, "%s\r\n", message);
        break;
    case ZORIMG_EXCEP_LOGLEVEL_FILE:
        std::snprintf(Text, sizeof Text, "Exception occured: File: %s\r\nMsg : %s\r\n", file, message);
        break;
    case ZORIMG_EXCEP_LOGLEVEL_FILE_AND_LINE:
        std::snprintf(Text, sizeof Text, "Exception occured: File: %s Line: %d\r\nMsg : %s\r\n", file, Line,
                      message);
        break;
    default:
        break;
    }
    return Text;
}

const char* zorImgException::getFileOfException() const
{
    return zorImgTextOf(File);
}

const char* zorImgException::getFunctionOfException() const
{
    return zorImgTextOf(Function);
}

const char* zorImgException::getExcMsg() const
{
    return zorImgTextOf(Message);
}

void zorImgException::setFileOfException(const char* path)
{
    const char* name = path;
    // "General/a.cpp" is stored as "a.cpp"; a path without a slash is stored whole.
    if (path != nullptr) {
        const char* slash = std::strrchr(path, '/');
        if (slash != nullptr)
            name = slash + 1;
    }
    zorImgSetText(File, name);
}

void zorImgException::setFunctionOfException(const char* text)
{
    zorImgSetText(Function, text);
}

void zorImgException::setExcMsg(const char* text)
{
    zorImgSetText(Message, text);
}

void zorImgException::appendExceptionMessage(const char* text)
{
    if (text == nullptr)
        return;
    if (Message == nullptr)
        Message = new zorString("");
    Message->append(text);
}
