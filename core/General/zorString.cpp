/*
 * Holds text or bytes in a growable heap buffer and offers much the same operations on plain char
 * pointers. value is null or points to length + 1 bytes, the last one zero, and resize() keeps
 * that so; length is the buffer's size and may exceed the text, which ends at the first zero byte.
 * offset is where the member appendHex() writes next. Many members just hand value to a static
 * helper of the same name. Static helpers either change the caller's buffer, which must have room,
 * or return new memory that the caller frees.
 */
#include "zorString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
// These are thrown by pointer, so a handler has to catch const char*; as literals they stay valid
// after the stack is unwound.
const char* const kNegativeResize = "Negative value passed to resize string memory";
const char* const kAllocResize = "Unable to allocate string at resize";
const char* const kExtendResize = "Unable to extend string at resize";
const char* const kShrinkResize = "Unable to shrink string at resize";
const char* const kAllocExtract = "Unable to allocate string at extractString";
const char* const kAllocTokenSource = "Unable to allocate source string at tokenizeToArray";
const char* const kAllocTokens = "Unable to allocate tokens at tokenizeToArray";
const char* const kAllocFill = "Unable to allocate string at fillString";
const char* const kAllocSplTokens = "Unable to allocate tokens at splTokenizeArray";

// Case rules of the "C" locale, independent of the process locale: only the
// letters A-Z and a-z change.
inline char toLowerAscii(char c)
{
    // The two cases lie 32 apart in ASCII: 'A' (65) becomes 'a' (97). Bytes outside A-Z, such as
    // the parts of a UTF-8 character, stay as they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline char toUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}


// Zero-filled array of n bytes; throws the given text when it cannot be had.
char* allocZeroed(size_t n, const char* failure)
{
    // The () zeroes the array, and callers rely on it: extractString(), fillString() and the
    // shrinking resize() write no terminator of their own. nothrow turns a failure into null, so
    // the given text is thrown instead of std::bad_alloc.
    char* p = new (std::nothrow) char[n]();
    if (p == nullptr)
        throw failure;
    return p;
}

const char* findIgnoreCase(const char* text, const char* pattern)
{
    size_t pl = std::strlen(pattern);
    for (const char* t = text; *t != '\0'; ++t)
    {
        size_t i = 0;
        while (i < pl && t[i] != '\0' && toLowerAscii(t[i]) == toLowerAscii(pattern[i]))
            ++i;
        if (i == pl)
            return t;
        // The text ran out inside the pattern, and a later start would have even less left:
        // looking for "abc" in "xxab" ends here at the 'a'.
        if (t[i] == '\0')
            return nullptr;
    }
    return nullptr;
}

// Copies a token list into a new array of new texts.
char** toTokenArray(const std::vector<std::string>& list, const char* failure)
{
    // The array and each text in it are separate new[] blocks; whoever takes the result frees the
    // texts first and then the array.
    char** out = new (std::nothrow) char*[list.size()];
    if (out == nullptr)
        throw failure;
    for (size_t i = 0; i < list.size(); ++i)
    {
        out[i] = new (std::nothrow) char[list[i].size() + 1];
        if (out[i] == nullptr)
        {
            for (size_t j = 0; j < i; ++j)
                delete[] out[j];
            delete[] out;
            throw failure;
        }
        std::memcpy(out[i], list[i].c_str(), list[i].size() + 1);
    }
    return out;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and lifetime

zorString::zorString() : length(0), value(nullptr), offset(0)
{
    resize(0);
}

zorString::zorString(int n) : length(0), value(nullptr), offset(0)
{
    resize(n);
}

zorString::zorString(const char* text) : length(0), value(nullptr), offset(0)
{
    // Null text leaves value null and length 0, a state apart from the empty text. Methods that
    // touch value check for it or let resize() make the buffer.
    if (text == nullptr)
        return;
    int n = static_cast<int>(std::strlen(text));
    resize(n);
    std::memcpy(value, text, n);
    offset = n;
}

zorString::zorString(const char* text, int n) : length(0), value(nullptr), offset(0)
{
    if (text == nullptr)
        return;
    if (n < 0)
        n = 0;
    resize(n);
    // strnlen looks at no more than n bytes, so a text of n or more bytes needs no terminator. A
    // shorter one leaves padding: "ab" with n = 5 gives length 5 and offset 2.
    size_t m = strnlen(text, static_cast<size_t>(n));
    std::memcpy(value, text, m);
    offset = static_cast<int>(m);
}

zorString::zorString(zorString* other) : length(0), value(nullptr), offset(0)
{
    if (other == nullptr)
        return;
    // The copy takes over the other's length, padding included, but strcpy carries only the bytes
    // up to the first zero. resize() also makes sure that strlen below has a buffer to read when
    // the other object has none.
    resize(other->length);
    if (other->value != nullptr)
        std::strcpy(value, other->value);
    offset = static_cast<int>(std::strlen(value));
}

zorString::zorString(zorString* a, zorString* b) : length(0), value(nullptr), offset(0)
{
    if (a == nullptr || b == nullptr)
        return;
    resize(a->length + b->length);
    // The second text goes to the first one's length field, not to the end
    // of its text: both objects may carry binary or padded buffers.
    if (a->value != nullptr)
        std::strcpy(value, a->value);
    if (b->value != nullptr)
        std::strcpy(value + a->length, b->value);
    offset = static_cast<int>(std::strlen(value));
}

zorString::~zorString()
{
    delete[] value;
}

// ---------------------------------------------------------------------------
// Buffer and access

void zorString::resize(int n)
{
    // Keeps as much of the content as fits. The new block is allocated before the old one is
    // freed, so a throw leaves the object as it was. Pointers into the old buffer are dead once
    // the size has changed.
    if (n < 0)
        throw kNegativeResize;
    if (value == nullptr)
    {
        // Tested before the sizes are compared, because a null value needs a buffer even for n =
        // 0, where length already equals n.
        value = allocZeroed(static_cast<size_t>(n) + 1, kAllocResize);
    }
    else if (n > length)
    {
        char* grown = allocZeroed(static_cast<size_t>(n) + 1, kExtendResize);
        std::memcpy(grown, value, static_cast<size_t>(length) + 1);
        delete[] value;
        value = grown;
    }
    else if (n < length)
    {
        char* shrunk = allocZeroed(static_cast<size_t>(n) + 1, kShrinkResize);
        // Only n bytes are copied; byte n stays zero and ends the cut text. "abcdef" resized to 3
        // becomes "abc".
        std::memcpy(shrunk, value, static_cast<size_t>(n));
        delete[] value;
        value = shrunk;
    }
    length = n;
}

void zorString::clear()
{
    resize(0);
}

char zorString::getChar(int i) const
{
    if (value == nullptr || i < 0 || i >= length)
        return 0;
    return value[i];
}

void zorString::setChar(int i, char c)
{
    // The range stops before value[length], so the terminator cannot be overwritten. Storing a
    // zero ends the text early without changing length.
    if (value != nullptr && i >= 0 && i < length)
        value[i] = c;
}

void zorString::setValue(const char* text)
{
    if (text == nullptr)
        return;
    std::string copy(text); // text may lie in our own buffer
    resize(static_cast<int>(copy.size()));
    std::memcpy(value, copy.c_str(), copy.size() + 1);
}

zorString* zorString::setNULLValue()
{
    value = nullptr;
    length = 0;
    return this;
}

bool zorString::isEmpty() const
{
    // Judged by the first byte, so a buffer made with a size but still all zero counts as empty.
    return value == nullptr || value[0] == '\0';
}

int zorString::toInt() const
{
    return toInt(value);
}

// ---------------------------------------------------------------------------
// Appending, inserting and replacing in the object

zorString* zorString::append(char c)
{
    resize(length + 1);
    // The character goes to the first zero byte, not to the end of the buffer: after
    // zorString(10), append('x') gives length 11 and the text "x".
    size_t pos = std::strlen(value);
    value[pos] = c;
    value[length] = '\0';
    offset = static_cast<int>(std::strlen(value));
    return this;
}

zorString* zorString::append(const char* text)
{
    if (text == nullptr)
        return this;
    return append(text, static_cast<int>(std::strlen(text)));
}

zorString* zorString::append(const char* text, int n)
{
    if (text == nullptr || n < 0)
        return this;
    size_t m = strnlen(text, static_cast<size_t>(n));
    std::string copy(text, m); // text may lie in our own buffer
    // Text is joined at the first zero byte while the buffer grows by the full n. An object "ab"
    // of length 2 given "cd" with n = 5 ends with length 7, the text "abcd" and offset 4.
    size_t pos = value != nullptr ? std::strlen(value) : 0;
    resize(length + n);
    std::memcpy(value + pos, copy.data(), m);
    value[pos + m] = '\0';
    offset = static_cast<int>(std::strlen(value));
    return this;
}

zorString* zorString::append(zorString* other)
{
    if (other == nullptr)
        return this;
    // Grows by other's length field; its text is never longer than that.
    return append(other->value != nullptr ? other->value : "", other->length);
}

zorString* zorString::append(int number, const char* format)
{
    char buffer[256] = {0};
    if (format != nullptr)
        std::snprintf(buffer, sizeof(buffer), format, number); // cut at 255 bytes
    return append(buffer);
}

zorString* zorString::appendHex(const char* bytes, int n)
{
    if (bytes == nullptr || n <= 0)
        return this;
    std::string copy(bytes, static_cast<size_t>(n));
    // Bytes go to offset, not to the first zero, so zero bytes count as content. The buffer grows
    // only when the room left is too small: zorString(10) takes 4 bytes at 0 and keeps length 10,
    // and the next call goes on at 4.
    if (offset + n > length || value == nullptr)
        resize(offset + n);
    std::memcpy(value + offset, copy.data(), static_cast<size_t>(n));
    offset += n;
    return this;
}

zorString* zorString::insert(int pos, const char* text)
{
    if (text == nullptr)
        return this;
    return insert(pos, text, static_cast<int>(std::strlen(text)));
}

zorString* zorString::insert(int pos, const char* bytes, int n)
{
    if (bytes == nullptr || n <= 0 || pos < 0 || pos > length)
        return this;
    // The bytes are copied first because they may lie in this object's buffer, which resize()
    // frees.
    std::string copy(bytes, static_cast<size_t>(n));
    int oldLength = length;
    resize(length + n);
    // Opens a gap of n bytes; memmove copes with the overlap, and the + 1 takes the terminator
    // along. Inserting 2 bytes at 1 into "abc" moves "bc" and its zero from 1 to 3.
    std::memmove(value + pos + n, value + pos, static_cast<size_t>(oldLength - pos) + 1);
    std::memcpy(value + pos, copy.data(), static_cast<size_t>(n));
    return this;
}

zorString* zorString::insert(int pos, char c)
{
    if (c == '\0')
        return this;
    return insert(pos, &c, 1);
}

zorString* zorString::insert(int pos, zorString* other)
{
    if (other == nullptr || other->value == nullptr)
        return this;
    return insert(pos, other->value);
}

zorString* zorString::del(int pos, int count)
{
    // Positions count from 0; a run reaching past the end removes up to it.
    if (count <= 0 || value == nullptr || pos < 0 || pos >= length)
        return this;
    // Compared with length - pos, so a huge count cannot overflow as pos + count would.
    if (count > length - pos)
        count = length - pos;
    // The gap is closed before resize() cuts off the end. "abcdef" with pos 1 and count 2 moves
    // "def" and its zero down to 1, and resize(4) leaves "adef".
    std::memmove(value + pos, value + pos + count, static_cast<size_t>(length - pos - count) + 1);
    resize(length - count);
    return this;
}

zorString* zorString::copyString(const char* text, int n)
{
    if (value == nullptr || text == nullptr)
        return this;
    // Without a positive n the whole text replaces the content, and length becomes its size.
    if (n <= 0)
    {
        std::string copy(text);
        resize(static_cast<int>(copy.size()));
        std::memcpy(value, copy.c_str(), copy.size() + 1);
        return this;
    }
    std::string copy(text, strnlen(text, static_cast<size_t>(n)));
    resize(length + n);
    std::memset(value, 0, static_cast<size_t>(n) + 1);
    std::memcpy(value, copy.data(), copy.size());
    return this;
}

zorString* zorString::copyString(zorString* other, int n)
{
    if (other == nullptr)
        return this;
    return copyString(other->value, n);
}

char* zorString::replace(const char* pattern, const char* replacement)
{
    if (pattern == nullptr || replacement == nullptr)
        return nullptr;
    // The static form changes only the first occurrence and returns a new array, which setValue()
    // copies and this method frees. The pointer returned at the end is the object's own buffer:
    // the caller must not free it, and a later change of size ends it.
    char* result = replace(value, pattern, replacement);
    if (result != nullptr)
    {
        setValue(result);
        delete[] result;
    }
    return value;
}

char* zorString::enclose(char c)
{
    if (c == '\0')
        return nullptr;
    char* result = enclose(value, c);
    if (result != nullptr)
    {
        setValue(result);
        delete[] result;
    }
    return value;
}

zorString* zorString::upperCase()
{
    // Runs over length rather than to the first zero, so letters behind a zero byte change too,
    // unlike in the static form.
    for (int i = 0; value != nullptr && i < length; ++i)
        value[i] = toUpperAscii(value[i]);
    return this;
}

zorString* zorString::lowerCase()
{
    for (int i = 0; value != nullptr && i < length; ++i)
        value[i] = toLowerAscii(value[i]);
    return this;
}

// ---------------------------------------------------------------------------
// Member forms of the static helpers

bool zorString::compare(const char* b, bool ignoreCase, int n) const
{
    return compare(value, b, ignoreCase, n);
}

bool zorString::compare(zorString* other, bool ignoreCase, int n) const
{
    if (other == nullptr)
        return false;
    return compare(value, other->value, ignoreCase, n);
}

char* zorString::subString(const char* pattern, bool caseSensitive) const
{
    return subString(value, pattern, caseSensitive);
}

char* zorString::subString(zorString* other, bool caseSensitive) const
{
    if (other == nullptr)
        return nullptr;
    return subString(value, other->value, caseSensitive);
}

char* zorString::searchChar(char c, bool first) const
{
    return searchChar(value, c, first);
}

bool zorString::endsWith(const char* suffix) const
{
    return endsWith(value, suffix);
}

bool zorString::endsWith(zorString* other) const
{
    if (other == nullptr)
        return false;
    return endsWith(value, other->value);
}

int zorString::indexOf(char c) const
{
    return indexOf(value, c);
}

int zorString::lastIndexOf(char c) const
{
    return lastIndexOf(value, c);
}

bool zorString::isLike(const char* pattern, char many, char one, bool ignoreCase) const
{
    return isLike(value, pattern, many, one, ignoreCase);
}

char* zorString::extractString(int from, int to) const
{
    return extractString(value, from, to);
}

char* zorString::extractString(int from) const
{
    // length is passed as an inclusive end, so the range reaches the terminator and takes all the
    // remaining text. A from above length fails the range check and gives null.
    return extractString(value, from, length);
}

void zorString::stripSpaces()
{
    // The text shrinks inside its buffer and length stays as it was, so it no longer tells the
    // size of the text.
    stripSpaces(value);
}

void zorString::stripLeadingSpaces()
{
    stripLeadingSpaces(value);
}

void zorString::stripTrailingSpaces()
{
    stripTrailingSpaces(value);
}

bool zorString::isHexString() const
{
    return isHexString(value);
}

bool zorString::isEnclosed(char c) const
{
    return isEnclosed(value, c);
}

// ---------------------------------------------------------------------------
// Static helpers that work in place

char* zorString::copyString(char* dst, const char* src, int n)
{
    if (dst == nullptr || src == nullptr)
        return nullptr;
    if (n <= 0)
    {
        // memmove allows dst and src to overlap, for instance when a text is moved down inside its
        // own buffer.
        std::memmove(dst, src, std::strlen(src) + 1);
        return dst;
    }
    std::strncpy(dst, src, static_cast<size_t>(n));
    // strncpy writes no zero when src has n or more bytes. dst needs n + 1 bytes even for a short
    // src, because strncpy pads up to n.
    dst[n] = '\0';
    return dst;
}

char* zorString::append(char* dst, const char* src, int n)
{
    if (dst == nullptr || src == nullptr)
        return nullptr;
    // dst must already be a terminated text with room for the addition and its zero, as its size
    // is not known here.
    if (n <= 0)
        std::strcat(dst, src);
    else
        std::strncat(dst, src, static_cast<size_t>(n));
    return dst;
}

char* zorString::append(char* text, int number, bool hex)
{
    if (text == nullptr)
        return nullptr;
    char digits[16];
    // At least two digits are written: 7 gives "07", and 10 in hex gives "0a". The longest result,
    // -2147483648, has 11 characters and fits.
    std::snprintf(digits, sizeof(digits), hex ? "%02x" : "%02d", number);
    std::strcat(text, digits);
    return text;
}

char* zorString::appendHex(char* buf, int at, const char* bytes, int n)
{
    if (buf == nullptr || bytes == nullptr)
        return nullptr;
    // Raw bytes are written with no terminator after them, so zero bytes are kept and the caller
    // has to track the end.
    if (n > 0)
        std::memmove(buf + at, bytes, static_cast<size_t>(n));
    return buf;
}

char* zorString::upperCase(char* text)
{
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p != '\0'; ++p)
        *p = toUpperAscii(*p);
    return text;
}

char* zorString::lowerCase(char* text)
{
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p != '\0'; ++p)
        *p = toLowerAscii(*p);
    return text;
}

