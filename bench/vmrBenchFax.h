#ifndef VMRBENCHFAX_H
#define VMRBENCHFAX_H

// A multi-page fax TIFF made at run time for the benchmarks: one page of
// text-like black runs at 300 dpi, coded once as G4 through the image
// library and repeated as every page of the document; and the bytes an
// image library memory stream holds.

#include <memory>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgIOStream.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFEncoder.h"
#include "zorImgUtils.h"

// The bytes the stream holds.
inline std::vector<unsigned char> vmrBenchStreamBytes(zorImgBufferIOStream& stream)
{
    unsigned char* data = nullptr;
    unsigned long length = 0;
    stream.getData(&data, &length, false);
    std::vector<unsigned char> out(data, data + length);
    delete[] data;
    return out;
}

inline std::vector<unsigned char> vmrBenchFaxDocument(int width, int height, int pages)
{
    tagBITMAPINFOHEADER* header = nullptr;
    zorImgDIBUtils::createDIBHeader(width, height, 1, 300, 300, &header, 48, "bench");
    std::unique_ptr<tagBITMAPINFOHEADER> owned(header);
    std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(header, 0, nullptr, 0));
    const size_t row = static_cast<size_t>((width + 7) / 8);
    for (int y = 0; y < height; ++y)
        if (y % 50 > 20 && y % 50 < 40)
            for (size_t x = 30; x < row - 30; ++x)
                dib->Bits[row * static_cast<size_t>(y) + x] =
                    static_cast<unsigned char>((x * 37 + y) % 7 == 0 ? 0xFF : 0x18);
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
    zorImgUtils::fillDefaultParamValue(params);
    zorImgBufferIOStream one("page", ZORIMG_SRM_OPRN_WRITE);
    zorImgTIFFEncoder first(&one);
    first.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
    first.pageInitialize(params, nullptr);
    first.encode(dib.get());
    first.finalize();
    std::vector<unsigned char> page = vmrBenchStreamBytes(one);
    zorImgTIFFDecoder decoder(page.data(), page.size());
    unsigned char* strip = nullptr;
    unsigned long length = 0;
    decoder.getEncodedData(&strip, &length);
    std::unique_ptr<unsigned char[]> ownedStrip(strip);
    zorImgBufferIOStream all("document", ZORIMG_SRM_OPRN_WRITE);
    zorImgTIFFEncoder encoder(&all);
    encoder.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
    encoder.pageInitialize(params, nullptr);
    for (int p = 0; p < pages; ++p)
        encoder.addEncodedPageData(decoder.getInfo(), strip, static_cast<unsigned>(length));
    encoder.finalize();
    return vmrBenchStreamBytes(all);
}

#endif
