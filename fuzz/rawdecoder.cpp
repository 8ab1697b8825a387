// The raw pixel data decoder: the description comes from the first bytes of
// the input, the colour table (of the entries the description declares) and
// the pixel rows from the bytes behind them. The rows are read one at a
// time, again after a restart with the palette expanded to RGB, then the
// whole image is decoded and its data copied out. The image library answers
// bad input with zorImgException messages.
//
// Input: width (2 bytes, little-endian), height (2), bits per pixel (1),
// colour count (1), flags (1: bit 0 expand the palette, bit 1 no table),
// the table (4 bytes an entry, missing bytes zero), then the rows.
#include <cstring>
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorImgException.h"
#include "zorImgRawDataDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    vmrFuzz::run([&] {
        _zorImgInfo info;
        info.Type = ZORIMG_IMGTYPE_RAW;
        info.Width = data[0] | data[1] << 8;
        info.Height = data[2] | data[3] << 8;
        info.BitsPerPixel = data[4];
        info.ColorCount = data[5];
        info.XResolution = info.YResolution = 300;
        const bool expand = (data[6] & 1) != 0;
        const bool noTable = (data[6] & 2) != 0;
        size_t at = 7;
        std::vector<_zorRGBQuad> table(static_cast<size_t>(info.ColorCount));
        size_t tableBytes = std::min(size - at, 4 * table.size());
        if (tableBytes > 0)
            std::memcpy(table.data(), data + at, tableBytes);
        at += tableBytes;
        // An exact copy, so that a read past the end is seen.
        std::vector<unsigned char> pixels(data + at, data + size);
        try {
            zorImgRawDataDecoder decoder(&info, pixels.empty() ? nullptr : pixels.data(),
                                         static_cast<unsigned long>(pixels.size()),
                                         noTable || table.empty() ? nullptr : table.data());
            zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
            params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = expand ? 1 : 0;
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) {
                    decoder.setParameters(params);
                    decoder.setPageNumber(0);
                }
                long line = decoder.getScanLineSize();
                if (line >= 0 && line < (1L << 24)) {
                    std::vector<unsigned char> row(line > 0 ? static_cast<size_t>(line) : 1);
                    for (int rows = 0; rows < 4096 && decoder.readNextLine(row.data()) == 1; rows++) {
                    }
                }
            }
            (void)decoder.getDecodeBPS();
            decoder.decode(params);
            unsigned char* encoded = nullptr;
            unsigned long length = 0;
            decoder.getEncodedData(&encoded, &length);
            delete[] encoded;
        } catch (zorImgException* e) {
            delete e;
        }
    });
    return 0;
}