char zorString::upperCase(char& c)
{
    c = toUpperAscii(c);
    return c;
}

char zorString::lowerCase(char& c)
{
    c = toLowerAscii(c);
    return c;
}

bool zorString::isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char* zorString::stripLeadingSpaces(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = 0;
    // The terminator is not white space, so the loop also ends in a text of nothing but blanks.
    while (isWhiteSpace(text[n]))
        ++n;
    if (n > 0)
        std::memmove(text, text + n, std::strlen(text + n) + 1);
    return text;
}

char* zorString::stripTrailingSpaces(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    // n > 0 keeps a text of white space only from being read before its start; it becomes empty.
    while (n > 0 && isWhiteSpace(text[n - 1]))
        --n;
    text[n] = '\0';
    return text;
}

char* zorString::stripSpaces(char* text)
{
    stripLeadingSpaces(text);
    return stripTrailingSpaces(text);
}

int zorString::replaceWhiteSpaceChars(unsigned char* buf, int n, unsigned char c)
{
    if (buf == nullptr)
        return -1;
    // n sets the end, not a zero byte, so the buffer may hold binary data. The result is the
    // number of bytes replaced, or -1 for a null buffer.
    int replaced = 0;
    for (int i = 0; i < n; ++i)
    {
        unsigned char b = buf[i];
        // Vertical tab (11) and the blank stay: only the control characters
        // that break a line or a column are replaced.
        if (b == 8 || b == 9 || b == 10 || b == 12 || b == 13)
        {
            buf[i] = c;
            ++replaced;
        }
    }
    return replaced;
}

