// CCITT Group 4 encoding of bilevel rasters with the TIFF library's fax
// encoder: the raster is written as a one-strip TIFF into a file that lives
// in memory, the encoded strip is read back and the file discarded. Memory
// files are known to the TIFF library by a handle -(slot + 1) into a
// process-wide table of 256 contexts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tiffio.h>

#include "zorTIFFAdditions.h"
#include "zpdfPrivate.h"

namespace {

// Gives the TIFF library files that live in memory and uses one to turn a bilevel raster into a
// raw fax strip. An opener takes a free slot, sets the side in mode and leaves the rest to
// openContext, which hands the library callbacks for that side. Each callback that touches a
// context finds it again from the handle through lookup. The write side grows one buffer, while
// the read side presents a patched header and the caller's data as one file. TIFFClose ends both
// through the close callback, so whatever is wanted from a file must be copied out first.
const int slotCount = 256;
// 8 bytes of file header, 2 of entry count, 13 entries of 12, 4 for the next directory, 8 spare
// and two rationals of 8 make 194. StripOffsets in the header holds the same number, so the two
// must change together.
const int headerSize = 194;

struct Context {
    // Zero from calloc until openContext sets it; lookup refuses the context before that.
    uint8_t valid;
    uint8_t mode;          // 1 read, 2 write
    unsigned char* buffer; // write side, owned
    uint64_t size;         // write side: bytes in the file
    uint64_t capacity;     // write side: bytes allocated
    // Shared by reads, writes and seeks. It may stand beyond the end: reads then give 0 bytes, and
    // a write fills the gap.
    uint64_t position;
    unsigned char* header; // read side, owned copy
    // Borrowed, not copied: the caller's data must outlive the open TIFF.
    const unsigned char* readData;
    uint64_t readLength;
    int slot;
};

// A null entry is a free slot. The table holds the contexts from creation until
// _zpdf_deleteTIFFContext.
Context* contexts[slotCount];

// Little-endian TIFF header of one Group 4 strip: 13 entries, data at 194.
const unsigned char g4Header[headerSize] = {
    'I', 'I', 42, 0, 8, 0, 0, 0, 13, 0,
    0xFF, 0, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,       // SubfileType 1: full-resolution image
    0x00, 1, 3, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, // ImageWidth
    0x01, 1, 3, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, // ImageLength
    0x02, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,       // BitsPerSample
    0x03, 1, 3, 0, 1, 0, 0, 0, 4, 0, 0, 0,       // Compression
    0x06, 1, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0,       // PhotometricInterpretation
    0x0A, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,       // FillOrder
    0x11, 1, 4, 0, 1, 0, 0, 0, 194, 0, 0, 0,     // StripOffsets
    0x15, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,       // SamplesPerPixel
    0x16, 1, 4, 0, 1, 0, 0, 0, 0x72, 0x06, 0, 0, // RowsPerStrip 1650
    0x17, 1, 4, 0, 1, 0, 0, 0, 174, 0, 0, 0,     // StripByteCounts
    0x1A, 1, 5, 0, 1, 0, 0, 0, 178, 0, 0, 0,     // XResolution
    0x1B, 1, 5, 0, 1, 0, 0, 0, 186, 0, 0, 0,     // YResolution
    0, 0, 0, 0,                                  // next directory
    0xC2, 0, 0, 0, 0, 0, 0, 0,
    0xB8, 0x0B, 0, 0, 1, 0, 0, 0,                // 3000 / 1
    0xB8, 0x0B, 0, 0, 1, 0, 0, 0,
};

// Slot 0 gives -1 and slot 255 gives -256, so a handle is never zero and cannot be taken for a
// null pointer.
intptr_t handleOf(const Context* c)
{
    return -static_cast<intptr_t>(c->slot + 1);
}

// The context of a handle, or the procedures' error code: -1 a handle
// outside -256..-1, -2 an empty slot, -3 a context not initialised.
int lookup(thandle_t handle, Context** out)
{
    const intptr_t h = reinterpret_cast<intptr_t>(handle);
    if (h < -slotCount || h > -1)
        return -1;
    // Undoes handleOf: handle -3 is index 2. The range check above keeps the index within 0..255.
    Context* c = contexts[-h - 1];
    if (c == nullptr)
        return -2;
    if (!c->valid)
        return -3;
    *out = c;
    return 0;
}

// Takes the lowest free slot. The context comes zeroed, with no buffers and not yet valid, and the
// caller must set mode before openContext. Null means that all slots are taken or memory ran out.
Context* _zpdf_createTIFFContext()
{
    for (int i = 0; i < slotCount; ++i) {
        if (contexts[i] != nullptr)
            continue;
        Context* c = static_cast<Context*>(std::calloc(1, sizeof(Context)));
        _zpdf_malloc_check(c);
        if (c == nullptr)
            return nullptr;
        c->slot = i;
        contexts[i] = c;
        return c;
    }
    return nullptr;
}

void _zpdf_deleteTIFFContext(Context* c)
{
    if (c == nullptr || c->slot < 0 || c->slot >= slotCount)
        return;
    // The slot is emptied before the memory goes, so the old handle gives -2 until another context
    // takes the slot. readData is left alone, as it belongs to the caller.
    contexts[c->slot] = nullptr;
    std::free(c->header);
    std::free(c->buffer);
    std::free(c);
}

// ------------------------------------------------------------ both sides

// The end of a memory file: the bytes written, or the header and the data.
uint64_t fileEnd(const Context* c)
{
    return c->mode == 2 ? c->size : headerSize + c->readLength;
}

// Moves the position without checking it against the end, and an unknown whence leaves it as it
// was. The result type is unsigned, so the error codes of lookup come out as huge values, -1 as
// the largest one.
toff_t zpdf_TIFF_MEM_Seek(thandle_t handle, toff_t offset, int whence)
{
    Context* c = nullptr;
    if (int e = lookup(handle, &c))
        return static_cast<toff_t>(e);
    const uint64_t end = fileEnd(c);
    switch (whence) {
    case SEEK_SET: c->position = offset; break;
    case SEEK_CUR: c->position += offset; break;
    case SEEK_END: c->position = end >= offset ? end - offset : 0; break;
    default: break;
    }
    return c->position;
}

toff_t zpdf_TIFF_MEM_Size(thandle_t handle)
{
    Context* c = nullptr;
    if (int e = lookup(handle, &c))
        return static_cast<toff_t>(e);
    return fileEnd(c);
}

// ------------------------------------------------------------ write side

tmsize_t zpdf_TIFF_MEM_WR_Read(thandle_t handle, void* destination, tmsize_t count)
{
    Context* c = nullptr;
    if (int e = lookup(handle, &c))
        return e;
    if (destination == nullptr || count <= 0)
        return -1;
    if (c->position >= c->size)
        return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), c->size - c->position);
    std::memcpy(destination, c->buffer + c->position, n);
    c->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t zpdf_TIFF_MEM_WR_Write(thandle_t handle, void* source, tmsize_t count)
{
    Context* c = nullptr;
    if (int e = lookup(handle, &c))
        return e;
    if (source == nullptr || count <= 0)
        return count < 0 ? -1 : 0;
    // The new end decides the room needed: 10 bytes at position 4090 end at 4100, so a capacity of
    // 4096 becomes 8192.
    const uint64_t end = c->position + static_cast<uint64_t>(count);
    if (end > c->capacity) {
        // Room doubles, so a file written in many pieces costs linear time.
        uint64_t capacity = c->capacity < 4096 ? 4096 : c->capacity;
        while (capacity < end)
            capacity *= 2;
        void* grown = std::realloc(c->buffer, capacity);
        _zpdf_malloc_check(grown);
        // When realloc fails the old block is still valid and still in c->buffer, so the context
        // stays usable and its deletion frees the block.
        if (grown == nullptr)
            return -1;
        c->buffer = static_cast<unsigned char*>(grown);
        c->capacity = capacity;
    }
    // A write beyond the end leaves a gap: it reads as zero bytes.
    if (c->position > c->size)
        std::memset(c->buffer + c->size, 0, c->position - c->size);
    std::memcpy(c->buffer + c->position, source, static_cast<size_t>(count));
    c->position = end;
    // The size only grows here: a write into the middle, as when the library goes back to patch an
    // offset, must not cut off what follows.
    if (end > c->size)
        c->size = end;
    return count;
}

