// zorIni: the output file-name pattern (option FilenamePattern).
//
// The pattern is a printf-like format in double quotes followed by a comma
// list of words: "\"%s_%05d\",SPOOLNAME,PAGEID". The format is cut into
// segments, each ending with one conversion; segment i is filled with the
// value that word i names.
//
// The format comes from configuration and is never handed to printf. Each
// conversion is checked against printf's forms (an argument position "N$",
// flags, a decimal width and precision, a length modifier, one conversion
// letter) and the output is built from the parsed pieces; '%n', widths or
// precisions taken from the arguments ('*') and widths or precisions above
// the working limit are refused. A segment has exactly one value, so an
// argument position can only mean that value and is dropped.
#include "zorIni.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Letters that end a conversion.
const char* const kConversionLetters = "CEGSXcdefginopsux";

// Working limits: a segment and a formatted value hold at most 511 characters.
const size_t kMaxSegment = 511;

bool isConversionLetter(char c)
{
    return c != '\0' && strchr(kConversionLetters, c) != nullptr;
}

// One segment: literal text, then at most one conversion at its end.
struct Segment {
    std::string literal;   // text before the conversion, "%%" already turned into "%"
    bool hasConversion = false;
    std::string flags;     // any of "-+ #0'I"
    int width = -1;        // -1: none
    int precision = -1;    // -1: none
    char letter = 0;
};

// The decimal digits at seg[i] (none give 0), i moved past them; false for a
// number above the working limit.
bool readBoundedNumber(const char* seg, size_t len, size_t& i, int& number)
{
    long n = 0;
    while (i < len && isdigit(static_cast<unsigned char>(seg[i]))) {
        n = n * 10 + (seg[i++] - '0');
        if (n > static_cast<long>(kMaxSegment))
            return false;
    }
    number = static_cast<int>(n);
    return true;
}

// Parses a segment as the scan cut it. False (with a reason) for anything
// outside the documented conversion syntax.
bool parseSegment(const char* seg, Segment& out, char* why, int whySize)
{
    size_t len = strlen(seg);
    size_t i = 0;
    while (i < len) {
        char c = seg[i];
        if (c != '%') {
            out.literal += c;
            ++i;
            continue;
        }
        if (i + 1 < len && seg[i + 1] == '%') {
            out.literal += '%';
            i += 2;
            continue;
        }
        // A conversion: it must be the last thing in the segment.
        size_t start = i++;
        size_t digits = i;
        while (digits < len && isdigit(static_cast<unsigned char>(seg[digits])))
            ++digits;
        if (digits > i && digits < len && seg[digits] == '$')
            i = digits + 1;
        while (i < len && strchr("-+ #0'I", seg[i]) != nullptr)
            out.flags += seg[i++];
        if (i < len && seg[i] == '*') {
            snprintf(why, whySize, "a width taken from the arguments (%s)", seg + start);
            return false;
        }
        if (i < len && isdigit(static_cast<unsigned char>(seg[i]))) {
            if (!readBoundedNumber(seg, len, i, out.width)) {
                snprintf(why, whySize, "a width above %zu (%s)", kMaxSegment, seg + start);
                return false;
            }
        }
        if (i < len && seg[i] == '.') {
            ++i;
            if (i < len && seg[i] == '*') {
                snprintf(why, whySize, "a precision taken from the arguments (%s)", seg + start);
                return false;
            }
            if (!readBoundedNumber(seg, len, i, out.precision)) {
                snprintf(why, whySize, "a precision above %zu (%s)", kMaxSegment, seg + start);
                return false;
            }
        }
        // Length modifiers are accepted and ignored: values are formatted
        // at their own width.
        while (i < len && strchr("hlLqjzt", seg[i]) != nullptr)
            ++i;
        if (i >= len || !isConversionLetter(seg[i])) {
            snprintf(why, whySize, "an incomplete conversion (%s)", seg + start);
            return false;
        }
        if (seg[i] == 'n') {
            snprintf(why, whySize, "the conversion %%n");
            return false;
        }
        if (i + 1 != len) {
            snprintf(why, whySize, "more than one conversion in (%s)", seg);
            return false;
        }
        out.hasConversion = true;
        out.letter = seg[i];
        ++i;
    }
    return true;
}

// The conversion rebuilt from validated pieces, with `length` as modifier.
std::string conversionText(const Segment& s, const char* length, char letter)
{
    std::string text = "%" + s.flags;
    if (s.width >= 0)
        text += std::to_string(s.width);
    if (s.precision >= 0)
        text += "." + std::to_string(s.precision);
    text += length;
    text += letter;
    return text;
}