// ---------------------------------------------------------------------------
// Static queries

int zorString::strLength(const char* text)
{
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

bool zorString::compare(const char* a, const char* b, bool ignoreCase, int n)
{
    if (a == nullptr || b == nullptr)
        return false;
    // An n of 0 or less means no limit: the loop then ends at a difference or at the common
    // terminator. With n = 3, "abcX" and "abcY" are equal.
    size_t limit = n > 0 ? static_cast<size_t>(n) : static_cast<size_t>(-1);
    for (size_t i = 0; i < limit; ++i)
    {
        char x = a[i];
        char y = b[i];
        if (ignoreCase)
        {
            x = toLowerAscii(x);
            y = toLowerAscii(y);
        }
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
    return true;
}

bool zorString::endsWith(const char* text, const char* suffix)
{
    if (text == nullptr || suffix == nullptr)
        return false;
    size_t tl = std::strlen(text);
    size_t sl = std::strlen(suffix);
    if (sl > tl)
        return false;
    // Case is ignored here, while startsWith() tells it apart. An empty suffix matches every text.
    return compare(text + tl - sl, suffix, true, 0);
}

bool zorString::startsWith(const char* text, const char* prefix)
{
    if (text == nullptr || prefix == nullptr)
        return false;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool zorString::isLike(const char* text, const char* pattern, char many, char one, bool ignoreCase)
{
    // The plain comparison comes first so that two empty texts match before an empty text or
    // pattern is refused.
    if (compare(text, pattern, ignoreCase, 0))
        return true;
    if (text == nullptr || *text == '\0' || pattern == nullptr || *pattern == '\0')
        return false;

    size_t textLength = std::strlen(text);
    size_t patternLength = std::strlen(pattern);
    size_t t = 0; // position in the text
    size_t p = 0; // position in the pattern
    size_t r = 0; // pattern position after the last many-wildcard, 0 while none
    while (p < patternLength)
    {
        char c = pattern[p++];
        if (c == many)
        {
            // A many-wildcard at the end takes whatever is left, even nothing: with '*' as many,
            // "a*" matches "a".
            if (p == patternLength)
                return true;
            r = p;
            continue;
        }
        if (t == textLength)
            return false;
        char d = text[t++];
        bool match = c == one || c == d || (ignoreCase && toLowerAscii(c) == toLowerAscii(d));
        // After a many-wildcard, a match on the last pattern byte is not final while text is left:
        // for "*b" on "abab" the first 'b' is passed over and the search goes on to the last one.
        if (match && !(r != 0 && p == patternLength && t != textLength))
            continue;
        // With no many-wildcard before it, a mismatch cannot be mended by starting later.
        if (!match && r == 0)
            return false;
        // Retry the pattern after the last many-wildcard one text byte on.
        t -= (p - r - 1);
        // The attempt used p - r text bytes, so t now stands one past its start. Traced for "*bc"
        // on "abbc": 'b' fits at 1, 'c' fails at 2, t goes from 3 back to 2, and "bc" matches
        // there.
        p = r;
    }
    return t == textLength;
}

int zorString::indexOf(const char* text, char c)
{
    if (text == nullptr || *text == '\0')
        return -1;
    size_t n = std::strlen(text);
    // The terminator is included, so a c of '\0' gives the length of the text, though an empty
    // text has already been answered with -1.
    for (size_t i = 0; i <= n; ++i)
        if (text[i] == c)
            return static_cast<int>(i);
    return -1;
}

int zorString::lastIndexOf(const char* text, char c)
{
    if (text == nullptr || *text == '\0')
        return -1;
    // The search begins at the terminator. The test comes before the decrement, so index 0 is
    // still visited and the loop ends before the unsigned i is used below it.
    for (size_t i = std::strlen(text) + 1; i-- > 0;)
        if (text[i] == c)
            return static_cast<int>(i);
    return -1;
}

char* zorString::searchChar(char* text, char c, bool first)
{
    return const_cast<char*>(searchChar(static_cast<const char*>(text), c, first));
}

const char* zorString::searchChar(const char* text, char c, bool first)
{
    if (text == nullptr)
        return nullptr;
    return first ? std::strchr(text, c) : std::strrchr(text, c);
}

char* zorString::subString(char* text, const char* pattern, bool caseSensitive)
{
    return const_cast<char*>(subString(static_cast<const char*>(text), pattern, caseSensitive));
}

const char* zorString::subString(const char* text, const char* pattern, bool caseSensitive)
{
    if (text == nullptr || pattern == nullptr || *text == '\0')
        return nullptr;
    if (*pattern == '\0')
        return text;
    if (std::strlen(text) < std::strlen(pattern))
        return nullptr;
    return caseSensitive ? std::strstr(text, pattern) : findIgnoreCase(text, pattern);
}

char* zorString::findAnyChar(char* text, const char* set)
{
    return const_cast<char*>(findAnyChar(static_cast<const char*>(text), set));
}

const char* zorString::findAnyChar(const char* text, const char* set)
{
    if (text == nullptr || set == nullptr)
        return nullptr;
    return std::strpbrk(text, set);
}

int zorString::getCharCount(const char* text, char c)
{
    if (text == nullptr)
        return 0;
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == c)
            ++count;
    return count;
}

bool zorString::isHexString(const char* text)
{
    if (text == nullptr)
        return false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        char c = *p;
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex)
            return false;
    }
    // An empty text passes, since no byte fails; a caller that needs digits must check the length
    // as well.
    return true;
}

