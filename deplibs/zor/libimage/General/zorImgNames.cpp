// Display names of the image library's enums and parameters, and the
// translation table of AFP names and comments.
#include "zorImgUtils.h"

// Entries are found by position, so their order must follow the filter values, and kFilterNames
// below must be changed along with this table. "End" is one slot more than that table has. Too
// many names do not compile, while too few leave null slots at the end, which nameIn replaces with
// its fallback.
const char* const ZORIMG_IPM_Names[ZORIMG_IPM_LAST + 2] = {
    "None",
    "Nearest Neighbour",
    "Bilinear",
    "Bspline",
    "Bicubic",
    "Bicubic2",
    "Lanczos",
    "Box",
    "Hermite",
    "Hamming",
    "Sinc",
    "Blackman",
    "Bessel",
    "Gaussian",
    "Quadratic",
    "Mitchell",
    "Catrom",
    "NearestPixel",
    "End",
};

namespace {

// The upper-case forms the options compare against.
const char* const kFilterNames[ZORIMG_IPM_LAST + 1] = {
    "NONE",
    "NEAREST_NEIGHBOUR",
    "BILINEAR",
    "BSPLINE",
    "BICUBIC",
    "BICUBIC2",
    "LANCZOS",
    "BOX",
    "HERMITE",
    "HAMMING",
    "SINC",
    "BLACKMAN",
    "BESSEL",
    "GAUSSIAN",
    "QUADRATIC",
    "MITCHELL",
    "CATROM",
    "NEARESTPIXEL",
};

// Fallback of the image type, encode type and compression lookups; photometric and colour space
// codes use the next one instead.
const char* const kUnhandled = "Unhandled";
const char* const kUnknown = "Unknown";
// Also stands inside kParameterNames for ids without a name, so a gap in the table and an id
// beyond its end give the same text.
const char* const kUnknownParameter = "Unknown parameter";

// Encode type names by value; null where a value has no encode type.
const char* const kEncodeTypeNames[ZORIMG_ENCODETYPE_UNKNOWN + 1] = {
    "TIFF UNCOMPRESSED",
    nullptr,
    "TIFF G3 1D",
    "TIFF G3 2D",
    "TIFF G4",
    "TIFF JPEG",
    "TIFF LZW",
    "TIFF PACKBITS",
    "JPEG",
    "BMP",
    "DIB",
    "CCITT G3",
    "CCITT G4",
    "ICOA",
    "IOCA IBM MMR",
    "IOCA UNCOMPRESSED",
    "ICOA RL4",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "IOCA TIFF LZW",
    "ICOA G3MH",
    "IOCA G3MR",
    "IOCA G4",
    "IOCA JPEG",
    "AFP OLY",
    "PNG",
    "GIF",
    "PCX",
    "Flate",
    "Unknown",
};

// Compression names by value; null where a value has none.
const char* const kCompressionNames[ZORIMG_COMPRESSION_JP2000 + 1] = {
    "Uncompressed",
    "G3 1D",
    "G3 2D",
    "G4",
    "IBM MMR",
    "IOCA RL4",
    "IOCA  ABIC",
    "IOCA  ABIC CONCAT",
    "IOCA  OS2 COLOR",
    "JPEG",
    "OLD JPEG",
    "LZW",
    "PACK BITS",
    "PNG",
    "RLE8",
    "GIF",
    "PCX",
    "BMP",
    "RLE4",
    nullptr,
    "CCITTRLE",
    "CCITTRLEW",
    "IT8CTPAD",
    "IT8LW",
    "IT8MP",
    "IT8BL",
    "PIXARFILM",
    "PIXARLOG",
    "DEFLATE",
    "ADOBE_DEFLATE",
    "THUNDERSCAN",
    "NEXT",
    "DCS",
    "JBIG",
    "SGILOG",
    "SGILOG24",
    "JP2000",
};

// Parameter names of the ids 0 to 37; the later ids have none.
const char* const kParameterNames[ZORIMG_PARAM_RESIZE_HEIGHT + 1] = {
    "DecodePaletteAsRGB",
    "FillOrder",
    "ColorSpace",
    "JPEGQuality",
    "XResolution",
    "YResolution",
    "SFIWith5A",
    "Write IOCA Image With Wrapper SFIs",
    kUnknownParameter,
    kUnknownParameter,
    "Creator",
    kUnknownParameter,
    kUnknownParameter,
    kUnknownParameter,
    kUnknownParameter,
    "Output Width",
    "Photometric information",
    "Output Height",
    "Byte Align Data",
    "Zlib Compression Level",
    "Zlib Compression Method",
    "Zlib Strategy",
    "Zlib Window Bits",
    "Zlib Mem Level",
    "DITHER Method",
    "Threshold value",
    "Skip Grayscaling for dither",
    "Swap RGB2BGR",
    "ConvertCMYKToRGB",
    "Ignore Decompression Error",
    "FlipImage",
    "Resize Filter",
    "Transparent",
    "Transparent Color Index",
    "Transparent Color",
    "Fill Data with Grayscale Value",
    "Resize Width",
    "Resize Height",
};

// Shared lookup for the tables above. Taking the array by reference lets the compiler supply its
// length N, so the bounds test follows each table when it grows; a plain pointer would not compile
// here.
template <size_t N> const char* nameIn(const char* const (&table)[N], int value, const char* otherwise)
{
    // The negative test must come before the cast, which would turn -1 into a huge index. A null
    // slot counts as no name: compression 18 gives "RLE4", while 19 is inside the table but null
    // and gives the fallback.
    if (value < 0 || static_cast<size_t>(value) >= N || table[value] == nullptr)
        return otherwise;
    return table[value];
}

} // namespace

