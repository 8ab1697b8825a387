// The image library's shared vocabulary: the image description, the bitmap,
// colour entries, parameter cells and the enums every codec and caller uses.
#ifndef ZORIMGRECORDS_H
#define ZORIMGRECORDS_H

#include <cstdint>

// Kinds of encoded image; what type detection gives.
enum ZORIMG_IMGTYPE : int {
    ZORIMG_IMGTYPE_JPEG = 2,
    ZORIMG_IMGTYPE_TIFF = 3,
    ZORIMG_IMGTYPE_IOCA = 4,
    ZORIMG_IMGTYPE_DIB = 5, // bitmap info header, colour table, pixels; no file header
    ZORIMG_IMGTYPE_BMP = 6,
    ZORIMG_IMGTYPE_RAW = 9, // pixel data described by a caller's _zorImgInfo
    ZORIMG_IMGTYPE_PNG = 10,
    ZORIMG_IMGTYPE_PCX = 12,
    ZORIMG_IMGTYPE_GIF = 13,
    ZORIMG_IMGTYPE_UNKNOWN = 14
};

// Encodings an encoder writes. The ZORIMG_ENC_* names are the option
// model's spellings of the same values.
enum ZORIMG_ENCODETYPE : int {
    ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED = 0,
    ZORIMG_ENCODETYPE_TIFF_G3_1D = 2,
    ZORIMG_ENCODETYPE_TIFF_G3_2D = 3,
    ZORIMG_ENCODETYPE_TIFF_G4 = 4,
    ZORIMG_ENCODETYPE_TIFF_JPEG = 5,
    ZORIMG_ENCODETYPE_TIFF_LZW = 6,
    ZORIMG_ENCODETYPE_TIFF_PACKBITS = 7,
    ZORIMG_ENCODETYPE_JPEG = 8,
    ZORIMG_ENCODETYPE_BMP = 9,
    ZORIMG_ENCODETYPE_DIB = 10,
    ZORIMG_ENCODETYPE_CCITT_G3 = 11,
    ZORIMG_ENCODETYPE_CCITT_G4 = 12,
    ZORIMG_ENCODETYPE_IOCA = 13,
    ZORIMG_ENCODETYPE_IOCA_IBM_MMR = 14,
    ZORIMG_ENCODETYPE_IOCA_UNCOMPRESSED = 15,
    ZORIMG_ENCODETYPE_IOCA_RL4 = 16,
    ZORIMG_ENCODETYPE_IOCA_TIFF_LZW = 21,
    ZORIMG_ENCODETYPE_IOCA_G3_MH = 22,
    ZORIMG_ENCODETYPE_IOCA_G3_MR = 23,
    ZORIMG_ENCODETYPE_IOCA_G4 = 24,
    ZORIMG_ENCODETYPE_IOCA_JPEG = 25,
    ZORIMG_ENCODETYPE_AFP_OVERLAY = 26,
    ZORIMG_ENCODETYPE_PNG = 27,
    ZORIMG_ENCODETYPE_GIF = 28,
    ZORIMG_ENCODETYPE_PCX = 29,
    ZORIMG_ENCODETYPE_FLATE = 30,
    ZORIMG_ENCODETYPE_UNKNOWN = 31,

    ZORIMG_ENC_UNCOMPRESSED = ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED,
    ZORIMG_ENC_G3 = ZORIMG_ENCODETYPE_TIFF_G3_1D,
    ZORIMG_ENC_G3_2D = ZORIMG_ENCODETYPE_TIFF_G3_2D,
    ZORIMG_ENC_G4 = ZORIMG_ENCODETYPE_TIFF_G4,
    ZORIMG_ENC_TIFF_JPEG = ZORIMG_ENCODETYPE_TIFF_JPEG,
    ZORIMG_ENC_LZW = ZORIMG_ENCODETYPE_TIFF_LZW,
    ZORIMG_ENC_PACKBITS = ZORIMG_ENCODETYPE_TIFF_PACKBITS,
    ZORIMG_ENC_JPEG = ZORIMG_ENCODETYPE_JPEG,
    ZORIMG_ENC_BMP = ZORIMG_ENCODETYPE_BMP,
    ZORIMG_ENC_PNG = ZORIMG_ENCODETYPE_PNG,
    ZORIMG_ENC_GIF = ZORIMG_ENCODETYPE_GIF,
    ZORIMG_ENC_PCX = ZORIMG_ENCODETYPE_PCX
};

