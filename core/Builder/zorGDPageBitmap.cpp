#include "zorGDPageBitmap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <gd.h>

#include "zorImageConversion.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgRecords.h"
#include "zorUtils.h"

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
        if (!trueColour && gdImageColorsTotal(image) > 0) {
            colours = 256;
            for (int i = 0; i < gdImageColorsTotal(image); ++i) {
                table[i].Red = static_cast<unsigned char>(gdImageRed(image, i));
                table[i].Green = static_cast<unsigned char>(gdImageGreen(image, i));
                table[i].Blue = static_cast<unsigned char>(gdImageBlue(image, i));
            }
        }
        std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(
            static_cast<unsigned long>(width), static_cast<unsigned long>(height), bits, static_cast<int>(resolution),
            static_cast<int>(resolution), colours, colours > 0 ? table : nullptr, 0));
        if (!dib || dib->Bits == nullptr)
            throw "Unable to allocate page bitmap data";
        // The image library's rows are byte aligned and run from the top of
        // the page down, as GD's do: pixels are copied row by row, in place.
        const size_t stride = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, bits));
        for (int y = 0; y < height; ++y) {
            unsigned char* out = dib->Bits + stride * static_cast<size_t>(y);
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
    long rowBytes;
    switch (h.biBitCount) {
    case 1: case 4: rowBytes = (width * h.biBitCount + 7) / 8; break;
    case 8: rowBytes = width; break;
    case 24: rowBytes = 3 * width; break;
    case 32: rowBytes = 4 * width; break;
    case 48: rowBytes = 6 * width; break;
    default: rowBytes = 0; break;
    }
    const long padding = (4 - rowBytes % 4) % 4;
    const unsigned long offset = 14 + h.biSize + 4 * h.biClrUsed;
    const unsigned long imageSize =
        padding > 0 || h.biSizeImage == 0 ? static_cast<unsigned long>((rowBytes + padding) * height) : h.biSizeImage;
    const unsigned long fileSize = offset + imageSize;
    unsigned char header[14] = {'B', 'M'};
    for (int i = 0; i < 4; ++i) {
        header[2 + i] = static_cast<unsigned char>(fileSize >> (8 * i));
        header[10 + i] = static_cast<unsigned char>(offset >> (8 * i));
    }
    std::fwrite(header, 1, sizeof header, file);
    std::fwrite(dib->Header, 1, h.biSize, file);
    if (h.biClrUsed > 0)
        std::fwrite(dib->ColorTable, 4, h.biClrUsed, file);
    const size_t stride = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(static_cast<int>(width), h.biBitCount));
    const unsigned char zeros[4] = {0, 0, 0, 0};
    for (long y = height - 1; y >= 0; --y) {
        std::fwrite(dib->Bits + stride * static_cast<size_t>(y), 1, static_cast<size_t>(rowBytes), file);
        std::fwrite(zeros, 1, static_cast<size_t>(padding), file);
    }
    std::fclose(file);
}
