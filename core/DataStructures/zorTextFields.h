// zorTextFields: small text steps shared by the readers of the font mapping
// definition, the GCGID table and the code page files: trimming, upper-case
// keys for the name indexes, and copying into fixed-size record fields.
#ifndef ZORTEXTFIELDS_H
#define ZORTEXTFIELDS_H

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zorTextFields {

inline bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// text without white space at both ends.
inline std::string trimmed(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && isWhite(text[b]))
        ++b;
    while (e > b && isWhite(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// The key under which a name is indexed: trimmed, A-Z in upper case.
inline std::string upperKey(const char* name)
{
    std::string key = trimmed(name ? std::string(name) : std::string());
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// Copies text into a field of size bytes, cut to size - 1 characters.
inline void copyField(char* field, size_t size, const std::string& text)
{
    if (size == 0)
        return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// name in the folder dir ("/" added between them when dir lacks it; name
// alone for no folder).
inline std::string joinPath(const char* dir, const std::string& name)
{
    std::string path(dir ? dir : "");
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

// Appends printf-formatted text to out, whatever its length (listing texts
// are never cut).
inline void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline void appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, again);
        out.append(buf.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

} // namespace zorTextFields

#endif
