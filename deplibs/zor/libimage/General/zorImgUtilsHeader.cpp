// zorImgUtils: the header probe. It tells what a picture holds (kind, size,
// bits per sample, colour samples) from its header alone, without decoding a
// pixel, so that a parser can learn an object's colour depth at the cost of
// a few reads. Every read is bounded by the data or the file size; a cut or
// corrupt header gives no description rather than a guess.
#include <cstdint>
#include <cstring>
#include <memory>

#include "zorImgUtils.h"

namespace {

// Reads bytes at given offsets from a buffer or a file; a read that does
// not fit the source fails instead of coming back short.
class HeaderSource {
public:
    HeaderSource(const unsigned char* d, uint64_t n) : data(d), file(nullptr), length(n) {}
    explicit HeaderSource(FILE* f) : data(nullptr), file(f), length(0)
    {
        if (fseeko(f, 0, SEEK_END) == 0) {
            off_t end = ftello(f);
            length = end > 0 ? static_cast<uint64_t>(end) : 0;
        }
    }

    uint64_t size() const { return length; }

    bool read(uint64_t at, unsigned char* out, size_t n) const
    {
        if (at > length || n > length - at)
            return false;
        if (data != nullptr) {
            std::memcpy(out, data + at, n);
            return true;
        }
        return fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(out, 1, n, file) == n;
    }

private:
    const unsigned char* data;
    FILE* file;
    uint64_t length;
};

uint32_t be16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t le16(const unsigned char* p) { return (uint32_t(p[1]) << 8) | p[0]; }
uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }
uint32_t le32(const unsigned char* p) { return (le16(p + 2) << 16) | le16(p); }

// A description of what the header gave; null for values no real picture
// has. Bits per pixel counts the colour samples only (an alpha channel is
// not part of the colour depth).
_zorImgInfo* describe(ZORIMG_IMGTYPE type, int64_t width, int64_t height, int bitsPerSample, int samples,
                      ZORIMG_COMPRESSION compression)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || bitsPerSample < 1 ||
        bitsPerSample > 16 || samples < 1 || samples > 4)
        return nullptr;
    _zorImgInfo* info = new _zorImgInfo();
    info->Type = type;
    info->Width = static_cast<int32_t>(width);
    info->Height = static_cast<int32_t>(height);
    info->BitsPerSample = bitsPerSample;
    info->SamplesPerPixel = samples;
    info->BitsPerPixel = bitsPerSample * samples;
    info->Compression = compression;
    return info;
}

// JPEG: the markers are walked up to the first start of frame, which holds
// the sample precision, the size and the number of components.
_zorImgInfo* probeJPEG(const HeaderSource& src)
{
    uint64_t at = 2;
    unsigned char head[4];
    while (src.read(at, head, 2)) {
        if (head[0] != 0xFF)
            return nullptr;
        unsigned marker = head[1];
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        if (marker == 0xD9 || marker == 0xDA)
            return nullptr; // end of image or scan data before any frame
        if (!src.read(at, head, 2))
            return nullptr;
        uint32_t segment = be16(head);
        if (segment < 2)
            return nullptr;
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            unsigned char sof[6];
            if (segment < 8 || !src.read(at + 2, sof, sizeof sof))
                return nullptr;
            return describe(ZORIMG_IMGTYPE_JPEG, be16(sof + 3), be16(sof + 1), sof[0], sof[5],
                            ZORIMG_COMPRESSION_JPEG);
        }
        at += segment;
    }
    return nullptr;
}

