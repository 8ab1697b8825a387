#include "svrGlobals.h"

#include "zorUtils.h"

#include <cctype>
#include <cstdarg>
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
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

std::string svrOutputName(int requestNumber)
{
    uint32_t random = 0;
    // getrandom(2) of four bytes never returns short once the pool is ready;
    // should it fail, the time's nanoseconds still vary from call to call.
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        random = static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec);
    }
    return svrRequestName(requestNumber) + svrFormat("_%08x", random);
}

namespace {
// The length of the well-formed UTF-8 sequence at text[0] (of at most n
// bytes), 0 when it is not one.
size_t utf8Length(const unsigned char* text, size_t n)
{
    unsigned char c = text[0];
    if (c < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        else if (c == 0xED)
            high = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90; // overlong
        else if (c == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (n < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (text[i] < 0x80 || text[i] > 0xBF)
            return 0;
    }
    return length;
}
} // namespace

std::string svrWithoutFolders(const std::string& text)
{
    static const char* const starts = " \t\n\r\"'([{<,;=";
    static const char* const ends = " \t\n\r\"')]}>,;";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool pathStart = text[i] == '/' && (i == 0 || strchr(starts, text[i - 1]) != nullptr);
        if (!pathStart) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && strchr(ends, text[end]) == nullptr && text[end] != '\0')
            ++end;
        std::string path = text.substr(i, end - i);
        // The last step; a folder's path ("/srv/out/") keeps its slash.
        size_t last = path.find_last_not_of('/');
        if (last == std::string::npos) {
            out += path;
        } else {
            size_t from = path.rfind('/', last);
            out += path.substr(from + 1);
        }
        i = end;
    }
    return out;
}

bool svrMoveWithoutReplacing(const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // A file system without that rename: a second link fails on a taken
    // name just the same.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

bool svrIsUTF8(const char* text)
{
    if (text == nullptr)
        return true;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    size_t n = strlen(text);
    for (size_t i = 0; i < n;) {
        size_t length = utf8Length(c + i, n - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string svrValidUTF8(const std::string& text)
{
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t length = utf8Length(c + i, n - i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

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