enum ZORIMG_COMPRESSION : int {
    ZORIMG_COMPRESSION_UNCOMPRESSED = 0,
    ZORIMG_COMPRESSION_G3_1D = 1,
    ZORIMG_COMPRESSION_G3_2D = 2,
    ZORIMG_COMPRESSION_G4 = 3,
    ZORIMG_COMPRESSION_IBM_MMR = 4,
    ZORIMG_COMPRESSION_IOCA_RL4 = 5,
    ZORIMG_COMPRESSION_IOCA_ABIC = 6,
    ZORIMG_COMPRESSION_IOCA_ABIC_CONCAT = 7,
    ZORIMG_COMPRESSION_IOCA_OS2_COLOR = 8,
    ZORIMG_COMPRESSION_JPEG = 9,
    ZORIMG_COMPRESSION_OLD_JPEG = 10,
    ZORIMG_COMPRESSION_LZW = 11,
    ZORIMG_COMPRESSION_PACKBITS = 12,
    ZORIMG_COMPRESSION_PNG = 13,
    ZORIMG_COMPRESSION_RLE8 = 14,
    ZORIMG_COMPRESSION_GIF = 15,
    ZORIMG_COMPRESSION_PCX = 16,
    ZORIMG_COMPRESSION_BMP = 17,
    ZORIMG_COMPRESSION_RLE4 = 18,
    ZORIMG_COMPRESSION_CCITTRLE = 20,
    ZORIMG_COMPRESSION_CCITTRLEW = 21,
    ZORIMG_COMPRESSION_IT8CTPAD = 22,
    ZORIMG_COMPRESSION_IT8LW = 23,
    ZORIMG_COMPRESSION_IT8MP = 24,
    ZORIMG_COMPRESSION_IT8BL = 25,
    ZORIMG_COMPRESSION_PIXARFILM = 26,
    ZORIMG_COMPRESSION_PIXARLOG = 27,
    ZORIMG_COMPRESSION_DEFLATE = 28,
    ZORIMG_COMPRESSION_ADOBE_DEFLATE = 29,
    ZORIMG_COMPRESSION_THUNDERSCAN = 30,
    ZORIMG_COMPRESSION_NEXT = 31,
    ZORIMG_COMPRESSION_DCS = 32,
    ZORIMG_COMPRESSION_JBIG = 33,
    ZORIMG_COMPRESSION_SGILOG = 34,
    ZORIMG_COMPRESSION_SGILOG24 = 35,
    ZORIMG_COMPRESSION_JP2000 = 36
};

enum ZORIMG_COLORSPACE : int {
    ZORIMG_COLORSPACE_GRAYSCALE = 0,
    ZORIMG_COLORSPACE_RGB = 1,
    ZORIMG_COLORSPACE_CMYK = 2
};

// Resize and interpolation filters.
enum ZORIMG_IPM : int {
    ZORIMG_IPM_NONE = 0,
    ZORIMG_IPM_NEAREST_NEIGHBOUR = 1,
    ZORIMG_IPM_BILINEAR = 2,
    ZORIMG_IPM_BSPLINE = 3,
    ZORIMG_IPM_BICUBIC = 4,
    ZORIMG_IPM_BICUBIC2 = 5,
    ZORIMG_IPM_LANCZOS = 6,
    ZORIMG_IPM_BOX = 7,
    ZORIMG_IPM_HERMITE = 8,
    ZORIMG_IPM_HAMMING = 9,
    ZORIMG_IPM_SINC = 10,
    ZORIMG_IPM_BLACKMAN = 11,
    ZORIMG_IPM_BESSEL = 12,
    ZORIMG_IPM_GAUSSIAN = 13,
    ZORIMG_IPM_QUADRATIC = 14,
    ZORIMG_IPM_MITCHELL = 15,
    ZORIMG_IPM_CATROM = 16,
    ZORIMG_IPM_NEARESTPIXEL = 17,
    ZORIMG_IPM_LAST = ZORIMG_IPM_NEARESTPIXEL
};

