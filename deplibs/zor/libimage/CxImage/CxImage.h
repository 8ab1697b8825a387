// CxImage: the image library's imaging kit. An image of 1, 4, 8 or 24 bits
// per pixel held as one device-independent block: the 40-byte header, the
// palette (blue, green, red, reserved) and the rows, bottom row first, each
// padded to 4 bytes. Beside it an optional alpha plane, a transparent
// palette index or colour, resolutions and the frame of a multi-frame file.
//
// Formats are chosen by a numeric id (CxImage::FORMAT_*): BMP, PCX and the
// bare DIB block are read by our own code, GIF by giflib, PNG by libpng and
// JPEG by libjpeg. A reader refuses bad data by throwing a text, which
// Decode catches and keeps as the last error; nothing but a false result
// leaves the kit. Library errors are caught at the library's own boundary.
#ifndef CXIMAGE_H
#define CXIMAGE_H

#include <cstdint>
#include <vector>

#include "zorImgRecords.h"

class CxFile;

// Methods of Resample2 and Rotate2.
enum CxInterpolationMethod : int {
    IM_NEAREST_NEIGHBOUR = 1,
    IM_BILINEAR = 2,
    IM_BSPLINE = 3,
    IM_BICUBIC = 4,
    IM_BICUBIC2 = 5,
    IM_LANCZOS = 6,
    IM_BOX = 7,
    IM_HERMITE = 8,
    IM_HAMMING = 9,
    IM_SINC = 10,
    IM_BLACKMAN = 11,
    IM_BESSEL = 12,
    IM_GAUSSIAN = 13,
    IM_QUADRATIC = 14,
    IM_MITCHELL = 15,
    IM_CATROM = 16
};

// What a resampler or rotation reads outside the image.
enum CxOverflowMethod : int {
    OM_COLOR = 1,       // a colour (white)
    OM_BACKGROUND = 2,  // the background (white)
    OM_TRANSPARENT = 3, // transparent: contributes nothing
    OM_WRAP = 4,
    OM_REPEAT = 5,      // the nearest edge pixel
    OM_MIRROR = 6
};

class CxImage {
public:
    enum : unsigned int {
        FORMAT_UNKNOWN = 0,
        FORMAT_BMP = 1,
        FORMAT_GIF = 2,
        FORMAT_JPG = 3,
        FORMAT_PNG = 4,
        FORMAT_ICO = 5,
        FORMAT_TGA = 7,
        FORMAT_PCX = 8,
        FORMAT_WBMP = 9,
        FORMAT_WMF = 10,
        FORMAT_SKA = 18,
        FORMAT_DIB = 20
    };
    enum { LAST_ERROR_SIZE = 256 };

    // An empty image of the format.
    explicit CxImage(unsigned int imageType = FORMAT_UNKNOWN);
    // Decodes the first frame from the file's position; on failure the image
    // stays empty and GetLastError says why.
    CxImage(CxFile* file, unsigned int imageType);
    // Opens and decodes a disk file.
    CxImage(const char* fileName, unsigned int imageType);
    virtual ~CxImage();
    CxImage(const CxImage& other);
    CxImage& operator=(const CxImage& other);
    CxImage(CxImage&& other) noexcept;
    CxImage& operator=(CxImage&& other) noexcept;

    // A new blank image: depths up to 1, 4, 8 are kept, anything above
    // becomes 24. False when a size is not positive or the block would pass
    // the library's bitmap size cap.
    bool Create(long width, long height, long bitCount, unsigned int imageType);
    void Destroy();
    bool IsValid() const { return !block.empty(); }

    // Decodes frame GetFrame() of the format (0: detects the format).
    virtual bool Decode(CxFile* file, unsigned int imageType);
    bool Encode(CxFile* file, unsigned int imageType);
    // A new buffer (malloc; the caller frees it with free) with the whole
    // encoded file.
    bool Encode(unsigned char*& buffer, long& size, unsigned int imageType);

    // --- the block
    tagBITMAPINFOHEADER* GetDIB() { return block.empty() ? nullptr : header(); }
    unsigned long GetSize() const { return static_cast<unsigned long>(block.size()); }
    // Start of row, row 0 the bottom row; null outside the image.
    unsigned char* GetBits(unsigned int row = 0);
    unsigned long GetEffWidth() const { return effWidth; }
    unsigned long GetWidth() const { return width; }
    unsigned long GetHeight() const { return height; }
    unsigned int GetBpp() const { return bpp; }
    unsigned int GetNumColors() const { return numColors; }
    _zorRGBQuad* GetPalette();
    unsigned int GetType() const { return type; }
    long GetXDPI() const { return xDpi; }
    long GetYDPI() const { return yDpi; }
    void SetXDPI(long dpi);
    void SetYDPI(long dpi);

