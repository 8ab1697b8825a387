// zorUtils: EBCDIC translation, conversion to Windows-1252, text, hexadecimal,
// number, bit and identifier routines.
#include "zorUtils.h"
#include "zorString.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <uuid.h>

// Static helpers that turn text, bytes, numbers and bits from one form into another and build
// generated names. In-place routines hand back the pointer they were given, while routines that
// build new text allocate it with new[] and leave the delete[] to the caller. Both CP1252
// conversions go through one helper, which opens an iconv converter on first use and keeps it in a
// static pointer until closeEncodingConverters closes it. The static counters feed the generated
// names, and the kernel restarts their numbering for each input, so converters and counters are
// process-wide state.
void* zorUtils::iconvUTF16BEtoCP1252 = nullptr;
void* zorUtils::iconvUCS2toCP1252 = nullptr;
// Raised before it is used, so the first name after a reset carries the number 1.
uint32_t zorUtils::uiResGlobalID = 0;
int32_t zorUtils::iLastImgNrThe = 0;
// The kernel's reset raises this count while it sets iLastImgNrThe back to 0, so image names of
// two inputs differ even though the image number starts again.
int32_t zorUtils::iSpoolCount = 0;

namespace {

// Case folding of the "C" locale: only A-Z and a-z change.
inline unsigned char foldCase(unsigned char c)
{
    // The two cases lie 32 apart: 'A' is 65 and becomes 97, which is 'a'. Bytes from 0x80 up stay
    // as they are, whatever locale the process uses.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Both texts must hold at least n bytes. A zero byte does not stop the loop, so the callers
// compare the lengths first.
bool equalIgnoreCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// One conversion through a cached converter. glibc names the big-endian
// forms explicitly; plain "UCS-2" there is the machine's byte order, while
// AFP and PDF text is big-endian, so the caller passes the "...BE" name.
int convertToCP1252(void*& handle, const char* from, unsigned char* in, int inLen, char* out, int outLen)
{
    // Both lengths count bytes, not characters. An empty input is refused with -1 like a null
    // pointer, and other failures come back as a negative errno value.
    if (in == nullptr || out == nullptr || inLen <= 0 || outLen <= 0)
        return -1;
    // handle refers to the caller's static pointer, so storing the converter here makes it
    // available to later calls with the same source character set.
    if (handle == nullptr) {
        iconv_t cd = iconv_open("CP1252", from);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            int e = errno;
            return e > 0 ? -e : -EINVAL;   // not cached: the next call tries again
        }
        handle = cd;
    }
    // iconv moves the pointers and lowers the counts it is given, so it works on copies. Neither
    // the number of bytes written nor a terminating zero reaches the caller, who has to know the
    // output length or clear the buffer beforehand.
    char* ip = reinterpret_cast<char*>(in);
    size_t il = static_cast<size_t>(inLen);
    char* op = out;
    size_t ol = static_cast<size_t>(outLen);
    size_t r = iconv(static_cast<iconv_t>(handle), &ip, &il, &op, &ol);
    // Malformed or cut-off input, a character CP1252 cannot hold and a full output buffer end up
    // here. What was converted before that point stays in out. errno is saved first because the
    // reset call may change it.
    if (r == static_cast<size_t>(-1)) {
        int e = errno;
        // Leave the converter in its initial shift state for the next call.
        iconv(static_cast<iconv_t>(handle), nullptr, nullptr, nullptr, nullptr);
        return e > 0 ? -e : -EINVAL;
    }
    return 0;
}

} // namespace

// Copies exactly n bytes and adds a zero byte, so text need not be terminated itself. With n of 0
// the source is not touched and the result is an empty text, not null.
char* zorUtils::newText(const char* text, size_t n)
{
    char* r = new char[n + 1];
    if (n > 0)
        memcpy(r, text, n);
    r[n] = 0;
    return r;
}

// ---------------------------------------------------------------------------
// EBCDIC translation
// ---------------------------------------------------------------------------

int zorUtils::XlateData(char* buf, int len)
{
    if (buf == nullptr)
        return -1;
    // The cast to unsigned char keeps the index within 0 to 255: where char is signed, the byte
    // 0xC1 would otherwise index the table at -63.
    for (int i = 0; i < len; ++i)
        buf[i] = static_cast<char>(toAscii[static_cast<unsigned char>(buf[i])]);
    return len;
}

