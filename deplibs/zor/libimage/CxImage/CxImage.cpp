/*
 * Keeps a bitmap as one block, made of a 40-byte header, a palette of 4-byte entries and rows
 * padded to 4 bytes, with an optional alpha plane of one byte per pixel beside it. Create lays the
 * block out and sets the members that the pixel and palette accessors compute addresses from, so
 * the two must change together. Decode runs the reader for a format on a scratch image and moves
 * the result in once it is valid; Encode hands the image to a writer. Strings thrown by readers
 * and writers end here as a false return and a text in lastError.
 */
#include "CxImage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "CxFile.h"
#include "CxImageCodecs.h"
#include "zorImgDIBUtils.h"

namespace {
// Dots per inch as the header's pixels per metre, within its range.
int32_t pelsPerMetre(long dpi)
{
    // 96 dpi gives 3779.53, rounded to 3780. Working in double lets an oversized value reach the
    // cap instead of overflowing.
    double v = std::floor(dpi * 10000.0 / 254.0 + 0.5);
    return v <= 0 ? 0 : v > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}
} // namespace

CxImage::CxImage(unsigned int imageType)
    : width(0), height(0), bpp(0), numColors(0), effWidth(0), type(imageType), xDpi(0), yDpi(0), transIndex(-1),
      transColor{0, 0, 0, 0}, hasTransColor(false), numFrames(1), frame(0), escape(0)
{
    lastError[0] = 0;
}

CxImage::CxImage(CxFile* file, unsigned int imageType) : CxImage(FORMAT_UNKNOWN)
{
    // A constructor can't return the result: after a failure the image has no block and lastError
    // holds the reason.
    Decode(file, imageType);
}

CxImage::CxImage(const char* fileName, unsigned int imageType) : CxImage(FORMAT_UNKNOWN)
{
    CxIOFile file;
    if (!file.Open(fileName, "rb")) {
        SetLastError("can't open file for reading");
        return;
    }
    Decode(&file, imageType);
}

CxImage::~CxImage() = default;

CxImage::CxImage(const CxImage& other) = default;
CxImage& CxImage::operator=(const CxImage& other) = default;
CxImage::CxImage(CxImage&& other) noexcept = default;
CxImage& CxImage::operator=(CxImage&& other) noexcept = default;

void CxImage::SetLastError(const char* text)
{
    // Text longer than the array is cut off and still terminated; null clears the message.
    std::snprintf(lastError, sizeof lastError, "%s", text != nullptr ? text : "");
}

bool CxImage::Create(long newWidth, long newHeight, long bitCount, unsigned int imageType)
{
    // The old image is gone even when the new size is then refused. Resolution and transparency
    // settings survive.
    Destroy();
    if (newWidth <= 0 || newHeight <= 0 || newWidth > INT32_MAX || newHeight > INT32_MAX) {
        SetLastError("CxImage::Create : width and height must be greater than zero");
        return false;
    }
    // Other depths are rounded up to the next one handled, so 2 becomes 4 and 16 becomes 24; 32 is
    // reduced to 24.
    unsigned int depth = bitCount <= 1 ? 1 : bitCount <= 4 ? 4 : bitCount <= 8 ? 8 : 24;
    // Rows are padded to 32 bits: 10 pixels at 24 bits need 240 bits, which round up to 8 words or
    // 32 bytes. The 64-bit arithmetic keeps large sizes from wrapping before the limit check.
    uint64_t rowBytes = ((static_cast<uint64_t>(newWidth) * depth + 31) / 32) * 4;
    unsigned int colors = depth <= 8 ? 1u << depth : 0;
    uint64_t imageSize = rowBytes * static_cast<uint64_t>(newHeight);
    uint64_t total = 40 + 4ull * colors + imageSize;
    // Refused before any allocation: a header may claim any size.
    if (imageSize > UINT32_MAX || total > zorImgDIBUtils::getMaxDIBSize()) {
        SetLastError("CxImage::Create : image too large");
        return false;
    }
    try {
        // Zero filling makes each pixel index 0 or black and clears the row padding.
        block.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        SetLastError("CxImage::Create : can't allocate memory");
        return false;
    }
    // Set only once the block exists; after a failed allocation they keep the zeros from Destroy.
    width = static_cast<unsigned long>(newWidth);
    height = static_cast<unsigned long>(newHeight);
    bpp = depth;
    numColors = colors;
    effWidth = static_cast<unsigned long>(rowBytes);
    type = imageType;
    tagBITMAPINFOHEADER* h = header();
    h->biSize = 40;
    h->biWidth = static_cast<int32_t>(width);
    h->biHeight = static_cast<int32_t>(height);
    h->biPlanes = 1;
    h->biBitCount = static_cast<uint16_t>(depth);
    h->biCompression = 0;
    h->biSizeImage = static_cast<uint32_t>(imageSize);
    // A resolution set before Create is carried into the new header.
    h->biXPelsPerMeter = pelsPerMetre(xDpi);
    h->biYPelsPerMeter = pelsPerMetre(yDpi);
    h->biClrUsed = colors;
    h->biClrImportant = 0;
    // A gray ramp until a reader sets its own palette.
    _zorRGBQuad* palette = GetPalette();
    for (unsigned int i = 0; i < colors; ++i) {
        // At 4 bits the step is 255 / 15 = 17, giving 0, 17, 34 up to 255; at 1 bit the entries
        // are 0 and 255.
        unsigned char v = static_cast<unsigned char>(colors > 1 ? i * 255 / (colors - 1) : 0);
        palette[i] = _zorRGBQuad{v, v, v, 0};
    }
    return true;
}

