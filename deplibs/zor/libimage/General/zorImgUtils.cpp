// zorImgUtils: image classification by signature bytes.
#include "zorImgUtils.h"

#include <cstring>

int zorImgUtils::getImageType(const unsigned char* data, long len)
{
    if (data == nullptr || len <= 0)
        return IMG_TYPE_NONE;

    // TIFF: byte-order mark "MM" or "II" followed by the version 42.
    if (len > 3 && (memcmp(data, "\x4D\x4D\x00\x2A", 4) == 0 || memcmp(data, "\x49\x49\x2A\x00", 4) == 0))
        return IMG_TYPE_TIFF;
    // JPEG: start-of-image marker followed by the next marker's 0xFF.
    if (len > 2 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return IMG_TYPE_JPEG;
    // IOCA: Begin Segment (0x70) with a name of at most 4 bytes, then the
    // Begin Image Content (91 01 FF).
    if (len > 4 && data[0] == 0x70 && data[1] <= 4) {
        long at = static_cast<long>(data[1]) + 2;
        if (at + 3 <= len && data[at] == 0x91 && data[at + 1] == 0x01 && data[at + 2] == 0xFF)
            return IMG_TYPE_IOCA;
    }
    // Bare DIB: a BITMAPINFOHEADER, whose first little-endian 32-bit field
    // is its own size, 40.
    if (len >= 40 && data[0] == 40 && data[1] == 0 && data[2] == 0 && data[3] == 0)
        return IMG_TYPE_DIB;
    // GIF: "GIF87a" or "GIF89a"; the four characters are enough.
    if (len > 3 && memcmp(data, "GIF8", 4) == 0)
        return IMG_TYPE_GIF;
    // BMP: the file header's type field of the Windows and OS/2 forms.
    if (len > 13 && (memcmp(data, "BM", 2) == 0 || memcmp(data, "PT", 2) == 0 || memcmp(data, "IC", 2) == 0))
        return IMG_TYPE_BMP;
    // PCX: the ZSoft manufacturer byte.
    if (data[0] == 0x0A)
        return IMG_TYPE_PCX;
    // PNG: the eight-byte signature; the letters are accepted in either case.
    if (len > 7 && data[0] == 0x89 && (data[1] == 'P' || data[1] == 'p') && (data[2] == 'N' || data[2] == 'n') &&
        (data[3] == 'G' || data[3] == 'g') && data[4] == 0x0D && data[5] == 0x0A && data[6] == 0x1A &&
        data[7] == 0x0A)
        return IMG_TYPE_PNG;
    return IMG_TYPE_NONE;
}

// ---------------------------------------------------------------------------
// Filter and encode type names
// ---------------------------------------------------------------------------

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

} // namespace

const char* zorImgUtils::getFilterName(int filter)
{
    if (filter < 0 || filter > ZORIMG_IPM_LAST)
        return "";
    return kFilterNames[filter];
}

const char* zorImgUtils::getEncodeTypeName(int encodeType)
{
    switch (encodeType) {
    case ZORIMG_ENC_UNCOMPRESSED: return "TIFF UNCOMPRESSED";
    case ZORIMG_ENC_HUFFMAN: return "TIFF HUFFMAN";
    case ZORIMG_ENC_G3: return "TIFF G3 1D";
    case ZORIMG_ENC_G3_2D: return "TIFF G3 2D";
    case ZORIMG_ENC_G4: return "TIFF G4";
    case ZORIMG_ENC_TIFF_JPEG: return "TIFF JPEG";
    case ZORIMG_ENC_LZW: return "TIFF LZW";
    case ZORIMG_ENC_PACKBITS: return "TIFF PACKBITS";
    case ZORIMG_ENC_JPEG: return "JPEG";
    case ZORIMG_ENC_BMP: return "BMP";
    case ZORIMG_ENC_PNG: return "PNG";
    case ZORIMG_ENC_GIF: return "GIF";
    case ZORIMG_ENC_PCX: return "PCX";
    case ZORIMG_ENC_BW: return "BW";
    default: return "Unhandled";
    }
}