// Called by the library from TIFFClose. It frees the context with its buffers, so neither the
// handle nor a pointer into the buffer may be used afterwards.
int zpdf_TIFF_MEM_Close(thandle_t handle)
{
    Context* c = nullptr;
    if (int e = lookup(handle, &c))
        return e;
    _zpdf_deleteTIFFContext(c);
    return 0;
}

// Zero tells the library that the file cannot be mapped, so it goes through the read procedure
// instead.
int zpdf_TIFF_MEM_MapFile(thandle_t, void**, toff_t*)
{
    return 0;
}

void zpdf_TIFF_MEM_UnmapFile(thandle_t, void*, toff_t) {}

// ------------------------------------------------------------- read side

tmsize_t zpdf_TIFF_MEM_RD_Read(thandle_t handle, void* destination, tmsize_t count)
{
    Context* c = nullptr;
    if (int e = lookup(handle, &c))
        return e;
    if (destination == nullptr || count <= 0)
        return -1;
    unsigned char* out = static_cast<unsigned char*>(destination);
    const uint64_t total = headerSize + c->readLength;
    uint64_t copied = 0;
    // Runs at most twice, once for each piece. With position 190 and count 10, the first turn
    // copies 4 bytes of the header and the second 6 from the start of the data.
    while (copied < static_cast<uint64_t>(count) && c->position < total) {
        const uint64_t want = static_cast<uint64_t>(count) - copied;
        uint64_t n;
        if (c->position < headerSize) {
            n = std::min<uint64_t>(want, headerSize - c->position);
            std::memcpy(out + copied, c->header + c->position, n);
        } else {
            n = std::min<uint64_t>(want, total - c->position);
            std::memcpy(out + copied, c->readData + (c->position - headerSize), n);
        }
        copied += n;
        c->position += n;
    }
    return static_cast<tmsize_t>(copied);
}

