#include "svrGlobals.h"

#include "zorUtils.h"

#include <cctype>
#include <cstdarg>
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

char sRequestId[64] = "";
int iRequestCount = 0;
int iPID = static_cast<int>(getpid());
char sTempDir[2048] = "";
char sServiceDir[1024] = "";
char sServiceError[4096] = "";
// The product name, " v", the service version, then the platform and the
// build date and time.
char sServiceVersion[75] = "Velmora Server v1.5.17 [Built for Linux 64-bit on " __DATE__ " at " __TIME__ "]";
bool bTransformRequest = false;
bool bReqBufIn = false;
int iInputFilesCount = -1;
char sInputPageCount[24] = "";
char sOutputDocumentCount[24] = "";
char sOutputFileCount[24] = "";
char sOutputPageCount[24] = "";
bool bCURLInitialized = false;

const char* const SVR_APPLICATION_NAME = "Velmora Server";
const char* const SVR_SERVER_TEXT = "Velmora Server (v1.5.17)";

unsigned long svrNumberSetting(const char* name, unsigned long fallback)
{
    const char* setting = getenv(name);
    if (setting == nullptr || *setting == '\0')
        return fallback;
    char* end = nullptr;
    unsigned long value = strtoul(setting, &end, 10);
    return (end != nullptr && *end == '\0' && setting[0] != '-') ? value : fallback;
}

unsigned long svrMaxContentLength() { return svrNumberSetting("VMRSERVER_MAX_CONTENT_LENGTH", 256UL * 1024 * 1024); }

std::string svrRequestName(int requestNumber) { return svrFormat("%06d_%06d", requestNumber, iPID); }

std::string svrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

char* svrServiceError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(sServiceError, sizeof(sServiceError), format, args);
    va_end(args);
    return sServiceError;
}

log4cplus::Logger svrLogger(const char* component)
{
    if (component == nullptr || *component == '\0')
        return log4cplus::Logger::getRoot();
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT(component));
}

timeb svrNow()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    timeb t{};
    t.time = now.tv_sec;
    t.millitm = static_cast<unsigned short>(now.tv_nsec / 1000000);
    return t;
}

void svrCopy(char* dst, size_t n, const char* text)
{
    if (dst == nullptr || n == 0)
        return;
    snprintf(dst, n, "%s", text != nullptr ? text : "");
}

std::string svrShownValue(const char* name, const char* value)
{
    if (value == nullptr)
        return std::string();
    // The token that hands a claimed job id to its re-posted request.
    if (name != nullptr && strcasecmp(name, "jobclaim") == 0)
        return std::string(zorUtils::MASKED_SECRET);
    std::string pair = std::string(svrOrNull(name)) + "=" + value;
    char* masked = zorUtils::maskPasswords(pair.c_str(), true);
    bool secret = masked != nullptr && pair != masked;
    delete[] masked;
    if (secret)
        return std::string(zorUtils::MASKED_SECRET);
    // A proxy written as [type://]user:password@host[:port] shows its host
    // only.
    std::string shown(value);
    std::string lower(svrOrNull(name));
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    size_t at = shown.rfind('@');
    if (lower.find("proxy") != std::string::npos && at != std::string::npos) {
        size_t scheme = shown.find("://");
        size_t start = scheme != std::string::npos && scheme < at ? scheme + 3 : 0;
        shown.replace(start, at - start, zorUtils::MASKED_SECRET);
    }
    return shown;
}