// PNG: the image header chunk comes first after the signature.
_zorImgInfo* probePNG(const HeaderSource& src)
{
    unsigned char ihdr[18];
    if (!src.read(8, ihdr, sizeof ihdr) || be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return nullptr;
    int depth = ihdr[16];
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return nullptr;
    int samples;
    switch (ihdr[17]) {
    case 0: case 3: case 4: samples = 1; break; // grey, palette, grey with alpha
    case 2: case 6: samples = 3; break;         // RGB, RGB with alpha
    default: return nullptr;
    }
    return describe(ZORIMG_IMGTYPE_PNG, be32(ihdr + 8), be32(ihdr + 12), depth, samples, ZORIMG_COMPRESSION_PNG);
}

// GIF: the colour table size gives the bits per pixel: the global table,
// else the local table of the first image.
_zorImgInfo* probeGIF(const HeaderSource& src)
{
    unsigned char screen[13];
    if (!src.read(0, screen, sizeof screen))
        return nullptr;
    uint32_t width = le16(screen + 6), height = le16(screen + 8);
    if (screen[10] & 0x80)
        return describe(ZORIMG_IMGTYPE_GIF, width, height, (screen[10] & 7) + 1, 1, ZORIMG_COMPRESSION_GIF);
    uint64_t at = sizeof screen;
    unsigned char b[10];
    while (src.read(at, b, 1)) {
        if (b[0] == 0x2C) { // image descriptor
            if (!src.read(at, b, 10) || !(b[9] & 0x80))
                return nullptr;
            return describe(ZORIMG_IMGTYPE_GIF, width, height, (b[9] & 7) + 1, 1, ZORIMG_COMPRESSION_GIF);
        }
        if (b[0] != 0x21) // only extensions may come before the first image
            return nullptr;
        at += 2; // introducer and label, then data sub-blocks up to an empty one
        for (;;) {
            if (!src.read(at, b, 1))
                return nullptr;
            at += 1 + b[0];
            if (b[0] == 0)
                break;
        }
    }
    return nullptr;
}

// Windows and OS/2 bitmap headers, from the DIB header at offset at.
_zorImgInfo* probeBitmap(const HeaderSource& src, uint64_t at, ZORIMG_IMGTYPE type)
{
    unsigned char h[40];
    if (!src.read(at, h, 4))
        return nullptr;
    uint32_t headerSize = le32(h);
    tagBITMAPINFOHEADER header{};
    if (headerSize == 12) { // OS/2 1.x: 16-bit sizes, no compression field
        if (!src.read(at, h, 12))
            return nullptr;
        header.biWidth = static_cast<int32_t>(le16(h + 4));
        header.biHeight = static_cast<int32_t>(le16(h + 6));
        header.biBitCount = static_cast<uint16_t>(le16(h + 10));
    } else if (headerSize >= 16) { // Windows 3 and later, OS/2 2.x
        if (!src.read(at, h, headerSize >= 40 ? 40 : 16))
            return nullptr;
        header.biWidth = static_cast<int32_t>(le32(h + 4));
        header.biHeight = static_cast<int32_t>(le32(h + 8));
        header.biBitCount = static_cast<uint16_t>(le16(h + 14));
        if (headerSize >= 40) {
            header.biCompression = le32(h + 16);
            header.biXPelsPerMeter = static_cast<int32_t>(le32(h + 24));
            header.biYPelsPerMeter = static_cast<int32_t>(le32(h + 28));
        }
    } else {
        return nullptr;
    }
    int depth = header.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return nullptr;
    // Rows stored top-down carry a negative height.
    int64_t height = header.biHeight;
    if (height < 0)
        height = -height;
    header.biHeight = height > INT32_MAX ? 0 : static_cast<int32_t>(height);
    if (header.biWidth <= 0 || header.biHeight <= 0)
        return nullptr;
    _zorImgInfo* info = zorImgUtils::getImgInfo(&header);
    info->Type = type;
    if (header.biCompression == 1)
        info->Compression = ZORIMG_COMPRESSION_RLE8;
    else if (header.biCompression == 2)
        info->Compression = ZORIMG_COMPRESSION_RLE4;
    return info;
}

// PCX: the 128-byte header holds the bits per plane and the plane count.
_zorImgInfo* probePCX(const HeaderSource& src)
{
    unsigned char h[66];
    if (!src.read(0, h, sizeof h) || h[0] != 0x0A || h[1] > 5 || h[1] == 1 || h[2] != 1)
        return nullptr;
    int bits = h[3], planes = h[65];
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || planes < 1 || planes > 4)
        return nullptr;
    int64_t width = int64_t(le16(h + 8)) - int64_t(le16(h + 4)) + 1;
    int64_t height = int64_t(le16(h + 10)) - int64_t(le16(h + 6)) + 1;
    // Three or four planes of 8 bits are colour samples; other plane sets
    // build one palette index.
    if (bits == 8 && planes >= 3)
        return describe(ZORIMG_IMGTYPE_PCX, width, height, 8, planes, ZORIMG_COMPRESSION_PCX);
    return describe(ZORIMG_IMGTYPE_PCX, width, height, bits * planes, 1, ZORIMG_COMPRESSION_PCX);
}

ZORIMG_COMPRESSION tiffCompression(uint32_t code)
{
    switch (code) {
    case 1: return ZORIMG_COMPRESSION_UNCOMPRESSED;
    case 2: return ZORIMG_COMPRESSION_CCITTRLE;
    case 3: return ZORIMG_COMPRESSION_G3_1D;
    case 4: return ZORIMG_COMPRESSION_G4;
    case 5: return ZORIMG_COMPRESSION_LZW;
    case 6: return ZORIMG_COMPRESSION_OLD_JPEG;
    case 7: return ZORIMG_COMPRESSION_JPEG;
    case 8: return ZORIMG_COMPRESSION_ADOBE_DEFLATE;
    case 32773: return ZORIMG_COMPRESSION_PACKBITS;
    case 32946: return ZORIMG_COMPRESSION_DEFLATE;
    default: return ZORIMG_COMPRESSION_UNCOMPRESSED;
    }
}