// Frees pixels and alpha and zeroes the dimensions, but keeps the type, resolution, transparency
// settings and last error.
void CxImage::Destroy()
{
    block.clear();
    block.shrink_to_fit();
    alpha.clear();
    alpha.shrink_to_fit();
    width = height = 0;
    bpp = numColors = 0;
    effWidth = 0;
}

unsigned char* CxImage::GetBits(unsigned int row)
{
    if (block.empty() || row >= height)
        return nullptr;
    // An 8-bit image has 256 palette entries, so row 0 starts at 40 + 1024 = 1064. With the
    // positive biHeight set by Create, row 0 is the bottom row of the picture.
    return block.data() + 40 + 4 * numColors + static_cast<size_t>(row) * effWidth;
}

_zorRGBQuad* CxImage::GetPalette()
{
    // The pointer leads into block, so it is invalid after the next Create, Destroy or Transfer.
    return block.empty() || numColors == 0 ? nullptr : reinterpret_cast<_zorRGBQuad*>(block.data() + 40);
}

void CxImage::SetXDPI(long dpi)
{
    // Kept in the member even without a block, so that a later Create can write it; negative
    // values count as 0.
    xDpi = dpi < 0 ? 0 : dpi;
    if (!block.empty())
        header()->biXPelsPerMeter = pelsPerMetre(xDpi);
}

void CxImage::SetYDPI(long dpi)
{
    yDpi = dpi < 0 ? 0 : dpi;
    if (!block.empty())
        header()->biYPelsPerMeter = pelsPerMetre(yDpi);
}

