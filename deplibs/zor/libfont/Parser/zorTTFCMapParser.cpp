/*
 * Finds a cmap subtable by its platform and encoding pair, reads it into a record of its format
 * and maps character codes through that record. cmapRead scans the encoding records, reads the
 * subtable header and hands over to the reader of the format, which continues from the stream
 * position the header left. The format field of tt_cmap is the only tag for what the untyped
 * subtable pointer holds, so lookup and release both switch on it. Lookups work from memory and
 * use the stream only to report a failure.
 */
#include "zorTTFCMapParser.h"

#include <memory>

#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorTTFUtils.h"

namespace {

// The format 12 groups and format 2 sub-headers are sized by the subtable;
// a count is checked against the bytes left in the table before anything is
// allocated for it.
const uint64_t kGroupBytes = 12;

} // namespace

void zorTTFCMapParser::warn(const char* text)
{
    if (log != nullptr && (log->logLevel & 0x2) != 0)
        log->logInfo("%s", text);
}

// A count of zero or less gives null, which lets callers pass a length computed from a subtable
// that is too short.
uint16_t* zorTTFCMapParser::readArray(long count)
{
    if (count <= 0)
        return nullptr;
    // Comes before the allocation, so a count larger than the table can hold never reserves
    // memory.
    zorTTFUtils::need(stream, directory, 2ull * (uint64_t)count);
    std::unique_ptr<uint16_t[]> values(new uint16_t[count]);
    for (long i = 0; i < count; i++)
        values[i] = zorTTFUtils::readUShort(stream, directory);
    return values.release();
}

tt_cmap* zorTTFCMapParser::cmapRead(unsigned short platformId, unsigned short encodingId)
{
    long tablePos = zorTTFUtils::locateTable(stream, directory, "cmap");
    zorTTFUtils::readUShort(stream, directory); // version
    uint16_t records = zorTTFUtils::readUShort(stream, directory);
    // -1 stands for no match yet; the loop ends at the first matching record, so a later duplicate
    // of the pair is ignored.
    long subtablePos = -1;
    for (uint16_t i = 0; i < records && subtablePos < 0; i++)
    {
        uint16_t p = zorTTFUtils::readUShort(stream, directory);
        uint16_t e = zorTTFUtils::readUShort(stream, directory);
        uint64_t offset = zorTTFUtils::readULong(stream, directory);
        if (p == platformId && e == encodingId)
            subtablePos = tablePos + (long)offset;
    }
    if (subtablePos < 0)
        return nullptr;
    // The offset comes from the font, so it is checked before the stream is moved there.
    if (subtablePos >= directory->windowEnd)
        zorTTFUtils::fail(stream, "NULL", "Read past the end of table cmap");

    std::unique_ptr<tt_cmap> cmap(new tt_cmap);
    cmap->platformId = platformId;
    cmap->encodingId = encodingId;
    stream->setOffset(subtablePos);
    cmap->format = zorTTFUtils::readUShort(stream, directory);
    unsigned long length;
    if (cmap->format <= 6)
    {
        // Formats up to 6 have 16-bit length and language fields; format 12 has a zero word and
        // then 32-bit fields.
        length = zorTTFUtils::readUShort(stream, directory);
        cmap->language = zorTTFUtils::readUShort(stream, directory);
    }
    else
    {
        if (zorTTFUtils::readUShort(stream, directory) != 0)
        {
            warn("Warning! Unrecognized cmap subtable format.");
            return nullptr;
        }
        // Only format 12 of the long formats is read; the others (13, 14)
        // need not have the length and language fields of format 12.
        if (cmap->format != 12)
        {
            warn("Warning! Unrecognized TrueType cmap format.");
            return nullptr;
        }
        length = (unsigned long)zorTTFUtils::readULong(stream, directory);
        cmap->language = zorTTFUtils::readULong(stream, directory);
    }
    switch (cmap->format)
    {
    case 0: cmap->subtable = readCmap0(length); break;
    case 2: cmap->subtable = readCmap2(length); break;
    case 4: cmap->subtable = readCmap4(length); break;
    case 6: cmap->subtable = readCmap6(length); break;
    case 12: cmap->subtable = readCmap12(length); break;
    default:
        warn("Warning! Unrecognized TrueType cmap format.");
        return nullptr;
    }
    // Ownership passes to the caller only here; on the earlier returns the smart pointer frees the
    // record.
    return cmap.release();
}