// Bytes 00 to 7F as IBM code page 037, except line feed (15), "[" (AD),
// "]" (BD) and "^" (5F), the forms AFP names and comments use; 80 to FF
// have no translation.
const unsigned char zorImgUtils::toEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x15, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x5F, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// The texts returned by this and the following lookups are constants that live as long as the
// program; callers must not free them.
const char* zorImgUtils::getImageTypeName(ZORIMG_IMGTYPE type)
{
    switch (type) {
    case ZORIMG_IMGTYPE_JPEG: return "JPEG";
    case ZORIMG_IMGTYPE_TIFF: return "TIFF";
    case ZORIMG_IMGTYPE_IOCA: return "IOCA";
    case ZORIMG_IMGTYPE_DIB: return "DIB";
    case ZORIMG_IMGTYPE_BMP: return "BMP";
    case ZORIMG_IMGTYPE_RAW: return "Raw";
    case ZORIMG_IMGTYPE_PNG: return "PNG";
    case ZORIMG_IMGTYPE_PCX: return "PCX";
    case ZORIMG_IMGTYPE_GIF: return "GIF";
    default: return kUnhandled;
    }
}

// Takes a plain int, so a value outside the enum is allowed and gives "Unhandled", as do the null
// slots 1 and 17 to 20. The last slot is different: it has a name of its own, "Unknown".
const char* zorImgUtils::getEncodeTypeName(int type)
{
    return nameIn(kEncodeTypeNames, type, kUnhandled);
}

// The result is a display text, not a key: the spacing inside some names is uneven, so code should
// compare the numeric value instead.
const char* zorImgUtils::getCompressionName(int compression)
{
    return nameIn(kCompressionNames, compression, kUnhandled);
}

// The codes are those of the TIFF photometric tag. They are too sparse for a table, which would
// need 32846 slots to reach LOGLUV, so a switch is used. Code 7 lies between named ones but has no
// case and gives "Unknown".
const char* zorImgUtils::getPhotometricName(int photometric)
{
    switch (photometric) {
    case 0: return "White is Zero";
    case 1: return "Black is Zero";
    case 2: return "RGB";
    case 3: return "Palette";
    case 4: return "Mask";
    case 5: return "CMYK";
    case 6: return "YCbCr";
    case 8: return "CIELAB";
    case 9: return "ICCLAB";
    case 10: return "ITULAB";
    case 32844: return "LOGL";
    case 32845: return "LOGLUV";
    default: return kUnknown;
    }
}

// Uses the enum constants as cases, so renumbering the colour spaces does not disturb the names,
// unlike the tables read by position.
const char* zorImgUtils::getColorSpaceName(int colorSpace)
{
    switch (colorSpace) {
    case ZORIMG_COLORSPACE_GRAYSCALE: return "GrayScale";
    case ZORIMG_COLORSPACE_RGB: return "RGB";
    case ZORIMG_COLORSPACE_CMYK: return "CMYK";
    default: return kUnknown;
    }
}

// Gives the upper-case form: filter 1 is "NEAREST_NEIGHBOUR" here and "Nearest Neighbour" from
// getResizeFilterName. The two are not interchangeable in a comparison, since the underscore
// differs as well as the case.
const char* zorImgUtils::getFilterName(int filter)
{
    return nameIn(kFilterNames, filter, "");
}

// Reads the table that ends in "End", so the value one past the last name gives that text here,
// while getFilterName has no such slot.
const char* zorImgUtils::getResizeFilterName(int filter)
{
    return nameIn(ZORIMG_IPM_Names, filter, "");
}

// An unrecognised value gives the same "none" as an image without transparency would, so the text
// cannot be used to detect a bad type.
const char* zorImgUtils::getTransparencyName(int type)
{
    switch (type) {
    case ZORIMG_TRANSPARENCY_BINARY: return "Binary";
    case ZORIMG_TRANSPARENCY_ALPHA: return "Alpha";
    case ZORIMG_TRANSPARENCY_MASK: return "Mask";
    default: return "none";
    }
}

// Id 3 gives "JPEGQuality"; id 8, a filler in the table, and an id of 38 or more both give
// "Unknown parameter".
const char* zorImgUtils::getParameterName(int id)
{
    return nameIn(kParameterNames, id, kUnknownParameter);
}
