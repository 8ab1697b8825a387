// The JPEG decoder over a memory buffer: the header and record, the width
// from the data, the rows one at a time, then the whole bitmap and the
// encoded data. Bit 0 of the first byte chooses whether decompression
// warnings are ignored. The image library answers bad input with
// zorImgException messages.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorImgDIBUtils.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgProcessor.h"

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
        imgStep([&] {
            std::unique_ptr<zorImgJPEGDecoder> decoder(
                new zorImgJPEGDecoder(bytes.empty() ? nullptr : bytes.data(), (unsigned long)bytes.size()));
            imgStep([&] { decoder->getWidthFromData(); });
            long line = decoder->getScanLineSize();
            if (line > 0 && line < (1L << 22))
            {
                std::vector<unsigned char> row((size_t)line);
                for (int rows = 0; rows < 64 && decoder->readNextLine(row.data()) == 1; rows++)
                {
                }
            }
            imgStep([&] { decoder->decode(nullptr); });
            imgStep([&] { decoder->finalize(); });
            std::unique_ptr<zorImgJPEGDecoder> whole(
                new zorImgJPEGDecoder(bytes.data(), (unsigned long)bytes.size()));
            imgStep([&] { whole->decode(nullptr); });
            unsigned char* encoded = nullptr;
            unsigned long length = 0;
            imgStep([&] { whole->getEncodedData(&encoded, &length); });
            delete[] encoded;
            imgStep([&] { whole->finalize(); });
        });
        delete zorImgErrorHandler::getCurrentException();
        zorImgErrorHandler::resetCurrentException();
    });
    return 0;
}