cmap0* zorTTFCMapParser::readCmap0(unsigned long length)
{
    if (length < 256)
        zorTTFUtils::fail(stream, "NULL", "Invalid CMAP Table");
    std::unique_ptr<cmap0> t(new cmap0);
    zorTTFUtils::readBytes(stream, directory, t->glyphIdArray, 256);
    return t.release();
}

// The format stores no sub-header count, so it is taken from the largest key. Keys are byte
// offsets of 8-byte sub-headers: stored keys 0, 8 and 16 become 0, 1 and 2, which makes n 3 and
// needs 24 bytes.
cmap2* zorTTFCMapParser::readCmap2(unsigned long length)
{
    if (length < 512)
        zorTTFUtils::fail(stream, "NULL", "Invalid CMAP Sub Table");
    std::unique_ptr<cmap2> t(new cmap2);
    uint16_t largest = 0;
    for (int i = 0; i < 256; i++)
    {
        t->subHeaderKeys[i] = zorTTFUtils::readUShort(stream, directory) / 8;
        if (t->subHeaderKeys[i] > largest)
            largest = t->subHeaderKeys[i];
    }
    long n = largest + 1;
    zorTTFUtils::need(stream, directory, 8ull * (uint64_t)n);
    t->subHeaders = new cmap2_subHeader[n];
    t->subHeaderCount = n;
    for (long i = 0; i < n; i++)
    {
        cmap2_subHeader& h = t->subHeaders[i];
        h.firstCode = zorTTFUtils::readUShort(stream, directory);
        h.entryCount = zorTTFUtils::readUShort(stream, directory);
        h.idDelta = zorTTFUtils::readUShort(stream, directory);
        // The stored value counts from this field, which lies 8 * (n - i) - 6 bytes before
        // glyphIndexArray. With n = 3 and i = 1 that distance is 10, so a stored 14 becomes 4, the
        // third entry of the array.
        h.idRangeOffset = zorTTFUtils::readUShort(stream, directory);
        // From the field itself to an offset from the start of glyphIndexArray.
        if (h.idRangeOffset != 0)
            h.idRangeOffset = (uint16_t)(h.idRangeOffset - 8 * (n - i) + 6);
    }
    // What remains after the sub-headers, the 6 header bytes and the 512 key bytes, in 16-bit
    // units: length 600 with 3 sub-headers leaves (600 - 24 - 518) / 2 = 29 entries.
    long count = ((long)length - 8 * n - 518) / 2;
    t->glyphIndexArray = readArray(count);
    t->glyphCount = count > 0 ? count : 0;
    return t.release();
}

cmap4* zorTTFCMapParser::readCmap4(unsigned long length)
{
    if (length < 8)
        zorTTFUtils::fail(stream, "NULL", "Invalid CMAP Sub Table");
    std::unique_ptr<cmap4> t(new cmap4);
    t->segCountX2 = zorTTFUtils::readUShort(stream, directory);
    t->searchRange = zorTTFUtils::readUShort(stream, directory);
    t->entrySelector = zorTTFUtils::readUShort(stream, directory);
    t->rangeShift = zorTTFUtils::readUShort(stream, directory);
    // The font stores twice the segment count; each of the four parallel arrays has one entry per
    // segment.
    long segCount = t->segCountX2 / 2;
    t->endCode = readArray(segCount);
    t->reservedPad = zorTTFUtils::readUShort(stream, directory);
    t->startCode = readArray(segCount);
    t->idDelta = readArray(segCount);
    t->idRangeOffset = readArray(segCount);
    // The 16 fixed bytes are the 6-byte header, four search fields and the pad; each segment takes
    // 8 more. Length 100 with 4 segments leaves (100 - 32 - 16) / 2 = 26 glyph entries.
    long count = ((long)length - 8 * segCount - 16) / 2;
    t->glyphIdArray = readArray(count);
    t->glyphCount = count > 0 ? count : 0;
    return t.release();
}

