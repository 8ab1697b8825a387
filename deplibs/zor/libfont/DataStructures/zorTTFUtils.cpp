/*
 * Locates tables in a font file and reads values from them with a bounds check before each read.
 * locateTable finds a table in the directory, records its end as the window and moves the stream
 * there; the read functions then ask need, which compares the request with what remaining reports.
 * The window stays in force until it is set again, so a caller going to another table must locate
 * that one first. Errors end in vfail, which throws, so code after a failed check does not run.
 */
#include "zorTTFUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zorException.h"
#include "zorIOStream.h"

namespace {

const char* streamName(zorIOStream* stream, const char* fallback)
{
    if (stream == nullptr || stream->getStream() == nullptr || stream->getName() == nullptr)
        return fallback;
    return stream->getName();
}

} // namespace

int zorTTFUtils::findTableIndex(sfnt_table_directory* directory, const char* tag)
{
    if (directory == nullptr || tag == nullptr || directory->tables == nullptr)
        return -1;
    for (int i = 0; i < directory->numTables; i++)
    {
        // Compares four characters, so short tags need their padding: "cvt " is found, "cvt" is
        // not. With duplicate tags the first record wins.
        if (std::strncmp(directory->tables[i].tag, tag, 4) == 0)
            return i;
    }
    return -1;
}

long zorTTFUtils::findTablePos(sfnt_table_directory* directory, const char* tag)
{
    if (tag == nullptr)
        return -1;
    int i = findTableIndex(directory, tag);
    // 0 can stand for "not found" because the start of the file holds the offset table, so no
    // table begins there.
    return i < 0 ? 0 : (long)directory->tables[i].offset;
}

long zorTTFUtils::findTableLen(sfnt_table_directory* directory, const char* tag)
{
    if (tag == nullptr)
        return -1;
    int i = findTableIndex(directory, tag);
    return i < 0 ? 0 : (long)directory->tables[i].length;
}

long zorTTFUtils::locateTable(zorIOStream* stream, sfnt_table_directory* directory, const char* tag)
{
    if (tag == nullptr)
        return -1;
    long pos = findTablePos(directory, tag);
    // A null directory also gives position 0 and so ends here, which is why directory can be used
    // without a test below.
    if (pos == 0)
        fail(stream, "NULL", "Table %s not found", tag);
    long end = pos + findTableLen(directory, tag);
    // A table may end exactly at the end of the file: offset 1000 and length 54 pass with a file
    // of 1054 bytes. A negative fileLength means unknown and skips the test.
    if (directory->fileLength >= 0 && end > directory->fileLength)
        fail(stream, "NULL", "Table %.4s runs past the end of the file", tag);
    char what[16];
    std::snprintf(what, sizeof what, "%.4s", tag);
    setWindow(directory, what, end);
    stream->setOffset(pos);
    return pos;
}

// The data holds advance and bearing pairs for the first glyphs, then bearings alone for the rest,
// which reuse the last advance. With 5 glyphs and 3 long metrics that is 4 * 3 + 2 * 2 = 16 bytes,
// and glyphs 3 and 4 take the advance of glyph 2. The caller frees the result with
// releaseLongMetrics.
tt_longMetrics** zorTTFUtils::readLongMetrics(zorIOStream* stream, unsigned short numGlyphs,
                                              unsigned short numberOfLongMetrics,
                                              sfnt_table_directory* bounds)
{
    // The smaller count keeps the unsigned subtraction below from wrapping when the font states
    // more long metrics than glyphs.
    unsigned longCount = numberOfLongMetrics < numGlyphs ? numberOfLongMetrics : numGlyphs;
    // One read for the whole array: fonts carry thousands of entries.
    std::vector<unsigned char> bytes(4ull * longCount + 2ull * (numGlyphs - longCount));
    // Done before the arrays are allocated, so a throw from here leaks nothing.
    readBytes(stream, bounds, bytes.data(), (long)bytes.size());
    // The entries live in one block, which array[0] points to.
    tt_longMetrics** array = new tt_longMetrics*[numGlyphs]();
    tt_longMetrics* entries = numGlyphs > 0 ? new tt_longMetrics[numGlyphs] : nullptr;
    const unsigned char* p = bytes.data();
    uint16_t advance = 0;
    for (unsigned i = 0; i < numGlyphs; i++)
    {
        array[i] = &entries[i];
        if (i < longCount)
        {
            advance = (uint16_t)((p[0] << 8) | p[1]);
            p += 2;
        }
        array[i]->advance = advance;
        array[i]->sideBearing = (int16_t)((p[0] << 8) | p[1]);
        p += 2;
    }
    return array;
}

void zorTTFUtils::releaseLongMetrics(tt_longMetrics** array, int count)
{
    if (array == nullptr || count <= 0)
        return;
    // array[0] is the start of the block that holds all the entries, so the pointers must not be
    // reordered before release.
    delete[] array[0];
    delete[] array;
}