// The resize filter names by value, then the end marker "End".
extern const char* const ZORIMG_IPM_Names[ZORIMG_IPM_LAST + 2];

enum ZORIMG_TRANSPARENCY_TYPE : int {
    ZORIMG_TRANSPARENCY_NONE = 0,
    ZORIMG_TRANSPARENCY_BINARY = 1, // one transparent colour or colour index
    ZORIMG_TRANSPARENCY_ALPHA = 2,  // associated alpha samples
    ZORIMG_TRANSPARENCY_MASK = 3    // other extra samples, or a separate mask
};

// Ids of the parameter cells; every parameter table has ZORIMG_PARAM_COUNT.
enum ZORIMG_PARAM : int {
    ZORIMG_PARAM_DECODE_PALETTE_AS_RGB = 0,
    ZORIMG_PARAM_FILL_ORDER = 1,
    ZORIMG_PARAM_COLOR_SPACE = 2,
    ZORIMG_PARAM_JPEG_QUALITY = 3,
    ZORIMG_PARAM_X_RESOLUTION = 4,
    ZORIMG_PARAM_Y_RESOLUTION = 5,
    ZORIMG_PARAM_SFI_WITH_5A = 6,
    ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS = 7,
    ZORIMG_PARAM_COPYRIGHT = 8,
    ZORIMG_PARAM_PRODUCER = 9,
    ZORIMG_PARAM_CREATOR = 10,
    ZORIMG_PARAM_KEYWORDS = 11,
    ZORIMG_PARAM_SUBJECT = 12,
    ZORIMG_PARAM_AUTHOR = 13,
    ZORIMG_PARAM_TITLE = 14,
    ZORIMG_PARAM_OUTPUT_WIDTH = 15,
    ZORIMG_PARAM_PHOTOMETRIC = 16,
    ZORIMG_PARAM_OUTPUT_HEIGHT = 17,
    ZORIMG_PARAM_BYTE_ALIGN_DATA = 18,
    ZORIMG_PARAM_ZLIB_COMPRESSION_LEVEL = 19,
    ZORIMG_PARAM_ZLIB_COMPRESSION_METHOD = 20,
    ZORIMG_PARAM_ZLIB_STRATEGY = 21,
    ZORIMG_PARAM_ZLIB_WINDOW_BITS = 22,
    ZORIMG_PARAM_ZLIB_MEM_LEVEL = 23,
    ZORIMG_PARAM_DITHER_METHOD = 24,
    ZORIMG_PARAM_THRESHOLD_VALUE = 25,
    ZORIMG_PARAM_SKIP_GRAYSCALING_FOR_DITHER = 26,
    ZORIMG_PARAM_SWAP_RGB2BGR = 27,
    ZORIMG_PARAM_CONVERT_CMYK_TO_RGB = 28,
    ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR = 29,
    ZORIMG_PARAM_FLIP_IMAGE = 30,
    ZORIMG_PARAM_RESIZE_FILTER = 31,
    ZORIMG_PARAM_TRANSPARENT = 32,
    ZORIMG_PARAM_TRANSPARENT_COLOR_INDEX = 33,
    ZORIMG_PARAM_TRANSPARENT_COLOR = 34,
    ZORIMG_PARAM_FILL_DATA_WITH_GRAYSCALE_VALUE = 35,
    ZORIMG_PARAM_RESIZE_WIDTH = 36,
    ZORIMG_PARAM_RESIZE_HEIGHT = 37,
    // Decode parameters of pass-through compressed data (_zorImgInfo).
    ZORIMG_PARAM_PREDICTOR = 38,
    ZORIMG_PARAM_COLUMNS = 39,
    ZORIMG_PARAM_ROWS = 40,
    ZORIMG_PARAM_COLORS = 41,
    ZORIMG_PARAM_BITS_PER_COMPONENT = 42,
    ZORIMG_PARAM_EARLY_CHANGE = 43,
    ZORIMG_PARAM_K = 44,
    ZORIMG_PARAM_END_OF_BLOCK = 45,
    ZORIMG_PARAM_END_OF_LINE = 46,
    ZORIMG_PARAM_ENCODED_BYTE_ALIGN = 47,
    ZORIMG_PARAM_BLACK_IS_1 = 48,
    ZORIMG_PARAM_COLOR_TRANSFORM = 49,
    ZORIMG_PARAM_RESERVED_50 = 50,
    ZORIMG_PARAM_COUNT = 51
};