unsigned char CxImage::GetPixelIndex(long x, long y)
{
    if (bpp > 8 || x < 0 || y < 0 || static_cast<unsigned long>(x) >= width || static_cast<unsigned long>(y) >= height)
        return 0;
    const unsigned char* row = GetBits(static_cast<unsigned int>(y));
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 is the low half of byte 2; at
    // 1 bit, x = 10 is bit 5 of byte 1.
    switch (bpp) {
    case 8: return row[x];
    case 4: return static_cast<unsigned char>((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
    default: return static_cast<unsigned char>((row[x >> 3] >> (7 - (x & 7))) & 1);
    }
}

void CxImage::SetPixelIndex(long x, long y, unsigned char index)
{
    if (bpp > 8 || x < 0 || y < 0 || static_cast<unsigned long>(x) >= width || static_cast<unsigned long>(y) >= height)
        return;
    unsigned char* row = GetBits(static_cast<unsigned int>(y));
    switch (bpp) {
    case 8: row[x] = index; break;
    case 4: {
        // The neighbour sharing the byte is preserved, and only the low 4 bits of index are used.
        int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<unsigned char>((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
        break;
    }
    default: {
        // Only the lowest bit of index counts here: 2 clears the pixel, 3 sets it.
        unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<unsigned char>((index & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
    }
    }
}

_zorRGBQuad CxImage::GetPixelColor(long x, long y)
{
    if (block.empty() || x < 0 || y < 0 || static_cast<unsigned long>(x) >= width ||
        static_cast<unsigned long>(y) >= height)
        return _zorRGBQuad{0, 0, 0, 0};
    if (bpp <= 8) {
        unsigned char index = GetPixelIndex(x, y);
        return index < numColors ? GetPalette()[index] : _zorRGBQuad{0, 0, 0, 0};
    }
    // 24-bit pixels are stored blue, green, red, the same order as the palette fields.
    const unsigned char* p = GetBits(static_cast<unsigned int>(y)) + 3 * x;
    return _zorRGBQuad{p[0], p[1], p[2], 0};
}

void CxImage::SetPixelColor(long x, long y, _zorRGBQuad colour)
{
    if (block.empty() || x < 0 || y < 0 || static_cast<unsigned long>(x) >= width ||
        static_cast<unsigned long>(y) >= height)
        return;
    if (bpp <= 8) {
        // The colour read back may differ, as the closest palette entry is stored. The palette is
        // searched on every call, so loops writing one colour do better to look up the index once.
        SetPixelIndex(x, y, GetNearestIndex(colour));
        return;
    }
    unsigned char* p = GetBits(static_cast<unsigned int>(y)) + 3 * x;
    p[0] = colour.Blue;
    p[1] = colour.Green;
    p[2] = colour.Red;
}

// Compares squared distances over the three channels. In the 16-step ramp, grey 100 is 15 away
// from entry 5 (85) and 2 away from entry 6 (102), so 6 is chosen. On a tie the lower index wins,
// and without a palette the result is 0.
unsigned char CxImage::GetNearestIndex(_zorRGBQuad colour)
{
    const _zorRGBQuad* palette = GetPalette();
    if (palette == nullptr)
        return 0;
    long best = -1;
    unsigned char index = 0;
    for (unsigned int i = 0; i < numColors; ++i) {
        long db = palette[i].Blue - colour.Blue, dg = palette[i].Green - colour.Green, dr = palette[i].Red - colour.Red;
        long d = db * db + dg * dg + dr * dr;
        if (best < 0 || d < best) {
            best = d;
            index = static_cast<unsigned char>(i);
        }
    }
    return index;
}

// Judges the palette alone: unused entries count too, and a 24-bit image gives false even if its
// pixels are all grey.
bool CxImage::IsGrayScale()
{
    const _zorRGBQuad* palette = GetPalette();
    if (palette == nullptr)
        return false;
    for (unsigned int i = 0; i < numColors; ++i)
        if (palette[i].Red != palette[i].Green || palette[i].Green != palette[i].Blue)
            return false;
    return true;
}

bool CxImage::AlphaCreate()
{
    if (block.empty())
        return false;
    // An existing plane is left as it is; a new one starts fully opaque, so creating it doesn't
    // change the picture.
    if (alpha.empty())
        alpha.assign(static_cast<size_t>(width) * height, 255);
    return true;
}

unsigned char CxImage::AlphaGet(long x, long y) const
{
    // Without a plane, or outside the image, a pixel counts as opaque.
    if (alpha.empty() || x < 0 || y < 0 || static_cast<unsigned long>(x) >= width ||
        static_cast<unsigned long>(y) >= height)
        return 255;
    return alpha[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
}

void CxImage::AlphaSet(long x, long y, unsigned char value)
{
    if (alpha.empty() || x < 0 || y < 0 || static_cast<unsigned long>(x) >= width ||
        static_cast<unsigned long>(y) >= height)
        return;
    alpha[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = value;
}

_zorRGBQuad CxImage::GetTransColor()
{
    // An explicitly set colour takes precedence over the palette entry at transIndex.
    if (hasTransColor)
        return transColor;
    const _zorRGBQuad* palette = GetPalette();
    if (palette != nullptr && transIndex >= 0 && static_cast<unsigned long>(transIndex) < numColors)
        return palette[transIndex];
    return transColor;
}

bool CxImage::GetTransparentMask(CxImage* mask)
{
    if (mask == nullptr || block.empty() || (!IsTransparent() && !AlphaIsValid()))
        return false;
    // Built apart and assigned at the end, so a failed Create leaves mask untouched and mask may
    // even be this image.
    CxImage result;
    if (!result.Create(static_cast<long>(width), static_cast<long>(height), 1, FORMAT_UNKNOWN))
        return false;
    result.GetPalette()[0] = _zorRGBQuad{0, 0, 0, 0};
    result.GetPalette()[1] = _zorRGBQuad{255, 255, 255, 0};
    result.SetXDPI(xDpi);
    result.SetYDPI(yDpi);
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x) {
            bool clear = false;
            // Alpha takes precedence over the transparent index. Values up to 127 become 0 (black,
            // transparent), 128 and above become 1 (white, opaque).
            if (AlphaIsValid())
                clear = AlphaGet(static_cast<long>(x), static_cast<long>(y)) < 128;
            else if (bpp <= 8)
                clear = GetPixelIndex(static_cast<long>(x), static_cast<long>(y)) == transIndex;
            result.SetPixelIndex(static_cast<long>(x), static_cast<long>(y), clear ? 0 : 1);
        }
    *mask = result;
    return true;
}

unsigned long CxImage::GetCodecOption(unsigned int) const
{
    // GIF data is always LZW: option 0.
    return 0;
}

// The sense is inverted: true means the file or image is unusable and lastError has been set, so
// callers stop on true.
bool CxImage::EncodeSafeCheck(CxFile* file)
{
    if (file == nullptr) {
        SetLastError("null file handler");
        return true;
    }
    if (block.empty()) {
        SetLastError("null image");
        return true;
    }
    return false;
}

// Copies the description of an image without its pixels, dimensions, alpha or frame position.
void CxImage::CopyInfo(const CxImage& other)
{
    xDpi = other.xDpi;
    yDpi = other.yDpi;
    type = other.type;
    transIndex = other.transIndex;
    transColor = other.transColor;
    hasTransColor = other.hasTransColor;
}

void CxImage::Transfer(CxImage& other)
{
    block.swap(other.block);
    alpha.swap(other.alpha);
    width = other.width;
    height = other.height;
    bpp = other.bpp;
    numColors = other.numColors;
    effWidth = other.effWidth;
    // After the swap other holds this image's former pixels; they are released here.
    other.Destroy();
    if (!block.empty()) {
        // The block arrives with the other image's resolution in its header, so this image's own
        // values are written over it.
        header()->biXPelsPerMeter = pelsPerMetre(xDpi);
        header()->biYPelsPerMeter = pelsPerMetre(yDpi);
    }
}

namespace {
typedef void (*Reader)(CxImage&, CxFile*);

Reader readerOf(unsigned int type)
{
    switch (type) {
    case CxImage::FORMAT_BMP: return CxImageCodecs::decodeBMP;
    case CxImage::FORMAT_GIF: return CxImageCodecs::decodeGIF;
    case CxImage::FORMAT_JPG: return CxImageCodecs::decodeJPG;
    case CxImage::FORMAT_PNG: return CxImageCodecs::decodePNG;
    case CxImage::FORMAT_PCX: return CxImageCodecs::decodePCX;
    case CxImage::FORMAT_DIB: return CxImageCodecs::decodeDIB;
    default: return nullptr;
    }
}
} // namespace

bool CxImage::Decode(CxFile* file, unsigned int imageType)
{
    if (file == nullptr) {
        SetLastError("null file handler");
        return false;
    }
    if (imageType == FORMAT_UNKNOWN) {
        // Detection: each reader in turn from the same start, the bare DIB
        // block (which takes almost anything) last.
        long start = file->Tell();
        static const unsigned int order[] = {FORMAT_BMP, FORMAT_JPG, FORMAT_GIF, FORMAT_PNG, FORMAT_PCX, FORMAT_DIB};
        for (unsigned int candidate : order) {
            // Each attempt decodes into its own scratch image, so a rejected candidate leaves no
            // partial picture behind.
            if (Decode(file, candidate))
                return true;
            // The failed reader has consumed bytes, and the next one must see the data from its
            // beginning.
            file->Seek(start, SEEK_SET);
        }
        // Replaces the message left by the last candidate, which would describe only that format.
        SetLastError("Decode: Unknown or wrong format");
        return false;
    }
    Reader reader = readerOf(imageType);
    if (reader == nullptr) {
        SetLastError("Decode: Unknown or wrong format");
        return false;
    }
    // A failure in the reader can't damage the picture already held here. The escape and frame
    // requests are copied over because the reader sees only the scratch image.
    CxImage decoded(imageType);
    decoded.escape = escape;
    decoded.frame = frame;
    try {
        reader(decoded, file);
    } catch (const char* text) {
        SetLastError(text);
        // With the escape -1 a reader stops after the dimensions.
        if (escape == -1 && decoded.width > 0) {
            width = decoded.width;
            height = decoded.height;
            return true;
        }
        return false;
    } catch (const std::bad_alloc&) {
        SetLastError("Can't allocate memory");
        return false;
    }
    // A reader can return without throwing and still leave no valid image; its own message is
    // preferred to the general one.
    if (!decoded.IsValid()) {
        SetLastError(decoded.lastError[0] != 0 ? decoded.lastError : "Decode: Unknown or wrong format");
        return false;
    }
    // The move overwrites every member, so the requested frame is put back afterwards. The escape
    // is cleared so that the next decode isn't stopped by an old request.
    long keepFrame = frame;
    *this = std::move(decoded);
    frame = keepFrame;
    escape = 0;
    lastError[0] = 0;
    return true;
}

bool CxImage::Encode(CxFile* file, unsigned int imageType)
{
    if (EncodeSafeCheck(file))
        return false;
    typedef void (*Writer)(CxImage&, CxFile*);
    Writer writer = nullptr;
    // JPG has a reader but no writer, so asking for it ends in the unknown format error.
    switch (imageType) {
    case FORMAT_BMP: writer = CxImageCodecs::encodeBMP; break;
    case FORMAT_GIF: writer = CxImageCodecs::encodeGIF; break;
    case FORMAT_PNG: writer = CxImageCodecs::encodePNG; break;
    case FORMAT_PCX: writer = CxImageCodecs::encodePCX; break;
    case FORMAT_DIB: writer = CxImageCodecs::encodeDIB; break;
    default: SetLastError("Encode: Unknown format"); return false;
    }
    try {
        // Bytes written before a throw stay in the file; nothing is rolled back here.
        writer(*this, file);
    } catch (const char* text) {
        SetLastError(text);
        return false;
    } catch (const std::bad_alloc&) {
        SetLastError("Can't allocate memory");
        return false;
    }
    return true;
}

bool CxImage::Encode(unsigned char*& buffer, long& size, unsigned int imageType)
{
    // The pointer is about to be overwritten, so a block it still held would be lost.
    if (buffer != nullptr) {
        SetLastError("the buffer must be empty");
        return false;
    }
    CxMemFile file;
    if (!Encode(&file, imageType))
        return false;
    // The size must be read before the buffer is detached, since detaching resets the length to 0.
    // The caller then owns the block and releases it with free().
    size = file.Size();
    buffer = file.GetBuffer(true);
    return true;
}

bool CxImageDIB::Decode(CxFile* file)
{
    // Fixes the format, so no detection takes place.
    return CxImage::Decode(file, FORMAT_DIB);
}

bool CxImageDIB::Encode(CxFile* file)
{
    return CxImage::Encode(file, FORMAT_DIB);
}

bool CxImageDIB::DibReadBitmapInfo(CxFile* file, tagBITMAPINFOHEADER* bih)
{
    try {
        // Goes straight to the header reader, without the scratch image that Decode uses; a thrown
        // string is turned into lastError and false in the same way.
        return CxImageCodecs::readDIBHeader(*this, file, bih);
    } catch (const char* text) {
        SetLastError(text);
        return false;
    }
}
