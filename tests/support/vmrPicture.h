// Pictures as independent tools show them, and how close two are: the
// oracles of tests that compare an image writer's output with its source.
#ifndef VMRPICTURE_H
#define VMRPICTURE_H

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

// Pixels as RGB triples, rows top down.
struct vmrPicture {
    uint32_t width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// How the TIFF library shows a page (the picture of tiff2rgba).
inline vmrPicture vmrShownByLibtiff(const std::string& path, int directory = 0)
{
    vmrPicture p;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return p;
    TIFFSetDirectory(tif, static_cast<tdir_t>(directory));
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    std::vector<uint32_t> raster(static_cast<size_t>(p.width) * p.height);
    TIFFReadRGBAImageOriented(tif, p.width, p.height, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tif);
    for (uint32_t v : raster) {
        p.rgb.push_back(static_cast<unsigned char>(TIFFGetR(v)));
        p.rgb.push_back(static_cast<unsigned char>(TIFFGetG(v)));
        p.rgb.push_back(static_cast<unsigned char>(TIFFGetB(v)));
    }
    return p;
}

// A binary PBM, PGM or PPM (8-bit) as the netpbm tools and djpeg write it;
// empty for anything else.
inline vmrPicture vmrReadNetpbm(const std::string& bytes)
{
    vmrPicture p;
    if (bytes.size() < 3 || bytes[0] != 'P')
        return p;
    const char kind = bytes[1];
    if (kind != '4' && kind != '5' && kind != '6')
        return p;
    size_t at = 2;
    auto number = [&]() {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        unsigned n = 0;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
            n = n * 10 + static_cast<unsigned>(bytes[at++] - '0');
        return n;
    };
    p.width = number();
    p.height = number();
    if (kind != '4')
        number();
    ++at;
    const size_t line = kind == '4' ? (p.width + 7) / 8 : kind == '5' ? p.width : p.width * 3;
    if (bytes.size() < at + line * p.height)
        return vmrPicture();
    // Filled through plain pointers: the tests read many pages, and the
    // unoptimised sanitized test build pays for every vector call.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    if (kind == '6') {
        p.rgb.assign(in, in + line * p.height);
        return p;
    }
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    unsigned char* out = p.rgb.data();
    for (uint32_t y = 0; y < p.height; ++y, in += line)
        for (uint32_t x = 0; x < p.width; ++x, out += 3)
            out[0] = out[1] = out[2] = kind == '4' ? ((in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255) : in[x];
    return p;
}

// Peak signal-to-noise ratio in dB; 99 for equal pictures, 0 when the
// sizes differ or a picture is empty.
inline double vmrPSNR(const vmrPicture& a, const vmrPicture& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.rgb.size())));
}

#endif
