// The IOCA library's inner operations, shared by its modules and reached by
// the image library's IOCA decoder and band handlers. Not exported.
#ifndef ZORIOCAINTERNAL_H
#define ZORIOCAINTERNAL_H

#include "zioca.h"

#include <cstddef>
#include <cstdint>

struct tagBITMAPINFOHEADER;

// Return codes of the library.
enum {
    ZIOCA_OK = 0,
    ZIOCA_NOT_IOCA = -1,
    ZIOCA_G31D_PARAMS = -2,
    ZIOCA_NO_MEMORY = -3,
    ZIOCA_RL4_PARAMS = -4,
    ZIOCA_TIFF_OPEN = -5,
    ZIOCA_MMR_PARAMS = -6,
    ZIOCA_G4_PARAMS = -7,
    ZIOCA_BEYOND_BUFFER = -8,
    ZIOCA_UNKNOWN_COMPRESSION = -9,
    ZIOCA_NO_PROPS = -10,
    ZIOCA_TILE_TOC_LENGTH = -11,
    ZIOCA_NO_CONTENT = -12,
    ZIOCA_NO_TILE = -13,
    ZIOCA_NO_BAND_OFFSET = -14,
    ZIOCA_NULL_HANDLE = -15,
    ZIOCA_NULL_TILE = -16,
    ZIOCA_BANDS_NOT_HANDLED = -17,
    ZIOCA_NO_TILE_DATA = -18,
    ZIOCA_BAND_COUNT = -19,
    ZIOCA_NOT_JPEG = -20,
    ZIOCA_JPEG_FAILED = -21,
    ZIOCA_NO_TILES = -22,
    ZIOCA_CCITT_BAD_CODE = -23,
    ZIOCA_CCITT_UNCOMPRESSED = -24,
    ZIOCA_CCITT_ROW_RANGE = -25,
    ZIOCA_G4_FAILED = -26,
    ZIOCA_RL4_BEYOND_BUFFER = -27,
    ZIOCA_NOT_DECODED = -28,
    ZIOCA_MMR_FAILED = -29
};

enum { ZIOCA_MODE_NORMAL = 20, ZIOCA_MODE_WIDTH_SEARCH = 19 };

// IOCA compression identifiers the decoding tells apart.
enum {
    ZIOCA_COMP_IBM_MMR = 1,
    ZIOCA_COMP_NONE = 3,
    ZIOCA_COMP_RL4 = 6,
    ZIOCA_COMP_G3_MH = 128,
    ZIOCA_COMP_G4_MMR = 130,
    ZIOCA_COMP_JPEG = 131
};

// The largest bitmap the library allocates, in bytes; larger declared sizes
// are refused before any allocation.
const uint64_t ZIOCA_MAX_BITMAP_BYTES = 256ull * 1024 * 1024;

// Trace.
void setTrace(_zorIOCA* handle);
void clearTrace();
bool isTraceOn();
void setTraceIndent(int level);
void addMessageToTrace(const char* text);
void addFormattedToTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void freeTraceList(_zorTraceList* list);

// Parser and records.
_zorImageProps* newImageProps();
void freeTile(_zorTile* tile);
void freeImageContent(_zorImageContent* content);
int readHeader(_zorIOCA* handle);
int getFirstTile(_zorIOCA* handle, _zorTile** tile);
int getNextTile(_zorIOCA* handle, _zorTile** tile);
int readTileImageData(_zorIOCA* handle, _zorTile* tile);
int readTileTMImageData(_zorIOCA* handle, _zorTile* tile);
unsigned char reverseByte(unsigned char value);

// Colour table of 2^bitCount entries (new[]), its size in bytes in size.
unsigned char* getColorTable(int bitCount, int* size);

// CCITT decoding (IBM MMR, G4 MMR, G3 MH). fillOrder 2: least significant
// bit first, else most significant first.
int decodeIBMMMR(const unsigned char* data, uint64_t length, const char* name, uint32_t width, uint32_t height,
                 int fillOrder, unsigned char* output, uint64_t* bytesWritten, bool ignoreErrors,
                 int64_t* rowsDecoded);
int decodeG4MMR(const unsigned char* data, uint64_t length, const char* name, uint32_t width, uint32_t height,
                int fillOrder, unsigned char* output, uint64_t* bytesWritten);
int decodeG31D(const unsigned char* data, uint64_t length, const char* name, uint32_t width, uint32_t height,
               int fillOrder, unsigned char* output, uint64_t* bytesWritten);
int findImageWidthFromMMRData(_zorIOCA* handle, const unsigned char* data, uint64_t length, const char* name,
                              uint32_t width, uint32_t height, int fillOrder);
const char* getLastCCITTErrorMsg();

// What the padded-data test reports while it reads: a row of the wrong
// length, data that ended inside a row, a bad code word (row, position).
struct zorCCITTPaddedHooks {
    void* context;
    void (*badLength)(void* context, const char* module, uint32_t row, uint32_t decoded, uint32_t expected);
    void (*prematureEOF)(void* context, const char* module, uint32_t row, uint32_t position);
    void (*badCode)(void* context, const char* module, uint32_t row, uint32_t position);
};
// Whether Group 3 data is padded: 1 when an end-of-line code that row 0's
// decoding had not come to leads into row 1 (or, for a one-row image, bytes
// follow row 0), 0 when row 0's own end-of-line leads straight into row 1,
// -1 when it cannot tell (the data ends first). strip1 is the next strip
// when row 1 opens it, else null.
int ccittDataPadded(const unsigned char* strip0, uint64_t length0, const unsigned char* strip1, uint64_t length1,
                    uint32_t width, uint32_t imageLength, int fillOrder, bool twoDimensional,
                    const zorCCITTPaddedHooks* hooks);

// RL4 decoding into a zeroed pixel area of ((width + 7) / 8) x height bytes.
int decodeRL4(const tagBITMAPINFOHEADER* header, const unsigned char* data, int64_t length, unsigned char* pixels);

// Colour, JPEG and TIFF helpers.
void cmyk2rgb(int c, int m, int y, int k, unsigned char* r, unsigned char* g, unsigned char* b);
int convertToRGBJpeg(int density, int quality, unsigned char** output, uint64_t* outputLength,
                     const unsigned char* cyan, uint64_t cyanLength, const unsigned char* magenta,
                     uint64_t magentaLength, const unsigned char* yellow, uint64_t yellowLength,
                     const unsigned char* black, uint64_t blackLength);
const char* getLastJpegErrorMsg();
int decodeG4(const tagBITMAPINFOHEADER* header, int lsbFirst, int xResolution, int yResolution,
             const unsigned char* data, int64_t length, unsigned char* pixels);
// The 194-byte synthetic TIFF header that decodeG4 puts before the data.
void prepareTiff(const tagBITMAPINFOHEADER* header, uint8_t compression, uint8_t fillOrder, int xResolution,
                 int yResolution, const unsigned char* data, int64_t length);
const unsigned char* getTiffHeader();
enum { ZIOCA_TIFF_HEADER_SIZE = 194 };

#endif
