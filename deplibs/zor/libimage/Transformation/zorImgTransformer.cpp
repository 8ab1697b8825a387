/*
 * Flips, crops, recolours, resizes and rotates bitmaps. Flips and transparentMix change the
 * caller's bitmap in place, while crop, resize and rotate leave the source alone and return a new
 * one that the caller owns. Crop copies pixels itself; resize and rotate load the bitmap into a
 * kit image, let the kit transform it there and pass it to createDIBImage, which turns any valid
 * kit image back into a bitmap. Flips report trouble by negative codes; the other operations
 * return null or do nothing when the bitmap is missing, and throw for an unsupported depth or a
 * kit failure.
 */
#include "zorImgTransformer.h"

#include <sys/timeb.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <memory>
#include <vector>

#include "CxFile.h"
#include "CxImage.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgLogger.h"
#include "zorImgUtils.h"

namespace {
void trace(const char* operation)
{
    zorImgLogger::traceCall("zorImgTransformer", operation);
}

// Row bytes of the depths a flip knows; 0 for the others.
size_t flipRowSize(const tagBITMAPINFOHEADER& h)
{
    // A negative width counts as 0, which gives row size 0 and so makes both flips return -3.
    int width = h.biWidth > 0 ? h.biWidth : 0;
    switch (h.biBitCount) {
    // Rounds up to whole bytes and adds no further padding: 10 pixels take 2 bytes here, 10 at
    // depth 8 and 30 at depth 24.
    case 1: return static_cast<size_t>((width + 7) / 8);
    case 8: return static_cast<size_t>(width);
    case 24: return 3 * static_cast<size_t>(width);
    default: return 0;
    }
}

// Pixel 0 is the top bit of the first byte; k = 10 reads byte 1 shifted right by 5.
bool getBit(const unsigned char* row, int k)
{
    return (row[k / 8] >> (7 - k % 8)) & 1;
}

// Uses the same bit order as getBit and leaves the other seven bits of the byte as they are.
void setBit(unsigned char* row, int k, bool on)
{
    unsigned char bit = static_cast<unsigned char>(0x80 >> (k % 8));
    row[k / 8] = static_cast<unsigned char>(on ? row[k / 8] | bit : row[k / 8] & ~bit);
}
} // namespace

// Returns 0 on success or when no flip is asked for, -1 without a bitmap, -2 for an unknown mode
// and -3 when the row size is 0.
int zorImgTransformer::flip(_zorImgDIB* dib, zorImgParamValue* params)
{
    trace("flip");
    if (dib == nullptr || dib->Header == nullptr)
        return -1;
    // Without a parameter table the mode is 0, so the bitmap stays unchanged.
    switch (params != nullptr ? params[ZORIMG_PARAM_FLIP_IMAGE].ByteValue : 0) {
    case 0: return 0;
    case 1: return flipVertical(dib);
    case 2: return flipHorizontal(dib);
    // Modes 3 and 4 do both flips in opposite orders; a negative code from the first one stops the
    // second.
    case 3: {
        int rc = flipVertical(dib);
        return rc < 0 ? rc : flipHorizontal(dib);
    }
    case 4: {
        int rc = flipHorizontal(dib);
        return rc < 0 ? rc : flipVertical(dib);
    }
    default: return -2;
    }
}

// Swaps whole rows from the outside in, using one scratch row, so no second bitmap is needed. Rows
// are taken to follow one another at exactly flipRowSize bytes.
int zorImgTransformer::flipVertical(_zorImgDIB* dib)
{
    trace("flipVertical");
    if (dib == nullptr || dib->Header == nullptr)
        return -1;
    size_t rowSize = flipRowSize(*dib->Header);
    if (rowSize == 0)
        return -3;
    int height = dib->Header->biHeight > 0 ? dib->Header->biHeight : 0;
    std::vector<unsigned char> scratch(rowSize);
    // Stops at half the height, since going on would swap the rows back. With 5 rows, 0 and 4 then
    // 1 and 3 change places, and row 2 stays.
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* a = dib->Bits + rowSize * static_cast<size_t>(i);
        unsigned char* b = dib->Bits + rowSize * static_cast<size_t>(height - 1 - i);
        std::memcpy(scratch.data(), a, rowSize);
        std::memcpy(a, b, rowSize);
        std::memcpy(b, scratch.data(), rowSize);
    }
    return 0;
}

