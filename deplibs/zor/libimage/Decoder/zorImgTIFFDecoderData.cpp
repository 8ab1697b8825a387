// A TIFF page's compressed data handed out unchanged: the raw strips
// joined, JPEG strips assembled into one JPEG stream, old-JPEG pages as the
// stream their tags describe, and single tiles.
#include "zorImgTIFFDecoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"

namespace {
// Thrown as a plain const char*, not as a message through fail(). The catch in getEncodedData()
// around the JPEG assembly picks up this type, closes the TIFF handle and rethrows, so an overflow
// there costs the caller the handle. On the raw strip path of getEncodedData() the text leaves
// without that catch.
const char* const OVERFLOW_TEXT = "Integer overflow error";




// a + b, or the overflow text thrown.
uint64_t add(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    // The builtin returns true when the sum does not fit in 64 bits. UINT64_MAX + 1 would
    // otherwise wrap to 0, and a size computed from file tags would pass the later limit check as
    // a tiny buffer.
    if (__builtin_add_overflow(a, b, &sum))
        throw OVERFLOW_TEXT;
    return sum;
}

// Asks the size procedure installed in the handle, so it also works for a handle that was not
// opened on a plain disk file. The callers use the result as the bound for strip and tile offsets,
// which come from tags and may hold any number.
uint64_t fileSize(TIFF* tif)
{
    return static_cast<uint64_t>(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
}

// Bytes at offset of the file through the handle's own procedures, the
// position kept; the number of bytes read.
tmsize_t readAtOffset(TIFF* tif, uint64_t offset, void* buffer, tmsize_t size)
{
    thandle_t client = TIFFClientdata(tif);
    // A seek by 0 from the current position moves nothing and reports where the handle stands,
    // which is the place restored on both ways out.
    toff_t here = TIFFGetSeekProc(tif)(client, 0, SEEK_CUR);
    zorImgErrorHandler::checkLibTIFFCall(zorImgTIFFDecoder::CLASS_NAME, "getRawOldJPEG()->TIFFSeekFile() ", 0);
    // The seek procedure returns the position reached. Anything but the requested offset counts as
    // failure: the old position is put back and -1 is returned without reading.
    if (TIFFGetSeekProc(tif)(client, offset, SEEK_SET) != offset) {
        TIFFGetSeekProc(tif)(client, here, SEEK_SET);
        return -1;
    }
    // The read may deliver fewer bytes than asked for, and that count goes back as it is. A caller
    // that needs an exact amount compares it, as processOJPEGTables() does with 64 for a
    // quantization table.
    tmsize_t got = TIFFGetReadProc(tif)(client, buffer, size);
    zorImgErrorHandler::checkLibTIFFCall(zorImgTIFFDecoder::CLASS_NAME, "getRawOldJPEG()->TIFFReadFile() ", static_cast<int>(got));
    TIFFGetSeekProc(tif)(client, here, SEEK_SET);
    return got;
}

// JPEG stores its 16-bit numbers high byte first, whatever the byte order of the TIFF or the
// machine. 300 is 0x012C and is written as 0x01, 0x2C. Bits above the low 16 are lost, so 65536
// would be written as 0.
void put16(unsigned char* p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
} // namespace

tmsize_t zorImgTIFFDecoder::readRawStrip(TIFF* tif, unsigned int strip, void* buffer, tmsize_t size)
{
    // Returns the number of bytes read or -1, and throws nothing itself for a bad index or null
    // argument. The callers turn a negative count into their own message.
    if (tif == nullptr || buffer == nullptr || strip >= TIFFNumberOfStrips(tif))
        return -1;
    uint64_t count = TIFFGetStrileByteCount(tif, strip);
    // A negative size asks for the whole strip, which is how getRawJPEG() calls it with -1. A size
    // beyond the strip is cut to the strip's byte count, so the buffer has to hold at least the
    // smaller of the two.
    if (size < 0 || static_cast<uint64_t>(size) > count)
        size = static_cast<tmsize_t>(count);
    // Old-JPEG handles refuse raw reads: their strips are read at their
    // offsets through the handle's own procedures.
    if (tiffCompression == COMPRESSION_OJPEG) {
        uint64_t offset = TIFFGetStrileOffset(tif, strip);
        // The offset is compared first, because the subtraction would wrap for an offset past the
        // end. With a file of 1000 bytes, offset 900 and size 200, only 100 bytes remain and the
        // result is -1.
        if (offset > fileSize(tif) || static_cast<uint64_t>(size) > fileSize(tif) - offset)
            return -1;
        return readAtOffset(tif, offset, buffer, size);
    }
    return TIFFReadRawStrip(tif, strip, buffer, size);
}

tmsize_t zorImgTIFFDecoder::readRawTile(TIFF* tif, unsigned int tile, void* buffer, tmsize_t size)
{
    if (tif == nullptr || buffer == nullptr || tile >= TIFFNumberOfTiles(tif))
        return -1;
    // The TIFF library numbers strips and tiles through the same strile calls, so the tile index
    // goes in directly. The size rules are those of readRawStrip(): negative means the whole tile,
    // too large is cut to the byte count.
    uint64_t count = TIFFGetStrileByteCount(tif, tile);
    if (size < 0 || static_cast<uint64_t>(size) > count)
        size = static_cast<tmsize_t>(count);
    // As with strips, an old-JPEG tile is fetched from its file offset by readAtOffset(), after
    // checking that offset and size lie inside the file.
    if (tiffCompression == COMPRESSION_OJPEG) {
        uint64_t offset = TIFFGetStrileOffset(tif, tile);
        if (offset > fileSize(tif) || static_cast<uint64_t>(size) > fileSize(tif) - offset)
            return -1;
        return readAtOffset(tif, offset, buffer, size);
    }
    return TIFFReadRawTile(tif, tile, buffer, size);
}

void zorImgTIFFDecoder::getEncodedBandData(_zorImgBandData*)
{
    notImplemented("getEncodedBandData()", "TIFF Decoder");
}

void zorImgTIFFDecoder::writeDebugJPEG(const unsigned char* data, unsigned long length)
{
    zorImgLogger* log = logger();
    // The dump is a debugging aid: without a logger, below log level 3 or with an empty stream
    // nothing is written. The length test also keeps getEncodedData() from dumping a pointer that
    // has no bytes behind it.
    if (log == nullptr || log->getLogLevel() < 3 || length == 0)
        return;
    char name[1100];
    // The array returned by getFileNameOnly() is owned and released here. It stays null when the
    // decoder has no name, and the file then gets the fixed "tiff" in place of the base name.
    std::unique_ptr<char[]> base(getName() != nullptr ? zorImgUtils::getFileNameOnly(getName(), false) : nullptr);
    // Pages are counted from 0 in pageNumber and from 1 in the file name, so page 0 becomes
    // pg0001. snprintf cuts a very long base name to the buffer, which can also cut off the page
    // number and extension.
    if (base)
        std::snprintf(name, sizeof name, "zil_%s_pg%04d.jpg", base.get(), pageNumber + 1);
    else
        std::snprintf(name, sizeof name, "zil_tiff_pg%04d.jpg", pageNumber + 1);
    std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath(name));
    if (path)
        zorImgUtils::writeFile(path.get(), data, length);
}

void zorImgTIFFDecoder::getEncodedData(unsigned char** data, unsigned long* length)
{
    zorImgLogger::traceCall(CLASS_NAME, "getEncodedData");
    // Null output pointers end the call quietly, whereas a missing handle is an error. On success
    // the caller owns *data and frees it with delete[], as decodeJPEG() does through its
    // unique_ptr.
    if (data == nullptr || length == nullptr)
        return;
    if (tiffHandle == nullptr)
        fail(MSG_NO_TIFF_HANDLE);
    _zorImgInfo* record = getInfo();
    if (record->Compression == ZORIMG_COMPRESSION_JPEG || record->Compression == ZORIMG_COMPRESSION_OLD_JPEG) {
        // getRawJPEG() and getRawOldJPEG() return without setting their outputs when the page has
        // tiles. Refusing tiled pages here keeps writeDebugJPEG() below from reading outputs that
        // were never set.
        if (record->Tiled || record->TileCount > 0) {
            char text[128];
            std::snprintf(text, sizeof text, "%s (tiled)", zorImgUtils::getCompressionName(record->Compression));
            fail(MSG_DECOMPRESSION_UNSUPPORTED, "TIFF", text);
        }
        {
            // The handler scope sits in its own block, so it has ended before the debug file is
            // written.
            zorImgTIFFHandlerScope scope;
            try {
                if (record->Compression == ZORIMG_COMPRESSION_JPEG)
                    getRawJPEG(data, length);
                else
                    getRawOldJPEG(data, length);
            } catch (const char*) {
                // The stream could not be assembled: the handle is done.
                if (tiffHandle != nullptr)
                    TIFFClose(tiffHandle);
                // The pointer must be cleared after the close, since later calls test it for null
                // and would otherwise use a closed handle. The text is rethrown unchanged, so the
                // caller still learns the reason.
                tiffHandle = nullptr;
                throw;
            }
        }
        writeDebugJPEG(*data, *length);
        return;
    }
    zorImgTIFFHandlerScope scope;
    TIFF* tif = tiffHandle;
    // A negative strip count is taken as 0 strips. The loops then do nothing and the caller
    // receives a buffer with length 0.
    uint32_t strips = static_cast<uint32_t>(record->StripCount > 0 ? record->StripCount : 0);
    uint64_t total = 0;
    uint64_t size = fileSize(tif);
    // The first pass reads only byte counts and offsets: it checks them against the file and adds
    // them up. The buffer is therefore allocated once, at its full size, and a bad strip is
    // reported before any memory is taken.
    for (uint32_t i = 0; i < strips; ++i) {
        uint64_t count = TIFFGetStrileByteCount(tif, i);
        uint64_t offset = TIFFGetStrileOffset(tif, i);
        check("getEncodedData()->TIFFGetField", 0);
        // A strip that does not lie inside the file cannot be read whole.
        if (offset > size || count > size - offset) {
            char text[160];
            std::snprintf(text, sizeof text, "Error while reading raw data for strip (%d) from the tiff handle",
                          static_cast<int>(i));
            failLibrary(text);
        }
        total = add(total, count);
    }
    // The limit is tested before the allocation, so a total made up of false byte counts is
    // refused instead of being requested from the heap.
    zorImgDIBUtils::requireDIBSize(total, "zorImgTIFFDecoder::getEncodedData()");
    // One byte is allocated for a total of 0, so a page without strip data still yields a pointer
    // that can be deleted, together with length 0.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[total > 0 ? total : 1]);
    if (!buffer) {
        if (zorImgLogger* log = logger())
            log->logDebug("%s: Memory allocation failure", "zorImgTIFFDecoder::getEncodedData()");
        fail(MSG_NO_MEMORY);
    }
    uint64_t offset = 0;
    for (uint32_t i = 0; i < strips; ++i) {
        tmsize_t count = static_cast<tmsize_t>(TIFFGetStrileByteCount(tif, i));
        // An empty strip is not passed to the library at all; it counts as 0 bytes read, which
        // matches its count and adds nothing to the offset.
        tmsize_t got = count > 0 ? readRawStrip(tif, i, buffer.get() + offset, count) : 0;
        check("getEncodedData()->TIFFReadRawStrip", static_cast<int>(got));
        char text[200];
        if (got < 0) {
            std::snprintf(text, sizeof text, "Error while reading raw data for strip (%d) from the tiff handle",
                          static_cast<int>(i));
            failLibrary(text);
        }
        // A short read is an error rather than a shorter result. The next strip starts at offset +
        // count, so missing bytes would leave a gap of uninitialized memory in the joined data.
        if (got != count) {
            std::snprintf(text, sizeof text,
                          "Error: Less number of bytes read(%d) than actual count(%d), while reading raw data for "
                          "strip (%d) from the tiff handle",
                          static_cast<int>(got), static_cast<int>(count), static_cast<int>(i));
            failLibrary(text);
        }
        offset += static_cast<uint64_t>(count);
    }
    // With another fill order the bits are stored lowest first, and each byte of the joined data
    // is mirrored: 0x01 becomes 0x80. This runs after the last strip, over the whole buffer at
    // once.
    if (record->FillOrder != 1) {
        // The data handed out is always most significant bit first.
        TIFFReverseBits(buffer.get(), static_cast<tmsize_t>(total));
        check("getEncodedData()->TIFFReverseBits", -1);
        record->FillOrder = 1;
    }
    *data = buffer.release();
    *length = static_cast<unsigned long>(total);
}

// ---------------------------------------------------------------------------
// JPEG streams
// ---------------------------------------------------------------------------

int zorImgTIFFDecoder::processJPEGStrip(const unsigned char* strip, int* stripLength, unsigned char* out,
                                        unsigned int* outLength, unsigned int stripIndex, unsigned int imageHeight,
                                        int stripCount)
{
    // Walks the strip's marker segments up to the start of scan, copies what the joined stream
    // needs and then takes the coded data in one piece. It returns 1 on success and 0 for a strip
    // it cannot use. *outLength is written just before the successful return, so a failed strip
    // leaves the caller's position unchanged.
    if (strip == nullptr || stripLength == nullptr || out == nullptr || outLength == nullptr || *stripLength < 0)
        return 0;
    const size_t n = static_cast<size_t>(*stripLength);
    // The room the caller made: every segment appended is one of the
    // strip's own, and strip 0 adds one restart-interval segment.
    const size_t capacity = static_cast<size_t>(*outLength) + n + 6;
    size_t at = 0;
    size_t o = *outLength;
    bool frameSeen = false;
    auto append = [&](const unsigned char* bytes, size_t count) {
        // o never exceeds capacity, so the difference cannot wrap. A refused append leaves both
        // the output and o as they were.
        if (count > capacity - o)
            return false;
        std::memcpy(out + o, bytes, count);
        o += count;
        return true;
    };
    while (true) {
        // Each round starts at a segment boundary, where a 0xFF has to stand. Other data, or the
        // end of the strip before a start of scan, makes the strip unusable.
        if (at >= n || strip[at] != 0xFF)
            return 0;
        // JPEG allows a marker to be preceded by extra 0xFF fill bytes. They are skipped here and
        // not copied, because the header array below holds a single 0xFF.
        while (at < n && strip[at] == 0xFF)
            ++at;
        if (at >= n)
            return 0;
        unsigned char marker = strip[at];
        size_t segmentStart = at - 1; // the 0xFF before the marker
        ++at;
        size_t length = 0;
        // Start of image has no length field, so its length stays 0 and the step at the end of the
        // loop moves past the marker alone.
        if (marker != 0xD8) {
            if (n - at < 3)
                return 0;
            length = static_cast<size_t>(strip[at] << 8 | strip[at + 1]);
            // The length is stored high byte first and counts its own two bytes, so 00 43 means 67
            // and anything below 2 is invalid. At least one byte must follow the segment, because
            // the scan header has to be followed by coded data and other segments by a further
            // marker.
            if (length < 2 || length >= n - at)
                return 0;
        }
        const unsigned char header[2] = {0xFF, marker};
        switch (marker) {
        case 0xC0:
        case 0xC1:
        case 0xC3:
        case 0xC9:
        case 0xCA: {
            // The joined stream has one frame header, the first one met in strip 0. The break
            // leaves the switch, and the segment is then stepped over like one that is not wanted.
            if (stripIndex != 0 || frameSeen)
                break;
            frameSeen = true;
            // The fixed part of a frame header takes 8 bytes: 2 for the length, 1 for the
            // precision, 2 each for height and width, and 1 for the number of components.
            if (length < 8)
                return 0;
            // frame is the place of the 0xFF in the output. From there the height is at +5, the
            // width at +7, the component count at +9, and the sampling byte of component c at +11
            // + 3 * c.
            size_t frame = o;
            if (!append(header, 2) || !append(strip + at, length))
                return 0;
            unsigned components = out[frame + 9];
            // Each component takes three bytes after the fixed 8, so three components need a
            // length of at least 17. Without this test the sampling loop could read beyond the
            // copied segment.
            if (components < 1 || components > 4 || length < 8 + 3 * components)
                return 0;
            unsigned maxH = 1, maxV = 1;
            for (unsigned c = 0; c < components; ++c) {
                // The high four bits hold the horizontal factor and the low four the vertical one.
                // 0x22 gives 2 and 2, which makes the coding unit 16 by 16 pixels.
                unsigned sampling = out[frame + 11 + 3 * c];
                if ((sampling >> 4) > maxH)
                    maxH = sampling >> 4;
                if ((sampling & 15) > maxV)
                    maxV = sampling & 15;
            }
            unsigned frameHeight = static_cast<unsigned>(out[frame + 5] << 8 | out[frame + 6]);
            unsigned frameWidth = static_cast<unsigned>(out[frame + 7] << 8 | out[frame + 8]);
            // The restart interval is the number of coding units in one strip, with both divisions
            // rounded up. A strip frame of 1000 by 16 pixels with 2 by 2 sampling gives 63 * 1 =
            // 63. It must be computed before the next line, which replaces the strip's height with
            // that of the image.
            unsigned interval = ((frameWidth + 8 * maxH - 1) / (8 * maxH)) * ((frameHeight + 8 * maxV - 1) / (8 * maxV));
            put16(out + frame + 5, imageHeight);
            // With a single strip there are no restart markers to announce. Otherwise the six
            // bytes FF DD 00 04 and the interval follow the frame header; these are the 6 extra
            // bytes counted in capacity.
            if (stripCount >= 2) {
                unsigned char dri[6] = {0xFF, 0xDD, 0x00, 0x04, 0, 0};
                put16(dri + 4, interval & 0xFFFF);
                if (!append(dri, 6))
                    return 0;
            }
            break;
        }
        case 0xC4:
        case 0xDB:
            if (!append(header, 2) || !append(strip + at, length))
                return 0;
            break;
        case 0xD8:
            // The output already begins with a start of image when the JPEG tables were copied in
            // first or an earlier strip wrote one. A second one in the middle would break the
            // stream.
            if (!(o >= 2 && out[0] == 0xFF && out[1] == 0xD8) && !append(header, 2))
                return 0;
            break;
        case 0xDA: {
            if (stripIndex == 0) {
                if (!append(header, 2) || !append(strip + at, length))
                    return 0;
            } else {
                // Later strips continue the scan opened by strip 0, so their scan header is
                // replaced by a restart marker. The marker number cycles through 0 to 7: strip 1
                // gets D0, strip 8 gets D7 and strip 9 gets D0 again. It takes less room than the
                // header it replaces.
                const unsigned char restart[2] = {0xFF, static_cast<unsigned char>(0xD0 | ((stripIndex - 1) & 7))};
                if (!append(restart, 2))
                    return 0;
            }
            // The length check above left at least one byte behind the scan header, so end - rest
            // does not wrap.
            size_t rest = at + length;
            size_t end = n;
            // The strip's own end-of-image marker would end the joined
            // stream after this strip; the stream gets one at its end.
            if (end - rest >= 2 && strip[end - 2] == 0xFF && strip[end - 1] == 0xD9)
                end -= 2;
            if (!append(strip + rest, end - rest))
                return 0;
            *outLength = static_cast<unsigned int>(o);
            return 1;
        }
        // Segments not handled above, such as application data and comments, are left out of the
        // joined stream.
        default: break;
        }
        (void)segmentStart;
        at += length;
    }
}

void zorImgTIFFDecoder::getRawJPEG(unsigned char** data, unsigned long* length)
{
    if (info->TileCount >= 1)
        return;
    TIFF* tif = tiffHandle;
    uint32_t tablesCount = 0;
    const unsigned char* tables = nullptr;
    // The tables belong to the TIFF library, which hands out a pointer into its own memory; they
    // are copied from and not freed here.
    bool hasTables = TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tablesCount, &tables) == 1 && tables != nullptr;
    check("getRawJPEG()->TIFFGetField(TIFFTAG_JPEGTABLES)", 0);
    // The stored tables form a small JPEG stream whose last two bytes are its end marker, so 574
    // bytes need room for 572. Four bytes or fewer can hold no more than a start and an end
    // marker, and are not copied.
    uint64_t tablesRoom = hasTables ? (tablesCount < 5 ? 2 : tablesCount - 2) : 0;
    uint32_t strips = static_cast<uint32_t>(info->StripCount > 0 ? info->StripCount : 0);
    uint64_t total = 0, largest = 0;
    uint64_t size = fileSize(tif);
    for (uint32_t i = 0; i < strips; ++i) {
        uint64_t count = TIFFGetStrileByteCount(tif, i);
        uint64_t offset = TIFFGetStrileOffset(tif, i);
        check("getRawJPEG()->TIFFGetField(TIFFTAG_STRIPBYTECOUNTS)", 0);
        if (offset > size || count > size - offset)
            fail(MSG_STRIP_EXTRACT, static_cast<int>(i));
        total = add(total, count);
        if (count > largest)
            largest = count;
    }
    // The 8 extra bytes are the 6 of the restart-interval segment that strip 0 may add and the 2
    // of the final end marker. Restart markers need no extra room, as each replaces a longer scan
    // header.
    uint64_t bufferSize = add(add(total, tablesRoom), 8);
    zorImgDIBUtils::requireDIBSize(bufferSize, "zorImgTIFFDecoder::getRawJPEG()");
    // processJPEGStrip() keeps the output position in an unsigned int, so a larger buffer could
    // not be addressed through it.
    if (bufferSize > UINT32_MAX)
        throw OVERFLOW_TEXT;
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[bufferSize]());
    if (!out)
        throw "Unable to allocate buffer for reading JPEG data from TIFF";
    unsigned int position = 0;
    if (hasTables && tablesCount > 4) {
        // The whole table stream is copied, but position stops before its end marker, which the
        // first append from strip 0 then overwrites. The two additional bytes fit because of the 8
        // spare ones.
        std::memcpy(out.get(), tables, tablesCount);
        position = tablesCount - 2;
    }
    // One buffer sized for the largest strip serves them all, which is why the first pass recorded
    // the maximum.
    std::unique_ptr<unsigned char[]> strip(new (std::nothrow) unsigned char[largest > 0 ? largest : 1]);
    if (!strip)
        throw "Unable to allocate buffer for reading JPEG strip from TIFF";
    for (uint32_t i = 0; i < strips; ++i) {
        tmsize_t got = readRawStrip(tif, i, strip.get(), -1);
        check("getRawJPEG()->TIFFReadRawStrip()", static_cast<int>(got));
        int stripLength = static_cast<int>(got);
        // The tests run in this order because stripLength is an int: a negative or oversized count
        // must be refused before the strip is parsed with it.
        if (got < 0 || got > INT32_MAX ||
            processJPEGStrip(strip.get(), &stripLength, out.get(), &position, i,
                             static_cast<unsigned>(info->Height), static_cast<int>(strips)) < 1) {
            // The handle is closed and cleared before fail() throws, so the catch in
            // getEncodedData() has nothing left to close a second time.
            TIFFClose(tiffHandle);
            tiffHandle = nullptr;
            fail(MSG_STRIP_EXTRACT, static_cast<int>(i));
        }
    }
    // processJPEGStrip() removes the end marker of a strip, so the stream normally needs one here.
    // The position test comes first because position - 2 would wrap on an empty stream.
    if (position < 2 || out[position - 2] != 0xFF || out[position - 1] != 0xD9) {
        out[position++] = 0xFF;
        out[position++] = 0xD9;
    }
    // The working buffer was sized for the worst case. The caller gets a copy of exactly the bytes
    // produced, and the larger buffer is freed on return.
    unsigned char* copy = new unsigned char[position];
    std::memcpy(copy, out.get(), position);
    *data = copy;
    *length = position;
}

