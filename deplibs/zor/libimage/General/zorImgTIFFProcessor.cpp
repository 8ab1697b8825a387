/*
 * Builds little-endian TIFF headers for raw image data and opens TIFF library handles over memory.
 * The header builders lay out one directory describing a single strip that follows the header. The
 * openers take a context from a fixed table, set it up for reading or writing and pass it to the
 * library as the client handle; the callbacks then work on the context's buffers and its one
 * position. Three kinds of handle exist: reading one buffer, writing to a growing buffer, and
 * reading a header copy and separate image data as if they were one file. Closing a handle frees
 * its context and slot, along with the header copy and write buffer the context owns, while image
 * data being read stays the caller's.
 */
#include "zorImgTIFFProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "velmora.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorTIFFAdditions.h"

namespace {
// A null entry is a free slot. The table only tracks contexts for slot numbers and leak reports;
// the callbacks reach theirs through the handle.
_zorTIFFContext* contexts[ZORIMG_TIFF_CONTEXTS] = {nullptr};

// TIFF field types: a SHORT has 16 bits, a LONG 32, and a RATIONAL is two LONGs, too big for the
// value field and so stored elsewhere and reached by offset.
const uint16_t TYPE_SHORT = 3, TYPE_LONG = 4, TYPE_RATIONAL = 5;

// Low byte first, to match the "II" byte order mark, and whatever the byte order of the machine.
// Bits above the 16th are dropped, which put32 relies on when it passes the whole value for the
// lower half.
void put16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

// One directory entry at p: a SHORT value sits in the first two bytes of
// the value field, a LONG or an offset fills it.
void putEntry(unsigned char* p, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    put16(p, tag);
    put16(p + 2, type);
    put32(p + 4, count);
    // Clears the two bytes that a single SHORT leaves unused. A SHORT array takes the other branch
    // below, since its value is an offset: the colour map of an 8-bit image has count 768 and
    // value 206.
    put32(p + 8, 0);
    if (type == TYPE_SHORT && count == 1)
        put16(p + 8, value);
    else
        put32(p + 8, value);
}

// A width or height: SHORT when it fits, else LONG in the same place.
void putSize(unsigned char* p, uint16_t tag, int value)
{
    // Zero and negative sizes are stored as 0. 65535 is still a SHORT, 65536 becomes a LONG.
    uint32_t v = value > 0 ? static_cast<uint32_t>(value) : 0;
    putEntry(p, tag, v > 0xFFFF ? TYPE_LONG : TYPE_SHORT, 1, v);
}

// The 13 entries shared by layouts 1 and 2, from offset 10.
void putCommonEntries(unsigned char* h, int width, int height, int bitsPerSample, int compression, int photometric,
                      int fillOrder, unsigned long samplesPerPixel, unsigned long dataLength, uint32_t stripOffset,
                      uint32_t xOffset, uint32_t yOffset)
{
    // Each entry takes 12 bytes, so the 13 end at 10 + 156 = 166, where a further entry or the
    // tail goes. TIFF wants ascending tags; an added entry therefore needs a tag above 283 or a
    // place further up.
    unsigned char* e = h + 10;
    putEntry(e + 0 * 12, 255, TYPE_SHORT, 1, 1);
    putSize(e + 1 * 12, 256, width);
    putSize(e + 2 * 12, 257, height);
    putEntry(e + 3 * 12, 258, TYPE_SHORT, 1, static_cast<uint32_t>(bitsPerSample) & 0xFF);
    putEntry(e + 4 * 12, 259, TYPE_SHORT, 1, static_cast<uint32_t>(compression) & 0xFFFF);
    putEntry(e + 5 * 12, 262, TYPE_SHORT, 1, static_cast<uint32_t>(photometric) & 0xFF);
    putEntry(e + 6 * 12, 266, TYPE_SHORT, 1, static_cast<uint32_t>(fillOrder) & 0xFF);
    putEntry(e + 7 * 12, 273, TYPE_LONG, 1, stripOffset);
    putEntry(e + 8 * 12, 277, TYPE_SHORT, 1, static_cast<uint32_t>(samplesPerPixel) & 0xFF);
    // Rows per strip equals the height, which makes the whole image one strip; that is why the
    // strip offset and byte count are single values held in their entries.
    putEntry(e + 9 * 12, 278, TYPE_LONG, 1, static_cast<uint32_t>(height));
    putEntry(e + 10 * 12, 279, TYPE_LONG, 1, static_cast<uint32_t>(dataLength));
    putEntry(e + 11 * 12, 282, TYPE_RATIONAL, 1, xOffset);
    putEntry(e + 12 * 12, 283, TYPE_RATIONAL, 1, yOffset);
}

void putPreamble(unsigned char* h, uint16_t entries)
{
    // "II" marks little-endian data, 42 is the TIFF signature and 8 the offset of the directory.
    // The directory starts with its 16-bit entry count, which puts the first entry at 10.
    h[0] = 'I';
    h[1] = 'I';
    put16(h + 2, 42);
    put32(h + 4, 8);
    put16(h + 8, entries);
}

// Next-directory offset 0, the 8 filler bytes and the two rationals (the
// numerator is the resolution times 10 in 16 bits, the denominator 10).
void putTail(unsigned char* at, unsigned char filler, unsigned long xResolution, unsigned long yResolution)
{
    put32(at, 0);
    // The tail is 28 bytes long: 4 for the next-directory offset, 8 of filler, then the rationals
    // at +12 and +20. Callers have to pass those same two positions to putCommonEntries as the
    // resolution offsets.
    std::memset(at + 4, 0, 8);
    at[4] = filler;
    // A resolution of 300 is stored as 3000/10. The 16-bit numerator holds whole resolutions up to
    // 6553.
    put32(at + 12, static_cast<uint32_t>(xResolution * 10) & 0xFFFF);
    put32(at + 16, 10);
    put32(at + 20, static_cast<uint32_t>(yResolution * 10) & 0xFFFF);
    put32(at + 24, 10);
}

_zorTIFFContext* contextOf(thandle_t handle)
{
    return static_cast<_zorTIFFContext*>(handle);
}

// -2 for no context, -3 for one not set up, else 0.
int refuse(const _zorTIFFContext* c)
{
    if (c == nullptr)
        return -2;
    if (c->initialized == 0)
        return -3;
    return 0;
}

// Copies what is left, up to count, and moves the caller's position by that amount: with 100
// bytes, position 90 and count 20, it copies 10. A position at or past the end gives 0. Callers
// have already refused a null buffer and a count below 1, so the cast of count to unsigned is
// sound.
tmsize_t readFrom(const unsigned char* bytes, int64_t size, uint64_t& position, void* buffer, tmsize_t count)
{
    if (size <= 0 || position >= static_cast<uint64_t>(size))
        return 0;
    uint64_t left = static_cast<uint64_t>(size) - position;
    uint64_t n = static_cast<uint64_t>(count) < left ? static_cast<uint64_t>(count) : left;
    std::memcpy(buffer, bytes + position, static_cast<size_t>(n));
    position += n;
    return static_cast<tmsize_t>(n);
}

// The position is not limited to the size: a read past the end gives 0 bytes, and a write there
// fills the gap first. A negative relative offset arrives as a huge unsigned value, but the
// addition wraps round to the right place: 100 and -8 give 92.
toff_t seekIn(uint64_t& position, uint64_t size, toff_t offset, int whence)
{
    if (whence == SEEK_CUR)
        position += offset;
    else if (whence == SEEK_END)
        position = size - offset; // the library only seeks from the end with 0
    else
        position = offset;
    return position;
}

// The slot's complement as the handle's file number.
TIFF* finishOpen(TIFF* tif, _zorTIFFContext* context)
{
    // A failed open does not reach the close callback, so the context, its slot and any header
    // copy are released here.
    if (tif == nullptr) {
        deleteTIFFContext(context);
        return nullptr;
    }
    TIFFSetFileno(tif, ~context->index);
    return tif;
}
} // namespace