// Mirrors each row in place by swapping pixel k with pixel width - 1 - k; the middle pixel of an
// odd width stays where it is.
int zorImgTransformer::flipHorizontal(_zorImgDIB* dib)
{
    trace("flipHorizontal");
    if (dib == nullptr || dib->Header == nullptr)
        return -1;
    const tagBITMAPINFOHEADER& h = *dib->Header;
    int depth = h.biBitCount;
    // Other depths count as success with nothing done, whereas flipVertical answers -3 for them.
    if (depth != 1 && depth != 8 && depth != 24)
        return 0;
    size_t rowSize = flipRowSize(h);
    if (rowSize == 0)
        return -3;
    int width = h.biWidth;
    int height = h.biHeight > 0 ? h.biHeight : 0;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = dib->Bits + rowSize * static_cast<size_t>(y);
        for (int k = 0; k < width / 2; ++k) {
            int m = width - 1 - k;
            if (depth == 8) {
                std::swap(row[k], row[m]);
            } else if (depth == 24) {
                // The three bytes of a pixel move together, so the colour order inside it is kept.
                for (int c = 0; c < 3; ++c)
                    std::swap(row[3 * k + c], row[3 * m + c]);
            } else {
                // Both bits are read before either is written, because the two pixels may share
                // one byte.
                bool a = getBit(row, k), b = getBit(row, m);
                setBit(row, k, b);
                setBit(row, m, a);
            }
        }
    }
    return 0;
}

// Cuts out the rectangle between two corners, both included, given in any order. Returns null
// without a bitmap or for an empty one, and throws for depths other than 1, 8 and 24.
_zorImgDIB* zorImgTransformer::crop(_zorImgDIB* dib, long x1, long y1, long x2, long y2)
{
    trace("crop");
    if (dib == nullptr || dib->Header == nullptr)
        return nullptr;
    const tagBITMAPINFOHEADER& h = *dib->Header;
    int depth = h.biBitCount;
    if (depth != 1 && depth != 8 && depth != 24)
        throw new zorImgException(__FILE__, __LINE__, MSG_CROP_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  depth);
    if (h.biWidth <= 0 || h.biHeight <= 0)
        return nullptr;
    // Corners outside the bitmap move to its nearest edge: in a width of 640, -5 becomes 0 and 700
    // becomes 639. A rectangle wholly outside therefore still yields a strip along the edge.
    auto clamp = [](long v, long last) { return v < 0 ? 0 : v > last ? last : v; };
    x1 = clamp(x1, h.biWidth - 1);
    x2 = clamp(x2, h.biWidth - 1);
    y1 = clamp(y1, h.biHeight - 1);
    y2 = clamp(y2, h.biHeight - 1);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    long width = x2 - x1 + 1;
    // One-bit results are widened to whole bytes: x1 = 3 and x2 = 12 cover 10 pixels and give a
    // width of 16.
    if (depth == 1)
        width = (width + 7) / 8 * 8;
    long height = y2 - y1 + 1;
    // Pixels per metre become whole dots per inch, as createDIB takes them: 11811 / 39.37 gives
    // 300.
    int xDpi = zorImgUtils::roundOff(static_cast<float>(h.biXPelsPerMeter) / 39.37f);
    int yDpi = zorImgUtils::roundOff(static_cast<float>(h.biYPelsPerMeter) / 39.37f);
    int colors = zorImgDIBUtils::getDIBNumColors(depth);
    std::unique_ptr<_zorImgDIB> result(zorImgDIBUtils::createDIB(static_cast<unsigned long>(width),
                                                                 static_cast<unsigned long>(height), depth, xDpi,
                                                                 yDpi, colors, dib->ColorTable, 0));
    // The pixel loop for depth 1 fills only the columns up to x2, so the clearing is what gives
    // the added columns index 0.
    std::memset(result->Bits, 0, result->Header->biSizeImage);
    if (depth == 1) {
        // The source's own two entries: a black-first source stays as it is.
        std::memcpy(result->ColorTable, dib->ColorTable, 2 * sizeof(_zorRGBQuad));
        // Copied pixel by pixel because x1 need not fall on a byte boundary.
        for (long y = y1; y <= y2; ++y)
            for (long x = x1; x <= x2; ++x)
                zorImgDIBUtils::setPixelIndex(result.get(), static_cast<int>(x - x1), static_cast<int>(y - y1),
                                              zorImgDIBUtils::getPixelIndex(dib, static_cast<int>(x),
                                                                            static_cast<int>(y)));
    } else {
        size_t sourceRow = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(h.biWidth, depth));
        size_t rowSize = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(static_cast<int>(width), depth));
        // Here a pixel is whole bytes, so each row is one copy starting depth / 8 * x1 bytes in:
        // x1 = 10 at depth 24 skips 30 bytes.
        for (long y = y1; y <= y2; ++y)
            std::memcpy(result->Bits + rowSize * static_cast<size_t>(y - y1),
                        dib->Bits + sourceRow * static_cast<size_t>(y) + static_cast<size_t>(depth / 8 * x1),
                        rowSize);
    }
    return result.release();
}