void zorImgTIFFDecoder::getRawOldJPEG(unsigned char** data, unsigned long* length)
{
    if (info->TileCount > 0)
        return;
    TIFF* tif = tiffHandle;
    uint32_t strips = static_cast<uint32_t>(info->StripCount > 0 ? info->StripCount : 0);
    uint64_t total = 0;
    uint64_t size = fileSize(tif);
    for (uint32_t i = 0; i < strips; ++i) {
        uint64_t count = TIFFGetStrileByteCount(tif, i);
        uint64_t offset = TIFFGetStrileOffset(tif, i);
        check("getRawOldJPEG()->TIFFGetField(TIFFTAG_STRIPBYTECOUNTS)", 0);
        if (offset > size || count > size - offset)
            fail(MSG_STRIP_EXTRACT, 0);
        total = add(total, count);
    }
    uint64_t interchange = 0, interchangeLength = 0;
    // An interchange offset of 0 is treated like a missing tag, and the header is then built from
    // the table tags instead.
    bool hasOffset = TIFFGetField(tif, TIFFTAG_JPEGIFOFFSET, &interchange) == 1 && interchange != 0;
    check("getRawOldJPEG()->TIFFGetField(TIFFTAG_JPEGIFOFFSET)", 0);
    uint64_t bufferSize;
    // Two bytes per strip leave room for the restart markers written between strips; one pair
    // stays unused, since the first strip has no marker.
    uint64_t restarts = add(static_cast<uint64_t>(strips) * 2, 0);
    if (hasOffset) {
        if (TIFFGetField(tif, TIFFTAG_JPEGIFBYTECOUNT, &interchangeLength) != 1)
            interchangeLength = 0;
        check("getRawOldJPEG()->TIFFGetField(TIFFTAG_JPEGIFBYTECOUNT)", 0);
        if (interchange > size)
            fail(MSG_STRIP_EXTRACT, 0);
        // A length that runs past the end of the file is cut to what is there. For a file of 1000
        // bytes, offset 400 and length 700, it becomes 600.
        if (interchangeLength > size - interchange)
            interchangeLength = size - interchange;
        if (interchangeLength != 0 && interchangeLength < total)
            if (zorImgLogger* log = logger())
                log->logWarn("JPEG interchange file byte count (%ld) is less than total data length of strips (%ld)",
                             static_cast<long>(interchangeLength), static_cast<long>(total));
        // With a known length the buffer takes the interchange data, the strips, the 6 bytes of a
        // restart-interval segment and the restart markers. With length 0 it takes just the rest
        // of the file and 2 more bytes.
        bufferSize = interchangeLength != 0 ? add(add(add(interchangeLength, total), 6), restarts)
                                            : add(size - interchange, 2);
    } else {
        // The 2048 bytes are for the header from processOJPEGTables() and the end marker. At its
        // largest, with four samples and two full pairs of Huffman tables, that header is 2 + 22 +
        // 276 + 1108 + 6 + 16 = 1430 bytes.
        bufferSize = add(add(total, restarts), 2048);
    }
    zorImgDIBUtils::requireDIBSize(bufferSize, "zorImgTIFFDecoder::getRawOldJPEG()");
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[bufferSize]());
    if (!out)
        throw "Unable to allocate buffer for raw Old JPEG data";
    uint64_t position = 0;
    // Failures from here on close the handle and clear it before throwing, so a later call meets a
    // null handle and not a closed one.
    auto closeAndFail = [this](int id, int arg) {
        if (tiffHandle != nullptr)
            TIFFClose(tiffHandle);
        tiffHandle = nullptr;
        if (id == MSG_OJPEG_HEADER)
            fail(MSG_OJPEG_HEADER);
        fail(id, arg);
    };
    if (hasOffset && interchangeLength == 0) {
        // The interchange data runs to the end of the file.
        tmsize_t got = readAtOffset(tif, interchange, out.get(), static_cast<tmsize_t>(size - interchange));
        if (got < 0)
            closeAndFail(MSG_STRIP_EXTRACT, 0);
        position = static_cast<uint64_t>(got);
    } else {
        bool viaTables = !hasOffset;
        if (hasOffset) {
            tmsize_t got = readAtOffset(tif, interchange, out.get(), static_cast<tmsize_t>(interchangeLength));
            if (got < 0)
                closeAndFail(MSG_STRIP_EXTRACT, 0);
            position = static_cast<uint64_t>(got);
            uint16_t h = 1, v = 1;
            // A missing or zero subsampling is taken as 1 by 1, which also keeps the divisions
            // below from dividing by zero.
            if (TIFFGetField(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v) != 1 || h == 0 || v == 0)
                h = v = 1;
            check("getRawOldJPEG()->TIFFGetField(TIFFTAG_YCBCRSUBSAMPLING)", 0);
            if (strips > 1) {
                // The interval is the number of coding units in a strip: rows of units times units
                // per row, both rounded up. With 8 rows per strip, a width of 100 and 1 by 1
                // sampling it is 1 * 13 = 13.
                unsigned interval = static_cast<unsigned>(((rowsPerStrip + 8 * v - 1) / (8 * v)) *
                                                          ((static_cast<unsigned long>(info->Width) + 8 * h - 1) / (8 * h)));
                unsigned char dri[6] = {0xFF, 0xDD, 0x00, 0x04, 0, 0};
                put16(dri + 4, interval & 0xFFFF);
                std::memcpy(out.get() + position, dri, 6);
                position += 6;
            }
        } else {
            unsigned char* at = out.get();
            unsigned long written = 0;
            // No interchange stream exists, so the header is made from the table tags. Any
            // negative code ends in the same message here; the exact reason has by then gone to
            // the log.
            if (processOJPEGTables(&at, &written, static_cast<unsigned long>(bufferSize)) < 0)
                closeAndFail(MSG_OJPEG_HEADER, 0);
            position = written;
        }
        for (uint32_t i = 0; i < strips; ++i) {
            uint64_t count = TIFFGetStrileByteCount(tif, i);
            if (i > 0) {
                // The strips are joined with restart markers numbered from 0 to 7 in turn, so the
                // decoder can resynchronize at the start of each one.
                out[position++] = 0xFF;
                out[position++] = static_cast<unsigned char>(0xD0 | ((i - 1) & 7));
            }
            // position never passes bufferSize, so the subtraction cannot wrap. The test keeps a
            // strip from being read past the end of the buffer when the header took more room than
            // planned.
            if (count > bufferSize - position)
                closeAndFail(MSG_STRIP_EXTRACT, 0);
            tmsize_t got = readRawStrip(tif, i, out.get() + position, static_cast<tmsize_t>(count));
            if (got < 0)
                closeAndFail(MSG_STRIP_EXTRACT, 0);
            position += static_cast<uint64_t>(got);
            if (got == 0)
                break;
        }
        // The end marker is added just for a stream built from the table tags, and only when the
        // last strip did not bring its own.
        if (viaTables && (position < 2 || out[position - 2] != 0xFF || out[position - 1] != 0xD9)) {
            out[position++] = 0xFF;
            out[position++] = 0xD9;
        }
    }
    unsigned char* copy = new unsigned char[position > 0 ? position : 1];
    std::memcpy(copy, out.get(), position);
    *data = copy;
    *length = static_cast<unsigned long>(position);
}

