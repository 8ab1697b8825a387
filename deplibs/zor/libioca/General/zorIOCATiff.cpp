// G4 MMR decoding through the TIFF library: the data is presented as a
// one-strip TIFF file in memory, a fixed 194-byte header followed by the data.
#include "zorIOCAInternal.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <tiffio.h>

#include "zorTIFFAdditions.h"

// Little-endian header of 13 directory entries. Width and height are SHORT
// entries unless their value needs 32 bits; the resolutions are per ten
// units, hence the denominator 10, and there is no ResolutionUnit (inches).
static const unsigned char kTiffTemplate[ZIOCA_TIFF_HEADER_SIZE] = {
    'I', 'I', 42, 0, 8, 0, 0, 0,
    13, 0,
    0xFF, 0x00, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,          // 255 SubfileType
    0x00, 0x01, 3, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0,    // 256 ImageWidth
    0x01, 0x01, 3, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0,    // 257 ImageLength
    0x02, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,          // 258 BitsPerSample
    0x03, 0x01, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0,          // 259 Compression
    0x06, 0x01, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0,          // 262 Photometric: white is zero
    0x0A, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,          // 266 FillOrder
    0x11, 0x01, 4, 0, 1, 0, 0, 0, 194, 0, 0, 0,        // 273 StripOffsets
    0x15, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,          // 277 SamplesPerPixel
    0x16, 0x01, 4, 0, 1, 0, 0, 0, 0x72, 0x06, 0, 0,    // 278 RowsPerStrip
    0x17, 0x01, 4, 0, 1, 0, 0, 0, 174, 0, 0, 0,        // 279 StripByteCounts
    0x1A, 0x01, 5, 0, 1, 0, 0, 0, 178, 0, 0, 0,        // 282 XResolution
    0x1B, 0x01, 5, 0, 1, 0, 0, 0, 186, 0, 0, 0,        // 283 YResolution
    0, 0, 0, 0,                                        // no next directory
    0xC2, 0, 0, 0, 0, 0, 0, 0,
    0xB8, 0x0B, 0, 0, 10, 0, 0, 0,                     // XResolution 3000 / 10
    0xB8, 0x0B, 0, 0, 10, 0, 0, 0,                     // YResolution 3000 / 10
};

// The file in memory belongs to the calling thread: decoders running side
// by side each read their own.
static thread_local unsigned char TIFF_HEADER[ZIOCA_TIFF_HEADER_SIZE];
static thread_local const unsigned char* pbyCompressedData = nullptr;
static thread_local int64_t lCompressedDataSize = 0;
static thread_local int64_t lPointer = 0;
static thread_local bool bDataSetUp = false;