// Paints colour over the pixels whose mask index is 0 and keeps those under any other index. Both
// bitmaps are aligned at their first stored pixel.
void zorImgTransformer::transparentMix(_zorImgDIB* image, _zorImgDIB* mask, unsigned long colour)
{
    trace("transparentMix");
    if (image == nullptr || image->Header == nullptr)
        return;
    int depth = image->Header->biBitCount;
    // The depth is checked before the mask, so an unsupported depth throws even when there is no
    // mask.
    if (depth != 1 && depth != 8 && depth != 24)
        throw new zorImgException(__FILE__, __LINE__, MSG_MIX_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  depth);
    if (mask == nullptr || mask->Header == nullptr)
        return;
    // Only the area common to both bitmaps is touched; the rest of a larger image stays as it is.
    int width = std::min(image->Header->biWidth, mask->Header->biWidth);
    int height = std::min(image->Header->biHeight, mask->Header->biHeight);
    // Indexed images are painted with a table entry, looked up once before the loop; a negative
    // result falls back to entry 0.
    int index = depth == 24 ? 0 : zorImgDIBUtils::getColorTableIndex(image, colour);
    if (index < 0)
        index = 0;
    size_t rowSize = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(image->Header->biWidth, depth));
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image->Bits + rowSize * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            if (zorImgDIBUtils::getPixelIndex(mask, x, y) != 0)
                continue;
            if (depth == 24) {
                // The lowest byte of colour goes first: 0x030201 is stored as 01 02 03.
                row[3 * x] = static_cast<unsigned char>(colour);
                row[3 * x + 1] = static_cast<unsigned char>(colour >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(colour >> 16);
            } else {
                zorImgDIBUtils::setPixelIndex(row, x, depth, static_cast<unsigned char>(index));
            }
        }
    }
}

namespace {
// The kit image of a bitmap: its whole block read as a bare DIB through a
// memory file over the block itself.
struct KitImage {
    explicit KitImage(_zorImgDIB* dib)
        : file(dib->Buffer, static_cast<unsigned int>(zorImgDIBUtils::getDIBDataLength(dib))),
          image(&file, CxImage::FORMAT_DIB)
    {
    }
    // Must stay declared before image: members are built in this order, and image reads from file
    // in its constructor.
    CxMemFile file;
    CxImage image;
};

// The time now as the library's time differences take it.
timeb now()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    timeb t = {};
    t.time = ts.tv_sec;
    // Nanoseconds are cut, not rounded, to milliseconds: 987,654,321 gives 987, so the value stays
    // within 0 to 999.
    t.millitm = static_cast<unsigned short>(ts.tv_nsec / 1000000);
    return t;
}

const char* filterText(int filter)
{
    // Indexed by the distance from ZORIMG_IPM_BSPLINE, so the order must match the filter values
    // up to ZORIMG_IPM_CATROM.
    static const char* const names[] = {"BSPLINE",  "BICUBIC", "BICUBIC2", "LANCZOS",  "BOX",
                                        "HERMITE",  "HAMMING", "SINC",     "BLACKMAN", "BESSEL",
                                        "GAUSSIAN", "QUADRATIC", "MITCHELL", "CATROM"};
    switch (filter) {
    case ZORIMG_IPM_NEAREST_NEIGHBOUR: return "NEAREST NEIGHBOUR";
    case ZORIMG_IPM_NEARESTPIXEL: return "NEAREST PIXEL";
    case ZORIMG_IPM_BILINEAR: return "BILINEAR";
    default: return filter >= ZORIMG_IPM_BSPLINE && filter <= ZORIMG_IPM_CATROM ? names[filter - ZORIMG_IPM_BSPLINE]
                                                                                 : "(null)";
    }
}
} // namespace

