// zorTTFUtils: what the TrueType parser, the cmap parser and the glyph list
// builder share: table lookup in the directory, positioning, long-metric
// arrays, big-endian writing, and the bounded big-endian readers.
//
// Every read of font data goes through the bounded readers: a read that would
// pass the end of the file or of the table last located fails with E120
// naming that table, before a byte is taken from the stream. So a damaged
// font never reaches the stream's own end-of-input information.
#ifndef ZORTTFUTILS_H
#define ZORTTFUTILS_H

#include <cstdarg>
#include <cstdint>

#include "zorTTFTables.h"

class zorIOStream;

class zorTTFUtils
{
public:
    zorTTFUtils() {}
    ~zorTTFUtils() {}

    // Index of the first record whose four tag bytes equal the first four of
    // tag; -1 when none matches or the directory is null.
    static int findTableIndex(sfnt_table_directory* directory, const char* tag);
    // The table's offset or length; 0 when the table is missing, -1 for a
    // null tag.
    static long findTablePos(sfnt_table_directory* directory, const char* tag);
    static long findTableLen(sfnt_table_directory* directory, const char* tag);
    // Positions the stream at the table and bounds later reads by it; returns
    // its offset. A missing table (or one at offset 0) is E120 "Table %s not
    // found"; a table reaching past the end of the file is E120 too.
    static long locateTable(zorIOStream* stream, sfnt_table_directory* directory, const char* tag);

    // numGlyphs entries from the stream's position: numberOfLongMetrics
    // (advance, side bearing) pairs, then side bearings only, which repeat
    // the last advance read. Give the array back to releaseLongMetrics: its
    // entries are one block.
    static tt_longMetrics** readLongMetrics(zorIOStream* stream, unsigned short numGlyphs,
                                            unsigned short numberOfLongMetrics,
                                            sfnt_table_directory* bounds = nullptr);
    static void releaseLongMetrics(tt_longMetrics** array, int count);

    // Writes the n low-order bytes of value, most significant first.
    static int putBigEndian(void* buffer, long value, int n);
    // Orders glyph list entries by their new number (their first 16-bit field).
    static int glyfCmp(const void* a, const void* b);

    // ---- bounded reads (a null directory reads unchecked)
    // Bounds reads by [.., end) and names the range in messages.
    static void setWindow(sfnt_table_directory* directory, const char* what, long end);
    // Fails with E120 unless n more bytes can be read from the position.
    static void need(zorIOStream* stream, sfnt_table_directory* directory, uint64_t n);
    // Bytes left before the bound (the end of the data when unbounded).
    static long remaining(zorIOStream* stream, sfnt_table_directory* directory);
    static unsigned char readByte(zorIOStream* stream, sfnt_table_directory* directory);
    static uint16_t readUShort(zorIOStream* stream, sfnt_table_directory* directory);
    static int16_t readShort(zorIOStream* stream, sfnt_table_directory* directory);
    static uint64_t readULong(zorIOStream* stream, sfnt_table_directory* directory);
    static void readBytes(zorIOStream* stream, sfnt_table_directory* directory, unsigned char* dst,
                          long n);

    // Throws E120 ("E120: Error while parsing True Type font file %s.
    // Reason: %s.") with the stream's name (fallback when it has none) and a
    // printf-formatted reason (256 bytes at most).
    [[noreturn]] static void fail(zorIOStream* stream, const char* fallback, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // The same with a given name.
    [[noreturn]] static void failNamed(const char* name, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    [[noreturn]] static void vfail(const char* name, const char* format, va_list args)
        __attribute__((format(printf, 2, 0)));
    // The stream's name, or fallback when it has none.
    static const char* nameOf(zorIOStream* stream, const char* fallback);
};

#endif
