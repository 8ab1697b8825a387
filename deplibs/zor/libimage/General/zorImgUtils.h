// zorImgUtils: helpers of the image library shared by its codecs and callers.
#ifndef ZORIMGUTILS_H
#define ZORIMGUTILS_H

// Image encode types (compression or encoding of raster and image outputs).
enum ZORIMG_ENCODETYPE : int {
    ZORIMG_ENC_UNCOMPRESSED = 0,
    ZORIMG_ENC_HUFFMAN = 1,
    ZORIMG_ENC_G3 = 2,
    ZORIMG_ENC_G3_2D = 3,
    ZORIMG_ENC_G4 = 4,
    ZORIMG_ENC_TIFF_JPEG = 5,
    ZORIMG_ENC_LZW = 6,
    ZORIMG_ENC_PACKBITS = 7,
    ZORIMG_ENC_JPEG = 8,
    ZORIMG_ENC_BMP = 9,
    ZORIMG_ENC_PNG = 27,
    ZORIMG_ENC_GIF = 28,
    ZORIMG_ENC_PCX = 29,
    ZORIMG_ENC_BW = 33
};

// Interpolation filters, in the order of ZORIMG_IPM_Names.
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

// The filter names accepted in options, by value, then the end marker "End".
extern const char* const ZORIMG_IPM_Names[ZORIMG_IPM_LAST + 2];

class zorImgUtils {
public:
    // Image type numbers of the classifier.
    enum ImageType {
        IMG_TYPE_JPEG = 2,
        IMG_TYPE_TIFF = 3,
        IMG_TYPE_IOCA = 4,
        IMG_TYPE_DIB = 5,     // bare device-independent bitmap (BITMAPINFOHEADER first)
        IMG_TYPE_BMP = 6,
        IMG_TYPE_PNG = 10,
        IMG_TYPE_PCX = 12,
        IMG_TYPE_GIF = 13,
        IMG_TYPE_NONE = 14
    };

    // Classifies an image by its first bytes; only the first len bytes of
    // data are read. The first matching test in the order TIFF, JPEG, IOCA,
    // DIB, GIF, BMP, PCX, PNG decides; IMG_TYPE_NONE when none matches or
    // data is null.
    static int getImageType(const unsigned char* data, long len);

    // The filter's upper-case name ("MITCHELL"); the empty text for a value
    // outside the table.
    static const char* getFilterName(int filter);
    // The encode type's display name ("TIFF G4"); "Unhandled" for a value the
    // library does not know.
    static const char* getEncodeTypeName(int encodeType);
};

#endif