// Copies a kit image into a new bitmap whose header, colour table and pixel rows lie in one
// buffer, with Header, ColorTable and Bits pointing into it. Returns null for a missing or invalid
// image; otherwise the caller owns the result.
_zorImgDIB* zorImgTransformer::createDIBImage(CxImage* image)
{
    trace("createDIBImage");
    if (image == nullptr || !image->IsValid())
        return nullptr;
    const tagBITMAPINFOHEADER* kit = image->GetDIB();
    int depth = kit->biBitCount;
    tagBITMAPINFOHEADER* made = nullptr;
    std::unique_ptr<tagBITMAPINFOHEADER> header(zorImgDIBUtils::createDIBHeader(
        static_cast<unsigned long>(kit->biWidth), static_cast<unsigned long>(kit->biHeight), depth,
        static_cast<int>(image->GetXDPI()), static_cast<int>(image->GetYDPI()), &made));
    size_t paletteBytes = 4 * static_cast<size_t>(zorImgDIBUtils::getDIBNumColors(depth));
    size_t total = header->biSize + paletteBytes + header->biSizeImage;
    // The size is checked before anything of that size is allocated.
    zorImgDIBUtils::requireDIBSize(total, "zorImgTransformer::createDIBImage()");
    std::unique_ptr<_zorImgDIB> dib(new _zorImgDIB());
    // The buffer starts zeroed, so table entries the kit does not supply stay black.
    dib->Buffer = new unsigned char[total]();
    std::memcpy(dib->Buffer, header.get(), header->biSize);
    dib->Header = reinterpret_cast<tagBITMAPINFOHEADER*>(dib->Buffer);
    dib->ColorTable = reinterpret_cast<_zorRGBQuad*>(dib->Buffer + header->biSize);
    dib->Bits = dib->Buffer + header->biSize + paletteBytes;
    // Takes the smaller of the two table sizes, so neither the kit's palette nor the new table is
    // overrun.
    if (paletteBytes > 0 && image->GetPalette() != nullptr)
        std::memcpy(dib->ColorTable, image->GetPalette(),
                    std::min(paletteBytes, 4 * static_cast<size_t>(image->GetNumColors())));
    int width = dib->Header->biWidth, height = dib->Header->biHeight;
    size_t rowBytes = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, depth));
    // Each row is fetched by its number, so the kit's own row spacing need not match the bitmap's.
    for (int i = 0; i < height; ++i)
        std::memcpy(dib->Bits + rowBytes * static_cast<size_t>(i), image->GetBits(static_cast<unsigned int>(i)),
                    rowBytes);
    if (depth == 1 || depth == 4) {
        // The bits past the width: white on a black-first table.
        int pad = zorImgDIBUtils::getByteAlignedWidth(width, depth) - width;
        if (pad > 0 && rowBytes > 0) {
            bool blackFirst = paletteBytes > 0 && dib->ColorTable[0].Blue == 0 && dib->ColorTable[0].Green == 0 &&
                              dib->ColorTable[0].Red == 0;
            for (int i = 0; i < height; ++i) {
                // Only the last byte of each row is changed. With a pad of 6, the first branch
                // sets the low six bits (0x3F) and the second clears them (mask 0xC0).
                unsigned char& last = dib->Bits[rowBytes * static_cast<size_t>(i) + rowBytes - 1];
                if (blackFirst)
                    last = static_cast<unsigned char>(last | (0xFF >> (8 - pad)));
                else
                    last = static_cast<unsigned char>(last & (0xFF << pad));
            }
        }
    }
    return dib.release();
}

