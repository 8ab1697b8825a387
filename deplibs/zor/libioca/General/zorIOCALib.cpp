// The IOCA library's exported interface: handles, iteration, bitmap decoding,
// RGB JPEG and the width search, with numbered return codes and their texts.
#include "zorIOCAInternal.h"
#include "zorImgRecords.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns a parsed image's tiles into one-bit bitmaps or a single JPEG, on behalf of callers who
// hold an opaque handle. A caller initializes a handle over its own bytes, reads the header, walks
// to a tile, reads that tile's data, decodes it and at last finalizes the handle. Parsing and the
// codecs are called from here; this code checks arguments, chooses the codec and builds the
// bitmap. The handle carries the iteration cursors, the mode and the trace, which is made current
// on entry to the traced calls. A bitmap is one calloc block, so its owner releases it with free.
_zorDIB::~_zorDIB()
{
    free(buffer);
}

extern "C" {

const char* zioca_getVersion(void)
{
    return "1.8";
}

// Most texts are fixed, but -21 and -23 to -25 ask the JPEG and CCITT code for its latest message,
// so fetch those before another decode can replace them. Numbers with no case, such as -12 and
// -28, give the default text.
const char* zioca_getErrorMessage(int code)
{
    switch (code) {
    case 0: return "";
    case -1: return "Object type is not an IOCA Image.";
    case -2: return "Invalid parameters passed to G31D decompression";
    case -3: return "Memory allocation failure";
    case -4: return "Invalid parameters passed to RL4 decompression.";
    case -5: return "TIFFClient open using memory stream failed.";
    case -6: return "Invalid parameters passed to IBM MMR decompression.";
    case -7: return "Invalid parameters passed to G4 decompression.";
    case -8: return "Reading beyond boundary from buffer";
    case -9: return "Invalid/Unknown compression type";
    case -10: return "Image Properties object is null";
    case -11: return "Tile TOC repeating group length invalid";
    case -13: return "Tile object is null";
    case -14: return "Band Image Data offset is null";
    case -15: return "IOCA handle passed is null";
    case -16: return "Tile handled passed is null";
    case -17: return "CMYK Band image data decompression not handled for G4/IBMMMR/NoCompression/RL4 compression types";
    case -18: return "Tile image data is null";
    case -19: return "Band count is invalid";
    case -20: return "IOCA compression type is not JPEG";
    case -21: return getLastJpegErrorMsg();
    case -22: return "No tiles available";
    case -23:
    case -24:
    case -25: return getLastCCITTErrorMsg();
    case -26: return "Decompression of G4 image data failed.";
    case -27: return "RL4 Decompression:Reading beyond boundary from buffer";
    case -29: return "Decompression of IBM MMR image data failed.";
    default: return "Unknown error";
    }
}

const char* zioca_getCompressionName(int compression)
{
    // Only the low byte counts, so a code that was sign-extended from one byte still matches: -125
    // & 0xFF is 131, which is JPEG.
    switch (compression & 0xFF) {
    case 1: return "IBM Modified Modified Read";
    case 3: return "Uncompressed";
    case 6: return "RL4 (Run Length 4)";
    case 8: return "ABIC (Bilevel Q-Coder)";
    case 10: return "Concatenated ABIC";
    case 11: return "OS/2 Color compression";
    case 13: return "TIFF LZW";
    case 32: return "Solid fill rectangle";
    case 128: return "G3 Modified Huffman";
    case 129: return "G3 Modified Read";
    case 130: return "G4 Modified Modified Read";
    case 131: return "JPEG";
    default: return "Unknown";
    }
}

const char* zioca_getColorSpaceName(int colorSpace)
{
    // Masked to the low byte like the compression code, so higher bits in the argument do not
    // affect the name.
    switch (colorSpace & 0xFF) {
    case 1: return "RGB color space";
    case 2: return "YCrCb color space";
    case 4: return "CMYK color space";
    case 8: return "CIELAB color space";
    case 18: return "YCbCr color space";
    default: return "Unknown color space";
    }
}

} // extern "C"

