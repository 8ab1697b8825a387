/*
 * Keeps the width record of a character set in memory: converts its header to and from file bytes
 * and finds a width set by code page name. The name array and the width list run in parallel, so
 * the position of a name is also the position of its widths. The version number picks which of two
 * name arrays is used, so the version must be set before names are added or searched. The header
 * must also come before the name array, because setMCPNameArray takes its entry count from the
 * header.
 */
#include "zorToviFontMetric.h"

#include <algorithm>
#include <cstring>

#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorString.h"
#include "zorUtils.h"

// --------------------------------------------------------- _zorCharacterMap

_zorCharacterMap::_zorCharacterMap() : value(0)
{
    std::memset(gcgid, 0, sizeof gcgid);
}

// --------------------------------------------------------- _zorCharMapArray

_zorCharMapArray::_zorCharMapArray(const char* n) : name(zorUtils::copyText(static_cast<char*>(nullptr), n))
{
    for (_zorCharacterMap*& m : maps)
        m = nullptr;
}

_zorCharMapArray::~_zorCharMapArray()
{
    delete[] name;
    // Maps must come from new[]; an absent orientation is null, which delete[] accepts.
    for (_zorCharacterMap*& m : maps) {
        delete[] m;
        m = nullptr;
    }
}

// ----------------------------------------------------- _zorFontMetricHeader