// ---------------------------------------------------------------------------
// Synthetic headers
// ---------------------------------------------------------------------------

int zorImg_getTIFFHeader(int width, int height, int bitsPerSample, int compression, int photometric, int fillOrder,
                         unsigned long samplesPerPixel, unsigned long xResolution, unsigned long yResolution,
                         unsigned long dataLength, unsigned char** header, unsigned long* headerLength,
                         const _zorRGBQuad* colorTable)
{
    // A 1-bit image gets no colour map even when a table is passed. Depths of 17 to 23 bits pass
    // this test but leave n at 0, which turns the map off again below.
    bool colorMap = colorTable != nullptr && bitsPerSample > 1 && bitsPerSample <= 23;
    // A colour map of more than 16 bits per sample could not be addressed
    // by its 32-bit count anyway; the 16-bit samples need at most 65,536.
    uint32_t n = colorMap ? (bitsPerSample <= 16 ? 1u << bitsPerSample : 0) : 0;
    if (colorMap && n == 0)
        colorMap = false;
    // The map adds one 12-byte entry, which moves the tail from 166 to 178, and three tables of n
    // 16-bit values behind the tail at 178 + 28 = 206. For 8 bits n is 256, so the total is 206 +
    // 1536 = 1742 bytes, which is also the strip offset.
    unsigned long total = colorMap ? 206 + 6ul * n : static_cast<unsigned long>(ZORIMG_TIFF_HEADER_SIZE);
    uint32_t tail = colorMap ? 178 : 166;
    unsigned char* h = new (std::nothrow) unsigned char[total];
    if (h == nullptr)
        throw "Memory allocation failure while creating buffer to store TIFF Header";
    std::memset(h, 0, total);
    putPreamble(h, colorMap ? 14 : 13);
    putCommonEntries(h, width, height, bitsPerSample, compression, photometric, fillOrder, samplesPerPixel, dataLength,
                     static_cast<uint32_t>(total), tail + 12, tail + 20);
    // Tag 320 (ColorMap) follows 283, so the tags stay in order. Its count covers all three
    // tables.
    if (colorMap)
        putEntry(h + 166, 320, TYPE_SHORT, 3 * n, 206);
    putTail(h + tail, 0xCE, xResolution, yResolution);
    // TIFF stores the map as all reds, then all greens, then all blues, while colorTable holds one
    // record per colour. It must have at least n records, 16 for a 4-bit image.
    if (colorMap) {
        unsigned char* red = h + 206;
        unsigned char* green = red + 2 * n;
        unsigned char* blue = green + 2 * n;
        for (uint32_t i = 0; i < n; ++i) {
            // Scales 8 bits to the map's 16 by moving the value to the high byte: 255 becomes
            // 65280.
            put16(red + 2 * i, colorTable[i].Red * 256u);
            put16(green + 2 * i, colorTable[i].Green * 256u);
            put16(blue + 2 * i, colorTable[i].Blue * 256u);
        }
    }
    *header = h;
    *headerLength = total;
    return 0;
}