// TIFF and BigTIFF: the tags of the first image file directory.
_zorImgInfo* probeTIFF(const HeaderSource& src)
{
    unsigned char h[16];
    if (!src.read(0, h, 8))
        return nullptr;
    const bool little = h[0] == 'I';
    auto u16 = [little](const unsigned char* p) { return little ? le16(p) : be16(p); };
    auto u32 = [little](const unsigned char* p) { return little ? le32(p) : be32(p); };
    auto u64 = [&u32, little](const unsigned char* p) {
        return little ? (uint64_t(u32(p + 4)) << 32) | u32(p) : (uint64_t(u32(p)) << 32) | u32(p + 4);
    };
    const bool big = u16(h + 2) == 43;
    uint64_t directory;
    if (big) {
        if (!src.read(0, h, 16) || u16(h + 4) != 8)
            return nullptr;
        directory = u64(h + 8);
    } else {
        directory = u32(h + 4);
    }
    const unsigned countSize = big ? 8 : 2, entrySize = big ? 20 : 12, inlineSize = big ? 8 : 4;
    if (!src.read(directory, h, countSize))
        return nullptr;
    uint64_t count = big ? u64(h) : u16(h);
    if (count == 0 || count > (src.size() - directory) / entrySize)
        return nullptr;
    int64_t width = 0, height = 0;
    uint32_t bitsPerSample = 1, samples = 1, extraSamples = 0, compression = 1;
    unsigned char e[20];
    for (uint64_t i = 0; i < count; ++i) {
        if (!src.read(directory + countSize + i * entrySize, e, entrySize))
            return nullptr;
        uint32_t tag = u16(e), type = u16(e + 2);
        uint64_t values = big ? u64(e + 4) : u32(e + 4);
        const unsigned char* field = e + (big ? 12 : 8);
        // The first value of a SHORT, LONG or LONG8 field; the values
        // stand in the entry when they fit, else at the offset it gives.
        unsigned width1 = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        if (width1 == 0 || values == 0)
            continue;
        unsigned char first[8];
        if (values * width1 <= inlineSize)
            std::memcpy(first, field, width1);
        else if (!src.read(big ? u64(field) : u32(field), first, width1))
            return nullptr;
        uint64_t value = width1 == 2 ? u16(first) : width1 == 4 ? u32(first) : u64(first);
        switch (tag) {
        case 256: width = value > INT32_MAX ? 0 : int64_t(value); break;
        case 257: height = value > INT32_MAX ? 0 : int64_t(value); break;
        case 258: bitsPerSample = value > 64 ? 0 : uint32_t(value); break;
        case 259: compression = uint32_t(value); break;
        case 277: samples = value > 64 ? 0 : uint32_t(value); break;
        case 338: extraSamples = values > 64 ? 64 : uint32_t(values); break;
        default: break;
        }
    }
    int colourSamples = samples > extraSamples ? int(samples - extraSamples) : 0;
    return describe(ZORIMG_IMGTYPE_TIFF, width, height, int(bitsPerSample), colourSamples,
                    tiffCompression(compression));
}

_zorImgInfo* probe(const HeaderSource& src, ZORIMG_IMGTYPE type)
{
    switch (type) {
    case ZORIMG_IMGTYPE_JPEG: return probeJPEG(src);
    case ZORIMG_IMGTYPE_PNG: return probePNG(src);
    case ZORIMG_IMGTYPE_GIF: return probeGIF(src);
    case ZORIMG_IMGTYPE_BMP: return probeBitmap(src, 14, type);
    case ZORIMG_IMGTYPE_DIB: return probeBitmap(src, 0, type);
    case ZORIMG_IMGTYPE_PCX: return probePCX(src);
    case ZORIMG_IMGTYPE_TIFF: return probeTIFF(src);
    default: return nullptr;
    }
}

} // namespace

_zorImgInfo* zorImgUtils::readHeaderInfo(const unsigned char* data, unsigned long length)
{
    if (data == nullptr || length == 0)
        return nullptr;
    return probe(HeaderSource(data, length), getImageType(data, length));
}

_zorImgInfo* zorImgUtils::readHeaderInfo(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file)
        return nullptr;
    HeaderSource src(file.get());
    unsigned char first[100];
    size_t n = src.size() < sizeof first ? size_t(src.size()) : sizeof first;
    if (n == 0 || !src.read(0, first, n))
        return nullptr;
    return probe(src, getImageType(first, n));
}

bool zorImgUtils::isJPEGComplete(const unsigned char* data, unsigned long length)
{
    if (data == nullptr || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    uint64_t at = 2;
    while (at + 2 <= length) {
        if (data[at] != 0xFF)
            return false;
        const unsigned marker = data[at + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        if (at + 2 > length)
            return false;
        const uint32_t segment = static_cast<uint32_t>(data[at]) << 8 | data[at + 1];
        if (segment < 2 || at + segment > length)
            return false;
        at += segment;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: a 0xFF in it is followed by a stuffed zero or
        // a restart marker; any other marker ends the scan.
        while (at + 1 < length) {
            if (data[at] == 0xFF && data[at + 1] != 0 && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))
                break;
            at += data[at] == 0xFF ? 2 : 1;
        }
        if (at + 1 >= length)
            return false;
    }
    return false;
}
