// zioca: the IOCA decoding library. It reads one IOCA image segment held in
// memory (Begin Segment to End Segment), lists its image contents, tiles and
// transparency masks, gathers their data, decodes bilevel data to one-bit
// bitmaps and re-encodes four-band CMYK JPEG data as one RGB JPEG. Plain
// functions over plain records; every function answers 0 or a negative code
// whose text zioca_getErrorMessage gives. Not re-entrant: one call at a time
// in the process.
#ifndef ZIOCA_H
#define ZIOCA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bytes and their length. The handle's record borrows the caller's bytes;
// a tile's band blocks are owned.
struct _zorImageData {
    uint64_t length;
    unsigned char* data;
};

// One value of a singly linked list of segment positions or lengths.
struct _zorOffsetNode {
    uint64_t value;
    struct _zorOffsetNode* next;
};

// The data segments of one band, in the order their fields came.
struct _zorImageDataoffset {
    uint32_t bandIndex;   // band number - 1
    uint64_t totalLength; // sum of the segment lengths
    int32_t segmentCount;
    struct _zorOffsetNode* segmentOffsets; // position of each segment in the handle's data
    struct _zorOffsetNode* segmentLengths;
    struct _zorOffsetNode* lastOffset;     // tails, so appending stays constant time
    struct _zorOffsetNode* lastLength;
};

// Parameters of an image, tile or mask.
struct _zorImageProps {
    uint8_t unitBase;       // 0 ten inches, 1 ten centimetres, other logical
    uint16_t xResolution;   // pixels per unit base
    uint16_t yResolution;
    uint64_t width;
    uint64_t height;
    uint8_t compression;    // 3 uncompressed by default
    uint8_t fillBitOrder;   // 0 most significant bit first, 1 least significant first
    uint8_t ideSize;        // bits per image data element
    uint8_t bandCount;
    uint8_t ideFlags;
    uint8_t colorSpace;
    uint8_t bitsPerComponent1;
    uint8_t bitsPerComponent2;
    uint8_t bitsPerComponent3;
    uint8_t bitsPerComponent4;
    int64_t xOffset;        // 2147483647: no position
    int64_t yOffset;
    uint8_t relativeResolution;
    uint8_t recordingAlgorithm;
    uint64_t actualWidth;   // the declared width, or the width found in IBM MMR data
};

// One tile; the tiles of a content form a list. A tile owns everything it
// points to, the following tile included.
struct _zorTile {
    struct _zorImageProps* props;
    struct _zorImageData* bandData[4];
    struct _zorImageDataoffset* bandOffsets[4];
    int32_t bandCount;
    bool dataRead;
    struct _zorImageProps* maskProps;
    struct _zorImageData* maskData[4];
    struct _zorImageDataoffset* maskOffsets[4];
    int32_t maskBandCount;
    bool maskRead;
    struct _zorTile* next;
};

// One Begin Image Content / End Image Content pair.
struct _zorImageContent {
    struct _zorTile* firstTile;
    uint32_t tileCount;
    bool hasTileToc;
    struct _zorImageContent* next;
};

struct _zorTraceNode {
    char* text; // malloc copy, already indented
    struct _zorTraceNode* next;
};

struct _zorTraceList {
    struct _zorTraceNode* head;
    struct _zorTraceNode* tail;
};

// The handle of one IOCA segment.
struct _zorIOCA {
    struct _zorImageData* data;
    struct _zorImageContent* firstContent;
    struct _zorImageContent* currentContent;
    struct _zorTile* currentTile;
    bool ignoreDecompError;
    struct _zorTraceList* traceList;
    void* errorHandler;
    void* warningHandler;
    void* infoHandler;
    uint32_t mode; // 20 normally, 19 while the width is searched in the data
};

// A one-bit bitmap: header and buffer point to one malloc block holding the
// 40-byte bitmap information header, a two-entry colour table (black, white)
// and the rows, top row first, (width + 7) / 8 bytes each, a set bit black.
struct _zorDIB {
    unsigned char* header;
    unsigned char* buffer;
#ifdef __cplusplus
    _zorDIB() : header(nullptr), buffer(nullptr) {}
    ~_zorDIB();
    _zorDIB(const _zorDIB&) = delete;
    _zorDIB& operator=(const _zorDIB&) = delete;
#endif
};

typedef struct _zorIOCA _zorIOCA;
typedef struct _zorDIB _zorDIB;

const char* zioca_getVersion(void);
const char* zioca_getErrorMessage(int code);
const char* zioca_getCompressionName(int compression);
const char* zioca_getColorSpaceName(int colorSpace);
int zioca_initialize(const unsigned char* data, uint64_t length, int traceOn, _zorIOCA** handle);
void zioca_setIgnoreDecompError(_zorIOCA* handle, int flag);
int zioca_readHeader(_zorIOCA* handle);
int zioca_getImageContentCount(_zorIOCA* handle, int* count);
int zioca_getFirstImageContent(_zorIOCA* handle, struct _zorImageContent** content);
int zioca_getNextImageContent(_zorIOCA* handle, struct _zorImageContent** content);
int zioca_getFirstTile(_zorIOCA* handle, struct _zorTile** tile);
int zioca_getNextTile(_zorIOCA* handle, struct _zorTile** tile);
int zioca_getTileProperties(_zorIOCA* handle, struct _zorTile* tile, struct _zorImageProps** props);
int zioca_getTileTMImageProperties(_zorIOCA* handle, struct _zorTile* tile, struct _zorImageProps** props);
int zioca_readTileImageData(_zorIOCA* handle, struct _zorTile* tile);
int zioca_readTileTMImageData(_zorIOCA* handle, struct _zorTile* tile);
int zioca_decompress(_zorIOCA* handle, struct _zorTile* tile, _zorDIB** dib);
int zioca_decompressMask(_zorIOCA* handle, struct _zorTile* tile, _zorDIB** dib);
int zioca_getRGBJpeg(_zorIOCA* handle, struct _zorTile* tile, int resolution, int quality, unsigned char** jpeg,
                     uint64_t* length);
int64_t zioca_getWidthFromData(_zorIOCA* handle);
void* zioca_setErrorHandler(_zorIOCA* handle, void* handler);
void* zioca_setWarningHandler(_zorIOCA* handle, void* handler);
void* zioca_setInfoHandler(_zorIOCA* handle, void* handler);
int zioca_finalize(_zorIOCA** handle);

#ifdef __cplusplus
}
#endif

#endif
