#include "zorRepeatedWarnings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

namespace
{
// The warnings of one number in the current conversion: the texts written
// in full, and how many came after them unwritten, with the last of those.
struct WarningsOfANumber {
    int code;
    std::vector<std::string> written;
    long unwritten;
    std::string last;
};
thread_local std::vector<WarningsOfANumber> warningsOfThisRun;
// Conversions begun and not ended on this thread.
thread_local int runsOpen = 0;
// Bytes of warning text the current conversion has written in full.
thread_local unsigned long bytesOfThisRun = 0;

// "W060: Invalid SFI. ...\r\n" without its line end.
std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
} // namespace

bool zorRepeatedWarnings::fold(int code, const char* message)
{
    if (runsOpen <= 0)
        return false;
    const std::string text = withoutLineEnd(message != nullptr ? message : "");
    WarningsOfANumber* seen = nullptr;
    for (WarningsOfANumber& w : warningsOfThisRun)
        if (w.code == code)
            seen = &w;
    // Past the conversion's bytes a warning is counted whatever its number.
    const bool room = bytesOfThisRun + text.size() <= BYTES_WRITTEN;
    if (seen == nullptr) {
        warningsOfThisRun.push_back({code, {}, 0, std::string()});
        seen = &warningsOfThisRun.back();
        if (room) {
            seen->written.push_back(text);
            bytesOfThisRun += text.size();
            return false;
        }
    }
    bool again = false;
    for (const std::string& t : seen->written)
        again = again || t == text;
    if (room && !again && seen->written.size() < static_cast<size_t>(TEXTS_WRITTEN)) {
        seen->written.push_back(text);
        bytesOfThisRun += text.size();
        return false;
    }
    ++seen->unwritten;
    seen->last = text;
    return true;
}

void zorRepeatedWarnings::begin()
{
    ++runsOpen;
}

void zorRepeatedWarnings::end()
{
    if (--runsOpen > 0)
        return;
    runsOpen = 0;
    bytesOfThisRun = 0;
    std::vector<WarningsOfANumber> seen;
    seen.swap(warningsOfThisRun);
    for (const WarningsOfANumber& w : seen) {
        if (w.unwritten == 0)
            continue;
        char number[16];
        std::snprintf(number, sizeof number, "W%03d", w.code);
        // The last text without its number: "W060: Invalid SFI. ..." gives
        // "Invalid SFI. ...".
        std::string last = w.last;
        const std::string prefix = std::string(number) + ": ";
        if (last.compare(0, prefix.size(), prefix) == 0)
            last.erase(0, prefix.size());
        const std::string line = prefix + std::to_string(w.unwritten) + " more warning(s) " + number +
                                 " not written; the last: " + last;
        std::fprintf(pSTDERR != nullptr ? pSTDERR : stderr, "%s\r\n", line.c_str());
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        zorLogStream* log = pool != nullptr ? pool->getLogStream() : nullptr;
        if (log != nullptr && (log->logLevel & ZOR_LOG_EXCEPTION) != 0)
            log->logInfo("%s\r\n", line.c_str());
    }
}
