// The kit's own readers and writers: BMP files, PCX files and the bare DIB
// block. Every size a header declares is checked before anything is
// allocated for it, and every run is clipped to its row.
#include "CxImageCodecs.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CxFile.h"
#include "CxImage.h"

namespace {
// A buffered byte reader over a kit file.
class ByteReader {
public:
    // Equal at and end mean an empty buffer, so nothing is read until the first get or read. The
    // reader then fetches up to 65,536 bytes ahead, which leaves the file's own position beyond
    // what was handed out. Code that returns to the file afterwards has to seek to an absolute
    // position, as decodePCX does for its palette.
    explicit ByteReader(CxFile* f) : file(f), at(0), end(0) {}
    // Gives 0 to 255 for a byte and -1 at the end of the data, so the result must stay an int
    // until it has been tested. A short read is no error: end becomes the number of bytes that
    // arrived.
    int get()
    {
        if (at == end) {
            end = file->Read(buffer, 1, sizeof buffer);
            at = 0;
            if (end == 0)
                return -1;
        }
        return buffer[at++];
    }
    // Exactly n bytes, or false.
    bool read(unsigned char* out, size_t n)
    {
        // The request may span several refills. When the data ends early, the bytes copied so far
        // stay in out, so a caller must not use out after false.
        while (n > 0) {
            if (at == end) {
                end = file->Read(buffer, 1, sizeof buffer);
                at = 0;
                if (end == 0)
                    return false;
            }
            size_t take = end - at < n ? end - at : n;
            std::memcpy(out, buffer + at, take);
            at += take;
            out += take;
            n -= take;
        }
        return true;
    }

private:
    CxFile* file;
    unsigned char buffer[65536];
    size_t at;
    size_t end;
};

uint16_t le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are widened before the shift because a byte of 0x80 or more, shifted by 24 as an int,
// would run into the sign bit. Building the value from bytes also makes it independent of host
// byte order and alignment.
uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Keeps the low 16 bits and drops the rest, so callers check the range first where a cut value
// would matter.
void put16(unsigned char* p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The data is passed as one item of n bytes, so a result of 1 means that all of it was written.
// Empty data is skipped and counts as success.
void writeAll(CxFile* file, const void* data, size_t n)
{
    if (n > 0 && file->Write(data, n, 1) != 1)
        throw "Write failed";
}

long dpiOf(int32_t pixelsPerMetre)
{
    // 3,780 pixels per metre are 96 dots per inch, 2,835 are 72; a negative
    // resolution means none.
    return pixelsPerMetre <= 0 ? 0 : static_cast<long>(std::floor(pixelsPerMetre * 254.0 / 10000.0 + 0.5));
}

// Value of a bit-field mask, scaled to 0..255.
struct Mask {
    // Finds the position and width of the channel. For 0x7C00 the shift is 10 and the shifted mask
    // is 31, so max becomes 31, the largest value five bits can hold. A zero mask returns early,
    // because the search for its lowest set bit would never end; max stays 0 and marks the channel
    // as absent.
    explicit Mask(uint32_t m) : mask(m), shift(0), max(0)
    {
        if (m == 0)
            return;
        while (((m >> shift) & 1) == 0)
            ++shift;
        uint32_t v = m >> shift;
        while (v != 0) {
            max = (max << 1) | 1;
            v >>= 1;
        }
    }
    unsigned char get(uint32_t pixel) const
    {
        // Scales so that the channel's full value becomes 255: with max 31, a field of 31 gives
        // 255 and 16 gives 131, rounded down. An absent channel reads as 0, which also avoids the
        // division by zero.
        return max == 0 ? 0 : static_cast<unsigned char>(((pixel & mask) >> shift) * 255u / max);
    }
    uint32_t mask;
    unsigned shift;
    uint32_t max;
};
} // namespace

// Turns the false result of Create into a throw, so decoders can go on without testing. It is also
// their check against sizes that are not positive or lie above the bitmap cap, so it must come
// before any row is touched.
void CxImageCodecs::create(CxImage& image, long width, long height, long bitCount, unsigned int type)
{
    if (!image.Create(width, height, bitCount, type))
        throw "Can't allocate memory";
}

// Decoders call this between stages and not inside their row loops, so a cancel request made
// during the rows is not seen there.
void CxImageCodecs::checkEscape(const CxImage& image)
{
    if (image.GetEscape() != 0)
        throw "Cancelled";
}

// ---------------------------------------------------------------------------
// BMP
// ---------------------------------------------------------------------------

void CxImageCodecs::decodeBMP(CxImage& image, CxFile* file)
{
    // The image need not begin at the start of the file; the pixel offset in the header counts
    // from this position.
    long start = file->Tell();
    unsigned char fh[14];
    if (file->Read(fh, 14, 1) != 1 || fh[0] != 'B' || fh[1] != 'M')
        throw "Not a BMP";
    uint32_t offBits = le32(fh + 10);
    // Zeroed, and as long as the largest header accepted below. Checking size before the second
    // read keeps that read inside the array and keeps size - 4 from wrapping.
    unsigned char ih[124] = {0};
    if (file->Read(ih, 4, 1) != 1)
        throw "BMP: truncated header";
    uint32_t size = le32(ih);
    // The 12-byte header has 16-bit sizes, no compression field and palette entries of three bytes
    // instead of four.
    bool core = size == 12;
    if (!core && (size < 40 || size > 124))
        throw "BMP: unknown header size";
    if (file->Read(ih + 4, size - 4, 1) != 1)
        throw "BMP: truncated header";
    int32_t width, height;
    unsigned bitCount, compression = 0;
    uint32_t clrUsed = 0;
    int32_t xPels = 0, yPels = 0;
    if (core) {
        width = le16(ih + 4);
        height = static_cast<int16_t>(le16(ih + 6));
        bitCount = le16(ih + 10);
    } else {
        width = static_cast<int32_t>(le32(ih + 4));
        height = static_cast<int32_t>(le32(ih + 8));
        bitCount = le16(ih + 14);
        compression = le32(ih + 16);
        xPels = static_cast<int32_t>(le32(ih + 24));
        yPels = static_cast<int32_t>(le32(ih + 28));
        clrUsed = le32(ih + 32);
    }
    // Default channel layouts, used unless the file brings its own masks: eight bits per channel,
    // or five for 16-bit pixels.
    uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    if (compression == 3) {
        if (bitCount != 16 && bitCount != 32)
            throw "BMP: bit fields need 16 or 32 bits per pixel";
        unsigned char m[12];
        // Headers of 52 bytes or more contain the masks at offset 40. With a shorter header they
        // follow it in the file and are read from there.
        if (size >= 52)
            std::memcpy(m, ih + 40, 12);
        else if (file->Read(m, 12, 1) != 1)
            throw "BMP: truncated header";
        for (int i = 0; i < 3; ++i)
            masks[i] = le32(m + 4 * i);
    } else if (compression == 1 && bitCount != 8) {
        throw "BMP: RLE8 needs 8 bits per pixel";
    } else if (compression == 2 && bitCount != 4) {
        throw "BMP: RLE4 needs 4 bits per pixel";
    } else if (compression > 3) {
        throw "BMP: unsupported compression";
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        throw "BMP: unsupported bit count";
    bool topDown = height < 0;
    // INT32_MIN has no positive counterpart in 32 bits, so it has to be refused before the height
    // is negated below.
    if (height == INT32_MIN || width <= 0 || height == 0)
        throw "BMP: invalid size";
    if (topDown) {
        if (compression == 1 || compression == 2)
            throw "BMP: RLE data can't be stored top-down";
        height = -height;
    }
    // A request for dimensions leaves by a throw too, but with the sizes already stored and no
    // block allocated. It comes after the size checks, so the reported values are positive.
    if (image.GetEscape() == -1) {
        image.width = static_cast<unsigned long>(width);
        image.height = static_cast<unsigned long>(height);
        throw "output dimensions returned";
    }
    image.xDpi = dpiOf(xPels);
    image.yDpi = dpiOf(yPels);
    // Depths of 16 and 32 bits are stored as 24; the row loop below converts their pixels.
    create(image, width, height, bitCount <= 8 ? bitCount : 24, CxImage::FORMAT_BMP);
    if (bitCount <= 8) {
        // Entries beyond what the palette holds are skipped, not read.
        uint32_t count = clrUsed != 0 ? clrUsed : 1u << bitCount;
        uint32_t entry = core ? 3 : 4;
        uint32_t take = count < image.numColors ? count : image.numColors;
        std::vector<unsigned char> table(static_cast<size_t>(take) * entry);
        if (take > 0 && file->Read(table.data(), table.size(), 1) != 1)
            throw "BMP: truncated palette";
        _zorRGBQuad* palette = image.GetPalette();
        for (uint32_t i = 0; i < take; ++i)
            palette[i] = _zorRGBQuad{table[i * entry], table[i * entry + 1], table[i * entry + 2], 0};
    }
    // The seek also passes over palette entries that were not read. With an offset of 0 the pixels
    // are taken from right behind the palette. It must happen before the ByteReader starts to fill
    // its buffer.
    if (offBits != 0 && !file->Seek(start + static_cast<long>(offBits), SEEK_SET))
        throw "BMP: truncated file";
    checkEscape(image);
    ByteReader in(file);
    long w = width, h = height;
    // Run-length data comes in pairs of count and value; a count of 0 makes the second byte a
    // command. Pixels that no run covers keep what create left there.
    if (compression == 1 || compression == 2) {
        bool four = compression == 2;
        long x = 0, y = 0;
        while (y < h) {
            int n = in.get(), c = in.get();
            if (n < 0 || c < 0)
                throw "BMP: truncated RLE data";
            if (n > 0) {
                // With 4 bits per pixel the value byte holds two colours used in turn: count 3
                // with 0x12 gives 1, 2, 1. Pixels past the right edge are dropped.
                for (int i = 0; i < n && x < w; ++i, ++x)
                    image.SetPixelIndex(x, y, static_cast<unsigned char>(four ? ((i & 1) ? c & 0x0F : c >> 4) : c));
            } else if (c == 0) {
                x = 0;
                ++y;
            } else if (c == 1) {
                // End of the bitmap: this leaves the whole loop, even if rows remain.
                break;
            } else if (c == 2) {
                int dx = in.get(), dy = in.get();
                if (dx < 0 || dy < 0)
                    throw "BMP: truncated RLE data";
                // A jump may land outside the image. Past the last row the outer loop ends; past
                // the right edge the tests against w keep pixels from being written.
                x += dx;
                y += dy;
            } else {
                // Values 3 to 255 announce that many literal pixels, padded to an even number of
                // bytes. Five 4-bit pixels take 3 bytes, so 4 are read. The longest case, 255
                // bytes plus one of padding, just fills run. The whole run is consumed even where
                // it is clipped, so that the next pair is read from the right place.
                int bytes = four ? (c + 1) / 2 : c;
                unsigned char run[256];
                if (!in.read(run, static_cast<size_t>(bytes + (bytes & 1))))
                    throw "BMP: truncated RLE data";
                for (int i = 0; i < c; ++i, ++x)
                    if (x < w)
                        image.SetPixelIndex(x, y, static_cast<unsigned char>(
                                                      four ? ((i & 1) ? run[i / 2] & 0x0F : run[i / 2] >> 4) : run[i]));
            }
        }
        return;
    }
    // Stored rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 128
    // bits or 16 bytes.
    size_t rowBytes = ((static_cast<size_t>(w) * bitCount + 31) / 32) * 4;
    std::vector<unsigned char> row(rowBytes);
    Mask red(masks[0]), green(masks[1]), blue(masks[2]);
    for (long r = 0; r < h; ++r) {
        if (!in.read(row.data(), rowBytes))
            throw "BMP: truncated file";
        // Row 0 is the bottom one, so in a top-down file the first stored row goes to h - 1.
        unsigned char* dst = image.GetBits(static_cast<unsigned int>(topDown ? h - 1 - r : r));
        // These rows are laid out in the file as in the block and are copied whole, limited to the
        // shorter of the two row lengths.
        if (bitCount <= 8 || (bitCount == 24 && compression == 0)) {
            std::memcpy(dst, row.data(), image.effWidth < rowBytes ? image.effWidth : rowBytes);
            continue;
        }
        for (long x = 0; x < w; ++x) {
            uint32_t pixel = bitCount == 16 ? le16(row.data() + 2 * x) : le32(row.data() + 4 * x);
            dst[3 * x] = blue.get(pixel);
            dst[3 * x + 1] = green.get(pixel);
            dst[3 * x + 2] = red.get(pixel);
        }
    }
}

void CxImageCodecs::encodeBMP(CxImage& image, CxFile* file)
{
    unsigned char fh[14] = {'B', 'M'};
    // The block is already header, palette and rows in file order, so putting 14 bytes in front
    // makes a complete file. With 256 colours the pixels start at 14 + 40 + 1,024 = 1,078.
    uint32_t offBits = 14 + 40 + 4 * image.numColors;
    put32(fh + 2, static_cast<uint32_t>(14 + image.GetSize()));
    put32(fh + 10, offBits);
    writeAll(file, fh, sizeof fh);
    writeAll(file, image.block.data(), image.block.size());
}

// ---------------------------------------------------------------------------
// PCX
// ---------------------------------------------------------------------------

void CxImageCodecs::decodePCX(CxImage& image, CxFile* file)
{
    long start = file->Tell();
    unsigned char h[128];
    if (file->Read(h, 128, 1) != 1 || h[0] != 0x0A || h[2] > 1)
        throw "Not a PCX";
    unsigned bits = h[3], planes = h[65];
    // The header stores both corners inclusively, hence the 1: columns 0 to 319 make a width of
    // 320. Corners in the wrong order give zero or less and are refused below.
    long width = static_cast<long>(le16(h + 8)) - le16(h + 4) + 1;
    long height = static_cast<long>(le16(h + 10)) - le16(h + 6) + 1;
    unsigned bytesPerLine = le16(h + 66);
    if (width <= 0 || height <= 0)
        throw "PCX: invalid size";
    unsigned depth;
    // Several 1-bit planes together form an index of up to four bits, and 2-bit pixels are
    // widened, so both end up in a 4-bit image.
    if (bits == 1 && planes == 1)
        depth = 1;
    else if ((bits == 1 && planes >= 2 && planes <= 4) || (bits == 4 && planes == 1) || (bits == 2 && planes == 1))
        depth = 4;
    else if (bits == 8 && planes == 1)
        depth = 8;
    else if (bits == 8 && (planes == 3 || planes == 4))
        depth = 24;
    else
        throw "PCX: unsupported format";
    // The unpacking below indexes line by pixel and relies on this check. It applies to one plane:
    // 9 pixels of 1 bit need 2 bytes. The products are 64-bit so that they can't overflow.
    if (static_cast<uint64_t>(bytesPerLine) * 8 < static_cast<uint64_t>(width) * bits)
        throw "PCX: line too short for the width";
    if (image.GetEscape() == -1) {
        image.width = static_cast<unsigned long>(width);
        image.height = static_cast<unsigned long>(height);
        throw "output dimensions returned";
    }
    image.xDpi = le16(h + 12);
    image.yDpi = le16(h + 14);
    create(image, width, height, depth, CxImage::FORMAT_PCX);
    _zorRGBQuad* palette = image.GetPalette();
    if (depth == 1) {
        palette[0] = _zorRGBQuad{0, 0, 0, 0};
        palette[1] = _zorRGBQuad{255, 255, 255, 0};
    } else if (depth == 4) {
        // The file keeps red, green, blue; the palette wants blue first.
        for (int i = 0; i < 16; ++i)
            palette[i] = _zorRGBQuad{h[16 + 3 * i + 2], h[16 + 3 * i + 1], h[16 + 3 * i], 0};
    }
    checkEscape(image);
    // One scan line is all planes one after another, bytesPerLine apart. A fourth 8-bit plane is
    // read to keep the position right, but its values are not used.
    size_t lineBytes = static_cast<size_t>(bytesPerLine) * planes;
    std::vector<unsigned char> line(lineBytes);
    ByteReader in(file);
    for (long y = 0; y < height; ++y) {
        size_t at = 0;
        // The planes are decoded as one stretch, so a run may cross from one plane into the next.
        // It can't cross into the next line, since at starts again from 0.
        while (at < lineBytes) {
            int c = in.get();
            if (c < 0)
                throw "PCX: truncated file";
            int count = 1;
            // With both top bits set, the low six are a count for the byte that follows: 0xC5 0x07
            // stands for five bytes of 7. In unpacked files such a byte is an ordinary value.
            if (h[2] == 1 && (c & 0xC0) == 0xC0) {
                count = c & 0x3F;
                c = in.get();
                if (c < 0)
                    throw "PCX: truncated file";
            }
            // A run past the end of the line is clipped to it.
            for (; count > 0 && at < lineBytes; --count)
                line[at++] = static_cast<unsigned char>(c);
        }
        // The file stores the top row first, the block the bottom row.
        long row = height - 1 - y;
        unsigned char* dst = image.GetBits(static_cast<unsigned int>(row));
        if (depth == 24) {
            for (long x = 0; x < width; ++x) {
                dst[3 * x + 2] = line[x];
                dst[3 * x + 1] = line[bytesPerLine + x];
                dst[3 * x] = line[2 * bytesPerLine + x];
            }
        } else if (depth == 1 || (depth == 8) || (bits == 4)) {
            // Pixels are packed the same way on both sides, so just the bytes that hold pixels are
            // copied: 5 pixels of 4 bits take 3 bytes.
            size_t n = (static_cast<size_t>(width) * depth + 7) / 8;
            std::memcpy(dst, line.data(), n);
        } else if (bits == 2) {
            // Four pixels share a byte, the leftmost in the top bits; pixel 1 is shifted down by
            // 4.
            for (long x = 0; x < width; ++x)
                image.SetPixelIndex(x, row, static_cast<unsigned char>((line[x >> 2] >> (6 - 2 * (x & 3))) & 3));
        } else {
            for (long x = 0; x < width; ++x) {
                unsigned index = 0;
                // Plane p supplies bit p of the index: bits set in planes 0 and 2 give 5. Pixel 9
                // lies in byte 1 of its plane, at shift 6.
                for (unsigned p = 0; p < planes; ++p)
                    index |= ((line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
                image.SetPixelIndex(x, row, static_cast<unsigned char>(index));
            }
        }
    }
    if (depth == 8) {
        // The 256-entry palette follows the pixels behind a marker 12.
        unsigned char tail[769];
        long size = file->Size();
        // The size test keeps the tail from overlapping the header, and the seek is absolute
        // because the ByteReader has read ahead. If a step fails or the marker is absent, the
        // image gets a gray ramp instead of an error.
        bool found = size >= start + 128 + 769 && file->Seek(size - 769, SEEK_SET) &&
                     file->Read(tail, sizeof tail, 1) == 1 && tail[0] == 0x0C;
        for (int i = 0; i < 256; ++i)
            palette[i] = found ? _zorRGBQuad{tail[1 + 3 * i + 2], tail[1 + 3 * i + 1], tail[1 + 3 * i], 0}
                               : _zorRGBQuad{static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                             static_cast<unsigned char>(i), 0};
    }
}

namespace {
// One plane line of PCX run-length data: runs of up to 63, and any single
// byte of the two top bits set as a run of one.
void pcxPack(const unsigned char* data, size_t n, std::vector<unsigned char>& out)
{
    size_t i = 0;
    while (i < n) {
        unsigned char v = data[i];
        size_t run = 1;
        // The count has six bits, so a run stops at 63; 100 equal bytes become runs of 63 and 37.
        while (i + run < n && data[i + run] == v && run < 63)
            ++run;
        // A lone byte with both top bits set would be read back as a count, so it gets a count of
        // its own: 05 05 05 C8 is written as C3 05 C1 C8.
        if (run > 1 || (v & 0xC0) == 0xC0)
            out.push_back(static_cast<unsigned char>(0xC0 | run));
        out.push_back(v);
        i += run;
    }
}
} // namespace

void CxImageCodecs::encodePCX(CxImage& image, CxFile* file)
{
    long w = static_cast<long>(image.width), hgt = static_cast<long>(image.height);
    unsigned char h[128] = {0};
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    // Images of 4 and 8 bits are both written as one plane with a byte per pixel, and their
    // palette goes behind the pixels.
    unsigned planes = image.bpp == 24 ? 3 : 1;
    h[3] = image.bpp == 1 ? 1 : 8;
    put16(h + 8, static_cast<unsigned>(w - 1));
    put16(h + 10, static_cast<unsigned>(hgt - 1));
    put16(h + 12, static_cast<unsigned>(image.xDpi));
    put16(h + 14, static_cast<unsigned>(image.yDpi));
    size_t used = image.bpp == 1 ? (static_cast<size_t>(w) + 7) / 8 : static_cast<size_t>(w);
    // Lines are padded to an even length, so 5 used bytes become 6.
    size_t bytesPerLine = used + (used & 1);
    // The largest coordinate and the line length must fit 16-bit header fields. This is tested
    // before the first write, so a refused image leaves the file untouched.
    if (bytesPerLine > 0xFFFF || w > 0x10000 || hgt > 0x10000)
        throw "PCX: image too large";
    h[65] = static_cast<unsigned char>(planes);
    put16(h + 66, static_cast<unsigned>(bytesPerLine));
    put16(h + 68, 1);
    const _zorRGBQuad* palette = image.GetPalette();
    if (image.bpp == 1)
        for (int i = 0; i < 2; ++i) {
            h[16 + 3 * i] = palette[i].Red;
            h[16 + 3 * i + 1] = palette[i].Green;
            h[16 + 3 * i + 2] = palette[i].Blue;
        }
    writeAll(file, h, sizeof h);
    // Starts zeroed and is filled only up to used, so a padding byte stays 0 on each line.
    std::vector<unsigned char> plane(bytesPerLine), out;
    for (long y = hgt - 1; y >= 0; --y) {
        out.clear();
        const unsigned char* src = image.GetBits(static_cast<unsigned int>(y));
        if (image.bpp == 24) {
            // The planes go out as red, green, blue, while a pixel in memory begins with blue.
            // Each is packed on its own, so no run crosses a plane boundary.
            for (int p = 2; p >= 0; --p) {
                for (long x = 0; x < w; ++x)
                    plane[x] = src[3 * x + p];
                pcxPack(plane.data(), bytesPerLine, out);
            }
        } else if (image.bpp == 1) {
            std::memcpy(plane.data(), src, used);
            pcxPack(plane.data(), bytesPerLine, out);
        } else {
            for (long x = 0; x < w; ++x)
                plane[x] = image.GetPixelIndex(x, y);
            pcxPack(plane.data(), bytesPerLine, out);
        }
        writeAll(file, out.data(), out.size());
    }
    if (image.bpp == 4 || image.bpp == 8) {
        // The table has its full 256 entries whatever the depth; those a 4-bit image lacks stay 0.
        unsigned char tail[769] = {0x0C};
        for (unsigned i = 0; i < image.numColors; ++i) {
            tail[1 + 3 * i] = palette[i].Red;
            tail[2 + 3 * i] = palette[i].Green;
            tail[3 + 3 * i] = palette[i].Blue;
        }
        writeAll(file, tail, sizeof tail);
    }
}

// ---------------------------------------------------------------------------
// The bare DIB block
// ---------------------------------------------------------------------------

bool CxImageCodecs::readDIBHeader(CxImage&, CxFile* file, void* header)
{
    tagBITMAPINFOHEADER* bih = static_cast<tagBITMAPINFOHEADER*>(header);
    // Reads the fixed 40 bytes straight into the record, then fills in two fields that may be left
    // at zero. The caller still has to check the sizes and the depth.
    if (file == nullptr || bih == nullptr || file->Read(bih, 40, 1) == 0)
        return false;
    // Little-endian hosts only: the header is taken as it stands.
    if (bih->biSizeImage == 0)
        bih->biSizeImage = static_cast<uint32_t>(
            ((static_cast<uint64_t>(bih->biBitCount) * static_cast<uint32_t>(bih->biWidth) + 31) & ~31ull) / 8 *
            static_cast<uint32_t>(bih->biHeight));
    // Zero stands for a full palette: 256 entries at 8 bits per pixel.
    if (bih->biClrUsed == 0 && bih->biBitCount <= 8)
        bih->biClrUsed = 1u << bih->biBitCount;
    return true;
}

void CxImageCodecs::decodeDIB(CxImage& image, CxFile* file)
{
    tagBITMAPINFOHEADER bih;
    if (!readDIBHeader(image, file, &bih))
        throw "Error reading DIB Header info";
    bool core = bih.biSize == 12;
    bool topDown = bih.biHeight < 0;
    long width = bih.biWidth;
    // A height that can't be negated becomes 0, which create refuses.
    long height = bih.biHeight == INT32_MIN ? 0 : (topDown ? -static_cast<long>(bih.biHeight) : bih.biHeight);
    if (image.GetEscape() == -1) {
        image.width = width > 0 ? static_cast<unsigned long>(width) : 0;
        image.height = height > 0 ? static_cast<unsigned long>(height) : 0;
        throw "output dimensions returned";
    }
    unsigned bitCount = bih.biBitCount;
    image.xDpi = dpiOf(bih.biXPelsPerMeter);
    image.yDpi = dpiOf(bih.biYPelsPerMeter);
    create(image, width, height, bitCount, CxImage::FORMAT_DIB);
    // The header lies inside the block, so these fields can be set only once create has made it.
    image.header()->biXPelsPerMeter = bih.biXPelsPerMeter;
    image.header()->biYPelsPerMeter = bih.biYPelsPerMeter;
    checkEscape(image);
    if (_zorRGBQuad* palette = image.GetPalette()) {
        // Counted in 64 bits, so that multiplying a huge stored count by the entry size can't
        // wrap.
        uint64_t count = bih.biClrUsed != 0 ? bih.biClrUsed : (bitCount <= 8 ? 1u << bitCount : 0);
        uint64_t entry = core ? 3 : 4;
        // Only what the palette holds is read; the rows still start after
        // the whole stored table.
        uint64_t take = count < image.numColors ? count : image.numColors;
        std::vector<unsigned char> table(static_cast<size_t>(take * entry));
        size_t got = take > 0 ? file->Read(table.data(), 1, table.size()) : 0;
        // A table cut short is accepted and whole entries are used: 10 bytes at 4 per entry give
        // two colours.
        for (uint64_t i = 0; i < take && (i + 1) * entry <= got; ++i)
            palette[i] = _zorRGBQuad{table[i * entry], table[i * entry + 1], table[i * entry + 2], 0};
        // With 300 stored colours and room for 256, 44 entries or 176 bytes are passed over. If
        // the seek fails, the position goes to the end of the file.
        uint64_t skip = (count - take) * entry;
        if (skip > 0 && !file->Seek(static_cast<long>(skip > LONG_MAX / 2 ? LONG_MAX / 2 : skip), SEEK_CUR))
            file->Seek(0, SEEK_END);
        checkEscape(image);
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return;
    // Rows are aligned to bytes here, not to 4 as in the block: 5 pixels of 24 bits take 15 bytes
    // in the file and 16 in memory.
    size_t rowBytes = (static_cast<size_t>(bitCount) * static_cast<size_t>(width) + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    for (long y = 0; y < height; ++y) {
        // Unlike the BMP reader, this one tolerates missing data: a short row is copied as far as
        // it goes, and a row with no bytes is left as create made it.
        size_t n = file->Read(row.data(), 1, rowBytes);
        if (n == 0)
            continue;
        unsigned char* dst = image.GetBits(static_cast<unsigned int>(y));
        if (bitCount != 32) {
            std::memcpy(dst, row.data(), n < image.effWidth ? n : image.effWidth);
            continue;
        }
        // CMYK to blue, green, red.
        for (size_t in = 0, out = 0; out + 3 <= image.effWidth && in + 4 <= n; in += 4, out += 3) {
            double c = row[in] / 255.0, m = row[in + 1] / 255.0, ye = row[in + 2] / 255.0, k = row[in + 3] / 255.0;
            // Combines one ink with black and inverts the result: an ink of 51 without black gives
            // (1 - 0.2) * 255 = 204, and full black gives 0. Yellow controls blue, magenta green
            // and cyan red.
            auto channel = [k](double v) {
                return static_cast<unsigned char>(static_cast<int>((1 - ((1 - k) * v + k)) * 255 + 0.5));
            };
            dst[out] = channel(ye);
            dst[out + 1] = channel(m);
            dst[out + 2] = channel(c);
        }
    }
    // Rows were stored in file order, so a top-down image is turned over once, after the last row.
    if (topDown)
        image.Flip(false, true);
}

// An image without a block writes nothing and raises no error, because writeAll skips empty data.
void CxImageCodecs::encodeDIB(CxImage& image, CxFile* file)
{
    // Fewer bytes written than the block holds is a failure.
    writeAll(file, image.block.data(), image.block.size());
}
