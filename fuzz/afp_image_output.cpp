// Images of any kind through the processor's AFP output: the first page
// written as an IOCA image (Group 3/Group 4 data passed through, or coded
// again), as IOCA JPEG and as an overlay, all into memory. The first byte
// chooses whether rows must be byte-aligned and whether the output is
// wider than the source. Bad input is answered with zorImgException
// messages or the library's thrown texts.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzTIFF.h"
#include "zorImgDIBUtils.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgProcessor.h"

using vmrFuzz::imgStep;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zorImgDIBUtils::setMaxDIBSize(16ul * 1024 * 1024);
    zorImgJPEGDecoder::setMaxLibraryMemory(64l * 1024 * 1024);
    vmrFuzz::run([&] {
        std::vector<unsigned char> bytes(data, data + size);
        int choice = size > 0 ? data[0] : 0;
        vmrFuzz::tiffRun([&] {
            imgStep([&] {
                zorImgProcessor processor(bytes.empty() ? nullptr : bytes.data(), (unsigned long)bytes.size());
                processor.setParameter(ZORIMG_PARAM_BYTE_ALIGN_DATA, choice & 1);
                if ((choice & 2) != 0)
                    processor.setParameter(ZORIMG_PARAM_OUTPUT_WIDTH, 77);
                for (ZORIMG_ENCODETYPE type : {ZORIMG_ENCODETYPE_IOCA, ZORIMG_ENCODETYPE_IOCA_JPEG,
                                               ZORIMG_ENCODETYPE_AFP_OVERLAY})
                {
                    imgStep([&] {
                        unsigned char* out = nullptr;
                        unsigned long length = 0;
                        processor.encode(&out, &length, type);
                        delete[] out;
                    });
                }
            });
        });
    });
    return 0;
}
