#ifndef VMRBENCHIOCA_H
#define VMRBENCHIOCA_H

// An A4 page at 300 pixels an inch as IOCA Group 4 data, made once at run
// time through the AFP output of an image object.

#include <cstring>
#include <vector>

#include "zorImageObject.h"
#include "zorImgRecords.h"

const int kVmrBenchA4Width = 2480, kVmrBenchA4Height = 3508;

// A 1-bit A4 page of text-like runs as a packed bitmap.
inline std::vector<unsigned char> vmrBenchA4Bitmap()
{
    const int rowBytes = (kVmrBenchA4Width + 7) / 8;
    std::vector<unsigned char> dib(40 + 8 + static_cast<size_t>(rowBytes) * kVmrBenchA4Height, 0);
    tagBITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = kVmrBenchA4Width;
    h.biHeight = kVmrBenchA4Height;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 11811;
    h.biClrUsed = 2;
    std::memcpy(dib.data(), &h, 40);
    dib[44] = dib[45] = dib[46] = 0xFF; // entry 1 white
    unsigned char* bits = dib.data() + 48;
    for (int y = 0; y < kVmrBenchA4Height; ++y)
        for (int x = 0; x < rowBytes; ++x)
            bits[static_cast<size_t>(y) * rowBytes + x] = (y / 40) % 2 == 0 && (x * 7 + y) % 13 < 6 ? 0x00 : 0xFF;
    return dib;
}

// The page as IOCA Group 4 data; empty when the conversion fails.
inline const std::vector<unsigned char>& vmrBenchA4Ioca()
{
    static std::vector<unsigned char> ioca;
    if (ioca.empty()) {
        std::vector<unsigned char> dib = vmrBenchA4Bitmap();
        zorImageObject page;
        page.setImageType(zorImageObject::IMG_DIB);
        page.setImageBuffer(dib.data(), dib.size());
        page.createOPImageForAFP();
        if (page.getOPImageBuffer() != nullptr)
            ioca.assign(page.getOPImageBuffer(), page.getOPImageBuffer() + page.getOPImageLength());
    }
    return ioca;
}

#endif