std::string formatNumber(const Segment& s, int64_t value)
{
    char buf[kMaxSegment + 1];
    std::string conversion = conversionText(s, "ll", s.letter);
    snprintf(buf, sizeof(buf), conversion.c_str(), static_cast<long long>(value));
    return s.literal + buf;
}

std::string formatText(const Segment& s, const char* value)
{
    char buf[kMaxSegment + 1];
    // '%S' would read a wide string; the values are byte texts.
    std::string conversion = conversionText(s, "", 's');
    snprintf(buf, sizeof(buf), conversion.c_str(), value ? value : "");
    return s.literal + buf;
}

// Splits the scanned format into segments (see the class comment).
std::vector<std::string> cutSegments(const char* format)
{
    std::vector<std::string> segments;
    std::string buffer;
    char previous = 0;
    int state = 0;
    for (const char* p = format; *p; ++p) {
        char c = *p;
        if (c == '%' && previous != '%')
            state = 1;
        buffer += c;
        if (state == 1 && isConversionLetter(c)) {
            segments.push_back(buffer);
            buffer.clear();
            state = 0;
        }
        previous = c;
    }
    if (!buffer.empty())
        segments.push_back(buffer);
    return segments;
}

// Where the format of a pattern ends: at its closing quote when it opens
// with one (so a quoted format may hold commas and quotes), else at the
// first comma. Points at the comma before the words, or at the end.
const char* formatEnd(const char* pattern)
{
    if (pattern[0] == '"') {
        const char* close = strrchr(pattern + 1, '"');
        if (close != nullptr) {
            const char* comma = strchr(close, ',');
            return comma != nullptr ? comma : close + strlen(close);
        }
    }
    const char* comma = strchr(pattern, ',');
    return comma == nullptr || comma == pattern ? pattern + strlen(pattern) : comma;
}

// The format part of a pattern without its enclosing quotes; a format
// without them is taken whole (its first and last letters are its own).
std::string formatPart(const char* pattern)
{
    size_t len = static_cast<size_t>(formatEnd(pattern) - pattern);
    if (len >= 2 && pattern[0] == '"' && pattern[len - 1] == '"')
        return std::string(pattern + 1, len - 2);
    if (len > 0 && pattern[0] == '"')
        return std::string(pattern + 1, len - 1);
    return std::string(pattern, len);
}

char* newText(const std::string& s)
{
    char* t = static_cast<char*>(malloc(s.size() + 1));
    if (t != nullptr)
        memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

}  // namespace

bool zorIni::isFilenamePatternSafe(const char* pattern, char* why, int whySize)
{
    if (pattern == nullptr)
        return true;
    for (const std::string& seg : cutSegments(formatPart(pattern).c_str())) {
        Segment parsed;
        if (!parseSegment(seg.c_str(), parsed, why, whySize))
            return false;
    }
    return true;
}

