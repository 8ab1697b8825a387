// The IOCA decoder over a memory buffer: every tile is described, its band
// and mask data handed out, and it is decoded with its mask. Bit 0 of the
// first byte chooses whether decompression errors are ignored; bit 0 of the
// last byte whether the decoder gets parameters of its own (bit 1: JPEG
// quality 75, else 100; bits 2-3: the colour space). The image library
// answers bad input with zorImgException messages.
#include <cstring>
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorImgDIBUtils.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgIOCADecoder.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgProcessor.h"
#include "zorModelRecords.h"

template <class F> static void imgStep(F body)
{
    try
    {
        body();
    }
    catch (zorImgException* e)
    {
        delete e;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bitmaps and the JPEG library's buffers stay small enough for the
    // fuzzer's memory limit; larger declared images must fail cleanly.
    zorImgDIBUtils::setMaxDIBSize(16ul * 1024 * 1024);
    zorImgJPEGDecoder::setMaxLibraryMemory(64l * 1024 * 1024);
    vmrFuzz::run([&] {
        std::vector<unsigned char> bytes(data, data + size);
        unsigned char ignore = size > 0 && (data[0] & 1) != 0 ? 1 : 0;
        zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, ignore);
        zorImgParamValue cells[ZORIMG_PARAM_COUNT];
        std::memset(cells, 0, sizeof cells);
        unsigned char last = size > 0 ? data[size - 1] : 0;
        zorImgParamValue* params = (last & 1) != 0 ? cells : nullptr;
        cells[ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR].ByteValue = ignore;
        cells[ZORIMG_PARAM_JPEG_QUALITY].IntValue = (last & 2) != 0 ? 75 : 100;
        cells[ZORIMG_PARAM_COLOR_SPACE].IntValue = (last >> 2) & 3;
        imgStep([&] {
            std::unique_ptr<zorImgIOCADecoder> decoder(
                new zorImgIOCADecoder(bytes.empty() ? nullptr : bytes.data(), (unsigned long)bytes.size()));
            for (int tiles = 0; tiles < 8 && decoder->hasMoreSegments(); tiles++)
            {
                imgStep([&] { decoder->readNextSegment(); });
                imgStep([&] { decoder->getInfo(); });
                imgStep([&] {
                    _zorImgBandData bands;
                    decoder->getEncodedBandData(&bands);
                });
                imgStep([&] {
                    unsigned char* mask = nullptr;
                    unsigned long length = 0;
                    decoder->getEncodedMaskData(&mask, &length);
                    delete[] mask;
                });
                imgStep([&] { decoder->decode(params); });
                imgStep([&] { decoder->decodeMask(params); });
            }
        });
        delete zorImgErrorHandler::getCurrentException();
        zorImgErrorHandler::resetCurrentException();
    });
    return 0;
}