// Reports the whole count as written but stores nothing, so the header copy and the caller's data
// stay unchanged.
tmsize_t zpdf_TIFF_MEM_RD_Write(thandle_t, void*, tmsize_t count)
{
    return count;
}

void putShort(unsigned char* at, uint64_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Opens an initialised context with the procedures of its side; the
// handle is also the TIFF's file descriptor. A failed open frees it.
TIFF* openContext(Context* c, const char* name, const char* mode, const zorTIFFHandlers* handlers = nullptr)
{
    // Must come before the open, because the library already calls the procedures while opening
    // and lookup would answer -3.
    c->valid = 1;
    // Kept in a local because a failed open may free the context, after which c->slot can no
    // longer be read.
    const intptr_t handle = handleOf(c);
    const bool write = c->mode == 2;
    TIFF* tif = zorTIFFClientOpen(name, mode, reinterpret_cast<thandle_t>(handle),
                                  write ? zpdf_TIFF_MEM_WR_Read : zpdf_TIFF_MEM_RD_Read,
                                  write ? zpdf_TIFF_MEM_WR_Write : zpdf_TIFF_MEM_RD_Write, zpdf_TIFF_MEM_Seek,
                                  zpdf_TIFF_MEM_Close, zpdf_TIFF_MEM_Size, zpdf_TIFF_MEM_MapFile,
                                  zpdf_TIFF_MEM_UnmapFile, handlers);
    if (tif == nullptr) {
        // A failed open may have closed the handle already.
        if (contexts[-handle - 1] == c)
            _zpdf_deleteTIFFContext(c);
        return nullptr;
    }
    TIFFSetFileno(tif, static_cast<int>(handle));
    return tif;
}

// A memory file to write, whose reports go to the handlers given.
TIFF* openMemoryToWrite(const zorTIFFHandlers* handlers)
{
    Context* c = _zpdf_createTIFFContext();
    if (c == nullptr)
        return nullptr;
    c->mode = 2;
    return openContext(c, "(zpdfMemoryOutput)", "w", handlers);
}

} // namespace

TIFF* zpdf__zpdf_OpenTIFFMemoryToWrite(void)
{
    return openMemoryToWrite(nullptr);
}

// Takes a header of 194 bytes laid out like g4Header, with the width in size[1] and the height in
// size[2], so size needs at least three elements. The header is copied before it is patched, so
// the caller's one stays as it was.
TIFF* zpdf__zpdf_OpenTIFFMemoryToRead(const unsigned char* header, const int64_t* size,
                                      const unsigned char* data, int64_t length)
{
    if (header == nullptr || size == nullptr || data == nullptr || length <= 0)
        return nullptr;
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(headerSize));
    _zpdf_malloc_check(copy);
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, header, headerSize);
    // Entry n starts at 10 + 12n and its value 8 bytes later: StripByteCounts is entry 10, hence
    // 138, ImageWidth entry 1 at 30, ImageLength entry 2 at 42 and RowsPerStrip entry 9 at 126.
    // The height goes into the last two, so that one strip holds the image.
    putShort(copy + 138, static_cast<uint64_t>(length));
    putShort(copy + 30, static_cast<uint64_t>(size[1]));
    putShort(copy + 42, static_cast<uint64_t>(size[2]));
    putShort(copy + 126, static_cast<uint64_t>(size[2]));
    Context* c = _zpdf_createTIFFContext();
    if (c == nullptr) {
        std::free(copy);
        return nullptr;
    }
    c->mode = 1;
    // From here the context owns the copy, and a failed open frees it too.
    c->header = copy;
    c->readData = data;
    c->readLength = static_cast<uint64_t>(length);
    return openContext(c, "(zpdfMemoryInput)", "r");
}