void zorIni::deleteLists(char** list, int count)
{
    if (list == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        free(list[i]);
    free(list);
}

void zorIni::freeFilenameLists()
{
    deleteLists(filenameFormatList, filenameFormatListCount);
    filenameFormatList = nullptr;
    deleteLists(filenameWordList, filenameWordListCount);
    filenameWordList = nullptr;
}

void zorIni::setFilenamePattern(const char* pattern)
{
    if (pattern != nullptr) {
        char why[256];
        if (!isFilenamePatternSafe(pattern, why, sizeof(why))) {
            console("Warning! Invalid FilenamePattern (%s): %s is not allowed. "
                    "Pattern ignored.\n", pattern, why);
            return;
        }
    }
    // The copy first: pattern may be the stored pattern itself.
    char* copy = pattern != nullptr ? strdup(pattern) : nullptr;
    free(filenameFormat);
    filenameFormat = nullptr;
    free(filenamePattern);
    filenamePattern = copy;
    if (copy != nullptr)
        userDefinedBits |= 8;
}

int zorIni::parseFilenamePattern()
{
    int result = parsePatternParts();
    if (result < 0) {
        // No format stays behind a failed parse: the next name is refused
        // again instead of being built from the half-parsed pattern.
        free(filenameFormat);
        filenameFormat = nullptr;
    }
    return result;
}

int zorIni::parsePatternParts()
{
    if (filenamePattern == nullptr)
        return -1;
    const char* comma = formatEnd(filenamePattern);
    bool wordsFollow = *comma == ',';
    size_t formatLen = static_cast<size_t>(comma - filenamePattern);
    free(filenameFormat);
    filenameFormat = strndup(filenamePattern, formatLen);
    if (filenameFormat == nullptr || formatLen == 0)
        return -2;

    // A pattern set before this check existed (or changed in place) is
    // checked again here; it never reaches a formatter unchecked.
    char why[256];
    if (!isFilenamePatternSafe(filenamePattern, why, sizeof(why))) {
        console("Warning! Invalid FilenamePattern (%s): %s is not allowed.\n", filenamePattern, why);
        return -4;
    }

    std::vector<std::string> segments = cutSegments(formatPart(filenamePattern).c_str());
    deleteLists(filenameFormatList, filenameFormatListCount);
    filenameFormatListCount = static_cast<int>(segments.size());
    filenameFormatList = segments.empty()
        ? nullptr
        : static_cast<char**>(calloc(segments.size() + 1, sizeof(char*)));
    for (size_t i = 0; i < segments.size() && filenameFormatList != nullptr; ++i)
        filenameFormatList[i] = newText(segments[i]);

    if (wordsFollow) {
        std::vector<std::string> words;
        const char* p = comma + 1;
        while (*p) {
            const char* end = strchr(p, ',');
            size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
            if (len > 0)
                words.emplace_back(p, len);
            if (end == nullptr)
                break;
            p = end + 1;
        }
        deleteLists(filenameWordList, filenameWordListCount);
        filenameWordList = nullptr;
        filenameWordListCount = 0;
        if (words.empty())
            return -3;
        filenameWordListCount = static_cast<int>(words.size());
        filenameWordList = static_cast<char**>(calloc(words.size() + 1, sizeof(char*)));
        for (size_t i = 0; i < words.size() && filenameWordList != nullptr; ++i)
            filenameWordList[i] = newText(words[i]);
    }
    return 0;
}

char* zorIni::buildFilename(int64_t pageId, int64_t docId, const char* pid, const char* spoolName)
{
    if (filenameFormat == nullptr && parseFilenamePattern() < 0)
        return nullptr;
    if (filenameFormatList == nullptr)
        return newText(std::string());

    std::string name;
    for (int i = 0; i < filenameFormatListCount; ++i) {
        const char* segText = filenameFormatList[i] ? filenameFormatList[i] : "";
        Segment seg;
        char why[256];
        if (!parseSegment(segText, seg, why, sizeof(why)))
            return nullptr;  // cannot happen: checked when parsed
        if (filenameWordList == nullptr || i >= filenameWordListCount) {
            // No word: the segment as it stands, "%%" read as one '%'.
            name += seg.hasConversion ? segText : seg.literal;
            continue;
        }
        const char* word = filenameWordList[i] ? filenameWordList[i] : "";
        char last = segText[0] ? segText[strlen(segText) - 1] : '\0';
        if (strcasecmp(word, "PAGEID") == 0 || strcasecmp(word, "DOCID") == 0) {
            int64_t value = strcasecmp(word, "PAGEID") == 0 ? pageId : docId;
            if (last && strchr("Xdioux", last) != nullptr)
                name += seg.hasConversion ? formatNumber(seg, value) : seg.literal;
            else
                name += std::to_string(value);
        } else if (strcasecmp(word, "PID") == 0 || strcasecmp(word, "SPOOLNAME") == 0) {
            const char* value = strcasecmp(word, "PID") == 0 ? pid : spoolName;
            if (last == 's' || last == 'S')
                name += seg.hasConversion ? formatText(seg, value) : seg.literal;
            else
                name += value ? value : "";
        } else if (strcasecmp(word, "TIMESTAMP") == 0 || strncasecmp(word, "TIMESTAMP:", 10) == 0) {
            const char* fmt = word[9] == ':' ? word + 10 : "";
            if (*fmt == '\0')
                fmt = "%y%m%d%H%M%S";
            char stamp[kMaxSegment + 1];
            time_t now = time(nullptr);
            struct tm local;
            localtime_r(&now, &local);
            if (strftime(stamp, sizeof(stamp), fmt, &local) == 0)
                stamp[0] = '\0';
            if (!seg.hasConversion)
                name += seg.literal;
            else if (seg.letter == 's' || seg.letter == 'S')
                name += formatText(seg, stamp);
            else
                name += seg.literal + stamp;
        }
        // Any other word leaves its segment out.
    }
    return newText(name);
}
