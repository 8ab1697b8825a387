// TIFF files read through the library's memory handles: each directory's
// fields, the padded-data test and the rows (rows past a strip's end count
// as failed). TIFF library errors become pending image library exceptions,
// raised at the checks.
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzTIFF.h"
#include "zorTIFFAdditions.h"

// Reads at most a few rows of every directory of tif.
void readRows(TIFF* tif);

void readRows(TIFF* tif)
{
    for (int directory = 0; directory < 4; directory++)
    {
        TIFFIsDataPadded(tif);
        uint32_t width = 0, length = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
        tmsize_t line = TIFFScanlineSize(tif);
        if (!TIFFIsTiled(tif) && line > 0 && line < (1 << 20))
        {
            std::vector<unsigned char> row((size_t)line);
            for (uint32_t r = 0; r < length && r < 256; r++)
                if (zorTIFFReadScanline(tif, row.data(), r, 0) < 0)
                    break;
        }
        if (!TIFFReadDirectory(tif))
            break;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        std::vector<unsigned char> bytes(data, data + size);
        vmrFuzz::tiffRun([&] {
            TIFF* tif = zorImg_openTIFFMemoryToRead(bytes.empty() ? nullptr : bytes.data(), (int64_t)bytes.size());
            if (tif != nullptr)
            {
                readRows(tif);
                TIFFClose(tif);
            }
        });
    });
    return 0;
}