int zorImgTIFFDecoder::processOJPEGTables(unsigned char** out, unsigned long* outLength, unsigned long capacity)
{
    zorImgLogger* log = logger();
    // Logs the text and passes the code through, so a failing check is a single return. The codes
    // are negative, in contrast to the 1 returned on success.
    auto error = [log](int code, const char* text) {
        if (log != nullptr)
            log->logError("%s", text);
        return code;
    };
    if (tiffHandle == nullptr || info == nullptr || out == nullptr || *out == nullptr || outLength == nullptr)
        return error(-1, "Invalid TIFF handle or Image info or JPEG buffer\n");
    TIFF* tif = tiffHandle;
    uint16_t proc = 0;
    int rc = TIFFGetField(tif, TIFFTAG_JPEGPROC, &proc);
    check("processOJPEGTables()->TIFFGetField(TIFFTAG_JPEGPROC)", rc);
    if (rc != 1)
        return error(-2, "Missing JPEGPROC tag while processing Old JPEG tables\n");
    // The tag has two accepted values: 1 is the baseline process and 14 the lossless one.
    if (proc != 1 && proc != 14)
        return error(-3, "Bad JPEGProc tag while processing Old JPEG tables\n");
    bool lossless = proc == 14;
    // The table tags hold the file offsets of the tables; their bytes are
    // read from the file there.
    uint32_t qCount = 0, dcCount = 0, acCount = 0;
    const uint64_t* qOffsets = nullptr;
    const uint64_t* dcOffsets = nullptr;
    const uint64_t* acOffsets = nullptr;
    rc = TIFFGetField(tif, TIFFTAG_JPEGQTABLES, &qCount, &qOffsets);
    check("processOJPEGTables()->TIFFGetField(TIFFTAG_JPEGQTABLES)", rc);
    if (rc != 1 || qOffsets == nullptr)
        return error(-4, "Missing JPEGQTABLES tag while processing Old JPEG tables\n");
    int samples = info->SamplesPerPixel + info->ExtraSamples;
    // One quantization table is read per sample, so there must be at least as many offsets as
    // samples. The limit of 4 also bounds the size of the header.
    if (samples < 1 || samples > 4 || static_cast<int>(qCount) < samples)
        return error(-5, "Bad JPEGQTABLES tag while processing Old JPEG tables\n");
    rc = TIFFGetField(tif, TIFFTAG_JPEGDCTABLES, &dcCount, &dcOffsets);
    check("processOJPEGTables()->TIFFGetField(TIFFTAG_JPEGDCTABLES)", rc);
    if (rc != 1 || dcOffsets == nullptr || dcCount == 0)
        return error(-6, "Missing TIFFTAG_JPEGDCTABLES tag while processing Old JPEG tables\n");
    rc = TIFFGetField(tif, TIFFTAG_JPEGACTABLES, &acCount, &acOffsets);
    check("processOJPEGTables()->TIFFGetField(TIFFTAG_JPEGACTABLES)", rc);
    if (!lossless && (rc != 1 || acOffsets == nullptr || acCount == 0))
        return error(-7, "Missing TIFFTAG_JPEGACTABLES tag while processing Old JPEG tables\n");
    // The TIFF library keeps no lossless predictor or point transform of an
    // old-JPEG page, so a lossless page has no header.
    if (lossless)
        return error(-8, "Missing TIFFTAG_JPEGLOSSLESSPREDICTORS tag while processing Old JPEG tables\n");
    uint16_t h = 1, v = 1;
    // Each factor is written as four bits of the sampling byte, so values above 15 cannot be
    // stored and fall back to 1 by 1 together with missing or zero ones.
    if (TIFFGetField(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v) != 1 || h == 0 || v == 0 || h > 15 || v > 15)
        h = v = 1;
    check("processOJPEGTables()->TIFFGetField(TIFFTAG_YCBCRSUBSAMPLING)", 0);

    // The header is collected here and copied to *out at the very end. When a table turns out to
    // be unreadable, the caller's buffer has not been touched.
    std::vector<unsigned char> header;
    auto byte = [&header](unsigned b) { header.push_back(static_cast<unsigned char>(b)); };
    auto word = [&byte](unsigned w) {
        byte(w >> 8);
        byte(w & 0xFF);
    };
    // At most two pairs of Huffman tables are used, the first for sample 0 and the second shared
    // by the others. If the file has fewer DC or AC tables, the smaller count applies: three
    // samples with one DC table give 1.
    int huffman = samples < 2 ? samples : 2;
    if (static_cast<int>(dcCount) < huffman || static_cast<int>(acCount) < huffman)
        huffman = static_cast<int>(dcCount < acCount ? dcCount : acCount);
    if (huffman < 1)
        return error(-6, "Missing TIFFTAG_JPEGDCTABLES tag while processing Old JPEG tables\n");
    byte(0xFF);
    byte(0xD8);
    byte(0xFF);
    byte(0xC0);
    // The frame header length covers 8 fixed bytes and 3 per sample, which is 17 for three
    // samples.
    word(3 * static_cast<unsigned>(samples) + 8);
    byte(static_cast<unsigned>(info->BitsPerSample));
    word(static_cast<unsigned>(info->Height) & 0xFFFF);
    word(static_cast<unsigned>(info->Width) & 0xFFFF);
    byte(static_cast<unsigned>(samples));
    for (int i = 0; i < samples; ++i) {
        byte(static_cast<unsigned>(i));
        // Just the first component carries the subsampling, for example 0x22 for 2 by 2; the
        // others are written with factors of 1.
        byte(i == 0 ? static_cast<unsigned>(h << 4 | v) : 0x11);
        byte(static_cast<unsigned>(i < huffman ? i : huffman - 1) & 0x0F);
    }
    for (int i = 0; i < samples; ++i) {
        unsigned char table[64];
        if (readAtOffset(tif, qOffsets[i], table, 64) != 64)
            return error(-5, "Bad JPEGQTABLES tag while processing Old JPEG tables\n");
        byte(0xFF);
        byte(0xDB);
        // 0x43 is 67: the length field of 2 bytes, one byte for precision and table number, and
        // the 64 table bytes.
        word(0x43);
        byte(static_cast<unsigned>(i));
        header.insert(header.end(), table, table + 64);
    }
    auto huffmanTable = [&](const uint64_t* offsets, int i, unsigned kind) {
        // A Huffman table is stored as 16 counts, one per code length, followed directly by the
        // values. The sum of the counts therefore tells how many bytes to read at offset + 16.
        unsigned char counts[16];
        if (readAtOffset(tif, offsets[i], counts, 16) != 16)
            return false;
        unsigned sum = 0;
        for (unsigned char c : counts)
            sum += c;
        // The sum is checked against 256 because that is the size of the values array; 16 counts
        // of 255 could ask for 4080 bytes.
        if (sum > 256)
            return false;
        unsigned char values[256];
        if (sum > 0 && readAtOffset(tif, offsets[i] + 16, values, static_cast<tmsize_t>(sum)) != static_cast<tmsize_t>(sum))
            return false;
        byte(0xFF);
        byte(0xC4);
        // The length covers itself, the table byte, the 16 counts and the values, so a table with
        // 12 values is written with 31.
        word(19 + sum);
        byte(kind | static_cast<unsigned>(i));
        header.insert(header.end(), counts, counts + 16);
        header.insert(header.end(), values, values + sum);
        return true;
    };
    for (int i = 0; i < huffman; ++i)
        if (!huffmanTable(dcOffsets, i, 0x00))
            return error(-6, "Missing TIFFTAG_JPEGDCTABLES tag while processing Old JPEG tables\n");
    for (int i = 0; i < huffman; ++i)
        if (!huffmanTable(acOffsets, i, 0x10))
            return error(-7, "Missing TIFFTAG_JPEGACTABLES tag while processing Old JPEG tables\n");
    // This announces the restart markers that getRawOldJPEG() puts between the strips, so the two
    // have to stay in step. The interval is computed from rowsPerStrip as it is there.
    if (info->StripCount > 1) {
        byte(0xFF);
        byte(0xDD);
        word(4);
        word(static_cast<unsigned>(((rowsPerStrip + 8 * v - 1) / (8 * v)) *
                                   ((static_cast<unsigned long>(info->Width) + 8 * h - 1) / (8 * h))) &
             0xFFFF);
    }
    byte(0xFF);
    byte(0xDA);
    word(2 * static_cast<unsigned>(samples) + 6);
    byte(static_cast<unsigned>(samples));
    for (int i = 0; i < samples; ++i) {
        byte(static_cast<unsigned>(i));
        // Samples beyond the last Huffman pair share that pair. With three samples and two pairs
        // the selectors are 0, 1 and 1, written as 0x00, 0x11 and 0x11 for DC and AC together.
        unsigned t = static_cast<unsigned>(i < huffman - 1 ? i : huffman - 1);
        byte(t << 4 | t);
    }
    // The scan parameters of a sequential JPEG: coefficients 0 to 63 in one pass, without
    // successive approximation.
    byte(0);
    byte(0x3F);
    byte(0);
    // The strips and their restart markers still need room behind it.
    if (header.size() > capacity)
        return error(-1, "Invalid TIFF handle or Image info or JPEG buffer\n");
    std::memcpy(*out, header.data(), header.size());
    *outLength = static_cast<unsigned long>(header.size());
    return 1;
}