int zorImg_getTIFFG3Header(int width, int height, int bitsPerSample, unsigned char twoD, unsigned char fillBits,
                           int photometric, int fillOrder, unsigned long samplesPerPixel, unsigned long xResolution,
                           unsigned long yResolution, unsigned long dataLength, unsigned char** header,
                           unsigned long* headerLength)
{
    // Failure is thrown as a string literal, not as a zorImgException, so a handler has to catch
    // const char* as well. On success the caller owns the new[] buffer.
    unsigned char* h = new (std::nothrow) unsigned char[ZORIMG_TIFF_G3_HEADER_SIZE];
    if (h == nullptr)
        throw "Memory allocation error occured while allocating buffer for TIFF G3 header in TIFFProcessor class";
    std::memset(h, 0, ZORIMG_TIFF_G3_HEADER_SIZE);
    putPreamble(h, 14);
    // The extra entry puts the tail at 178, hence the rationals at 178 + 12 = 190 and 178 + 20 =
    // 198.
    putCommonEntries(h, width, height, bitsPerSample, COMPRESSION_CCITTFAX3, photometric, fillOrder, samplesPerPixel,
                     dataLength, ZORIMG_TIFF_G3_HEADER_SIZE, 190, 198);
    // Tag 292 holds the Group 3 options as bit flags: two-dimensional coding is 1 and fill bits 4,
    // so both together give 5.
    uint32_t options = (twoD != 0 ? GROUP3OPT_2DENCODING : 0) | (fillBits != 0 ? GROUP3OPT_FILLBITS : 0);
    putEntry(h + 166, 292, TYPE_LONG, 1, options);
    putTail(h + 178, 0xCE, xResolution, yResolution);
    *header = h;
    *headerLength = ZORIMG_TIFF_G3_HEADER_SIZE;
    return 0;
}