bool zorString::isEnclosed(const char* text, char c)
{
    if (text == nullptr || c == '\0')
        return false;
    size_t n = std::strlen(text);
    // Two bytes are required, otherwise a lone quote would serve as both ends.
    return n >= 2 && text[0] == c && text[n - 1] == c;
}

int zorString::getLeadingSpaceCount(const char* text)
{
    if (text == nullptr)
        return 0;
    int n = 0;
    // Counts blanks only; tabs and line ends, which the strip methods remove, stop it.
    while (text[n] == ' ')
        ++n;
    return n;
}

int zorString::getTrailingSpaceCount(const char* text)
{
    if (text == nullptr)
        return 0;
    int n = static_cast<int>(std::strlen(text));
    int count = 0;
    while (count < n && text[n - 1 - count] == ' ')
        ++count;
    return count;
}

int zorString::toInt(const char* text)
{
    // atoi reads the number at the start and ignores what follows: "12ab" gives 12 and "ab" gives
    // 0.
    return text == nullptr ? 0 : std::atoi(text);
}

// ---------------------------------------------------------------------------
// Static helpers that make new texts

char* zorString::extractString(const char* text, int from, int to)
{
    if (text == nullptr || from < 0 || to < 0 || to < from)
        return nullptr;
    // Both ends are included: 1 to 3 of "abcdef" is "bcd", a count of 3. size_t keeps the + 1 from
    // overflowing when to is the largest int.
    size_t count = static_cast<size_t>(to) - static_cast<size_t>(from) + 1;
    char* result = allocZeroed(count + 1, kAllocExtract);
    // A start beyond the end of the text gives the empty text rather than a
    // read outside it.
    size_t textLength = std::strlen(text);
    if (static_cast<size_t>(from) <= textLength)
        std::strncpy(result, text + from, count);
    return result;
}