namespace {

// Low byte first by arithmetic, so the result does not depend on the byte order of the host:
// 0x1234 is stored as 34 12.
void put16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

uint16_t get16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

_zorFontMetricHeader::_zorFontMetricHeader()
    : relativeMetric(0), height(0), resolution(0), figureSpaceIncrement(0), codePageCount(0)
{
    std::memset(owner, 0, sizeof owner);
    std::memset(notice, 0, sizeof notice);
    std::memset(charSetName, 0, sizeof charSetName);
    std::memset(typeFaceName, 0, sizeof typeFaceName);
    std::memset(fgidName, 0, sizeof fgidName);
    std::memset(fontWeight, 0, sizeof fontWeight);
    std::memset(italic, 0, sizeof italic);
    std::memset(fontWidth, 0, sizeof fontWidth);
}

// Each field goes to a fixed offset instead of the struct being copied whole, so compiler padding
// cannot shift the layout. The offsets are running sums of the field sizes: 32 + 124 = 156, 156 +
// 24 = 180, and the last number ends at 308 + 4 = 312. A change here needs the same change in
// fromBytes.
void _zorFontMetricHeader::toBytes(unsigned char out[SIZE]) const
{
    std::memset(out, 0, SIZE);
    std::memcpy(out + 0, owner, 32);
    std::memcpy(out + 32, notice, 124);
    std::memcpy(out + 156, charSetName, 24);
    std::memcpy(out + 180, typeFaceName, 64);
    std::memcpy(out + 244, fgidName, 8);
    std::memcpy(out + 252, fontWeight, 20);
    std::memcpy(out + 272, italic, 4);
    std::memcpy(out + 276, fontWidth, 24);
    out[300] = relativeMetric;
    out[301] = padding;
    put16(out + 302, height);
    put16(out + 304, resolution);
    // A negative increment travels as its 16-bit pattern: -2 is written as 0xFFFE, and the int16_t
    // cast in fromBytes brings the sign back.
    put16(out + 306, static_cast<uint16_t>(figureSpaceIncrement));
    // The 32-bit count is split into halves, low half first: 70000 is 0x11170, so 0x1170 goes to
    // 308 and 1 to 310.
    uint32_t count = static_cast<uint32_t>(codePageCount);
    put16(out + 308, static_cast<uint16_t>(count & 0xFFFF));
    put16(out + 310, static_cast<uint16_t>(count >> 16));
}

void _zorFontMetricHeader::fromBytes(const unsigned char in[SIZE])
{
    std::memcpy(owner, in + 0, 32);
    std::memcpy(notice, in + 32, 124);
    std::memcpy(charSetName, in + 156, 24);
    std::memcpy(typeFaceName, in + 180, 64);
    std::memcpy(fgidName, in + 244, 8);
    std::memcpy(fontWeight, in + 252, 20);
    std::memcpy(italic, in + 272, 4);
    std::memcpy(fontWidth, in + 276, 24);
    // Texts read from a file end inside their field whatever the file says.
    owner[31] = notice[123] = charSetName[23] = typeFaceName[63] = 0;
    // fgidName is not terminated here because its 8 characters may fill the field; reading it
    // needs an explicit bound of 8.
    fontWeight[19] = italic[3] = fontWidth[23] = 0;
    relativeMetric = in[300];
    padding = in[301];
    height = get16(in + 302);
    resolution = get16(in + 304);
    figureSpaceIncrement = static_cast<int16_t>(get16(in + 306));
    // Both halves are widened to unsigned before the shift, so a high half with its top bit set
    // does not overflow an int. The count can still come out negative, which is why its users
    // clamp or test it.
    codePageCount = static_cast<int32_t>(static_cast<uint32_t>(get16(in + 308)) |
                                         (static_cast<uint32_t>(get16(in + 310)) << 16));
}

// -------------------------------------------------------- zorToviFontMetric

zorToviFontMetric::zorToviFontMetric()
    : writeMark(false), addedToGlobalList(false), versionNumber(0), name(nullptr), header(nullptr),
      names10(nullptr), names11(nullptr), nameCount(0), widthSets(nullptr)
{
    std::memset(version, 0, sizeof version);
}

zorToviFontMetric::~zorToviFontMetric()
{
    delete[] name;
    delete header;
    delete[] names10;
    delete[] names11;
    delete widthSets;
}

// Null clears the text but leaves versionNumber as it was.
void zorToviFontMetric::setVersion(const char* text)
{
    std::memset(version, 0, sizeof version);
    if (text == nullptr)
        return;
    // The buffer was zeroed and at most 15 bytes are copied, so the last byte stays a terminator.
    std::strncpy(version, text, VERSION_SIZE - 1);
    zorString::stripSpaces(version);
    if (std::strstr(version, "1.0") != nullptr)
        versionNumber = 1.0f;
    else if (std::strstr(version, "1.1") != nullptr)
        versionNumber = 1.1f;
}

// Frees old before reading text, so text must not point into old; the caller has to store the
// result in place of old. One quote is cut from each end: a quoted ABC has length 5, then 4, then
// 3.
char* zorToviFontMetric::setMutator(char* old, const char* text, int extra)
{
    delete[] old;
    if (text == nullptr)
        return nullptr;
    size_t len = std::strlen(text);
    const char* from = text;
    if (len > 0 && *from == '"') {
        ++from;
        --len;
    }
    // After a lone quote len is already 0, and the test keeps from[-1] from being read; the result
    // is an empty string.
    if (len > 0 && from[len - 1] == '"')
        --len;
    // The array is zero-filled and at least one byte longer than the text, which supplies the
    // terminator even for an extra of 0 or less.
    char* copy = new char[len + static_cast<size_t>(std::max(extra, 1))]();
    std::memcpy(copy, from, len);
    return copy;
}

std::string zorToviFontMetric::getFilePath(const char* n)
{
    if (!zorUtils::isPlainFileName(n))
        return std::string();
    std::string base(n);
    if (base.size() <= 8 && base.size() >= 2 && base[1] == '?')
        base[1] = '0';
    const char* folder = zorGlobalDSPool::getSingleton()->getIni()->getZFMFontPath();
    // No separator is put between folder and name, so the configured path has to end with its own.
    return std::string(folder ? folder : "") + base + ".zfm";
}

void zorToviFontMetric::setName(const char* text)
{
    name = setMutator(name, text, 1);
}

void zorToviFontMetric::setHeader(_zorFontMetricHeader* h)
{
    zorUtils::takeOver(header, h);
}

void zorToviFontMetric::setMCPNameArray(char (*names)[NAME10_SIZE])
{
    // Passing the array already held frees nothing and only takes the count from the header again.
    if (names != names10)
        delete[] names10;
    names10 = names;
    // Without a header, or with a negative count in it, no entry counts as present and lookups
    // find nothing.
    nameCount = names ? (header ? std::max(header->codePageCount, 0) : 0) : 0;
}

void zorToviFontMetric::setMCPNameArray(char (*names)[NAME11_SIZE])
{
    if (names != names11)
        delete[] names11;
    names11 = names;
    nameCount = names ? (header ? std::max(header->codePageCount, 0) : 0) : 0;
}

void* zorToviFontMetric::getMCPNameArray() const
{
    // Exact float comparison works because setVersion stores these same literals. The caller must
    // cast the result to the entry size of the version.
    if (versionNumber == 1.0f)
        return names10;
    if (versionNumber == 1.1f)
        return names11;
    return nullptr;
}

void zorToviFontMetric::setCharWidthArrayList(zorLinkedList<_zorCharWidthArray>* list)
{
    zorUtils::takeOver(widthSets, list);
}

char* zorToviFontMetric::getCharacterSetName() const
{
    return header ? header->charSetName : nullptr;
}

int zorToviFontMetric::codePageIndex(const char* cp) const
{
    if (cp == nullptr || header == nullptr || header->codePageCount <= 0)
        return -1;
    // The smaller count wins, so a header that claims 5 code pages over an array of 3 entries is
    // searched only up to the third.
    int n = std::min(header->codePageCount, nameCount);
    for (int i = 0; i < n; ++i) {
        const char* entry = versionNumber == 1.0f   ? (names10 ? names10[i] : nullptr)
                            : versionNumber == 1.1f ? (names11 ? names11[i] : nullptr)
                                                    : nullptr;
        if (entry == nullptr)
            return -1;
        // With duplicate names the first entry wins, and so does the width set at its position.
        if (zorString::compare(entry, cp, true, 0))
            return i;
    }
    return -1;
}

bool zorToviFontMetric::doesCodePageExist(const char* cp) const
{
    return codePageIndex(cp) >= 0;
}

// Width sets must be added in the same order as their code page names, since lookups by name use
// the position of the name.
void zorToviFontMetric::addCharWidthArray(_zorCharWidthArray* widths)
{
    zorAppendOwned(widthSets, widths);
}

_zorCharWidthArray* zorToviFontMetric::getCharWidthArray(int index) const
{
    if (index < 0 || widthSets == nullptr)
        return nullptr;
    return widthSets->getElementAt(index);
}

_zorCharWidthArray* zorToviFontMetric::getCharWidthArray(const char* cp) const
{
    // DEFAULT, in upper or lower case, never reaches the name search; the caller gets null, just
    // as for an unknown code page.
    if (cp == nullptr || zorString::compare(cp, "DEFAULT", true, 0))
        return nullptr;
    int i = codePageIndex(cp);
    return i < 0 ? nullptr : getCharWidthArray(i);
}

namespace {

// A copy of the n entries of an array grown by one zeroed entry.
template <size_t N> char (*grow(char (*old)[N], int n))[N]
{
    // One entry more than n, all zeroed; the old array is left for the caller to delete.
    char(*grown)[N] = new char[n + 1][N]();
    if (old != nullptr && n > 0)
        std::memcpy(grown, old, static_cast<size_t>(n) * N);
    return grown;
}

} // namespace

void zorToviFontMetric::addMappedCodePageName(const char* cp)
{
    if (cp == nullptr || header == nullptr)
        return;
    if (versionNumber == 1.0f) {
        char(*grown)[NAME10_SIZE] = grow<NAME10_SIZE>(names10, nameCount);
        // A name is cut to 8 characters here and to 63 in version 1.1; the zeroed last byte ends
        // it. The old array is deleted only after this copy, so cp may point into it.
        std::strncpy(grown[nameCount], cp, NAME10_SIZE - 1);
        delete[] names10;
        names10 = grown;
        ++nameCount;
    } else if (versionNumber == 1.1f) {
        char(*grown)[NAME11_SIZE] = grow<NAME11_SIZE>(names11, nameCount);
        std::strncpy(grown[nameCount], cp, NAME11_SIZE - 1);
        delete[] names11;
        names11 = grown;
        ++nameCount;
    }
    ++header->codePageCount;
}
