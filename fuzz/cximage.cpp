// The imaging kit's readers: the first byte picks the format (detection,
// BMP, GIF, JPEG, PNG, PCX or the bare DIB block) and the frame, the rest is
// the file. A picture that decodes is written again in every format the kit
// writes, and read once more through the kit-format decoder of the image
// library. The kit answers bad input with a false result and a text; the
// library with zorImgException messages.
#include <cstdlib>
#include <memory>
#include <vector>

#include "CxFile.h"
#include "CxImage.h"
#include "vmrFuzz.h"
#include "zorImgCxDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const unsigned int formats[] = {CxImage::FORMAT_UNKNOWN, CxImage::FORMAT_BMP, CxImage::FORMAT_GIF,
                                           CxImage::FORMAT_JPG,     CxImage::FORMAT_PNG, CxImage::FORMAT_PCX,
                                           CxImage::FORMAT_DIB};
    static const ZORIMG_IMGTYPE types[] = {ZORIMG_IMGTYPE_UNKNOWN, ZORIMG_IMGTYPE_BMP, ZORIMG_IMGTYPE_GIF,
                                           ZORIMG_IMGTYPE_JPEG,    ZORIMG_IMGTYPE_PNG, ZORIMG_IMGTYPE_PCX,
                                           ZORIMG_IMGTYPE_DIB};
    if (size < 1)
        return 0;
    // Bitmaps stay small enough for the fuzzer's memory limit; larger
    // declared images must fail cleanly.
    zorImgDIBUtils::setMaxDIBSize(1ul * 1024 * 1024);
    vmrFuzz::run([&] {
        unsigned choice = data[0] % 7;
        long frame = (data[0] >> 3) & 3;
        std::vector<unsigned char> bytes(data + 1, data + size);
        CxMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned int>(bytes.size()));
        CxImage image;
        image.SetFrame(frame);
        if (image.Decode(&file, formats[choice]) && image.GetWidth() * image.GetHeight() <= 65536) {
            for (unsigned int format : {CxImage::FORMAT_BMP, CxImage::FORMAT_GIF, CxImage::FORMAT_PNG,
                                        CxImage::FORMAT_PCX, CxImage::FORMAT_DIB}) {
                unsigned char* encoded = nullptr;
                long length = 0;
                if (image.Encode(encoded, length, format)) {
                    CxMemFile again(encoded, static_cast<unsigned int>(length));
                    CxImage back(&again, format);
                }
                std::free(encoded);
            }
            image.Resample2(7, 5, IM_LANCZOS, OM_REPEAT);
            image.Rotate2(30.0f, nullptr, IM_BILINEAR, OM_BACKGROUND, nullptr, true, true);
            image.Threshold(128);
        }
        try {
            zorImgCxDecoder decoder(bytes.empty() ? nullptr : bytes.data(), (unsigned long)bytes.size(),
                                    types[choice]);
            if (frame > 0 && decoder.doesPageExist(static_cast<int>(frame)))
                decoder.setPageNumber(static_cast<int>(frame));
            int line = decoder.getScanLineSize();
            if (line > 0 && line < (1 << 20)) {
                std::vector<unsigned char> row(static_cast<size_t>(line));
                for (int rows = 0; rows < 4096 && decoder.readNextLine(row.data()) == 1; rows++) {
                }
            }
        } catch (zorImgException* e) {
            delete e;
        }
    });
    return 0;
}
