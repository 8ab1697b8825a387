/*
 * Moves pixels between GD images, the image library's bitmaps and the plain row description that
 * drawing code reads. In one direction a finished GD page becomes a new bitmap, which can also be
 * dumped to disk. In the other, an image object, a container or a bitmap is reduced to a Picture;
 * compressed container data is decoded first and then goes through the bitmap overload. A Picture
 * borrows its rows and table from its source, which must outlive it, except for decoded data,
 * which it holds itself. Image library exceptions caught here are handed to raiseImageError.
 */
#include "zorGDPageBitmap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <gd.h>

#include "zorContainerObject.h"
#include "zorImageConversion.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorUtils.h"

// The caller owns the returned bitmap. The image must not be null, since its size is read at once.
_zorImgDIB* zorGDPageBitmap::fromImage(gdImagePtr image, long resolution)
{
    const int width = gdImageSX(image), height = gdImageSY(image);
    const bool trueColour = gdImageTrueColor(image);
    const int bits = trueColour ? 24 : 8;
    const size_t rowBytes = static_cast<size_t>(width) * (trueColour ? 3 : 1);
    try {
        _zorRGBQuad table[256];
        std::memset(table, 0, sizeof table);
        int colours = 0;
        // The table is handed over with 256 entries however few the image uses, so every 8-bit
        // index has one. With 2 colours, entries 0 and 1 are filled and 2 to 255 stay black from
        // the memset.
        if (!trueColour && gdImageColorsTotal(image) > 0) {
            colours = 256;
            for (int i = 0; i < gdImageColorsTotal(image); ++i) {
                table[i].Red = static_cast<unsigned char>(gdImageRed(image, i));
                table[i].Green = static_cast<unsigned char>(gdImageGreen(image, i));
                table[i].Blue = static_cast<unsigned char>(gdImageBlue(image, i));
            }
        }
        // Held by a smart pointer so that the throw below frees a bitmap that came without pixels;
        // release() passes it on at the end.
        std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(
            static_cast<unsigned long>(width), static_cast<unsigned long>(height), bits, static_cast<int>(resolution),
            static_cast<int>(resolution), colours, colours > 0 ? table : nullptr, 0, false));
        if (!dib || dib->Bits == nullptr)
            throw "Unable to allocate page bitmap data";
        // The image library's rows are byte aligned and run from the top of
        // the page down, as GD's do: pixels are copied row by row, in place,
        // every byte of the bitmap's rows written here (it is not filled
        // first).
        const size_t stride = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, bits));
        for (int y = 0; y < height; ++y) {
            unsigned char* out = dib->Bits + stride * static_cast<size_t>(y);
            // GD packs a true-colour pixel into one int, blue in the lowest byte: 0x00FF8040 is
            // written as FF, 80, 40. The alpha bits are dropped.
            if (trueColour) {
                const int* row = image->tpixels[y];
                for (int x = 0; x < width; ++x) {
                    out[3 * x] = static_cast<unsigned char>(gdTrueColorGetRed(row[x]));
                    out[3 * x + 1] = static_cast<unsigned char>(gdTrueColorGetGreen(row[x]));
                    out[3 * x + 2] = static_cast<unsigned char>(gdTrueColorGetBlue(row[x]));
                }
            } else {
                std::memcpy(out, image->pixels[y], rowBytes);
            }
        }
        return dib.release();
    } catch (zorImgException* e) {
        // Only image library exceptions arrive here; the text thrown above is of another type and
        // passes on to the caller.
        zorImageConversion::raiseImageError(e);
    }
    return nullptr;
}