int zorUtils::reverseXlateData(unsigned char* buf, int len)
{
    if (buf == nullptr)
        return -1;
    // The length alone ends the loop, so zero bytes inside the data are translated too.
    for (int i = 0; i < len; ++i)
        buf[i] = toEbcdic[buf[i]];
    return len;
}

char zorUtils::toAsciiChar(char c)
{
    // Zero bypasses the table so that a text terminator remains one.
    if (c == 0)
        return 0;
    return static_cast<char>(toAscii[static_cast<unsigned char>(c)]);
}

char* zorUtils::asciiToEBCDIC(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = strlen(text);
    // The result has no terminating zero, so the caller must go by the length of the source text.
    // An empty text still gets one byte, which keeps the result distinct from the null returned
    // for null.
    char* r = new char[n > 0 ? n : 1];
    for (size_t i = 0; i < n; ++i)
        r[i] = static_cast<char>(toEbcdic[static_cast<unsigned char>(text[i])]);
    return r;
}

// ---------------------------------------------------------------------------
// Character-set conversion
// ---------------------------------------------------------------------------

int zorUtils::translateUTF16BEtoCP1252(unsigned char* in, int inLen, char* out, int outLen)
{
    return convertToCP1252(iconvUTF16BEtoCP1252, "UTF-16BE", in, inLen, out, outLen);
}

int zorUtils::translateUCS2toCP1252(unsigned char* in, int inLen, char* out, int outLen)
{
    return convertToCP1252(iconvUCS2toCP1252, "UCS-2BE", in, inLen, out, outLen);
}

int zorUtils::closeEncodingConverters()
{
    // Clearing each pointer after the close makes a second call harmless and lets the next
    // conversion open a fresh converter. Both are closed even if the first close fails; the first
    // non-zero result is the one returned.
    int r1 = 0;
    int r2 = 0;
    if (iconvUTF16BEtoCP1252 != nullptr) {
        r1 = iconv_close(static_cast<iconv_t>(iconvUTF16BEtoCP1252));
        iconvUTF16BEtoCP1252 = nullptr;
    }
    if (iconvUCS2toCP1252 != nullptr) {
        r2 = iconv_close(static_cast<iconv_t>(iconvUCS2toCP1252));
        iconvUCS2toCP1252 = nullptr;
    }
    return r1 != 0 ? r1 : r2;
}

// ---------------------------------------------------------------------------
// Text routines
// ---------------------------------------------------------------------------

bool zorUtils::areStringsEqual(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // Equal lengths are required before the bytes are compared, which also keeps equalIgnoreCase
    // inside both texts. Two null pointers do not count as equal.
    size_t n = strlen(a);
    return n == strlen(b) && equalIgnoreCase(a, b, n);
}

char* zorUtils::stripLeadingSpaces(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t k = 0;
    while (text[k] != 0 && zorString::isWhiteSpace(text[k]))
        ++k;
    // Source and target overlap, hence memmove, and the extra byte carries the terminating zero
    // along.
    if (k > 0)
        memmove(text, text + k, strlen(text + k) + 1);
    return text;
}

char* zorUtils::stripTrailingSpaces(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = strlen(text);
    // A text of white space alone shrinks to the empty text, because n stops at 0 before text[n -
    // 1] could be read out of bounds.
    while (n > 0 && zorString::isWhiteSpace(text[n - 1]))
        --n;
    text[n] = 0;
    return text;
}

char* zorUtils::stripSpaces(char* text)
{
    return stripTrailingSpaces(stripLeadingSpaces(text));
}

int zorUtils::charIndex(const char* text, char c)
{
    if (text == nullptr)
        return -1;
    const char* p = strchr(text, c);
    // strchr finds the terminator when asked for a zero character; that match is reported as not
    // found.
    if (p == nullptr || (c == 0))
        return -1;
    return static_cast<int>(p - text);
}

char* zorUtils::subString(const char* text, int start)
{
    // A start of 0 gives null here, unlike in the overload with an end. A start equal to the
    // length gives an empty text.
    if (text == nullptr || start <= 0)
        return nullptr;
    size_t n = strlen(text);
    if (static_cast<size_t>(start) > n)
        return nullptr;
    return newText(text + start, n - static_cast<size_t>(start));
}