// Returns a fresh copy that the caller must free with free(), or null when memory runs out.
unsigned char* zpdf__zpdf_getG4Header(void)
{
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(headerSize));
    _zpdf_malloc_check(copy);
    if (copy != nullptr)
        std::memcpy(copy, g4Header, headerSize);
    return copy;
}

// Counts the occupied slots; a TIFF that was never closed keeps its slot and shows up here.
int zpdfTIFFMemoryFilesInUse(void)
{
    int n = 0;
    for (Context* c : contexts)
        n += c != nullptr;
    return n;
}

extern "C" {

int zpdf_ccitt_fax_compress(_zpdf_doc* doc, int width, int height, int resolution, int mode,
                            const unsigned char* data, int64_t length, unsigned char** outData,
                            int64_t* outLength)
{
    if (doc == nullptr)
        return -1;
    return _zpdf_ccitt_fax_compress(doc, width, height, resolution, mode, data, length, outData,
                                    outLength);
}

// Returns 0 on success, -1 for bad arguments or short data, -2 when no memory file opens, -3 when
// the strip is empty or has no room, and -4 when encoding or reading back fails. The outputs are
// set on success alone; the caller then owns *outData and releases it with free().
int _zpdf_ccitt_fax_compress(_zpdf_doc* doc, int width, int height, int resolution, int mode,
                             const unsigned char* data, int64_t length, unsigned char** outData,
                             int64_t* outLength)
{
    if (doc == nullptr || width <= 0 || height <= 0 || data == nullptr || length <= 0 ||
        outData == nullptr || outLength == nullptr)
        return -1;
    // The encoder reads every row whole: shorter data are refused.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) + 7) / 8;
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes a row, so 3 rows need 6. Data
    // beyond that are ignored, as the encoder is given exactly this many bytes.
    const uint64_t needed = rowBytes * static_cast<uint64_t>(height);
    if (static_cast<uint64_t>(length) < needed)
        return -1;
    // The library's reports on the handle go to the document's handlers.
    TIFF* tif = openMemoryToWrite(zpdfTIFFHandlers(doc));
    if (tif == nullptr)
        return -2;
    const float perCm = std::ceil(static_cast<float>(resolution) / 39.37f);
    // The fields describe the image to the encoder, so they must be set before the strip is
    // written.
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "Velmora");
    TIFFSetField(tif, TIFFTAG_ARTIST, "Velmora image encoder");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, perCm);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, perCm);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Mode 1 selects Group 3; any other value selects Group 4.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, mode == 1 ? COMPRESSION_CCITTFAX3 : COMPRESSION_CCITTFAX4);
    // As many rows per strip as the image has puts all of it in strip 0, the one strip read back
    // below.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    // The order matters: the strip is encoded, the directory that records its offset and length is
    // written, and TIFFSetDirectory loads that directory again. TIFFWriteDirectory leaves the
    // library with a fresh directory, which knows nothing of the strip.
    if (TIFFWriteEncodedStrip(tif, 0, const_cast<unsigned char*>(data), static_cast<tmsize_t>(needed)) < 0 ||
        !TIFFWriteDirectory(tif) || !TIFFFlush(tif) || !TIFFSetDirectory(tif, 0)) {
        TIFFClose(tif);
        return -4;
    }
    // The encoded length as recorded in the directory, not the size of the raster.
    const tmsize_t rawSize = TIFFRawStripSize(tif, 0);
    unsigned char* strip = rawSize > 0 ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(rawSize))) : nullptr;
    if (strip == nullptr) {
        TIFFClose(tif);
        return -3;
    }
    // Fetches the encoded bytes without decoding them; fewer than recorded counts as a failure.
    if (TIFFReadRawStrip(tif, 0, strip, rawSize) < rawSize) {
        std::free(strip);
        TIFFClose(tif);
        return -4;
    }
    // Closing discards the memory file, but strip is a separate allocation and outlives it.
    TIFFClose(tif);
    *outData = strip;
    *outLength = static_cast<int64_t>(rawSize);
    return 0;
}

} // extern "C"
