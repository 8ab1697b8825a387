#ifndef ZORIMGTIFFTESTSUPPORT_H
#define ZORIMGTIFFTESTSUPPORT_H

// Helpers of the TIFF codec tests: small TIFF files written with the TIFF
// library, netpbm pictures for the TIFF tools, the pixels tiff2rgba sees
// and the pixels of a decoded bitmap.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <tiffio.h>

#include "zorImgDIBUtils.h"
#include "zorImgTestSupport.h"

typedef std::vector<unsigned char> imgBytes;

inline imgBytes imgReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return imgBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void imgWriteAll(const std::string& path, const imgBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A TIFF of one or more pages written by the TIFF library: tags sets each
// page's tags, rows holds each page's rows back to back (rowBytes each),
// written as scan lines.
inline void imgWriteTIFF(const std::string& path, int pages, const std::function<void(TIFF*, int)>& tags,
                         const std::function<imgBytes(int)>& rows, int rowBytes)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    for (int p = 0; p < pages; ++p) {
        tags(tif, p);
        imgBytes data = rows(p);
        for (size_t r = 0; r * rowBytes < data.size(); ++r)
            TIFFWriteScanline(tif, data.data() + r * rowBytes, static_cast<uint32_t>(r), 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// One field of a TIFF written byte by byte: tag, type (3 SHORT, 4 LONG) and
// values; offsets into the file's data say so, and get the data's place added.
struct imgTIFFField {
    uint16_t tag;
    uint16_t type;
    std::vector<uint32_t> values;
    bool intoData = false;
};

// A little-endian TIFF of one directory holding the fields in tag order,
// their values that do not fit an entry behind it, then data. It writes
// values the TIFF library would refuse to write.
inline imgBytes imgTIFFFromFields(std::vector<imgTIFFField> fields, const imgBytes& data)
{
    std::sort(fields.begin(), fields.end(),
              [](const imgTIFFField& a, const imgTIFFField& b) { return a.tag < b.tag; });
    auto width = [](const imgTIFFField& f) { return static_cast<uint32_t>((f.type == 3 ? 2 : 4) * f.values.size()); };
    uint32_t outside = 8 + 2 + 12 * static_cast<uint32_t>(fields.size()) + 4;
    uint32_t dataAt = outside;
    for (const imgTIFFField& f : fields)
        dataAt += width(f) > 4 ? width(f) : 0;
    imgBytes file = {'I', 'I', 42, 0, 8, 0, 0, 0}, values;
    auto put = [](imgBytes& to, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put(file, static_cast<uint32_t>(fields.size()), 2);
    for (const imgTIFFField& f : fields) {
        imgBytes packed;
        for (uint32_t v : f.values)
            put(packed, f.intoData ? v + dataAt : v, f.type == 3 ? 2 : 4);
        put(file, f.tag, 2);
        put(file, f.type, 2);
        put(file, static_cast<uint32_t>(f.values.size()), 4);
        if (packed.size() > 4) {
            put(file, outside + static_cast<uint32_t>(values.size()), 4);
            values.insert(values.end(), packed.begin(), packed.end());
        } else {
            packed.resize(4, 0);
            file.insert(file.end(), packed.begin(), packed.end());
        }
    }
    put(file, 0, 4);
    file.insert(file.end(), values.begin(), values.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// The usual tags of a contiguous page.
inline void imgPageTags(TIFF* tif, uint32_t width, uint32_t height, int bits, int samples, int photometric,
                        int compression = COMPRESSION_NONE, uint32_t rowsPerStrip = 0)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip != 0 ? rowsPerStrip : height);
}

// A 100 x 3 RGB page with an unassociated alpha sample: pel i is (i, 20,
// 30) with alpha i, or 255 where i is a multiple of 3.
inline void imgWriteAlphaTIFF(const std::string& path)
{
    imgWriteTIFF(path, 1,
                 [](TIFF* t, int) {
                     imgPageTags(t, 100, 3, 8, 4, PHOTOMETRIC_RGB);
                     uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
                     TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
                 },
                 [](int) {
                     imgBytes rows;
                     for (int i = 0; i < 300; ++i)
                         rows.insert(rows.end(), {static_cast<unsigned char>(i), 20, 30,
                                                  static_cast<unsigned char>(i % 3 == 0 ? 255 : i)});
                     return rows;
                 },
                 400);
}

// A PPM (P6) or PGM (P5) picture of a gradient with a few bars.
inline void imgWritePNM(const std::string& path, int width, int height, bool colour)
{
    std::string text = std::string(colour ? "P6" : "P5") + "\n" + std::to_string(width) + " " +
                       std::to_string(height) + "\n255\n";
    imgBytes bytes(text.begin(), text.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool bar = (x / 5 + y / 7) % 3 == 0;
            bytes.push_back(static_cast<unsigned char>(bar ? 30 : (x * 255) / (width > 1 ? width - 1 : 1)));
            if (colour) {
                bytes.push_back(static_cast<unsigned char>((y * 255) / (height > 1 ? height - 1 : 1)));
                bytes.push_back(static_cast<unsigned char>(bar ? 220 : (x + y) * 3));
            }
        }
    imgWriteAll(path, bytes);
}

// A PBM (P4) picture of black runs of several lengths.
inline void imgWritePBM(const std::string& path, int width, int height)
{
    std::string text = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    imgBytes bytes(text.begin(), text.end());
    int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        imgBytes row(static_cast<size_t>(rowBytes), 0);
        for (int x = 0; x < width; ++x)
            if ((x * (y + 3)) % 11 < 4 || (x > width / 2 && y % 5 == 0))
                row[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    imgWriteAll(path, bytes);
}

// Red, green, blue, alpha of every pixel as tiff2rgba gives them, top row
// first (empty when the tool fails).
inline imgBytes imgReferenceRGBA(const std::string& path, const std::string& scratch)
{
    imgRun("tiff2rgba -c none '" + path + "' '" + scratch + "'", true);
    imgBytes rgba;
    TIFF* tif = TIFFOpen(scratch.c_str(), "r");
    if (tif == nullptr)
        return rgba;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    imgBytes row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < height; ++y) {
        TIFFReadScanline(tif, row.data(), y, 0);
        rgba.insert(rgba.end(), row.begin(), row.begin() + 4 * width);
    }
    TIFFClose(tif);
    return rgba;
}

// Red, green, blue of one pixel of a decoded bitmap (1, 4, 8 bits through
// the colour table; 24 bits stored red, green, blue).
inline void imgPixelRGB(const _zorImgDIB* dib, int x, int y, int rgb[3])
{
    int depth = dib->Header->biBitCount;
    if (depth <= 8) {
        const _zorRGBQuad& q = dib->ColorTable[zorImgDIBUtils::getPixelIndex(dib, x, y)];
        rgb[0] = q.Red;
        rgb[1] = q.Green;
        rgb[2] = q.Blue;
        return;
    }
    int rowSize = zorImgDIBUtils::getScanlineSize(dib->Header->biWidth, depth);
    const unsigned char* p = dib->Bits + static_cast<size_t>(y) * rowSize + static_cast<size_t>(x) * (depth / 8);
    rgb[0] = p[0];
    rgb[1] = p[1];
    rgb[2] = p[2];
}

// The largest difference of any colour sample between a bitmap and the
// reference (-1 when the sizes differ); alpha ignored.
inline int imgLargestDifference(const _zorImgDIB* dib, const imgBytes& rgba)
{
    int width = dib->Header->biWidth, height = dib->Header->biHeight;
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        return -1;
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            imgPixelRGB(dib, x, y, rgb);
            for (int c = 0; c < 3; ++c) {
                int d = rgb[c] - rgba[(static_cast<size_t>(y) * width + x) * 4 + c];
                d = d < 0 ? -d : d;
                worst = d > worst ? d : worst;
            }
        }
    return worst;
}

// The raw bytes of every strip of page 0, joined.
inline imgBytes imgRawStrips(const std::string& path)
{
    imgBytes all;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return all;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        imgBytes strip(static_cast<size_t>(TIFFGetStrileByteCount(tif, s)));
        TIFFReadRawStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size()));
        all.insert(all.end(), strip.begin(), strip.end());
    }
    TIFFClose(tif);
    return all;
}

#endif