// Builds a Group 4 header with fixed values in the common layout. The buffer comes from calloc, so
// it is released with free, unlike the new[] headers above; a failed allocation gives null instead
// of throwing.
unsigned char* zorImg_getG4Header_notused()
{
    unsigned char* h = static_cast<unsigned char*>(std::calloc(ZORIMG_TIFF_HEADER_SIZE, 1));
    if (h == nullptr)
        return nullptr;
    putPreamble(h, 13);
    putCommonEntries(h, 65535, 65535, 1, COMPRESSION_CCITTFAX4, 0, 1, 1, 174, ZORIMG_TIFF_HEADER_SIZE, 178, 186);
    // Entry 9 starts at 10 + 108 = 118 and its value field at 126. This replaces the height that
    // putCommonEntries stored there.
    put32(h + 10 + 9 * 12 + 8, 1650); // rows per strip of the template
    putTail(h + 166, 0xC2, 0, 0);
    // Replaces both 0/10 rationals from putTail with 3000/1. They sit at 166 + 12 = 178 and 166 +
    // 20 = 186.
    put32(h + 178, 3000);
    put32(h + 182, 1);
    put32(h + 186, 3000);
    put32(h + 190, 1);
    return h;
}

// ---------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------

_zorTIFFContext* createTIFFContext()
{
    int slot = 0;
    while (slot < ZORIMG_TIFF_CONTEXTS && contexts[slot] != nullptr)
        ++slot;
    if (slot == ZORIMG_TIFF_CONTEXTS)
        throw new zorImgException(__FILE__, __LINE__, MSG_CONTEXT_LIMIT, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  "TIFF Buffer", "TIFF Buffer");
    // Zeroed memory matters twice: initialized at 0 makes the callbacks refuse the context until
    // it is set up, and null header and buffer pointers let deleteTIFFContext free both at any
    // stage.
    _zorTIFFContext* c = static_cast<_zorTIFFContext*>(std::calloc(1, sizeof(_zorTIFFContext)));
    if (c == nullptr)
        throw "Memory allocation error occured while creating TIFF Buffer Context in TIFFProcessor class";
    c->index = slot;
    contexts[slot] = c;
    return c;
}

// The context takes over header, which deleteTIFFContext passes to free, so it must be null or
// come from malloc. It only borrows data, which has to stay valid until the handle is closed.
void initTIFFReadContext(_zorTIFFContext* c, unsigned char* header, unsigned char* data, int64_t dataSize)
{
    if (c == nullptr)
        return;
    c->mode = 1;
    c->position = 0;
    c->header = header;
    c->data = data;
    c->dataSize = dataSize;
    c->initialized = 1;
}

// Starts without a buffer; the first write allocates it. Do not call this on a context that
// already holds a buffer or header, as the pointers are overwritten without being freed.
void initTIFFWriteContext(_zorTIFFContext* c)
{
    if (c == nullptr)
        return;
    c->mode = 2;
    c->buffer = nullptr;
    c->size = 0;
    c->capacity = 0;
    c->position = 0;
    c->header = nullptr;
    c->data = nullptr;
    c->dataSize = 0;
    c->initialized = 1;
}