// Writes the low n bytes, highest first: 0x1234 with n = 4 gives 00 00 12 34, and -2 with n = 2
// gives FF FE. The buffer must have room for n bytes; returning n lets a caller advance its
// position.
int zorTTFUtils::putBigEndian(void* buffer, long value, int n)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < n; i++)
        out[i] = (unsigned char)((unsigned long)value >> (8 * (n - 1 - i)));
    return n;
}

// Has the signature qsort and bsearch expect and orders 16-bit values as unsigned.
int zorTTFUtils::glyfCmp(const void* a, const void* b)
{
    uint16_t x = *static_cast<const uint16_t*>(a);
    uint16_t y = *static_cast<const uint16_t*>(b);
    return x == y ? 0 : (x < y ? -1 : 1);
}

void zorTTFUtils::setWindow(sfnt_table_directory* directory, const char* what, long end)
{
    if (directory == nullptr)
        return;
    // A longer description is cut to fit windowTag, which affects messages only.
    std::snprintf(directory->windowTag, sizeof directory->windowTag, "%s", what);
    directory->windowEnd = end;
}

long zorTTFUtils::remaining(zorIOStream* stream, sfnt_table_directory* directory)
{
    // The nearer of window end and file end applies: with a window to 2000, a file of 1500 bytes
    // and the stream at 1400, 100 bytes are left. When neither is known, the stream's own length
    // serves.
    long limit = directory != nullptr ? directory->windowEnd : -1;
    if (directory != nullptr && directory->fileLength >= 0 && (limit < 0 || limit > directory->fileLength))
        limit = directory->fileLength;
    if (limit < 0)
        limit = stream->getDataLen();
    long left = limit - stream->getOffset();
    // Clamped to 0 because need casts the result to unsigned, where a negative value would look
    // like a huge amount.
    return left > 0 ? left : 0;
}

void zorTTFUtils::need(zorIOStream* stream, sfnt_table_directory* directory, uint64_t n)
{
    // Without a directory there are no bounds to apply, and the read goes unchecked.
    if (directory == nullptr)
        return;
    if (n <= (uint64_t)remaining(stream, directory))
        return;
    // Blames the table when its window is the limit that was hit, and the end of the file
    // otherwise.
    if (directory->windowEnd >= 0 &&
        (directory->fileLength < 0 || directory->windowEnd <= directory->fileLength))
        fail(stream, "NULL", "Read past the end of table %s", directory->windowTag);
    fail(stream, "NULL", "%s cut by the end of the file",
         directory->windowTag[0] != 0 ? directory->windowTag : "Font data");
}

unsigned char zorTTFUtils::readByte(zorIOStream* stream, sfnt_table_directory* directory)
{
    need(stream, directory, 1);
    return stream->getByte();
}

uint16_t zorTTFUtils::readUShort(zorIOStream* stream, sfnt_table_directory* directory)
{
    need(stream, directory, 2);
    return stream->getShort();
}

int16_t zorTTFUtils::readShort(zorIOStream* stream, sfnt_table_directory* directory)
{
    need(stream, directory, 2);
    return stream->getSignedShort();
}

uint64_t zorTTFUtils::readULong(zorIOStream* stream, sfnt_table_directory* directory)
{
    need(stream, directory, 4);
    return stream->getInt();
}

void zorTTFUtils::readBytes(zorIOStream* stream, sfnt_table_directory* directory, unsigned char* dst,
                            long n)
{
    if (n <= 0)
        return;
    need(stream, directory, (uint64_t)n);
    long got = stream->getStream()->readBytes(dst, n);
    // Catches a short read that need could not foresee, such as one made without a directory.
    if (got < n)
        fail(stream, "NULL", "%s cut by the end of the file",
             directory != nullptr && directory->windowTag[0] != 0 ? directory->windowTag : "Font data");
}

const char* zorTTFUtils::nameOf(zorIOStream* stream, const char* fallback)
{
    return streamName(stream, fallback);
}

// Does not return. The reason is cut at 255 characters, and the exception is thrown as a pointer,
// so a handler has to catch zorException*.
void zorTTFUtils::vfail(const char* name, const char* format, va_list args)
{
    char reason[256];
    std::vsnprintf(reason, sizeof reason, format, args);
    throw new zorException(__FILE__, __LINE__, zorException::TRUETYPE_PARSE_ERROR,
                           zorException::SEVERITY_ERROR, true, name, reason);
}

void zorTTFUtils::fail(zorIOStream* stream, const char* fallback, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfail(streamName(stream, fallback), format, args);
}

// For callers that have a name at hand rather than a stream to take it from.
void zorTTFUtils::failNamed(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfail(name, format, args);
}