// Activates the handle's trace and records the function's name.
static void enter(_zorIOCA* handle, const char* name)
{
    // The trace must be made current first, because addFormattedToTrace takes no handle and writes
    // to whichever trace is set. Callers pair this with clearTrace before they return.
    setTrace(handle);
    addFormattedToTrace(1, "%s()", name);
}

// Logs and returns the code in one step, so an exported function can write "return
// nullHandle(name)". With no handle there is no trace to activate, hence no call to enter.
static int nullHandle(const char* name)
{
    addFormattedToTrace(1, "%s(): IOCA handle passed is null.", name);
    return ZIOCA_NULL_HANDLE;
}

static int nullTile(const char* name)
{
    addFormattedToTrace(1, "%s(): Tile handled passed is null.", name);
    return ZIOCA_NULL_TILE;
}

// ---- colour table and bitmap decoding -------------------------------------------

static const unsigned char kColorTable[16][4] = {
    {0, 0, 0, 0},       {255, 255, 255, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},
    {255, 0, 0, 0},     {0, 255, 255, 0},   {255, 255, 0, 0},   {255, 0, 255, 0},
    {192, 192, 192, 0}, {0, 0, 128, 0},     {0, 128, 0, 0},     {128, 0, 0, 0},
    {0, 128, 128, 0},   {128, 128, 0, 0},   {128, 0, 128, 0},   {128, 128, 128, 0},
};

// Returns a new array of four-byte entries that the caller must release with delete[]; size
// receives its length in bytes. One bit gives 2 entries and 8 bytes.
unsigned char* getColorTable(int bitCount, int* size)
{
    // Four bits or more stop at the 16 entries the constant table holds, which keeps the memcpy
    // within it. A negative count is taken as 0 and gives one entry.
    int entries = bitCount >= 4 ? 16 : 1 << (bitCount < 0 ? 0 : bitCount);
    *size = entries * 4;
    unsigned char* table = new unsigned char[*size];
    memcpy(table, kColorTable, static_cast<size_t>(*size));
    return table;
}

// Pixels per metre from an IOCA resolution of its unit base.
static int32_t pixelsPerMetre(uint8_t unitBase, uint16_t resolution)
{
    // Base 0 counts per ten inches: 2400 becomes 240 per inch, and 240 * 39.37 is cut to 9448 per
    // metre. The division is on integers, so a last digit is dropped before scaling.
    if (unitBase == 0)
        return static_cast<int32_t>((resolution / 10) * 39.37);
    // Base 1 counts per ten centimetres, and ten of those make a metre: 945 becomes 9450.
    if (unitBase == 1)
        return resolution * 10;
    return resolution;
}