// ---------------------------------------------------------------------------
// Tiles
// ---------------------------------------------------------------------------

void zorImgTIFFDecoder::getEncodedTileData(unsigned char** data, unsigned long* length, int tile)
{
    zorImgLogger::traceCall(CLASS_NAME, "getEncodedTileData");
    if (info == nullptr || data == nullptr || length == nullptr)
        return;
    if (tiffHandle == nullptr)
        fail(MSG_NO_TIFF_HANDLE);
    // The number is stored before it is checked, so it is also set when the call then fails for a
    // tile out of range.
    currentTileNumber = tile;
    zorImgTIFFHandlerScope scope;
    TIFF* tif = tiffHandle;
    char text[160];
    std::snprintf(text, sizeof text, "Error while reading raw data from tile (%d) from the tiff handle", tile);
    if (!info->Tiled || tile < 0 || static_cast<uint32_t>(tile) >= TIFFNumberOfTiles(tif))
        failLibrary(text);
    tmsize_t tileSize = TIFFTileSize(tif);
    check("getEncodedTileData()->TIFFTileSize()", static_cast<int>(tileSize));
    // A tile size of 0 or less, if check() lets it pass, ends the call without setting *data or
    // *length.
    if (tileSize <= 0)
        return;
    uint64_t count = TIFFGetStrileByteCount(tif, static_cast<uint32_t>(tile));
    uint64_t offset = TIFFGetStrileOffset(tif, static_cast<uint32_t>(tile));
    uint64_t size = fileSize(tif);
    if (offset > size || count > size - offset)
        failLibrary(text);
    uint32_t tablesCount = 0;
    const unsigned char* tables = nullptr;
    bool jpeg = info->Compression == ZORIMG_COMPRESSION_JPEG;
    // Without usable tables the count is set to 0, which sends the tile down the plain branch
    // below and hands it out as stored.
    if (jpeg && (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tablesCount, &tables) != 1 || tables == nullptr))
        tablesCount = 0;
    // The buffer holds the tables and the whole raw tile, whatever the
    // tile's decoded size.
    uint64_t bufferSize = add(add(count, tablesCount), 2);
    if (bufferSize < static_cast<uint64_t>(tileSize))
        bufferSize = static_cast<uint64_t>(tileSize);
    zorImgDIBUtils::requireDIBSize(bufferSize, "zorImgTIFFDecoder::getEncodedTileData()");
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bufferSize]());
    if (!buffer) {
        if (zorImgLogger* log = logger())
            log->logDebug("%s: Memory allocation failure", "zorImgTIFFDecoder::getEncodedTileData()");
        fail(MSG_NO_MEMORY);
    }
    uint64_t produced = 0;
    if (jpeg && tablesCount > 4) {
        // The tables without their end-of-image marker, then the tile
        // without its start-of-image marker.
        std::memcpy(buffer.get(), tables, tablesCount);
        // The tile is read two bytes early, so its start marker lands on the last two table bytes,
        // which are saved and put back. With 574 bytes of tables, p is 572, the read starts at 570
        // and coded data continues at 572. This avoids a second buffer and a move of the whole
        // tile.
        uint64_t p = tablesCount - 2;
        unsigned char saved[2] = {buffer[p - 2], buffer[p - 1]};
        tmsize_t got = TIFFReadRawTile(tif, static_cast<uint32_t>(tile), buffer.get() + p - 2,
                                       static_cast<tmsize_t>(count));
        check("getEncodedTileData()->TIFFReadRawTile()", static_cast<int>(got));
        // Fewer than two bytes cannot even hold the start marker that is about to be overwritten,
        // and the length computed below would come out too small.
        if (got < 2)
            failLibrary(text);
        buffer[p - 2] = saved[0];
        buffer[p - 1] = saved[1];
        produced = p + static_cast<uint64_t>(got) - 2;
    } else {
        // readRawTile() is used here because it also handles old-JPEG tiles, which have to be read
        // at their file offset.
        tmsize_t got = readRawTile(tif, static_cast<uint32_t>(tile), buffer.get(), static_cast<tmsize_t>(count));
        check("getEncodedTileData()->TIFFReadRawTile()", static_cast<int>(got));
        if (got < 0)
            failLibrary(text);
        produced = static_cast<uint64_t>(got);
    }
    *data = buffer.release();
    *length = static_cast<unsigned long>(produced);
}
