#include "zorGDImplementor.h"

#include <cstdint>
#include <gd.h>

zorGDImageHandle::~zorGDImageHandle()
{
    if (image)
        gdImageDestroy(image);
}

int zorGDImageHandle::getWidth() const
{
    return image ? gdImageSX(image) : 0;
}

int zorGDImageHandle::getHeight() const
{
    return image ? gdImageSY(image) : 0;
}

namespace {

// The colour-table entry of a pel of 1, 4 or 8 bits.
int tableIndex(const unsigned char* row, int x, int bits)
{
    const int bit = x * bits;
    const int shift = 8 - bits - bit % 8;
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}

} // namespace

zorImageHandle* zorGDImplementor::createImageHandle(int width, int height, int bitsPerPixel, int colours,
                                                    _zorRGBQuad* colourTable, unsigned char* rows,
                                                    unsigned long size, int transparentIndex, bool trueColour)
{
    if (!rows)
        return nullptr;
    const bool indexed = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    if (width <= 0 || height <= 0 || (!indexed && bitsPerPixel != 24 && bitsPerPixel != 32))
        throw "Unable to create GD image with color table.";
    gdImagePtr image = trueColour ? gdImageCreateTrueColor(width, height) : gdImageCreate(width, height);
    if (!image)
        throw "Unable to create GD image with color table.";

    // The table: given entries, else a grey ramp over the pel values.
    const int entries = indexed ? 1 << bitsPerPixel : 0;
    int table[256];
    for (int i = 0; i < entries; ++i) {
        int r, g, b;
        if (colourTable && i < colours) {
            r = colourTable[i].rgbRed;
            g = colourTable[i].rgbGreen;
            b = colourTable[i].rgbBlue;
        } else {
            r = g = b = 255 * i / (entries - 1);
        }
        table[i] = trueColour ? gdTrueColor(r, g, b) : gdImageColorAllocate(image, r, g, b);
    }

    const uint64_t stride = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        const uint64_t at = stride * y;
        const unsigned char* row = rows + at;
        // Rows the buffer does not hold in full are left at colour 0.
        if (at + stride > size)
            break;
        for (int x = 0; x < width; ++x) {
            int colour;
            if (indexed) {
                colour = table[tableIndex(row, x, bitsPerPixel)];
            } else {
                const unsigned char* p = row + x * (bitsPerPixel / 8);
                colour = trueColour ? gdTrueColor(p[2], p[1], p[0]) : gdImageColorResolve(image, p[2], p[1], p[0]);
            }
            // Straight into the rows: a strip of a large font has millions of pels.
            if (trueColour)
                image->tpixels[y][x] = colour;
            else
                image->pixels[y][x] = static_cast<unsigned char>(colour);
        }
    }

    if (transparentIndex >= 0 && transparentIndex < entries) {
        gdImageColorTransparent(image, table[transparentIndex]);
    } else if (transparentIndex == -1 && bitsPerPixel == 1 && colourTable) {
        // A 1-bit image without a transparent index shows its ink only.
        for (int i = 0; i < 2 && i < colours; ++i) {
            const _zorRGBQuad& c = colourTable[i];
            if (c.rgbRed == 0xFF && c.rgbGreen == 0xFF && c.rgbBlue == 0xFF) {
                gdImageColorTransparent(image, table[i]);
                break;
            }
        }
    }
    return new zorGDImageHandle(image);
}