static void put16(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

static void put32(unsigned char* at, uint32_t value)
{
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

// A SHORT entry, or a LONG one for values above 65,535.
static void putDimension(unsigned char* entry, uint32_t value)
{
    if (value > 0xFFFF) {
        put16(entry + 2, 4);
        put32(entry + 8, value);
    } else {
        put16(entry + 2, 3);
        put32(entry + 8, value);
    }
}

const unsigned char* getTiffHeader()
{
    return TIFF_HEADER;
}

void prepareTiff(const tagBITMAPINFOHEADER* header, uint8_t compression, uint8_t fillOrder, int xResolution,
                 int yResolution, const unsigned char* data, int64_t length)
{
    memcpy(TIFF_HEADER, kTiffTemplate, sizeof TIFF_HEADER);
    uint32_t width = static_cast<uint32_t>(header->biWidth);
    uint32_t height = static_cast<uint32_t>(header->biHeight);
    putDimension(TIFF_HEADER + 22, width);
    putDimension(TIFF_HEADER + 34, height);
    TIFF_HEADER[66] = compression;
    TIFF_HEADER[90] = fillOrder;
    put32(TIFF_HEADER + 126, height);
    put32(TIFF_HEADER + 138, static_cast<uint32_t>(length));
    put32(TIFF_HEADER + 178, static_cast<uint32_t>(xResolution) & 0xFFFF);
    put32(TIFF_HEADER + 186, static_cast<uint32_t>(yResolution) & 0xFFFF);
    pbyCompressedData = data;
    lCompressedDataSize = length;
    lPointer = 0;
    bDataSetUp = true;
    if (isTraceOn()) {
        // The trace run leaves the file for inspection in its debug folder.
        std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath("ioca.tif"));
        FILE* file = path ? fopen(path.get(), "wb") : nullptr;
        if (file != nullptr) {
            fwrite(TIFF_HEADER, 1, sizeof TIFF_HEADER, file);
            if (length > 0)
                fwrite(data, 1, static_cast<size_t>(length), file);
            fclose(file);
        }
    }
}

static tmsize_t MemReadProc(thandle_t, void* buffer, tmsize_t count)
{
    if (!bDataSetUp || count <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    tmsize_t copied = 0;
    const int64_t fileSize = lCompressedDataSize + ZIOCA_TIFF_HEADER_SIZE;
    while (copied < count && lPointer >= 0 && lPointer < fileSize) {
        if (lPointer < ZIOCA_TIFF_HEADER_SIZE) {
            int64_t n = ZIOCA_TIFF_HEADER_SIZE - lPointer;
            if (n > count - copied)
                n = count - copied;
            memcpy(out + copied, TIFF_HEADER + lPointer, static_cast<size_t>(n));
            copied += n;
            lPointer += n;
        } else {
            int64_t n = fileSize - lPointer;
            if (n > count - copied)
                n = count - copied;
            memcpy(out + copied, pbyCompressedData + (lPointer - ZIOCA_TIFF_HEADER_SIZE), static_cast<size_t>(n));
            copied += n;
            lPointer += n;
        }
    }
    return copied;
}

static toff_t MemSeekProc(thandle_t, toff_t offset, int whence)
{
    if (whence == SEEK_CUR)
        lPointer += static_cast<int64_t>(offset);
    else if (whence == SEEK_END)
        lPointer = lCompressedDataSize + ZIOCA_TIFF_HEADER_SIZE - static_cast<int64_t>(offset);
    else
        lPointer = static_cast<int64_t>(offset);
    return static_cast<toff_t>(lPointer);
}

static tmsize_t DummyWriteProc(thandle_t, void*, tmsize_t count)
{
    return count;
}

static int MemCloseProc(thandle_t)
{
    lPointer = 0;
    bDataSetUp = false;
    return 0;
}

static toff_t MemSizeProc(thandle_t)
{
    return static_cast<toff_t>(lCompressedDataSize + ZIOCA_TIFF_HEADER_SIZE);
}

static int MemMapFileProc(thandle_t, void**, toff_t*)
{
    return 0;
}

static void MemUnmapFileProc(thandle_t, void*, toff_t) {}

// The TIFF library's messages about the handle are dropped (they would go
// to stderr); the return codes carry the failure here.
static int silentHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

static const zorTIFFHandlers silentHandlers = {silentHandler, silentHandler, nullptr, nullptr, nullptr};

int decodeG4(const tagBITMAPINFOHEADER* header, int lsbFirst, int xResolution, int yResolution,
             const unsigned char* data, int64_t length, unsigned char* pixels)
{
    prepareTiff(header, 4, lsbFirst ? 2 : 1, xResolution, yResolution, data, length);
    TIFF* tif = zorTIFFClientOpen("(zorMemoryInput)", "r", reinterpret_cast<thandle_t>(-1), MemReadProc,
                                  DummyWriteProc, MemSeekProc, MemCloseProc, MemSizeProc, MemMapFileProc,
                                  MemUnmapFileProc, &silentHandlers);
    int result = ZIOCA_OK;
    if (tif == nullptr) {
        addFormattedToTrace(2, "zorG4Decoder:decodeG4() TIFFClient open using memory stream failed.");
        bDataSetUp = false;
        result = ZIOCA_TIFF_OPEN;
    } else {
        tmsize_t size = static_cast<tmsize_t>(header->biSizeImage);
        if (TIFFReadEncodedStrip(tif, 0, pixels, size) == -1) {
            addFormattedToTrace(2, "zorG4Decoder:decodeG4() Decompression G4 image data failed.");
            result = ZIOCA_G4_FAILED;
        }
        TIFFClose(tif);
    }
    return result;
}
