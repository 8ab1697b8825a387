// Identification texts and the small utilities the library shares:
// hexadecimal conversion, mantissa and exponent, matrix product, whole-file
// reading and writing, and the copies of owned texts.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <libxml/xmlversion.h>
#include <tiffio.h>

#include "zpdfPrivate.h"

namespace {

// Of these texts only the producer can change at run time; it is one buffer for the whole process,
// so a new text shows in every document whose Info dictionary is written afterwards.
const char libraryName[] = "Tovi PDF Library";
const char versionNumber[] = "4.0";
char producer[64] = "Tovi PDF Library V4.0";
const char hexDigits[] = "0123456789ABCDEF";

} // namespace

extern "C" {

const char* zpdf_getVersion(void)
{
    return "Tovi PDF Library V4.0";
}

const char* _zpdf_getLibraryName(void)
{
    return libraryName;
}

const char* _zpdf_getVersionNumber(void)
{
    return versionNumber;
}

const char* _zpdf_getProducer(void)
{
    return producer;
}

const char* zpdf_platform(void)
{
    return "Linux";
}

// A null text leaves the current producer in place, while an empty one clears it. Longer texts are
// cut by snprintf, which still ends them with a zero.
void _zpdf_setProducer(const char* text)
{
    if (text != nullptr)
        std::snprintf(producer, sizeof producer, "%s", text); // 63 characters kept
}

// Returns a malloc'd block that the caller frees, or null when memory runs out.
char* zpdf_subComponentsVersionList(void)
{
    const size_t size = 1024;
    char* text = static_cast<char*>(std::malloc(size));
    _zpdf_malloc_check(text);
    if (text == nullptr)
        return nullptr;
    // The TIFF library's own text runs over several lines; its first line
    // names the version.
    char tiff[256];
    std::snprintf(tiff, sizeof tiff, "%s", TIFFGetVersion());
    // Cutting at the first line break keeps the list at one line per library; without a break,
    // strcspn gives the length and the existing terminator is just rewritten.
    tiff[std::strcspn(tiff, "\r\n")] = '\0';
    std::snprintf(text, size, "%4s%-32s: %s\n%4s%-32s: V6\n%4s%-32s: V%s\n", "", "TIFF Library",
                  tiff, "", "JPEG Library", "", "XML2 Library", LIBXML_DOTTED_VERSION);
    return text;
}

// Digits give 0 to 15, so 255 can serve as the mark for any other character.
unsigned char _zpdf_nibbleValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned char>(c - 'a' + 10);
    return 255;
}

// Characters that are not hex digits are skipped, so spaces or brackets may stand between digits.
// "4A 7" stores 0x4A and counts 1; the unpaired 7 leaves 0x70 in the next byte, uncounted, so out
// needs room for that byte too.
unsigned char* zpdf_convertHexToBinary(const char* hex, unsigned char* out, int* count)
{
    int bytes = 0;
    if (hex != nullptr && out != nullptr) {
        bool high = true;
        for (const char* p = hex; *p != '\0'; ++p) {
            unsigned char v = _zpdf_nibbleValue(*p);
            if (v == 255)
                continue;
            if (high) {
                // The high digit assigns the whole byte, clearing what the buffer held before the
                // low digit is merged in.
                out[bytes] = static_cast<unsigned char>(v << 4);
            } else {
                out[bytes] |= v;
                ++bytes;
            }
            high = !high;
        }
    }
    if (count != nullptr)
        *count = bytes;
    return out;
}

// The caller's buffer needs two characters per byte and a terminator, plus four when a mark is
// asked for.
char* zpdf_convertBinaryToHex(const unsigned char* bytes, char* out, int count, int mark)
{
    if (out == nullptr)
        return nullptr;
    char* p = out;
    // Data that already starts with a byte order mark, in either order, gets no second one.
    if (mark && !(count >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) ||
                                 (bytes[0] == 0xFF && bytes[1] == 0xFE)))) {
        std::memcpy(p, "FEFF", 4);
        p += 4;
    }
    for (int i = 0; bytes != nullptr && i < count; ++i) {
        *p++ = hexDigits[bytes[i] >> 4];
        *p++ = hexDigits[bytes[i] & 0xF];
    }
    *p = '\0';
    return out;
}

// Scales the magnitude into 1 up to but not including 10 and puts the sign back at the end: -250
// gives -2.5 with exponent 2.
float _zpdf_getMantissaExp(int* exponent, float value)
{
    int e = 0;
    // Zero must leave early, as multiplying it by ten would never reach 1.
    if (value == 0.0f) {
        if (exponent != nullptr)
            *exponent = 0;
        return 0.0f;
    }
    float m = std::fabs(value);
    // Infinity would stay at or above 10 however often it is divided, so non-finite values skip
    // the loops and keep exponent 0.
    if (std::isfinite(m)) {
        while (static_cast<double>(m) >= 10.0) {
            m /= 10.0f;
            ++e;
        }
        while (static_cast<double>(m) < 1.0) {
            m *= 10.0f;
            --e;
        }
    }
    if (exponent != nullptr)
        *exponent = e;
    return value < 0 ? -m : m;
}

// Replaces m with n times m, so n applies first. With m scaling by 2 and n moving by 5 along x, e
// becomes 5 * 2 = 10.
void zpdf_multiplyCTM(float m[6], const float n[6])
{
    if (m == nullptr || n == nullptr)
        return;
    // All six results are worked out before any is stored, since later ones still need the old
    // values of m.
    const float a = n[0] * m[0] + n[1] * m[2];
    const float b = n[0] * m[1] + n[1] * m[3];
    const float c = n[2] * m[0] + n[3] * m[2];
    const float d = n[2] * m[1] + n[3] * m[3];
    const float e = n[4] * m[0] + n[5] * m[2] + m[4];
    const float f = n[4] * m[1] + n[5] * m[3] + m[5];
    m[0] = a;
    m[1] = b;
    m[2] = c;
    m[3] = d;
    m[4] = e;
    m[5] = f;
}