// Decodes a tile's single band, or its mask, into a header, colour table and pixels laid out in
// one block. On success the caller owns the new _zorDIB; on failure result stays null and the
// block has been freed.
static int decodeBitmap(_zorIOCA* handle, _zorTile* tile, bool mask, _zorDIB** result)
{
    *result = nullptr;
    addFormattedToTrace(2, mask ? "decodeMaskData()" : "decodeData()");
    if (handle == nullptr)
        return ZIOCA_NULL_HANDLE;
    if (tile == nullptr)
        return ZIOCA_NULL_TILE;
    _zorImageProps* props = mask ? tile->maskProps : tile->props;
    // A missing mask is a normal case: the call succeeds with a null result, so callers must test
    // the pointer as well as the code.
    if (mask && props == nullptr) {
        addFormattedToTrace(2, "decodeMaskData(): Image has no mask data.");
        return ZIOCA_OK;
    }
    if (props == nullptr)
        return ZIOCA_NO_PROPS;
    int32_t bandCount = mask ? tile->maskBandCount : tile->bandCount;
    // Only band 0 is decoded below, so a tile split into several bands is refused rather than
    // shown by its first band alone.
    if (bandCount >= 2) {
        addFormattedToTrace(2,
                            mask ? "CMYK image mask data decompression not handled for G4/IBMMMR/NoCompression/RL4 "
                                   "compression types. Compression:\"%s\"(%d)."
                                 : "CMYK Band image data decompression not handled for G4/IBMMMR/NoCompression/RL4 "
                                   "compression types. Compression:\"%s\"(%d).",
                            zioca_getCompressionName(props->compression), props->compression);
        return ZIOCA_BANDS_NOT_HANDLED;
    }
    _zorImageData* band = mask ? tile->maskData[0] : tile->bandData[0];
    if (band == nullptr) {
        addFormattedToTrace(2, mask ? "Tile image mask data is null" : "Tile image data is null");
        return ZIOCA_NO_TILE_DATA;
    }
    // Codecs are screened before anything is allocated. This check also lets the default case of
    // the later switch stand for IBM MMR alone, so a codec added here needs its own case there.
    int compression = props->compression;
    if (compression != ZIOCA_COMP_IBM_MMR && compression != ZIOCA_COMP_NONE && compression != ZIOCA_COMP_RL4 &&
        compression != ZIOCA_COMP_G4_MMR) {
        addFormattedToTrace(2, "Deompression not implemeted for compression type \"%s\"(%d)",
                            zioca_getCompressionName(compression), compression);
        return ZIOCA_NOT_DECODED;
    }
    // The image uses actualWidth, the field zioca_getWidthFromData reports after its search, while
    // a mask uses the width as declared. A value of zero is refused below.
    uint64_t width = mask ? props->width : props->actualWidth;
    uint64_t height = props->height;
    // One bit per pixel, rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes.
    uint64_t rowBytes = (width + 7) / 8;
    // The bitmap header holds 32-bit sizes: refuse what cannot be described or
    // exceeds the library's cap, before allocating anything.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        rowBytes * height > ZIOCA_MAX_BITMAP_BYTES) {
        addFormattedToTrace(2, mask ? "Failed to allocate memory for decompressed image mask."
                                    : "Failed to allocate memory for decompressed image.");
        return ZIOCA_NO_MEMORY;
    }
    // Cannot overflow: the limits above hold rowBytes to 2^28 and height below 2^31, so the
    // product stays under 2^59. A 1700 by 2200 page has 213 bytes a row and 468600 in all.
    uint64_t imageSize = rowBytes * height;
    tagBITMAPINFOHEADER info;
    memset(&info, 0, sizeof info);
    info.biSize = 40;
    info.biWidth = static_cast<int32_t>(width);
    info.biHeight = static_cast<int32_t>(height);
    info.biPlanes = 0;
    info.biBitCount = 1;
    info.biCompression = 0;
    info.biSizeImage = static_cast<uint32_t>(imageSize);
    info.biXPelsPerMeter = pixelsPerMetre(props->unitBase, props->xResolution);
    info.biYPelsPerMeter = pixelsPerMetre(props->unitBase, props->yResolution);
    int tableSize = 0;
    unsigned char* table = getColorTable(1, &tableSize);
    // Zeroed memory matters, since input that ends early leaves the remaining pixels at 0 instead
    // of stray heap contents. For the 468600-byte page the block is 40 + 8 + 468600 = 468648
    // bytes.
    unsigned char* block = static_cast<unsigned char*>(calloc(1, 40 + tableSize + imageSize));
    if (block == nullptr) {
        delete[] table;
        addFormattedToTrace(2, mask ? "Failed to allocate memory for decompressed image mask."
                                    : "Failed to allocate memory for decompressed image.");
        return ZIOCA_NO_MEMORY;
    }
    memcpy(block + 40, table, static_cast<size_t>(tableSize));
    delete[] table;
    unsigned char* pixels = block + 40 + tableSize;
    int status = ZIOCA_OK;
    switch (compression) {
    case ZIOCA_COMP_NONE:
        addFormattedToTrace(2, "IOCA compression type: NO COMPRESSION");
        // Copies the smaller of the two sizes: surplus input is dropped, and short input leaves
        // zeroed rows at the end.
        memcpy(pixels, band->data, band->length < imageSize ? band->length : imageSize);
        break;
    case ZIOCA_COMP_RL4:
        addFormattedToTrace(2, "IOCA compression type: Run Length 4");
        // The decoder is given info, not the block, because the header bytes in the block are not
        // filled in until decoding has succeeded.
        status = decodeRL4(&info, band->data, static_cast<int64_t>(band->length), pixels);
        break;
    case ZIOCA_COMP_G4_MMR:
        addFormattedToTrace(2, "IOCA compression type: G4 Modified Modified Read");
        status = decodeG4(&info, 0, props->xResolution, props->yResolution, band->data,
                          static_cast<int64_t>(band->length), pixels);
        break;
    default: {
        addFormattedToTrace(2, "IOCA compression type: IBM MMR");
        uint64_t written = 0;
        int64_t rows = 0;
        int code = decodeIBMMMR(band->data, band->length, "IBMMMR", static_cast<uint32_t>(width),
                                static_cast<uint32_t>(height), 1, pixels, &written, handle->ignoreDecompError, &rows);
        // This decoder reports success as 1, unlike the other two, whose result is compared with
        // ZIOCA_OK, so its code has to be translated.
        if (code == 1) {
            status = ZIOCA_OK;
        } else if (handle->ignoreDecompError && rows >= 1 && static_cast<uint64_t>(rows) < height) {
            // With errors ignored, the rows decoded before the failure are kept by shrinking the
            // header. If 1500 of 2200 rows came out at 213 bytes each, the height becomes 1500 and
            // the size 319500; the block itself keeps its full allocation.
            info.biHeight = static_cast<int32_t>(rows);
            info.biSizeImage = static_cast<uint32_t>(rowBytes * static_cast<uint64_t>(rows));
            status = ZIOCA_OK;
        } else {
            status = code;
        }
        break;
    }
    }
    if (status != ZIOCA_OK) {
        free(block);
        return status;
    }
    // Written last because the MMR branch may have lowered the height and size in info.
    memcpy(block, &info, 40);
    _zorDIB* dib = new _zorDIB();
    // Both pointers name the same block; only buffer is freed by the destructor, so header must
    // not be released separately.
    dib->header = block;
    dib->buffer = block;
    *result = dib;
    return ZIOCA_OK;
}

