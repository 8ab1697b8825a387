/*
 * Finds text within text with or without regard to case, renews heap-owned strings and removes
 * files, keeping no state between calls.
 */
#include "Utils.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Logger.h"

namespace zor {

const char* String::subString(const char* text, const char* pattern, bool caseSensitive)
{
    if (text == nullptr || pattern == nullptr || *text == '\0')
        return nullptr;
    if (caseSensitive)
        return std::strstr(text, pattern);
    std::string lowText(text), lowPattern(pattern);
    for (char& c : lowText)
        c = (char)std::tolower((unsigned char)c);
    for (char& c : lowPattern)
        c = (char)std::tolower((unsigned char)c);
    // Lowering goes byte by byte and keeps the length, so an offset in the copy also holds in
    // text: "BC" in "aBc" is found at 1, giving text + 1.
    size_t at = lowText.find(lowPattern);
    return at == std::string::npos ? nullptr : text + at;
}

char* Utils::setMutator(char* old, const char* source, int length)
{
    _ao_logDebugInfo("zor::Utils::setMutator");
    if (length < 0) {
        _ao_logDebugInfo("\tLength=(null)");
        return nullptr;
    }
    delete[] old;
    if (source == nullptr) {
        _ao_logDebugInfo("\tSrc=(null)");
        return nullptr;
    }
    // A positive length is used as given, so source must have that many readable bytes; 3 with
    // "abcdef" gives "abc".
    size_t n = length > 0 ? (size_t)length : std::strlen(source);
    char* copy = new char[n + 1];
    std::memcpy(copy, source, n);
    copy[n] = '\0';
    return copy;
}

bool Utils::deleteFile(const char* path)
{
    return path != nullptr && std::remove(path) == 0;
}

} // namespace zor