void zorGDPageBitmap::saveAsBMP(const char* path, const _zorImgDIB* dib)
{
    if (path == nullptr || dib == nullptr || dib->Header == nullptr)
        return;
    FILE* file = zorUtils::openFile(path, 'w');
    if (file == nullptr)
        return;
    const tagBITMAPINFOHEADER& h = *dib->Header;
    const long width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Bytes of pixels in a row, without padding. A 1-bit row of 10 pels takes (10 + 7) / 8 = 2
    // bytes.
    long rowBytes;
    switch (h.biBitCount) {
    case 1: case 4: rowBytes = (width * h.biBitCount + 7) / 8; break;
    case 8: rowBytes = width; break;
    case 24: rowBytes = 3 * width; break;
    case 32: rowBytes = 4 * width; break;
    case 48: rowBytes = 6 * width; break;
    default: rowBytes = 0; break;
    }
    // BMP rows end on a four-byte boundary: 30 bytes need 2 more, 32 need none because of the
    // outer remainder.
    const long padding = (4 - rowBytes % 4) % 4;
    // Must equal the bytes written ahead of the pixels: 14, then biSize, then the table. A 40-byte
    // header with 256 colours gives 1078.
    const unsigned long offset = 14 + h.biSize + 4 * h.biClrUsed;
    // The header's own size is used only when it is set and rows need no padding, as it may not
    // count the padding added here. 10 x 5 pels at 24 bits give (30 + 2) * 5 = 160.
    const unsigned long imageSize =
        padding > 0 || h.biSizeImage == 0 ? static_cast<unsigned long>((rowBytes + padding) * height) : h.biSizeImage;
    const unsigned long fileSize = offset + imageSize;
    unsigned char header[14] = {'B', 'M'};
    // Both numbers are stored lowest byte first, whatever the machine's byte order.
    for (int i = 0; i < 4; ++i) {
        header[2 + i] = static_cast<unsigned char>(fileSize >> (8 * i));
        header[10 + i] = static_cast<unsigned char>(offset >> (8 * i));
    }
    std::fwrite(header, 1, sizeof header, file);
    std::fwrite(dib->Header, 1, h.biSize, file);
    if (h.biClrUsed > 0)
        std::fwrite(dib->ColorTable, 4, h.biClrUsed, file);
    // Rows lie stride bytes apart in memory, while the file takes rowBytes of each plus padding.
    const size_t stride = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(static_cast<int>(width), h.biBitCount));
    const unsigned char zeros[4] = {0, 0, 0, 0};
    // The bitmap holds its top row first and the file starts with the bottom one, so rows are
    // written in reverse.
    for (long y = height - 1; y >= 0; --y) {
        std::fwrite(dib->Bits + stride * static_cast<size_t>(y), 1, static_cast<size_t>(rowBytes), file);
        std::fwrite(zeros, 1, static_cast<size_t>(padding), file);
    }
    std::fclose(file);
}

namespace {
// White, black: bit 0 is white where a 1-bit picture counts white as zero.
const unsigned char WHITE_IS_ZERO[8] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
const unsigned char BLACK_IS_ZERO[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};

// Leaves out untouched when it fails. Only one-bit pictures get a table here, black and white by
// Photometric; for other depths the callers supply one.
bool describe(const _zorImgInfo* info, const unsigned char* rows, uint64_t length, zorGDPageBitmap::Picture* out)
{
    if (info == nullptr || rows == nullptr || info->Width <= 0 || info->Height <= 0)
        return false;
    out->width = info->Width;
    out->height = info->Height;
    out->bits = info->BitsPerPixel;
    out->rows = rows;
    out->length = static_cast<unsigned long>(length);
    if (out->bits == 1) {
        out->table = info->Photometric == 0 ? WHITE_IS_ZERO : BLACK_IS_ZERO;
        out->colours = 2;
    }
    return true;
}
} // namespace

void* zorGDPageBitmap::handleOf(zorImageObject* image) { return image->getHandle(); }
void* zorGDPageBitmap::handleOf(zorContainerObject* container) { return container->getHandle(); }
void zorGDPageBitmap::setHandleOf(zorImageObject* image, void* handle) { image->setHandle(handle); }
void zorGDPageBitmap::setHandleOf(zorContainerObject* container, void* handle) { container->setHandle(handle); }
int zorGDPageBitmap::rotationOf(zorImageObject* image) { return static_cast<int>(image->getRotation()); }
int zorGDPageBitmap::rotationOf(zorContainerObject* container) { return static_cast<int>(container->getRotation()); }

bool zorGDPageBitmap::pictureOf(zorImageObject* image, Picture* out)
{
    if (image == nullptr || out == nullptr ||
        !describe(image->getOPImgInfo(), image->getOPImageBuffer(), image->getOPImageLength(), out))
        return false;
    // A table of the object's own replaces the black and white pair set for one-bit rows.
    if (image->getColorTable() != nullptr && image->getColorTableSize() > 0) {
        out->table = image->getColorTable();
        out->colours = image->getColorTableSize();
    }
    return true;
}