cmap6* zorTTFCMapParser::readCmap6(unsigned long length)
{
    // Covers only the two fixed fields; the array is bounded by entryCount and the check in
    // readArray.
    if (length < 4)
        zorTTFUtils::fail(stream, "NULL", "Invalid CMAP Sub Table");
    std::unique_ptr<cmap6> t(new cmap6);
    t->firstCode = zorTTFUtils::readUShort(stream, directory);
    t->entryCount = zorTTFUtils::readUShort(stream, directory);
    t->glyphIdArray = readArray(t->entryCount);
    return t.release();
}

cmap12* zorTTFCMapParser::readCmap12(unsigned long length)
{
    if (length < 4)
        zorTTFUtils::fail(stream, "NULL", "Invalid CMAP Sub Table");
    std::unique_ptr<cmap12> t(new cmap12);
    t->nGroups = zorTTFUtils::readULong(stream, directory);
    // nGroups is held in 64 bits, so the product cannot overflow even for the largest 32-bit
    // count.
    zorTTFUtils::need(stream, directory, kGroupBytes * t->nGroups);
    if (t->nGroups > 0)
        t->groups = new cmap12_group[t->nGroups];
    for (uint64_t i = 0; i < t->nGroups; i++)
    {
        t->groups[i].startCharCode = zorTTFUtils::readULong(stream, directory);
        t->groups[i].endCharCode = zorTTFUtils::readULong(stream, directory);
        t->groups[i].startGlyphID = zorTTFUtils::readULong(stream, directory);
    }
    return t.release();
}

uint16_t zorTTFCMapParser::lookupCmap0(cmap0* t, long code)
{
    return code < 0 || code > 255 ? 0 : t->glyphIdArray[code];
}

// The high byte picks the sub-header and the low byte the entry in its range. For code 0x8145 with
// firstCode 0x40, entryCount 10 and idRangeOffset 4, the index is 4 / 2 + 5 = 7.
uint16_t zorTTFCMapParser::lookupCmap2(cmap2* t, long code)
{
    unsigned high = (unsigned)(code >> 8) & 0xFF;
    unsigned low = (unsigned)code & 0xFF;
    const cmap2_subHeader& h = t->subHeaders[t->subHeaderKeys[high]];
    // The entryCount test is needed when firstCode is 0 too: the upper bound then wraps to the
    // largest unsigned value and would let every low byte through.
    if (low < h.firstCode || low > (unsigned)h.firstCode + h.entryCount - 1 || h.entryCount == 0)
        return 0;
    long index = h.idRangeOffset / 2 + (long)(low - h.firstCode);
    if (index < 0 || index >= t->glyphCount)
        return 0;
    uint16_t g = t->glyphIndexArray[index];
    // Glyph 0 means missing and must not be shifted by idDelta; other sums wrap at 16 bits, so 5 +
    // 0xFFFE gives 3.
    return g == 0 ? 0 : (uint16_t)(g + h.idDelta);
}

