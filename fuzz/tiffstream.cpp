// Raw CCITT data behind the library's synthetic headers, read through the
// TIFF read stream, the stream handles and the header-separate memory
// handle: the padded-data test and the rows. The first bytes give the
// header (width, height, Group 3 or 4, 2-D, fill order); the rest is the
// strip.
#include <cstdlib>
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzTIFF.h"
#include "zorImgTIFF.h"
#include "zorImgTIFFIOStreamProcessor.h"
#include "zorImgTIFFProcessor.h"
#include "zorTIFFAdditions.h"

// Wraps CCITT bytes in a TIFF header and decodes the rows back in memory. The same body goes to
// the stream handle and, for Group 4 only, to a second handle that takes its header apart from the
// data. Each handle that opens gets the same bounded read, at most 512 rows and ending at the
// first failed one, and is then closed.
static void readStrip(TIFF* tif)
{
    TIFFIsDataPadded(tif);
    uint32_t width = 0, length = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    tmsize_t line = TIFFScanlineSize(tif);
    if (line <= 0 || line > (1 << 16))
        return;
    std::vector<unsigned char> row((size_t)line);
    for (uint32_t r = 0; r < length && r < 512; r++)
        if (zorTIFFReadScanline(tif, row.data(), r, 0) < 0)
            break;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        // FuzzedDataProvider takes numbers and flags from the end of the input, so the strip is
        // what remains at the front. Exhausted input yields the minimum or false: empty input
        // gives a 1 by 1 Group 3 image.
        FuzzedDataProvider in(data, size);
        int width = in.ConsumeIntegralInRange<int>(1, 4096);
        int height = in.ConsumeIntegralInRange<int>(1, 1024);
        bool g4 = in.ConsumeBool();
        // Taken for Group 4 too, though only the Group 3 header uses them, so both kinds split an
        // input alike.
        bool twoD = in.ConsumeBool();
        bool fill = in.ConsumeBool();
        int fillOrder = in.ConsumeBool() ? 2 : 1;
        std::vector<unsigned char> body = in.ConsumeRemainingBytes<unsigned char>();
        if (body.empty())
            body.push_back(0);
        vmrFuzz::tiffRun([&] {
            unsigned char* header = nullptr;
            unsigned long headerLength = 0;
            if (g4)
                zorImg_getTIFFHeader(width, height, 1, 4, 0, fillOrder, 1, 200, 200, body.size(), &header,
                                     &headerLength, nullptr);
            else
                zorImg_getTIFFG3Header(width, height, 1, twoD, fill, 0, fillOrder, 1, 200, 200, body.size(), &header,
                                       &headerLength);
            // Declared before the stream, so the header bytes outlive the stream that was given
            // them.
            std::unique_ptr<unsigned char[]> owned(header);
            zorImgTIFFStream stream("fuzz", ZORIMG_SRM_OPRN_READ, header, (int)headerLength, body.data(),
                                    body.size());
            if (TIFF* tif = zorImg_iosrm_openTIFFIOStreamToRead(&stream))
            {
                readStrip(tif);
                TIFFClose(tif);
            }
            if (g4)
            {
                // This header is released with free, unlike the one above, which needs delete[].
                std::unique_ptr<unsigned char, void (*)(void*)> g4Header(zorImg_getG4Header_notused(), free);
                tagBITMAPINFOHEADER bitmap = {};
                bitmap.biWidth = width;
                bitmap.biHeight = height;
                if (TIFF* tif = zorImg_openTIFFHdrSepMemoryToRead(g4Header.get(), &bitmap, body.data(),
                                                                   (int64_t)body.size()))
                {
                    readStrip(tif);
                    TIFFClose(tif);
                }
            }
        });
    });
    return 0;
}