// On false, out may already be partly filled and must not be used.
bool zorGDPageBitmap::pictureOf(zorContainerObject* container, const unsigned char* data, Picture* out)
{
    if (container == nullptr || out == nullptr)
        return false;
    const unsigned char* rows = data != nullptr ? data : container->getOPImageBuffer();
    // Rows read from a file are the output image's bytes; their length is
    // the output image's too.
    _zorImgInfo* info = container->getOPImgInfo();
    if (!describe(info, rows, container->getOPImageLength(), out))
        return false;
    if (info->Compression == 0) {
        // Samples of a palette picture (GIF, a PNG of few colours) are
        // indices into the picture's own table, as an image's are.
        if (out->bits <= 8 && container->getColorTable() != nullptr && container->getColorTableSize() > 0) {
            out->table = container->getColorTable();
            out->colours = container->getColorTableSize();
        }
        return true;
    }
    // JPEG kept as read, or bilevel rows kept on disk as Group 4.
    try {
        // The processor works on a copy, so the container's own record cannot be changed through
        // it.
        _zorImgInfo described = *info;
        zorImgProcessor processor(&described, const_cast<unsigned char*>(rows),
                                  static_cast<unsigned long>(container->getOPImageLength()), nullptr);
        _zorImgDIB* dib = processor.getDIBData();
        // Ink is drawn as the red, green and blue it prints as.
        std::unique_ptr<_zorImgDIB> rgb;
        // The converted bitmap is owned outside this block because dib points at it until its rows
        // are copied below.
        if (dib != nullptr && dib->Header != nullptr && dib->Header->biBitCount == 32 &&
            zorImageConversion::isCMYK(info)) {
            rgb.reset(zorImageConversion::rgbOfCMYK(dib, zorImageConversion::isInvertedCMYK(info)));
            dib = rgb.get();
        }
        Picture plain;
        if (!pictureOf(dib, &plain))
            return false;
        const unsigned long tableBytes = plain.table != nullptr ? 4UL * static_cast<unsigned long>(plain.colours) : 0;
        // Rows and table are copied into one buffer, as a converted bitmap dies with this block.
        // The table follows the rows: 100 bytes of rows with 2 colours make 108, the table
        // starting at 100. The pointers are taken only after the last insert, which may move the
        // buffer. A copied Picture would still point into the first one's buffer.
        out->decoded.assign(plain.rows, plain.rows + plain.length);
        out->decoded.insert(out->decoded.end(), plain.table, plain.table + tableBytes);
        out->width = plain.width;
        out->height = plain.height;
        out->bits = plain.bits;
        out->rows = out->decoded.data();
        out->length = plain.length;
        if (tableBytes != 0) {
            out->table = out->decoded.data() + plain.length;
            out->colours = plain.colours;
        }
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
    return true;
}

bool zorGDPageBitmap::pictureOf(const _zorImgDIB* dib, Picture* out)
{
    if (dib == nullptr || dib->Header == nullptr || dib->Bits == nullptr || out == nullptr)
        return false;
    const tagBITMAPINFOHEADER& h = *dib->Header;
    out->width = static_cast<int>(h.biWidth);
    out->height = static_cast<int>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    out->bits = h.biBitCount;
    // The count follows from the depth alone, not from the header's biClrUsed.
    out->colours = zorImgDIBUtils::getDIBNumColors(h.biBitCount);
    out->table = out->colours > 0 ? reinterpret_cast<const unsigned char*>(dib->ColorTable) : nullptr;
    out->rows = dib->Bits;
    // What the header says the pixels take, never more than its rows.
    const uint64_t rowsLength =
        static_cast<uint64_t>(zorImgDIBUtils::getScanlineSize(out->width, out->bits)) * static_cast<uint64_t>(out->height);
    // The smaller of the two sizes, with 0 meaning not stated. For rows of 150 bytes in all, a
    // header saying 160 or 0 gives 150, and one saying 120 gives 120.
    out->length = static_cast<unsigned long>(h.biSizeImage != 0 && h.biSizeImage < rowsLength ? h.biSizeImage : rowsLength);
    return true;
}