uint16_t zorTTFCMapParser::lookupCmap4(cmap4* t, long code)
{
    long segCount = t->segCountX2 / 2;
    for (long i = segCount - 1; i >= 0; i--)
    {
        // Relies on segments sorted by ascending end code: once one ends below the code, the
        // earlier ones do too.
        if (t->endCode[i] < code)
            return 0;
        if (t->startCode[i] > code)
            continue;
        // The sum wraps at 16 bits, which is how a negative delta works: 0x41 + 0xFFE3 gives glyph
        // 36.
        if (t->idRangeOffset[i] == 0)
            return (uint16_t)(code + t->idDelta[i]);
        // idRangeOffset counts bytes from its own field, so the fields left in that array are
        // taken off first. With 4 segments, i = 2, offset 10, start 0x41 and code 0x43, the index
        // is (10 - 4) / 2 + 2 = 5.
        long index = ((long)t->idRangeOffset[i] - 2 * (segCount - i)) / 2 + code - t->startCode[i];
        if (index < 0 || index >= t->glyphCount)
            return 0;
        uint16_t g = t->glyphIdArray[index];
        return g == 0 ? 0 : (uint16_t)(g + t->idDelta[i]);
    }
    return 0;
}

uint16_t zorTTFCMapParser::lookupCmap6(cmap6* t, long code)
{
    // A code below firstCode wraps to a high index: with firstCode 32, code 31 becomes 65535,
    // which no entryCount exceeds. The cast would also fold codes above 0xFFFF into range, so
    // cmapLookup stops those first.
    uint16_t i = (uint16_t)(code - t->firstCode);
    return i < t->entryCount ? t->glyphIdArray[i] : 0;
}

// Scans backwards and, like format 4, needs groups in ascending order to stop early. A group from
// 0x1F600 starting at glyph 500 maps 0x1F602 to 502. A negative code turns into a huge unsigned
// value and gives 0.
uint16_t zorTTFCMapParser::lookupCmap12(cmap12* t, long code)
{
    for (uint64_t n = t->nGroups; n > 0; n--)
    {
        const cmap12_group& g = t->groups[n - 1];
        if (g.endCharCode < (uint64_t)code)
            return 0;
        if (g.startCharCode <= (uint64_t)code)
            return (uint16_t)(g.startGlyphID + (uint64_t)code - g.startCharCode);
    }
    return 0;
}

uint16_t zorTTFCMapParser::cmapLookup(tt_cmap* cmap, long code)
{
    if (cmap == nullptr)
        zorTTFUtils::fail(stream, "NULL", "CMAP Table is null");
    if (code > 0xFFFF && cmap->format <= 11)
    {
        warn("Warning! Four bytes charcode not supported in TrueType cmap format 0...6.");
        return 0;
    }
    switch (cmap->format)
    {
    case 0: return lookupCmap0(static_cast<cmap0*>(cmap->subtable), code);
    case 2: return lookupCmap2(static_cast<cmap2*>(cmap->subtable), code);
    case 4: return lookupCmap4(static_cast<cmap4*>(cmap->subtable), code);
    case 6: return lookupCmap6(static_cast<cmap6*>(cmap->subtable), code);
    case 12: return lookupCmap12(static_cast<cmap12*>(cmap->subtable), code);
    default: zorTTFUtils::fail(stream, "NULL", "Unrecognized TrueType cmap subtable format");
    }
}

void zorTTFCMapParser::cmapRelease(tt_cmap* cmap)
{
    if (cmap == nullptr)
        return;
    // Frees the tt_cmap record on every way out. The subtable needs its real type back first, as
    // deleting through void* would not run the destructor that frees its arrays.
    std::unique_ptr<tt_cmap> owned(cmap);
    if (cmap->subtable == nullptr)
        return;
    switch (cmap->format)
    {
    case 0: releaseCmap0(static_cast<cmap0*>(cmap->subtable)); break;
    case 2: releaseCmap2(static_cast<cmap2*>(cmap->subtable)); break;
    case 4: releaseCmap4(static_cast<cmap4*>(cmap->subtable)); break;
    case 6: releaseCmap6(static_cast<cmap6*>(cmap->subtable)); break;
    case 12: releaseCmap12(static_cast<cmap12*>(cmap->subtable)); break;
    default: zorTTFUtils::fail(stream, "NULL", "Unrecognized TrueType cmap format");
    }
}