    // --- pixels: x from the left, y from the bottom
    unsigned char GetPixelIndex(long x, long y);
    void SetPixelIndex(long x, long y, unsigned char index);
    _zorRGBQuad GetPixelColor(long x, long y);
    void SetPixelColor(long x, long y, _zorRGBQuad colour);
    // The palette entry nearest to the colour.
    unsigned char GetNearestIndex(_zorRGBQuad colour);
    bool IsGrayScale();

    // --- transparency
    bool AlphaIsValid() const { return !alpha.empty(); }
    bool AlphaCreate();
    void AlphaDelete() { alpha.clear(); }
    unsigned char AlphaGet(long x, long y) const;
    void AlphaSet(long x, long y, unsigned char value);
    bool IsTransparent() const { return transIndex >= 0; }
    long GetTransIndex() const { return transIndex; }
    void SetTransIndex(long index) { transIndex = index; }
    _zorRGBQuad GetTransColor();
    // A 1-bit image of the same size: index 0 (black) where the image is
    // transparent, 1 (white) elsewhere.
    bool GetTransparentMask(CxImage* mask);

    // --- frames and options
    long GetNumFrames() const { return numFrames; }
    long GetFrame() const { return frame; }
    void SetFrame(long index) { frame = index; }
    unsigned long GetCodecOption(unsigned int imageType = 0) const;
    // -1 asks a reader for the dimensions only; any other non-zero value
    // cancels a decode.
    long GetEscape() const { return escape; }
    void SetEscape(long value) { escape = value; }
    const char* GetLastError() const { return lastError; }
    void SetLastError(const char* text);
    static float GetVersionNumber() { return 1.0f; }

    // --- geometry and colour
    bool Flip(bool flipColors = false, bool flipAlpha = true);
    bool Mirror();
    // 0 bilinear, 1 nearest neighbour; the result replaces the image unless
    // dst is given.
    bool Resample(long newWidth, long newHeight, int mode = 1, CxImage* dst = nullptr);
    bool Resample2(long newWidth, long newHeight, CxInterpolationMethod method, CxOverflowMethod overflow,
                   CxImage* dst = nullptr, bool disableAveraging = false);
    bool RotateLeft(CxImage* dst = nullptr);
    bool RotateRight(CxImage* dst = nullptr);
    bool Rotate180(CxImage* dst = nullptr);
    // Counter-clockwise by angle degrees around the centre.
    bool Rotate2(float angle, CxImage* dst, CxInterpolationMethod method, CxOverflowMethod overflow,
                 _zorRGBQuad* replace, bool optimizeRightAngles, bool keepOriginalSize);
    // A 1-bit image (black, white): white where the gray level is above
    // level.
    bool Threshold(unsigned char level);
    // Threshold against the mean of a box around each pixel, weighted with
    // the global mean by balance, moved by bias.
    bool AdaptiveThreshold(long method, long boxSize, CxImage* contrastMask, long bias, float balance);
    // To 24 bits per pixel.
    bool IncreaseBpp24();

protected:
    bool EncodeSafeCheck(CxFile* file);
    tagBITMAPINFOHEADER* header() { return reinterpret_cast<tagBITMAPINFOHEADER*>(block.data()); }
    // Takes over the pixel block, palette, sizes and alpha of other (its
    // resolution, transparency and frame details are kept here).
    void Transfer(CxImage& other);
    void CopyInfo(const CxImage& other);

    std::vector<unsigned char> block;
    std::vector<unsigned char> alpha; // width x height, bottom row first
    unsigned long width;
    unsigned long height;
    unsigned int bpp;
    unsigned int numColors;
    unsigned long effWidth;
    unsigned int type;
    long xDpi;
    long yDpi;
    long transIndex;
    _zorRGBQuad transColor;
    bool hasTransColor;
    long numFrames;
    long frame;
    long escape;
    char lastError[LAST_ERROR_SIZE];

    friend class CxImageCodecs;
};

// The bare DIB block of the image library (format 20): the 40-byte header,
// the colour table and byte-aligned rows, with no file header in front.
class CxImageDIB : public CxImage {
public:
    CxImageDIB() : CxImage(FORMAT_DIB) {}
    bool Decode(CxFile* file);
    bool Decode(CxFile* file, unsigned int) override { return Decode(file); }
    bool Encode(CxFile* file);
    bool DibReadBitmapInfo(CxFile* file, tagBITMAPINFOHEADER* bih);
};

#endif