char* zorUtils::subString(const char* text, int start, int end)
{
    if (text == nullptr || start < 0 || end < 0 || end < start)
        return nullptr;
    size_t n = strlen(text);
    if (static_cast<size_t>(start) > n)
        return nullptr;
    // end is inclusive: start 2 and end 4 ask for three characters. The result has room for
    // everything asked for, and positions past the end of the text stay zero, so "abcd" from 2 to
    // 4 gives "cd" in a four-byte block.
    size_t want = static_cast<size_t>(end - start) + 1;
    size_t have = n - static_cast<size_t>(start);
    char* r = new char[want + 1];
    memset(r, 0, want + 1);
    memcpy(r, text + start, want < have ? want : have);
    return r;
}

char* zorUtils::subString(const char* text, const char* from, const char* to)
{
    // from and to must point into text. to is inclusive, and null stands for the last character;
    // from equal to to gives one character.
    if (text == nullptr || from == nullptr || from < text)
        return nullptr;
    size_t n = strlen(text);
    if (n == 0)
        return nullptr;
    const char* last = text + n - 1;
    if (to == nullptr)
        to = last;
    if (to > last || from > to)
        return nullptr;
    return newText(from, static_cast<size_t>(to - from) + 1);
}

char* zorUtils::removeDelimiters(const char* text, char d)
{
    if (text == nullptr || *text == 0)
        return nullptr;
    const char* s = text;
    size_t n = strlen(text);
    // At most one delimiter goes from each end, and either may be absent: with '"' both "ab" in
    // quotes and ab without them give ab. A text that is just one delimiter becomes empty.
    if (*s == d) {
        ++s;
        --n;
    }
    if (n > 0 && s[n - 1] == d)
        --n;
    return newText(s, n);
}

char* zorUtils::setMutator(char* old, const char* value, int extra)
{
    // Build the result before freeing old: callers may pass old as value.
    char* r = nullptr;
    if (value != nullptr) {
        char* bare = removeDelimiters(value, '"');
        size_t n = bare ? strlen(bare) : 0;
        // extra is the room after the text including its zero byte, and at least 1. A value of ab
        // in quotes with extra 10 gives 12 zeroed bytes that start with ab, so the caller can
        // append up to 9 characters.
        size_t size = n + static_cast<size_t>(extra > 1 ? extra : 1);
        r = new char[size];
        memset(r, 0, size);
        if (n > 0)
            memcpy(r, bare, n);
        delete[] bare;
    }
    // old must come from new[] or be null. A null value therefore frees the old text and leaves
    // null in its place.
    delete[] old;
    return r;
}

bool zorUtils::isConstantString(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    return text[0] == '"' && text[strlen(text) - 1] == '"';
}

bool zorUtils::isSubString(const char* prefix, const char* text)
{
    if (prefix == nullptr || text == nullptr)
        return false;
    // Tests for a prefix, not for a match further inside text, and ignores the case of A-Z. An
    // empty prefix matches.
    size_t n = strlen(prefix);
    return strlen(text) >= n && equalIgnoreCase(prefix, text, n);
}

char* zorUtils::replace(char* text, char a, char b)
{
    if (text == nullptr)
        return nullptr;
    for (char* p = text; *p != 0; ++p) {
        if (*p == a)
            *p = b;
    }
    return text;
}