// Returns a new bitmap of the given size, or null for a missing bitmap or a size below 1. The name
// serves only the messages; a kit failure is logged and then thrown.
_zorImgDIB* zorImgTransformer::resize(char* name, _zorImgDIB* dib, int width, int height, ZORIMG_IPM filter,
                                      ZORIM_OFM overflow)
{
    trace("resize");
    if (dib == nullptr || dib->Header == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const char* shown = name != nullptr ? name : "(null)";
    KitImage kit(dib);
    const char* text = filterText(filter);
    const char* api = "Resample";
    int code;
    zorImgLogger* log = zorImgLogger::getLibraryLogger();
    // The clock is read only when the debug line below will be written.
    bool timed = log != nullptr && log->getLogLevel() > 2;
    timeb start = timed ? now() : timeb{};
    bool ok;
    if (filter == ZORIMG_IPM_NEAREST_NEIGHBOUR || filter == ZORIMG_IPM_NEARESTPIXEL) {
        // In this and the bilinear branch code only feeds the debug line; the kit's mode is the
        // third argument, 1 for nearest pixel and 0 for bilinear. The null destination makes the
        // kit replace its own image.
        code = 1;
        ok = kit.image.Resample(width, height, 1, nullptr);
    } else if (filter == ZORIMG_IPM_BILINEAR) {
        code = 2;
        ok = kit.image.Resample(width, height, 0, nullptr);
    } else {
        // An unknown filter is resized as BSPLINE, though the messages then show "(null)" as its
        // name. An overflow method outside 1 to 6 becomes 5.
        code = filter >= ZORIMG_IPM_BSPLINE && filter <= ZORIMG_IPM_CATROM ? filter : ZORIMG_IPM_BSPLINE;
        api = "Resample2";
        CxOverflowMethod method = static_cast<CxOverflowMethod>(overflow >= 1 && overflow <= 6 ? overflow : 5);
        ok = kit.image.Resample2(width, height, static_cast<CxInterpolationMethod>(code), method, nullptr, false);
    }
    if (timed) {
        timeb end = now();
        log->logDebug("\tImage %s %s. BPP=%d, Size=%d, %d, Resize=%d, %d, Filter=%s (%d), APIUsed=%s TimeElapsed: "
                      "%ld(ms)\n",
                      shown, ok ? "resized successfully" : "resize failed", dib->Header->biBitCount,
                      dib->Header->biWidth, dib->Header->biHeight, width, height, text, code, api,
                      zorImgUtils::getTimeDifference(start, end));
    }
    if (!ok) {
        if (log != nullptr)
            log->logError("\nError! Image resize failed. Image Name=>%s, NewWidth=%d, NewHeight=%d, ResizeFilter=%s",
                          shown, width, height, text);
        throw new zorImgException(__FILE__, __LINE__, MSG_RESIZE_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true, shown, width, height, text);
    }
    _zorImgDIB* result = createDIBImage(&kit.image);
    if (result == nullptr)
        throw "Unable to allocate DIB from resized image";
    // Copied straight from the source because createDIBImage goes through whole dots per inch,
    // which loses precision: 2835 per metre is about 72.01.
    result->Header->biXPelsPerMeter = dib->Header->biXPelsPerMeter;
    result->Header->biYPelsPerMeter = dib->Header->biYPelsPerMeter;
    int colors = zorImgDIBUtils::getDIBNumColors(result->Header->biBitCount);
    int sourceColors = zorImgDIBUtils::getDIBNumColors(dib->Header->biBitCount);
    // The source's colours replace the kit's when its table is at least as large as the result's.
    // A ColorTable that points at Bits means the source has no table to copy.
    if (colors > 0 && sourceColors >= colors && reinterpret_cast<unsigned char*>(dib->ColorTable) != dib->Bits)
        std::memcpy(result->ColorTable, dib->ColorTable, 4 * static_cast<size_t>(colors));
    if (dib->Header->biBitCount == 32 && result->Header->biBitCount == 24) {
        // The kit turns CMYK rows into blue, green, red.
        size_t rowBytes = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(result->Header->biWidth, 24));
        // All rows are handled as one run of three-byte pixels, which relies on every row being a
        // multiple of three bytes long.
        zorImgDIBUtils::swapRedAndBlue(reinterpret_cast<_zorRGBTRIPLE*>(result->Bits),
                                       static_cast<long>(rowBytes * static_cast<size_t>(result->Header->biHeight) / 3));
    }
    return result;
}

// Returns a new rotated bitmap, or null without a source. A bitmap the kit cannot decode throws
// the same message as a failed rotation.
_zorImgDIB* zorImgTransformer::rotate(_zorImgDIB* dib, int angle, ZORIMG_IPM filter)
{
    trace("rotate");
    if (dib == nullptr || dib->Header == nullptr)
        return nullptr;
    KitImage kit(dib);
    bool ok = kit.image.IsValid();
    // Without a filter only quarter turns are made, with 90 turning left and 270 right. Any other
    // angle leaves ok true and returns an unrotated copy.
    if (ok && filter == ZORIMG_IPM_NONE) {
        if (angle == 90)
            ok = kit.image.RotateLeft(nullptr);
        else if (angle == 180)
            ok = kit.image.Rotate180(nullptr);
        else if (angle == 270)
            ok = kit.image.RotateRight(nullptr);
    } else if (ok) {
        // The kit image is its own destination, so createDIBImage finds the result there. The last
        // two flags allow shortcuts for right angles and keep the original size.
        ok = kit.image.Rotate2(static_cast<float>(angle), &kit.image, static_cast<CxInterpolationMethod>(filter),
                               OM_BACKGROUND, nullptr, true, true);
    }
    if (!ok)
        throw new zorImgException(__FILE__, __LINE__, MSG_ROTATION_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true);
    return createDIBImage(&kit.image);
}