char* zorString::extractString(const char* text, int from)
{
    if (text == nullptr)
        return nullptr;
    int n = static_cast<int>(std::strlen(text));
    // A from equal to the text's length is allowed and yields the empty text; one beyond it gives
    // null, unlike in the form with two positions.
    if (from > n)
        return nullptr;
    return extractString(text, from, n);
}

char* zorString::replace(const char* text, const char* pattern, const char* replacement)
{
    if (text == nullptr || pattern == nullptr || replacement == nullptr)
        return nullptr;
    size_t tl = std::strlen(text);
    // The empty pattern occurs at position 0 of every text but the empty one.
    const char* at = subString(text, pattern, true);
    if (at == nullptr)
    {
        char* copy = allocZeroed(tl + 1, kAllocExtract);
        std::memcpy(copy, text, tl);
        return copy;
    }
    size_t k = static_cast<size_t>(at - text);
    size_t pl = std::strlen(pattern);
    size_t rl = std::strlen(replacement);
    // Traced for "abcd" with "bc" replaced by "XYZ": k is 1, the size is 4 - 2 + 3 + 1 = 6, and
    // "a", "XYZ" and a tail of 4 - 1 - 2 = 1 byte make "aXYZd".
    char* result = allocZeroed(tl - pl + rl + 1, kAllocExtract);
    std::memcpy(result, text, k);
    std::memcpy(result + k, replacement, rl);
    std::memcpy(result + k + rl, text + k + pl, tl - k - pl);
    return result;
}

