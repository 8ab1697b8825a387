// zorImgMetaUtils: the EXIF information of a JPEG image, read from its APP1
// "Exif" segment (the first image directory and the EXIF directory), with
// the frame size, the comment and the start-of-frame marker.
#ifndef ZORIMGMETAUTILS_H
#define ZORIMGMETAUTILS_H

#include <cstdint>

struct _zil_exif {
    _zil_exif();
    ~_zil_exif();
    _zil_exif(const _zil_exif&) = delete;
    _zil_exif& operator=(const _zil_exif&) = delete;

    char ExifVersion[5];
    char Make[32];
    char Model[40];
    char DateTimeOriginal[20];
    bool ColorImage; // the frame has 3 components
    bool HasExif;
    bool FlashFired;
    int32_t ImageHeight; // from the frame header
    int32_t ImageWidth;
    int32_t Orientation; // 1 to 8, 0 when absent or out of range
    int32_t JpegProcess; // the start-of-frame marker
    int32_t LightSource;
    int32_t MeteringMode;
    int32_t ExposureProgram;
    int32_t ISOSpeedRatings;
    int32_t CompressedBitsPerPixel;
    float FocalLength;
    float ExposureTime;
    float FNumber;
    float SubjectDistance;
    float SensorWidth; // millimetres, from the focal-plane resolution
    float ExposureBiasValue;
    float FocalPlaneXResolution;
    float FocalPlaneYResolution;
    // The two units are factors: 1.0 inch, 0.3937008 cm, 0.03937008 mm,
    // 0.00003937008 micrometre, so XResolution / ResolutionUnit is in
    // pixels per inch.
    float FocalPlaneResolutionUnit;
    float XResolution;
    float YResolution;
    float ResolutionUnit;
    float BrightnessValue;
    unsigned char* Thumbnail; // owned; null without one
    uint32_t ThumbnailLength;
    char* Comment; // owned; the comment segment, else the EXIF user comment
};

class zorImgMetaUtils {
public:
    // A new record (owned by the caller), or null when the data is not a
    // JPEG image, has no EXIF segment or the segment is damaged. Every read
    // stays inside the bytes given.
    static _zil_exif* readEXIF(const unsigned char* data, unsigned int length);
    // The same for a file; null for a null or empty path or a file that
    // cannot be read. Type detection throws messages 18 and 7.
    static _zil_exif* readEXIF(const char* path);
};

#endif
