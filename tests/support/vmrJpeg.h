// JPEG data made by libjpeg for fixtures: grey, RGB or CMYK pels given by a
// function of their place.
#ifndef VMRJPEG_H
#define VMRJPEG_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

// The JPEG data of a width x height picture of components 1 (grey), 3
// (RGB) or 4 (CMYK, which libjpeg stores as given under Adobe's APP14
// marker) whose sample k at (x, y) is pel(x, y, k), at the quality; in
// several scans where progressive.
template <class Pel>
std::string vmrJpeg(unsigned width, unsigned height, int components, int quality, Pel pel, bool progressive = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * static_cast<size_t>(components));
    while (c.next_scanline < height) {
        for (unsigned x = 0; x < width; ++x)
            for (int k = 0; k < components; ++k)
                row[x * components + k] = static_cast<unsigned char>(pel(x, c.next_scanline, k));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

#endif