char* zorString::enclose(const char* text, char c)
{
    if (text == nullptr || c == '\0')
        return nullptr;
    size_t n = std::strlen(text);
    char* result = allocZeroed(n + 3, kAllocExtract);
    result[0] = c;
    std::memcpy(result + 1, text, n);
    result[n + 1] = c;
    return result;
}

char* zorString::fillString(int n, int c)
{
    if (n < 0)
        n = 0;
    char* result = allocZeroed(static_cast<size_t>(n) + 1, kAllocFill);
    std::memset(result, c, static_cast<size_t>(n));
    return result;
}

int zorString::tokenizeToArray(const char* text, const char* delimiters, char**& tokens)
{
    tokens = nullptr;
    if (text == nullptr || delimiters == nullptr || *text == '\0')
        return 0;
    size_t n = std::strlen(text);
    // strtok_r writes zeros into its input, so it works on a copy.
    char* work = new (std::nothrow) char[n + 1];
    if (work == nullptr)
        throw kAllocTokenSource;
    std::memcpy(work, text, n + 1);
    // Split as strtok does, but with a position of our own, so a caller in
    // the middle of its own strtok sequence is not disturbed.
    std::vector<std::string> list;
    char* save = nullptr;
    for (char* token = strtok_r(work, delimiters, &save); token != nullptr;
         token = strtok_r(nullptr, delimiters, &save))
        list.emplace_back(token);
    delete[] work;
    // A text of delimiters only has no tokens, and tokens stays null. Runs of delimiters give no
    // empty tokens: "a,,b" split at "," is "a" and "b".
    if (list.empty())
        return 0;
    tokens = toTokenArray(list, kAllocTokens);
    return static_cast<int>(list.size());
}

