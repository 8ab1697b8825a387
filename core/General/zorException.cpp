#include "zorException.h"

#include <cstdio>
#include <cstring>

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMessageTable.h"
#include "zorRepeatedWarnings.h"
#include "zorString.h"
#include "zorUtils.h"

namespace
{
// Error row 17 reports a code without a row; it carries the code in its %d.
const int kMessageMissing = zorException::MESSAGE_MISSING;

bool hasRow(int type, int code)
{
    switch (type)
    {
    case zorException::TYPE_ERROR:
        return code < ZOR_ERROR_MSG_COUNT;
    case zorException::TYPE_WARNING:
        return code < ZOR_WARN_MSG_COUNT;
    case zorException::TYPE_INFO:
        return code < ZOR_INFO_MSG_COUNT;
    default:
        return true; // other types have the empty text
    }
}

zorIni* registryIni()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    return pool != nullptr ? pool->getIni() : nullptr;
}

zorLogStream* registryLog()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    return pool != nullptr ? pool->getLogStream() : nullptr;
}
} // namespace

zorException::zorException(Init, const char* file, int line, Type type, Severity severity)
    : severity(severity), exceptionType(type), lineOfException(line), errorCode(0),
      fileOfException(nullptr), functionOfException(nullptr), exceptionMessage(nullptr),
      displayText(nullptr)
{
    setFileOfException(file);
}

const char* zorException::prepareMessage(int code, char* buffer, size_t size)
{
    if (code < 0)
    {
        code = -code;
        // Image-library rows are used unchanged, never as a format.
        if (code < ZOR_RZIL_MSG_COUNT)
            std::snprintf(buffer, size, "%s", getRZILMessage(code));
        else
            std::snprintf(buffer, size, achErrorMsg[kMessageMissing], code);
        return nullptr;
    }
    if (!hasRow(exceptionType, code))
    {
        // The raise site's arguments belong to a row that does not exist.
        std::snprintf(buffer, size, achErrorMsg[kMessageMissing], code);
        return nullptr;
    }
    return getMessage(code);
}

void zorException::report(int code, const char* message, bool log, bool console)
{
    if (code < 0)
        code = -code;
    setExcMsg(message);
    errorCode = code;

    if (console)
    {
        bool print = false;
        if (exceptionType == TYPE_ERROR && severity == SEVERITY_WARNING)
        {
            // An error its raiser may recover from (a missing resource
            // drawn as a placeholder): QuietMode keeps it off the console,
            // and the run frame shows it if it ends the run after all.
            zorIni* ini = registryIni();
            print = ini == nullptr || !ini->isQuiet();
            heldByQuietMode = !print;
        }
        else if (exceptionType == TYPE_ERROR || exceptionType == TYPE_WARNING)
        {
            print = true;
        }
        else if (exceptionType == TYPE_INFO && code != 0 && code != 1)
        {
            // Information 0 and 1 are the ordinary ends of a run and of an
            // input; the others are silenced by Quiet2Mode only.
            zorIni* ini = registryIni();
            print = ini == nullptr || !ini->isQuiet2();
        }
        // A warning a loop raises again and again is counted, not written
        // (nor logged) past its first few times.
        if (print && exceptionType == TYPE_WARNING && zorRepeatedWarnings::fold(code, message))
            return;
        if (print)
            std::fprintf(pSTDERR, "%s", getExceptionMessage());
    }

    if (log)
    {
        zorLogStream* logStream = registryLog();
        if (logStream != nullptr && (logStream->logLevel & ZOR_LOG_EXCEPTION) != 0)
            logStream->logInfo("%s", getExceptionMessage());
    }
}

void zorException::showHeldMessage()
{
    if (!heldByQuietMode)
        return;
    heldByQuietMode = false;
    std::fprintf(pSTDERR, "%s", getExceptionMessage());
}

zorException::~zorException()
{
    delete fileOfException;
    delete functionOfException;
    delete exceptionMessage;
    delete displayText;
}

char* zorException::getExceptionMessage()
{
    if (functionOfException != nullptr)
        return getExcMsg();
    if (displayText != nullptr)
        return displayText->getValue();

    displayText = new zorString(256);
    zorIni* ini = registryIni();
    if (ini != nullptr && ini->getExceptionLogLevel() == 2)
    {
        displayText->append("Exception occurred: File:");
        if (fileOfException != nullptr)
            displayText->append(fileOfException);
        displayText->append(" Line:");
        displayText->append(lineOfException, "%02d");
        displayText->append(" Msg:");
    }
    if (exceptionMessage != nullptr)
        displayText->append(exceptionMessage);
    displayText->append("\r\n");
    return displayText->getValue();
}

const char* zorException::getMessage(int code)
{
    if (code < 0)
        return achErrorMsg[kMessageMissing];
    switch (exceptionType)
    {
    case TYPE_ERROR:
        return code < ZOR_ERROR_MSG_COUNT ? achErrorMsg[code] : achErrorMsg[kMessageMissing];
    case TYPE_WARNING:
        return code < ZOR_WARN_MSG_COUNT ? achWarnMsg[code] : achErrorMsg[kMessageMissing];
    case TYPE_INFO:
        return code < ZOR_INFO_MSG_COUNT ? achInfoMsg[code] : achErrorMsg[kMessageMissing];
    default:
        return "";
    }
}

const char* zorException::getRZILMessage(int code)
{
    if (code >= 0 && code < ZOR_RZIL_MSG_COUNT)
        return RZILErrorMsg[code];
    return achErrorMsg[kMessageMissing];
}

void zorException::appendExceptionMessage(const char* text)
{
    if (text == nullptr)
        return;
    if (exceptionMessage == nullptr)
        exceptionMessage = new zorString("");
    exceptionMessage->append(text);
}

char* zorException::getFileOfException() const
{
    return fileOfException != nullptr ? fileOfException->getValue() : nullptr;
}

void zorException::setFileOfException(const char* path)
{
    delete fileOfException;
    fileOfException = nullptr;
    if (path == nullptr)
        return;
    // Only the last component of the raise site's source path, extension kept.
    char* name = zorUtils::getFileNameOnly(path, true);
    fileOfException = new zorString(name != nullptr ? name : path);
    delete[] name;
}

char* zorException::getFunctionOfException() const
{
    return functionOfException != nullptr ? functionOfException->getValue() : nullptr;
}

void zorException::setFunctionOfException(const char* name)
{
    delete functionOfException;
    functionOfException = name != nullptr ? new zorString(name) : nullptr;
}

char* zorException::getExcMsg() const
{
    return exceptionMessage != nullptr ? exceptionMessage->getValue() : nullptr;
}

void zorException::setExcMsg(const char* text)
{
    // The text may be our own message; copy before freeing it.
    zorString* copy = text != nullptr ? new zorString(text) : nullptr;
    delete exceptionMessage;
    exceptionMessage = copy;
}
