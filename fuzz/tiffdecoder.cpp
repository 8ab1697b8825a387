// The TIFF decoder over a memory buffer: every page's record, the rows one
// at a time, the whole bitmap, the width from the data, one tile and the
// compressed data (JPEG strips assembled). The first byte chooses whether
// palettes and CMYK are decoded as RGB. The image library answers bad input
// with zorImgException messages or its thrown texts.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzTIFF.h"
#include "zorImgDIBUtils.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgUtils.h"

using vmrFuzz::imgStep;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bitmaps and buffers stay within the fuzzer's memory limit; larger
    // declared images must fail cleanly.
    zorImgDIBUtils::setMaxDIBSize(16ul * 1024 * 1024);
    zorImgJPEGDecoder::setMaxLibraryMemory(64l * 1024 * 1024);
    vmrFuzz::run([&] {
        std::vector<unsigned char> bytes(data, data + size);
        zorImgParamValue params[ZORIMG_PARAM_COUNT];
        zorImgUtils::fillDefaultParamValue(params);
        params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = size > 0 && (data[0] & 1) != 0 ? 1 : 0;
        vmrFuzz::tiffRun([&] {
            imgStep([&] {
                std::unique_ptr<zorImgTIFFDecoder> decoder(
                    new zorImgTIFFDecoder(bytes.empty() ? nullptr : bytes.data(), (unsigned long)bytes.size()));
                int pages = decoder->getPageCount();
                for (int page = 0; page < pages && page < 3; page++)
                {
                    imgStep([&] { decoder->setPageNumber(page); });
                    imgStep([&] {
                        decoder->setParameters(params);
                        decoder->chkDecodable();
                        int line = decoder->getScanLineSize();
                        if (line > 0 && line < (1 << 22))
                        {
                            std::vector<unsigned char> row((size_t)line);
                            for (int rows = 0; rows < 64 && decoder->readNextLine(row.data()) == 1; rows++)
                            {
                            }
                        }
                    });
                    imgStep([&] { decoder->decode(params); });
                    imgStep([&] { decoder->getWidthFromData(); });
                    imgStep([&] {
                        unsigned char* tile = nullptr;
                        unsigned long length = 0;
                        decoder->getEncodedTileData(&tile, &length, 0);
                        delete[] tile;
                    });
                    imgStep([&] { decoder->decodeTileImage(params, 0); });
                    imgStep([&] {
                        unsigned char* encoded = nullptr;
                        unsigned long length = 0;
                        decoder->getEncodedData(&encoded, &length);
                        delete[] encoded;
                    });
                }
            });
        });
    });
    return 0;
}