// Frees the write buffer along with the context, so the written bytes must be taken before the
// handle is closed. data is left alone because it belongs to the caller.
void deleteTIFFContext(_zorTIFFContext* c)
{
    if (c == nullptr || c->index < 0 || c->index >= ZORIMG_TIFF_CONTEXTS)
        return;
    // The slot may hold a newer context if the table was reset in between; that one stays
    // registered.
    if (contexts[c->index] == c)
        contexts[c->index] = nullptr;
    std::free(c->header);
    std::free(c->buffer);
    std::free(c);
}

void resetTIFFContextArray()
{
    for (int i = 0; i < ZORIMG_TIFF_CONTEXTS; ++i) {
        if (contexts[i] == nullptr)
            continue;
        std::fprintf(pSTDERR, "TIFF Context Array entry(%d) is not null.\n", i);
        // Only the table forgets the context. A handle that is still open goes on using it and
        // frees it on close.
        contexts[i] = nullptr;
    }
}

int getTIFFContextCount()
{
    int n = 0;
    for (_zorTIFFContext* c : contexts)
        n += c != nullptr ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------
// Openers
// ---------------------------------------------------------------------------

TIFF* zorImg_openTIFFMemoryToRead(unsigned char* data, int64_t length)
{
    if (data == nullptr || length <= 0)
        return nullptr;
    _zorTIFFContext* c = createTIFFContext();
    initTIFFReadContext(c, nullptr, data, length);
    TIFF* tif = zorTIFFClientOpen("(zorMemoryInput)", "r", c, zorImg_TIFF_MEM_R_Read, zorImg_TIFF_MEM_R_Write,
                                  zorImg_TIFF_MEM_R_Seek, zorImg_TIFF_MEM_R_Close, zorImg_TIFF_MEM_R_Size,
                                  zorImg_TIFF_MEM_MapFile, zorImg_TIFF_MEM_UnmapFile,
                                  zorImgErrorHandler::tiffHandlers());
    return finishOpen(tif, c);
}

TIFF* zorImg_openTIFFMemoryToWrite()
{
    _zorTIFFContext* c = createTIFFContext();
    initTIFFWriteContext(c);
    // The close callback is shared with the read handles, since deleteTIFFContext copes with both
    // kinds. Reads get their own callback, so that the library can read back what it has already
    // written.
    TIFF* tif = zorTIFFClientOpen("(zorMemoryOutput)", "w", c, zorImg_TIFF_MEM_W_Read, zorImg_TIFF_MEM_W_Write,
                                  zorImg_TIFF_MEM_W_Seek, zorImg_TIFF_MEM_R_Close, zorImg_TIFF_MEM_W_Size,
                                  zorImg_TIFF_MEM_MapFile, zorImg_TIFF_MEM_UnmapFile,
                                  zorImgErrorHandler::tiffHandlers());
    return finishOpen(tif, c);
}

TIFF* zorImg_openTIFFHdrSepMemoryToRead(const unsigned char* headerTemplate, const tagBITMAPINFOHEADER* bitmapInfo,
                                        unsigned char* data, int64_t length)
{
    if (headerTemplate == nullptr || bitmapInfo == nullptr || data == nullptr || length <= 0)
        return nullptr;
    // The caller's template stays unchanged, so it can serve many images. The copy comes from
    // malloc because the context will release it with free.
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(ZORIMG_TIFF_HDR_SEP_SIZE));
    if (copy == nullptr)
        throw "Memory allocation error occured while allocating buffer for TIFF header in TIFFProcessor class";
    // The offsets patched below require a template in the layout of putCommonEntries: width and
    // height are the entries at 10 + 12 = 22 and 10 + 24 = 34, and the value fields of rows per
    // strip and byte count lie at 10 + 108 + 8 = 126 and 10 + 120 + 8 = 138.
    std::memcpy(copy, headerTemplate, ZORIMG_TIFF_HDR_SEP_SIZE);
    // Width and height stay SHORT entries while they fit; rows per strip
    // and the byte count are whole LONG values, so a strip above 64 KiB
    // keeps its length.
    putSize(copy + 22, 256, bitmapInfo->biWidth);
    putSize(copy + 34, 257, bitmapInfo->biHeight);
    put32(copy + 126, bitmapInfo->biHeight > 0 ? static_cast<uint32_t>(bitmapInfo->biHeight) : 0);
    // The byte count field has 32 bits; a longer buffer is recorded as 4294967295 instead of
    // wrapping to a small number.
    put32(copy + 138, length > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(length));
    _zorTIFFContext* c = nullptr;
    // Until initTIFFReadContext hands the copy to the context, nothing else would free it when the
    // table is full or memory runs out.
    try {
        c = createTIFFContext();
    } catch (...) {
        std::free(copy);
        throw;
    }
    initTIFFReadContext(c, copy, data, length);
    TIFF* tif = zorTIFFClientOpen("(zorHeaderSeparateMemoryInput)", "r", c, zorImg_TIFF_MEM_R_HDR_SEP_Read,
                                  zorImg_TIFF_MEM_R_Write, zorImg_TIFF_MEM_R_HDR_SEP_Seek, zorImg_TIFF_MEM_R_Close,
                                  zorImg_TIFF_MEM_R_HDR_SEP_Size, zorImg_TIFF_MEM_MapFile, zorImg_TIFF_MEM_UnmapFile,
                                  zorImgErrorHandler::tiffHandlers());
    return finishOpen(tif, c);
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

tmsize_t zorImg_TIFF_MEM_R_Read(thandle_t handle, void* buffer, tmsize_t count)
{
    if (buffer == nullptr || count <= 0)
        return -1;
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return rc;
    return readFrom(c->data, c->dataSize, c->position, buffer, count);
}

// Reports success without storing anything, so the data being read is not modified.
tmsize_t zorImg_TIFF_MEM_R_Write(thandle_t, void*, tmsize_t count)
{
    return count;
}

toff_t zorImg_TIFF_MEM_R_Seek(thandle_t handle, toff_t offset, int whence)
{
    _zorTIFFContext* c = contextOf(handle);
    // The refusal code is widened with its sign before it becomes unsigned, so -3 comes back as
    // 2^64 - 3.
    if (int rc = refuse(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    return seekIn(c->position, static_cast<uint64_t>(c->dataSize), offset, whence);
}

int zorImg_TIFF_MEM_R_Close(thandle_t handle)
{
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return rc;
    // Frees the context behind the handle, so no callback may use that handle afterwards.
    deleteTIFFContext(c);
    return 0;
}

toff_t zorImg_TIFF_MEM_R_Size(thandle_t handle)
{
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    return static_cast<toff_t>(c->dataSize);
}

tmsize_t zorImg_TIFF_MEM_W_Read(thandle_t handle, void* buffer, tmsize_t count)
{
    if (buffer == nullptr || count <= 0)
        return -1;
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return rc;
    // The limit is size, not capacity: the allocated bytes behind size have not been written yet.
    return readFrom(c->buffer, c->size, c->position, buffer, count);
}

tmsize_t zorImg_TIFF_MEM_W_Write(thandle_t handle, void* buffer, tmsize_t count)
{
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return rc;
    if (count <= 0)
        return count == 0 ? 0 : -1;
    if (buffer == nullptr)
        return -1;
    // The first test catches a sum that wrapped past 64 bits. The second keeps end within the
    // signed range of size and capacity, so the casts below cannot turn negative.
    uint64_t end = c->position + static_cast<uint64_t>(count);
    if (end < c->position || end > static_cast<uint64_t>(INT64_MAX))
        return -1;
    if (static_cast<int64_t>(end) > c->capacity) {
        // Geometric growth: writing n bytes in small pieces copies O(n).
        int64_t capacity = c->capacity > 0 ? c->capacity : 4096;
        // Doubles until the write fits: a first write of 5000 bytes goes from 4096 to 8192. Once
        // doubling would overflow, the capacity becomes exactly end, which also ends the loop.
        while (capacity < static_cast<int64_t>(end))
            capacity = capacity > INT64_MAX / 2 ? static_cast<int64_t>(end) : capacity * 2;
        // The result goes into its own variable because a failed realloc leaves the old block
        // allocated; the context keeps it, with the bytes written so far.
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(c->buffer, static_cast<size_t>(capacity)));
        if (grown == nullptr)
            return -1; // the library reports the short write
        c->buffer = grown;
        c->capacity = capacity;
    }
    // The gap left by a seek past the end reads as zeros.
    if (c->position > static_cast<uint64_t>(c->size))
        std::memset(c->buffer + c->size, 0, static_cast<size_t>(c->position - static_cast<uint64_t>(c->size)));
    std::memcpy(c->buffer + c->position, buffer, static_cast<size_t>(count));
    c->position = end;
    // Only a write beyond the old end extends the data. Going back to patch 4 bytes at offset 4 of
    // a 5000-byte file gives end 8 and leaves the size at 5000.
    if (static_cast<int64_t>(end) > c->size)
        c->size = static_cast<int64_t>(end);
    return count;
}

toff_t zorImg_TIFF_MEM_W_Seek(thandle_t handle, toff_t offset, int whence)
{
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    return seekIn(c->position, static_cast<uint64_t>(c->size), offset, whence);
}

toff_t zorImg_TIFF_MEM_W_Size(thandle_t handle)
{
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    return static_cast<toff_t>(c->size);
}

// Presents the header copy and the image data as one file, with position counting from the start
// of the header. A read may cross the border: 5 bytes requested 2 bytes before the header's end
// give 2 from the header and 3 from the data.
tmsize_t zorImg_TIFF_MEM_R_HDR_SEP_Read(thandle_t handle, void* buffer, tmsize_t count)
{
    if (buffer == nullptr || count <= 0)
        return -1;
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return rc;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    tmsize_t copied = 0;
    if (c->position < ZORIMG_TIFF_HDR_SEP_SIZE) {
        uint64_t headerPosition = c->position;
        copied = readFrom(c->header, ZORIMG_TIFF_HDR_SEP_SIZE, headerPosition, out, count);
        c->position = headerPosition;
    }
    // Runs when the header part has reached its end or the position was already behind it. If the
    // header alone satisfied the request, copied equals count and the data is not touched.
    if (copied < count && c->position >= ZORIMG_TIFF_HDR_SEP_SIZE) {
        uint64_t dataPosition = c->position - ZORIMG_TIFF_HDR_SEP_SIZE;
        copied += readFrom(c->data, c->dataSize, dataPosition, out + copied, count - copied);
        // readFrom counts from the start of the data, so the header size is added back for the
        // shared position.
        c->position = dataPosition + ZORIMG_TIFF_HDR_SEP_SIZE;
    }
    return copied;
}

toff_t zorImg_TIFF_MEM_R_HDR_SEP_Seek(thandle_t handle, toff_t offset, int whence)
{
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    // The size includes the header, so a seek to the end lands behind the last data byte and
    // agrees with the size callback.
    return seekIn(c->position, static_cast<uint64_t>(c->dataSize) + ZORIMG_TIFF_HDR_SEP_SIZE, offset, whence);
}

toff_t zorImg_TIFF_MEM_R_HDR_SEP_Size(thandle_t handle)
{
    _zorTIFFContext* c = contextOf(handle);
    if (int rc = refuse(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    return static_cast<toff_t>(c->dataSize) + ZORIMG_TIFF_HDR_SEP_SIZE;
}

// Declines mapping, so the library goes through the read callbacks. The separate-header handle
// depends on this, as its two buffers are not one contiguous block.
int zorImg_TIFF_MEM_MapFile(thandle_t, void**, toff_t*)
{
    return 0;
}

void zorImg_TIFF_MEM_UnmapFile(thandle_t, void*, toff_t) {}