bool zorUtils::isInt(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    const char* p = text;
    if (*p == '-')
        ++p;
    // One decimal point is accepted besides the digits, so -12.5 passes and 1.2.3 does not; a
    // leading plus sign fails.
    int points = 0;
    for (; *p != 0; ++p) {
        if (*p == '.') {
            if (++points > 1)
                return false;
        } else if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

bool zorUtils::isElementExist(const unsigned char* bytes, unsigned char v, int n)
{
    if (bytes == nullptr)
        return false;
    for (int i = 0; i < n; ++i) {
        if (bytes[i] == v)
            return true;
    }
    return false;
}

char* zorUtils::asciiToUTF8(const char* text, int len)
{
    if (text == nullptr || len < 0)
        return nullptr;
    // A length of 0 means up to the zero byte. Each byte needs at most two in UTF-8, which gives
    // the size of 2 * n + 1.
    size_t n = len == 0 ? strlen(text) : static_cast<size_t>(len);
    char* r = new char[2 * n + 1];
    memset(r, 0, 2 * n + 1);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            r[k++] = static_cast<char>(b);
        } else {
            // The byte value is taken as the code point itself: 0xE9 becomes 0xC3 0xA9.
            r[k++] = static_cast<char>(0xC0 | (b >> 6));
            r[k++] = static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return r;
}

void zorUtils::appendUTF8(std::string& out, int u)
{
    // Surrogate halves and values outside Unicode become the replacement character U+FFFD, so the
    // output stays valid UTF-8.
    if (u < 0 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        u = 0xFFFD;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        // Three bytes with 4, 6 and 6 payload bits: 0x20AC becomes 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// ---------------------------------------------------------------------------
// Hexadecimal routines
// ---------------------------------------------------------------------------

int zorUtils::charToHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Any other character counts as 0 and cannot be told from the digit 0; binValue returns -1
    // instead.
    return 0;
}

int64_t zorUtils::strToHex(const char* text)
{
    if (text == nullptr)
        return 0;
    // "12345" gives 0x2345, since the leading 1 would be shifted by four places.
    size_t n = strlen(text);
    int64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        // Every term is held in 16 bits, so only the last four digits count:
        // a digit shifted four places or more is gone.
        size_t shifts = n - 1 - i;
        if (shifts < 4)
            sum += static_cast<uint16_t>(charToHex(text[i]) << (4 * shifts));
    }
    return sum;
}

int32_t zorUtils::hexToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    size_t n = strlen(text);
    uint32_t sum = 0;   // wraps like the 32-bit sum it stands for
    for (size_t i = 0; i < n; ++i) {
        int c = static_cast<signed char>(text[i]);
        if (c >= 48 && c <= 57)
            c -= 48;
        if (c >= 65 && c <= 70)
            c -= 55;
        if (c >= 97 && c <= 102)
            c -= 87;
        // Each digit is weighted by its place: "1F" is 1 * 16 + 15 * 1 = 31. The sum is unsigned
        // because "FFFFFFFF" passes the signed range and comes back as -1.
        double p = std::pow(16.0, static_cast<double>(n - 1 - i));
        // A power beyond the 32-bit range truncates to the lowest int, as the
        // processor's conversion does; spelled out to stay defined behaviour.
        int32_t ip = p < 2147483648.0 ? static_cast<int32_t>(p) : INT32_MIN;
        sum += static_cast<uint32_t>(c) * static_cast<uint32_t>(ip);
    }
    return static_cast<int32_t>(sum);
}

int zorUtils::bin2hex(const char* bytes, char* out, int len, bool grouped)
{
    static const char digits[] = "0123456789ABCDEF";
    if (out == nullptr)
        return 0;
    // out needs two characters for each byte plus the zero byte, and with grouped also one for
    // each dash. Six bytes give 12 digits and print as 8 digits, a dash and 4 digits.
    size_t k = 0;
    int counter = 0;
    for (int i = 0; bytes != nullptr && i < len; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        char pair[2] = {digits[b >> 4], digits[b & 0x0F]};
        for (char d : pair) {
            if (grouped) {
                // The first group has 8 digits, every later one 9: the form
                // of the encrypted passwords handed out before.
                if (counter == 8) {
                    out[k++] = '-';
                    counter = 0;
                } else {
                    ++counter;
                }
            }
            out[k++] = d;
        }
    }
    out[k] = 0;
    return 0;
}

int zorUtils::hex2bin(const char* text, char* out, int len)
{
    if (text == nullptr || out == nullptr)
        return 0;
    size_t k = 0;
    // high holds the first digit of a pair, and -1 means none is waiting. Blanks and other
    // characters are skipped even within a pair, so "4 1" gives the byte 0x41. A last digit
    // without a partner is dropped.
    int high = -1;
    for (int i = 0; i < len && text[i] != 0; ++i) {
        char c = text[i];
        if (isBlankChar(c) || !isValidHexChar(c))
            continue;
        if (high < 0) {
            high = binValue(c);
        } else {
            out[k++] = static_cast<char>((high << 4) | binValue(c));
            high = -1;
        }
    }
    // The zero byte comes after the data, so out needs one byte more than the number of digit
    // pairs.
    out[k] = 0;
    return 0;
}

bool zorUtils::isBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool zorUtils::isValidHexChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int zorUtils::binValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------------------
// Numbers, bits and time
// ---------------------------------------------------------------------------

double zorUtils::round(double x)
{
    // Halves go towards minus infinity (2.5 -> 2, -2.5 -> -3): coordinates
    // of stored outputs were rounded this way.
    if (std::fabs(x) < 4503599627370496.0) {
        // Below 2^52 a number splits exactly into its whole part and its
        // fraction, without a call into the maths library; the results are
        // those of the general form below, signed zeros included.
        const double whole = static_cast<double>(static_cast<int64_t>(x));
        const double fraction = x - whole;
        // The fraction carries the sign of x. 2.5 leaves 0.5 and stays at 2, 2.6 goes to 3, -2.5
        // goes to -3, and -0.3 gives minus zero through copysign.
        if (x > 0)
            return fraction <= 0.5 ? whole : whole + 1;
        if (x < 0)
            return -fraction >= 0.5 ? whole - 1 : std::copysign(whole, -1.0);
        return x;
    }
    double a = std::fabs(x);
    double f = a > 1 ? a - std::floor(a) : a;
    if (x > 0)
        return f <= 0.5 ? std::floor(x) : std::ceil(x);
    if (x < 0)
        return f >= 0.5 ? std::floor(x) : std::ceil(x);
    return std::ceil(x);
}

void zorUtils::clearBits(unsigned char* p, int bit, int count)
{
    if (p == nullptr || count < 1 || count > 8 || bit < 0 || bit > 7)
        return;
    // Bit 0 is the highest bit of the byte. For bit 2 and count 3 the mask is 0xE0 >> 2 = 0x38;
    // places beyond the low end of the byte fall away.
    unsigned mask = ((0xFFu << (8 - count)) & 0xFFu) >> bit;
    *p = static_cast<unsigned char>(*p & ~mask);
}

void zorUtils::copyBits(unsigned char* dst, int dstBit, unsigned char src, int srcBit, int count)
{
    if (dst == nullptr || count < 1 || count > 8 || srcBit < 0 || srcBit > 7 || dstBit < 0 || dstBit > 7)
        return;
    unsigned mask = ((0xFFu << (8 - count)) & 0xFFu) >> srcBit;
    unsigned v = src & mask;
    // The selected bits keep their order and slide to the target place: from bit 0 to bit 4 with
    // count 3, the mask 0xE0 ends up as 0x0E. The target is cleared first because the bits are
    // then merged with OR.
    int shift = dstBit - srcBit;
    if (shift > 0)
        v >>= shift;
    else if (shift < 0)
        v = (v << -shift) & 0xFFu;
    clearBits(dst, dstBit, count);
    *dst = static_cast<unsigned char>(*dst | v);
}

int64_t zorUtils::getTimeDifference(struct timeb from, struct timeb to)
{
    // Milliseconds, negative when to lies before from. Widening before the multiplication keeps
    // the seconds from overflowing 32 bits.
    return (static_cast<int64_t>(to.time) - static_cast<int64_t>(from.time)) * 1000 +
           static_cast<int64_t>(to.millitm) - static_cast<int64_t>(from.millitm);
}

// ---------------------------------------------------------------------------
// Identifiers
// ---------------------------------------------------------------------------

char* zorUtils::generateMACUUID()
{
    uuid_t* uuid = nullptr;
    char* result = nullptr;
    if (uuid_create(&uuid) != UUID_RC_OK)
        return nullptr;
    if (uuid_make(uuid, UUID_MAKE_V1) == UUID_RC_OK) {
        char* text = nullptr;
        // With text set to null the library allocates the string itself, which is released with
        // free. The caller gets a new[] copy, like the other texts built here.
        if (uuid_export(uuid, UUID_FMT_STR, &text, nullptr) == UUID_RC_OK && text != nullptr)
            result = newText(text, strlen(text));
        free(text);
    }
    uuid_destroy(uuid);
    return result;
}

char* zorUtils::getUniqueGlobalID(bool font)
{
    ++uiResGlobalID;
    // "MF"/"MC", up to ten digits of a 32-bit number and the zero byte.
    const size_t size = 16;
    char* r = new char[size];
    snprintf(r, size, "%s%u", font ? "MF" : "MC", uiResGlobalID);
    return r;
}

char* zorUtils::getUniqueImageId(char* buf, int bufSize, const char* prefix)
{
    if (buf == nullptr || bufSize < 1)
        return nullptr;
    ++iLastImgNrThe;
    if (prefix == nullptr || *prefix == 0)
        prefix = "Img";
    // The spool count takes at least 4 digits and the image number at least 6: spool 1 and image 3
    // give Img0001000003. snprintf cuts the name to fit a small buffer and still terminates it.
    snprintf(buf, static_cast<size_t>(bufSize), "%s%04d%06d", prefix, iSpoolCount, iLastImgNrThe);
    return buf;
}
