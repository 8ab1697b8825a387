#ifndef VMRFUZZ_H
#define VMRFUZZ_H

// What every fuzz harness shares. Each input is handled as an exported call
// handles a request: the library's console stream goes to /dev/null, and the
// registry (with its option model) is deleted after every input, so no input
// sees what the one before it set. A harness that needs a file writes the
// input into its own scratch folder; the folder goes when the process ends.
//
// Exceptions the library throws (zorException pointers) are its numbered
// messages: they are the expected answer to bad input and are deleted. Any
// other exception escapes to libFuzzer and counts as a finding, as do
// crashes, sanitizer reports, leaks and timeouts.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"

namespace vmrFuzz
{
// The scratch folder of this process, made on first use and removed with
// everything in it at exit.
// Appends one structured field (X'5A', length, X'D3', id, no flags) with
// its data.
inline void appendField(std::vector<unsigned char>& out, unsigned int id, const std::vector<unsigned char>& data)
{
    size_t length = 8 + data.size();
    const unsigned char head[] = {0x5A, (unsigned char)(length >> 8), (unsigned char)length, 0xD3,
                                  (unsigned char)(id >> 8), (unsigned char)id, 0, 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data.begin(), data.end());
}

inline const std::string& scratch()
{
    static std::string dir;
    if (dir.empty())
    {
        char tmpl[] = "/tmp/vmrfuzz.XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            abort();
        dir = tmpl;
        // The harnesses write plain files only, so one level is enough.
        atexit([] {
            if (DIR* d = opendir(dir.c_str()))
            {
                while (dirent* entry = readdir(d))
                {
                    if (entry->d_name[0] != '.')
                        unlink((dir + "/" + entry->d_name).c_str());
                }
                closedir(d);
            }
            rmdir(dir.c_str());
        });
    }
    return dir;
}

// A file of the scratch folder holding the bytes; its full path.
inline std::string writeFile(const char* name, const void* data, size_t size)
{
    std::string path = scratch() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        abort();
    if (size > 0 && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
    return path;
}

// The name of the first "[name]" head of an INI text ("Settings" when there
// is none) and the key of the first "key=value" line behind it (empty when
// there is none), so that the INI harnesses ask for what the input holds.
inline std::string firstSection(const std::string& text)
{
    size_t open = text.find('[');
    size_t close = open == std::string::npos ? open : text.find(']', open);
    if (close == std::string::npos)
        return "Settings";
    return text.substr(open + 1, close - open - 1);
}

inline std::string firstKey(const std::string& text)
{
    size_t head = text.find(']');
    size_t equals = text.find('=', head == std::string::npos ? 0 : head);
    if (equals == std::string::npos)
        return "";
    size_t start = text.find_last_of('\n', equals);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, equals - start);
}

// The first lines of a text (at most count, without their line feeds), so
// that a harness asks a reader for the names the input's lines give.
inline std::vector<std::string> firstLines(const std::string& text, size_t count)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size() && lines.size() < count;) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Reads every byte of a text a reader handed out, so a bad pointer shows;
// the sum keeps the reads from being optimised away.
inline unsigned readText(const char* t)
{
    unsigned sum = 0;
    for (; t != nullptr && *t != '\0'; ++t)
        sum += (unsigned char)*t;
    return sum;
}

// How the inputs of this process ended. A harness whose every input ends in
// one and the same numbered message searches nothing (a folder its
// conversion needs is missing, a setting refuses every run): at exit such a
// process reports the message and ends with status 1, so the fuzz step
// fails instead of passing on no coverage. The empty input libFuzzer tries
// first is not counted when the harness gives the size.
struct Refusals
{
    size_t inputs = 0;
    size_t refused = 0;
    int code = 0;
    bool mixed = false;
    std::string text;
};

// True when the process replays files named on its command line or
// minimizes one (libFuzzer's -minimize_crash children): one input that ends
// in a numbered message is then the answer, not a search that found nothing.
inline bool replaysFiles()
{
    FILE* f = fopen("/proc/self/cmdline", "rb");
    if (f == nullptr)
        return false;
    std::string all;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        all.append(buffer, n);
    fclose(f);
    bool first = true;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\0', at);
        if (end == std::string::npos)
            end = all.size();
        std::string argument = all.substr(at, end - at);
        at = end + 1;
        if (first) {
            first = false;
            continue;
        }
        if (argument.rfind("-minimize_crash", 0) == 0 || argument.rfind("-cleanse_crash", 0) == 0)
            return true;
        struct stat st;
        if (!argument.empty() && argument[0] != '-' && stat(argument.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return true;
    }
    return false;
}

inline Refusals& refusals()
{
    static Refusals tally;
    static bool checked = false;
    if (!checked)
    {
        checked = true;
        atexit([] {
            const Refusals& r = refusals();
            if (r.inputs == 0 || r.refused != r.inputs || r.mixed || replaysFiles())
                return;
            fprintf(stderr,
                    "vmrFuzz: all %zu inputs ended in message %d, the harness searches nothing:\n%s\n",
                    r.inputs, r.code, r.text.c_str());
            fflush(stderr);
            _exit(1);
        });
    }
    return tally;
}

inline void countInput(const zorException* refusal)
{
    Refusals& r = refusals();
    ++r.inputs;
    if (refusal == nullptr)
        return;
    if (r.refused++ == 0)
    {
        r.code = refusal->getErrorCode();
        const char* text = const_cast<zorException*>(refusal)->getExceptionMessage();
        r.text = text != nullptr ? text : "";
    }
    else if (refusal->getErrorCode() != r.code)
        r.mixed = true;
}

// Runs one input: numbered messages are deleted, and the registry goes
// afterwards whatever happened. With the input's size, an empty input is
// left out of the tally of refusals.
template <class F> void run(size_t size, F body)
{
    static FILE* nowhere = fopen("/dev/null", "w");
    if (nowhere != nullptr)
        pSTDERR = nowhere;
    try
    {
        body();
        if (size > 0)
            countInput(nullptr);
    }
    catch (zorException* e)
    {
        if (size > 0)
            countInput(e);
        delete e;
    }
    if (zorGlobalDSPool::hasSingleton())
        delete zorGlobalDSPool::getSingleton();
}

template <class F> void run(F body)
{
    run(SIZE_MAX, body);
}

// Runs a step whose numbered message should not end the input, so later
// steps still run.
template <class F> void step(F body)
{
    try
    {
        body();
    }
    catch (zorException* e)
    {
        delete e;
    }
}
}

#endif