int zorString::splTokenizeArray(const char* text, const char* separator, char**& tokens)
{
    if (text == nullptr || separator == nullptr || *text == '\0')
        return 0;
    std::vector<std::string> list;
    size_t sl = std::strlen(separator);
    const char* pos = text;
    if (sl > 0)
    {
        const char* at;
        while ((at = std::strstr(pos, separator)) != nullptr)
        {
            if (at > pos)
                list.emplace_back(pos, static_cast<size_t>(at - pos));
            const char* end = at + sl;
            // Separators are kept as tokens, and further bytes equal to the separator's first byte
            // join them: "a,,b" at "," gives "a", ",," and "b".
            while (*end != '\0' && *end == separator[0])
                ++end;
            list.emplace_back(at, static_cast<size_t>(end - at));
            pos = end;
        }
    }
    // An empty separator never occurs: the whole text is one token.
    if (*pos != '\0')
        list.emplace_back(pos);
    tokens = toTokenArray(list, kAllocSplTokens);
    return static_cast<int>(list.size());
}

zorString* zorString::replaceAll(const char* text, const char* pattern, const char* replacement)
{
    if (text == nullptr || *text == '\0')
        return nullptr;
    // A non-null result is a new object that the caller deletes. An empty pattern would match
    // without moving pos on, so it must not reach the loop.
    if (pattern == nullptr || *pattern == '\0')
        return new zorString(text);
    if (replacement == nullptr)
        replacement = ""; // a missing replacement removes the pattern
    std::string result;
    size_t pl = std::strlen(pattern);
    const char* pos = text;
    const char* at;
    while ((at = std::strstr(pos, pattern)) != nullptr)
    {
        result.append(pos, static_cast<size_t>(at - pos));
        result.append(replacement);
        // The search goes on behind the match in the source, so replacements are not searched
        // again: replacing "aa" by "a" turns "aaa" into "aa".
        pos = at + pl;
    }
    result.append(pos);
    return new zorString(result.c_str());
}

// ---------------------------------------------------------------------------
// Free functions

char* strupr(char* text)
{
    return zorString::upperCase(text);
}

char* _strupr(char* text)
{
    return zorString::upperCase(text);
}

void _itoa(int value, char* buf, int radix)
{
    if (buf == nullptr)
        return;
    if (radix < 2 || radix > 36)
        radix = 10;
    // The longest case is radix 2 with 32 digits; buf must then hold 34 bytes, with the sign and
    // the terminator.
    char digits[40];
    int n = 0;
    // The magnitude as an unsigned 32-bit number, so the smallest int prints
    // as -2147483648.
    unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value)
                                       : static_cast<unsigned int>(value);
    do
    {
        // Digits come out lowest first and are written to buf in reverse below. The do loop runs
        // once even for 0, which gives "0".
        unsigned int d = magnitude % static_cast<unsigned int>(radix);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<unsigned int>(radix);
    } while (magnitude != 0);
    char* out = buf;
    // The sign is written in whatever radix: -255 in radix 16 is "-ff".
    if (value < 0)
        *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
}
