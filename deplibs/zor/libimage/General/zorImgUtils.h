// zorImgUtils: helpers of the image library shared by its codecs and callers.
#ifndef ZORIMGUTILS_H
#define ZORIMGUTILS_H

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
};

#endif