// One colour-table entry.
struct _zorRGBQuad {
    unsigned char Blue;
    unsigned char Green;
    unsigned char Red;
    unsigned char Reserved;
};

// One 24-bit pixel.
struct _zorRGBTRIPLE {
    unsigned char Blue;
    unsigned char Green;
    unsigned char Red;
};

// The 40-byte Windows bitmap information header.
#pragma pack(push, 2)
struct tagBITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(tagBITMAPINFOHEADER) == 40, "bitmap info header is 40 bytes");

// One parameter cell of 1,024 bytes; every member starts at its first byte.
union zorImgParamValue {
    unsigned char ByteValue;
    int32_t IntValue;
    int64_t LongValue;
    float FloatValue;
    void* VoidPointerValue;
    char StringValue[1024]; // at most 1,023 characters and the zero byte
};
static_assert(sizeof(zorImgParamValue) == 1024, "parameter cell is 1,024 bytes");

// The description of one image, tile, segment or mask. Plain data: it owns
// nothing and is copied as a whole.
struct _zorImgInfo {
    _zorImgInfo();

    ZORIMG_IMGTYPE Type;
    int32_t Width;
    int32_t Height;
    ZORIMG_COMPRESSION Compression;
    int32_t BitsPerPixel;
    int32_t BitsPerSample;
    int32_t SamplesPerPixel; // colour samples; extra (alpha) samples not counted
    int32_t BandCount;
    int32_t XResolution;     // pixels per inch
    int32_t YResolution;
    int32_t ColorCount;
    int32_t Photometric;     // TIFF photometric interpretation
    int32_t FillOrder;       // 1 most significant bit first, 2 least
    int32_t RelativeResolution; // 1 same as the image, any other value half
    int32_t StripCount;
    int32_t Predictor;       // -1 when none was given
    int64_t TileHorizontalOffset; // -1 when not a tile
    int64_t TileVerticalOffset;
    bool DataPadded;         // Group 3 rows end on a byte boundary
    bool Tiled;
    int32_t TileCount;
    int32_t TileWidth;
    int32_t TileHeight;
    int32_t TileAcross;
    int32_t TileDown;
    int32_t EdgeTileWidth;
    int32_t EdgeTileHeight;
    bool Transparent;
    ZORIMG_TRANSPARENCY_TYPE TransparencyType;
    _zorRGBQuad TransparentColor;
    int64_t TransparentColorIndex; // -1 none
    int32_t Orientation;     // TIFF orientation 1 to 8; 0 when not read
    int32_t ExtraSamples;
    int32_t UnspecifiedExtraSamples;
    int32_t ExtraSampleBits;
    int32_t AlphaBitsPerPixel;
    bool AssociatedAlpha;
    zorImgParamValue DecodeParms[ZORIMG_PARAM_COUNT];

    // Copies the cell into DecodeParms for the decode parameter ids 38 to
    // 50; other ids are ignored.
    void addDecodeParm(ZORIMG_PARAM id, zorImgParamValue& value);
    // The cell of a decode parameter id, or null for another id or a cell
    // whose first 8 bytes are zero (a value 0 reads back as absent).
    zorImgParamValue* getDecodeParm(ZORIMG_PARAM id);
};

// A bitmap in one owned block: header, colour table, pixel rows. Rows are
// stored top row first and padded to a whole byte only.
struct _zorImgDIB {
    _zorImgDIB();
    ~_zorImgDIB();
    _zorImgDIB(const _zorImgDIB&) = delete;
    _zorImgDIB& operator=(const _zorImgDIB&) = delete;

    unsigned char* Buffer;       // owned (array)
    tagBITMAPINFOHEADER* Header; // Buffer
    _zorRGBQuad* ColorTable;     // Buffer + biSize; equals Bits without a table
    unsigned char* Bits;         // Buffer + biSize + 4 x colours
};

#endif