// ---- exported functions --------------------------------------------------------

extern "C" {

// Creates the handle that zioca_finalize later destroys. The input is not copied, only its pointer
// is stored, so the bytes must stay valid while the handle is reading them. Nothing is parsed yet;
// that is left to zioca_readHeader.
int zioca_initialize(const unsigned char* data, uint64_t length, int traceOn, _zorIOCA** handle)
{
    if (handle == nullptr)
        return ZIOCA_NULL_HANDLE;
    _zorIOCA* ioca = new _zorIOCA();
    memset(ioca, 0, sizeof *ioca);
    ioca->data = new _zorImageData();
    ioca->data->data = const_cast<unsigned char*>(data);
    // Null data forces the length to 0, so a stated length can never describe bytes that are not
    // there.
    ioca->data->length = data != nullptr ? length : 0;
    ioca->mode = ZIOCA_MODE_NORMAL;
    // The list exists only when tracing is requested; otherwise traceList keeps the null left by
    // memset.
    if (traceOn != 0) {
        ioca->traceList = new _zorTraceList();
        ioca->traceList->head = nullptr;
        ioca->traceList->tail = nullptr;
        enter(ioca, "zioca_initialize");
    }
    clearTrace();
    *handle = ioca;
    return ZIOCA_OK;
}

void zioca_setIgnoreDecompError(_zorIOCA* handle, int flag)
{
    if (handle == nullptr) {
        nullHandle("zioca_setIgnoreDecompError");
        return;
    }
    enter(handle, "zioca_setIgnoreDecompError");
    // Any nonzero flag counts as on. It affects IBM MMR decoding in decodeBitmap, where a partly
    // decoded image can then be accepted.
    handle->ignoreDecompError = flag != 0;
}

int zioca_readHeader(_zorIOCA* handle)
{
    if (handle == nullptr)
        return nullHandle("zioca_readHeader");
    enter(handle, "zioca_readHeader");
    // The result is held in a local so that the trace can be cleared before returning, the pattern
    // the traced calls below follow too.
    int result = readHeader(handle);
    clearTrace();
    return result;
}

// Counts by walking the linked list and leaves currentContent alone, so it may be called in the
// middle of an iteration. With a null handle, count is not written.
int zioca_getImageContentCount(_zorIOCA* handle, int* count)
{
    if (handle == nullptr)
        return ZIOCA_NULL_HANDLE;
    int n = 0;
    for (_zorImageContent* content = handle->firstContent; content != nullptr; content = content->next)
        n++;
    *count = n;
    return ZIOCA_OK;
}

// Restarts the iteration by moving the cursor held in the handle, so two loops over one handle
// would disturb each other. An empty list gives a null content with ZIOCA_OK.
int zioca_getFirstImageContent(_zorIOCA* handle, _zorImageContent** content)
{
    if (handle == nullptr)
        return ZIOCA_NULL_HANDLE;
    handle->currentContent = handle->firstContent;
    *content = handle->currentContent;
    return ZIOCA_OK;
}

int zioca_getNextImageContent(_zorIOCA* handle, _zorImageContent** content)
{
    if (handle == nullptr)
        return ZIOCA_NULL_HANDLE;
    // Once past the last item the cursor stays null, and further calls keep returning null with
    // ZIOCA_OK. The end is therefore seen in the pointer, not in the return code.
    if (handle->currentContent != nullptr)
        handle->currentContent = handle->currentContent->next;
    *content = handle->currentContent;
    return ZIOCA_OK;
}

int zioca_getFirstTile(_zorIOCA* handle, _zorTile** tile)
{
    if (handle == nullptr)
        return nullHandle("zioca_getFirstTile");
    enter(handle, "zioca_getFirstTile");
    int result = getFirstTile(handle, tile);
    clearTrace();
    return result;
}

int zioca_getNextTile(_zorIOCA* handle, _zorTile** tile)
{
    if (handle == nullptr)
        return nullHandle("zioca_getNextTile");
    enter(handle, "zioca_getNextTile");
    int result = getNextTile(handle, tile);
    clearTrace();
    return result;
}

// Shared body of the two property getters. The pointer handed out still belongs to the tile, so
// callers must not free it. For a tile without a mask, the mask variant succeeds and yields null;
// on an error, props is left unwritten.
static int tileField(_zorIOCA* handle, _zorTile* tile, const char* name, bool mask, _zorImageProps** props)
{
    if (handle == nullptr)
        return nullHandle(name);
    enter(handle, name);
    int result = ZIOCA_OK;
    if (tile == nullptr)
        result = nullTile(name);
    else
        *props = mask ? tile->maskProps : tile->props;
    clearTrace();
    return result;
}

int zioca_getTileProperties(_zorIOCA* handle, _zorTile* tile, _zorImageProps** props)
{
    return tileField(handle, tile, "zioca_getTileProperties", false, props);
}

int zioca_getTileTMImageProperties(_zorIOCA* handle, _zorTile* tile, _zorImageProps** props)
{
    return tileField(handle, tile, "zioca_getTileTMImageProperties", true, props);
}

// Reads a tile's data or its mask's, under the function's name.
static int readTileData(_zorIOCA* handle, _zorTile* tile, const char* name, int (*read)(_zorIOCA*, _zorTile*))
{
    if (handle == nullptr)
        return nullHandle(name);
    enter(handle, name);
    // The null test comes before the reader is called, so the reader passed in is never given a
    // null tile.
    int result = tile == nullptr ? nullTile(name) : read(handle, tile);
    clearTrace();
    return result;
}

int zioca_readTileImageData(_zorIOCA* handle, _zorTile* tile)
{
    return readTileData(handle, tile, "zioca_readTileImageData", readTileImageData);
}

int zioca_readTileTMImageData(_zorIOCA* handle, _zorTile* tile)
{
    return readTileData(handle, tile, "zioca_readTileTMImageData", readTileTMImageData);
}

int zioca_decompress(_zorIOCA* handle, _zorTile* tile, _zorDIB** dib)
{
    // Cleared ahead of every check, so a caller that ignores the return code finds null rather
    // than an old pointer after a failure.
    if (dib != nullptr)
        *dib = nullptr;
    if (handle == nullptr)
        return nullHandle("zioca_decompress");
    enter(handle, "zioca_decompress");
    // Preset for the null-tile branch, which only logs; the other branch overwrites it with the
    // decoder's result.
    int result = ZIOCA_NULL_TILE;
    if (tile == nullptr) {
        nullTile("zioca_decompress");
    } else {
        result = decodeBitmap(handle, tile, false, dib);
        if (result != ZIOCA_OK)
            addFormattedToTrace(1, "decompress: decodeData() failed with return value (%d)", result);
    }
    clearTrace();
    return result;
}

// Works as zioca_decompress does, but on the mask. ZIOCA_OK with a null dib means that the tile
// has no mask.
int zioca_decompressMask(_zorIOCA* handle, _zorTile* tile, _zorDIB** dib)
{
    if (dib != nullptr)
        *dib = nullptr;
    if (handle == nullptr)
        return nullHandle("zioca_decompressMask");
    enter(handle, "zioca_decompressMask");
    int result = ZIOCA_NULL_TILE;
    if (tile == nullptr) {
        addFormattedToTrace(1, "zioca_decompressMask(): Tile handle passed is null.");
    } else {
        result = decodeBitmap(handle, tile, true, dib);
        if (result != ZIOCA_OK)
            addFormattedToTrace(1, "decompress: decodeMaskData() failed with return value (%d)", result);
    }
    clearTrace();
    return result;
}

// Merges four separately compressed JPEG bands into one RGB JPEG. The checks run from band count
// to band pointers to compression, and the first that fails decides the code; in those cases jpeg
// and length are not touched.
int zioca_getRGBJpeg(_zorIOCA* handle, _zorTile* tile, int resolution, int quality, unsigned char** jpeg,
                     uint64_t* length)
{
    if (handle == nullptr)
        return nullHandle("zioca_getRGBJpeg");
    enter(handle, "zioca_getRGBJpeg");
    int result = ZIOCA_OK;
    if (tile == nullptr) {
        result = nullTile("zioca_getRGBJpeg");
    } else if (tile->bandCount != 4) {
        addFormattedToTrace(2, "Band Count is not equal to 4.");
        result = ZIOCA_BAND_COUNT;
    } else if (!tile->bandData[0] || !tile->bandData[1] || !tile->bandData[2] || !tile->bandData[3]) {
        addFormattedToTrace(2, "Tile image data is null");
        result = ZIOCA_NO_TILE_DATA;
    } else if (tile->props == nullptr || tile->props->compression != ZIOCA_COMP_JPEG) {
        addFormattedToTrace(2, "IOCA Compression type is not JPEG");
        result = ZIOCA_NOT_JPEG;
    } else {
        _zorImageData** bands = tile->bandData;
        result = convertToRGBJpeg(resolution, quality, jpeg, length, bands[0]->data, bands[0]->length,
                                  bands[1]->data, bands[1]->length, bands[2]->data, bands[2]->length, bands[3]->data,
                                  bands[3]->length);
    }
    clearTrace();
    return result;
}

// Returns a width or, in the same value, an error code, so callers must tell the two apart; a null
// handle gives 0. It works on the handle's current tile, whose band data must be present for IBM
// MMR. Other compressions simply return the header width.
int64_t zioca_getWidthFromData(_zorIOCA* handle)
{
    if (handle == nullptr)
        return 0;
    enter(handle, "zioca_getWidthFromData");
    _zorTile* tile = handle->currentTile;
    if (tile == nullptr || tile->props == nullptr)
        return ZIOCA_NULL_TILE;
    // The mode marks the handle as searching while the codec runs and is set back to normal below,
    // so that later decodes do not run in search mode.
    handle->mode = ZIOCA_MODE_WIDTH_SEARCH;
    _zorImageProps* props = tile->props;
    uint64_t headerWidth = props->width;
    addFormattedToTrace(2, "HeaderWidth:%llu", (unsigned long long)headerWidth);
    // Rounds up to a multiple of 8 so that a row fills whole bytes: 1700 becomes 1707 / 8 * 8 =
    // 1704.
    uint64_t alignedWidth = (headerWidth + 7) / 8 * 8;
    int64_t answer = static_cast<int64_t>(headerWidth);
    if (props->compression == ZIOCA_COMP_IBM_MMR) {
        _zorImageData* band = tile->bandData[0];
        int code;
        if (band == nullptr)
            code = ZIOCA_NO_TILE_DATA;
        else if (alignedWidth > 0xFFFFFFFFull || props->height > 0xFFFFFFFFull)
            code = ZIOCA_MMR_PARAMS;
        else
            code = findImageWidthFromMMRData(handle, band->data, band->length, "IBMMMR",
                                             static_cast<uint32_t>(alignedWidth),
                                             static_cast<uint32_t>(props->height), 1);
        // A code of 1 only says that the search succeeded; the width itself is read from the
        // tile's properties. Any other code is returned in place of a width.
        answer = code == 1 ? static_cast<int64_t>(props->actualWidth) : code;
    }
    addFormattedToTrace(2, "ActualWidth:%llu", (unsigned long long)props->actualWidth);
    handle->mode = ZIOCA_MODE_NORMAL;
    return answer;
}

// Hands back the old handler so that a caller can restore it later. The slots start out null, so
// the first call on a new handle returns null.
static void* swapHandler(void** slot, void* handler)
{
    void* previous = *slot;
    *slot = handler;
    return previous;
}

// A null return can mean either a null handle or that no handler was set before.
void* zioca_setErrorHandler(_zorIOCA* handle, void* handler)
{
    return handle == nullptr ? nullptr : swapHandler(&handle->errorHandler, handler);
}

void* zioca_setWarningHandler(_zorIOCA* handle, void* handler)
{
    return handle == nullptr ? nullptr : swapHandler(&handle->warningHandler, handler);
}

void* zioca_setInfoHandler(_zorIOCA* handle, void* handler)
{
    return handle == nullptr ? nullptr : swapHandler(&handle->infoHandler, handler);
}

// Takes the address of the caller's handle so that it can be nulled at the end; a second call with
// the same variable then returns ZIOCA_OK at once.
int zioca_finalize(_zorIOCA** handle)
{
    if (handle == nullptr)
        return ZIOCA_NULL_HANDLE;
    _zorIOCA* ioca = *handle;
    if (ioca == nullptr)
        return ZIOCA_OK;
    // The current trace is dropped before its list is freed, so that no later message is written
    // to released memory. The handle goes last because the calls before it read its fields.
    clearTrace();
    freeImageContent(ioca->firstContent);
    freeTraceList(ioca->traceList);
    delete ioca->data;
    delete ioca;
    *handle = nullptr;
    return ZIOCA_OK;
}

} // extern "C"