int _Big_Endian(void)
{
    const uint32_t probe = 1;
    unsigned char first;
    // Copies the byte at the lowest address, which is 1 where the least significant byte comes
    // first.
    std::memcpy(&first, &probe, 1);
    return first == 0 ? 1 : 0;
}

// The text must already be terminated and have room for the digits, a possible minus sign and the
// terminator.
void str_append_int(char* text, int value)
{
    if (text == nullptr)
        return;
    char digits[251];
    std::snprintf(digits, sizeof digits, "%d", value);
    std::strcat(text, digits);
}

// Checks characters, not form: "1.2.3" and a lone "-" also give 1.
int _zpdf_isNumeric(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-'))
            return 0;
    return 1;
}

// Fills length random capitals and a terminator, so the buffer needs length + 1 bytes.
char* _zpdf_getUniqueTag(char* buffer, int length)
{
    static bool seeded = false;
    if (buffer == nullptr)
        return nullptr;
    // Seeding once matters: reseeding within the same second would repeat the same letters.
    if (!seeded) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        seeded = true;
    }
    for (int i = 0; i < length; ++i)
        buffer[i] = static_cast<char>('A' + std::rand() % 26);
    buffer[length > 0 ? length : 0] = '\0';
    return buffer;
}

char* zpdf_convertUpathToOS(char* out, const char* path)
{
    if (out != nullptr && path != nullptr)
        std::strcpy(out, path);
    return out;
}

// Returns 0 for a missing file, a non-regular one, one without the owner's read bit, and an empty
// one alike.
uint64_t _zpdf_getPrivateFileSize(const char* path)
{
    struct stat info;
    if (path == nullptr || ::stat(path, &info) != 0)
        return 0;
    if (!S_ISREG(info.st_mode) || (info.st_mode & S_IRUSR) == 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// Returns 1 on success, and the caller then frees the buffer. On failure the buffer is null and
// size is unchanged; an empty file counts as a failure.
int _zpdf_readFile(const char* path, unsigned char** buffer, uint64_t* size)
{
    if (buffer == nullptr || size == nullptr)
        return -1;
    *buffer = nullptr;
    const uint64_t bytes = _zpdf_getPrivateFileSize(path);
    if (bytes == 0)
        return -1;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    unsigned char* data = static_cast<unsigned char*>(std::malloc(bytes));
    _zpdf_malloc_check(data);
    if (data == nullptr) {
        std::fclose(file);
        return -1;
    }
    const size_t got = std::fread(data, 1, bytes, file);
    std::fclose(file);
    if (got != bytes) {
        std::free(data);
        return -1;
    }
    *buffer = data;
    *size = bytes;
    return 1;
}

// Returns 0 on success, unlike the reader's 1. An existing file is emptied on opening.
int _zpdf_writeFile(const char* path, const unsigned char* bytes, uint64_t length)
{
    if (path == nullptr)
        return -1;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Cannot open file for writing. FileName: %s. Error:%s",
                         path, std::strerror(errno));
        return -1;
    }
    // Null bytes with a nonzero length write nothing, so the comparison below reports an error.
    const size_t done = length > 0 && bytes != nullptr ? std::fwrite(bytes, 1, length, file) : 0;
    int result = 0;
    if (done != length) {
        zpdf_GlobalError(1, ZPDF_MODULE,
                         "Error while writing file: %s. TotalBytes:%d, BytesWritten:%d, Error:%s",
                         path, static_cast<int>(length), static_cast<int>(done),
                         std::strerror(errno));
        result = -1;
    }
    // Closing flushes buffered data, so a full disk may show only here. The result test avoids a
    // second report after a failed write.
    if (std::fclose(file) != 0 && result == 0) {
        zpdf_GlobalError(1, ZPDF_MODULE,
                         "Error while writing file: %s. TotalBytes:%d, BytesWritten:%d, Error:%s",
                         path, static_cast<int>(length), static_cast<int>(done),
                         std::strerror(errno));
        result = -1;
    }
    return result;
}

} // extern "C"

// Null stays null, so an unset text remains distinct from an empty one; the caller frees the copy.
char* zpdfCopy(const char* text)
{
    if (text == nullptr)
        return nullptr;
    char* copy = strdup(text);
    _zpdf_malloc_check(copy);
    return copy;
}

void zpdfCopyField(char* field, size_t size, const char* text)
{
    if (field == nullptr || size < 2)
        return;
    // The limit passed is size - 1, so a field of 10 bytes takes at most 8 characters and a
    // terminator.
    std::snprintf(field, size - 1, "%s", text != nullptr ? text : "");
}

// Makes room for one more record, doubling up to the limit. With capacity 8, count 8 and limit 12
// it grows to 12; at count 12 it returns false.
bool zpdfGrowTable(void** table, int* capacity, int count, int limit, size_t recordSize, int first)
{
    if (count < *capacity)
        return true;
    int grown = *capacity > 0 ? 2 * *capacity : first;
    if (grown > limit)
        grown = limit;
    if (grown <= count)
        return false;
    // The result goes to a separate pointer because a failed realloc leaves the old block valid,
    // and the table must keep it.
    void* bigger = std::realloc(*table, static_cast<size_t>(grown) * recordSize);
    _zpdf_malloc_check(bigger);
    if (bigger == nullptr)
        return false;
    *table = bigger;
    *capacity = grown;
    return true;
}
