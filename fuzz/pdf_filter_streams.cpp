// The PDF engine's filters of ours over any bytes: the first byte picks the
// decoder and its parameters (bit 0 CCITT fax else Flate; for fax bits 1-2
// the encoding, bit 3 byte-aligned rows, bits 4-7 the width in bytes; for
// Flate bits 1-7 the predictor row), the rest is the encoded data.
#include <string>

#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/Stream.h>

#include "vmrFuzz.h"
#include "zorVMRCCITTFaxStream.h"
#include "zorZlibFlateStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int pick = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    vmrFuzz::run([&] {
        Object dict(new Dict(static_cast<XRef*>(nullptr)));
        const int width = 8 * (1 + (pick >> 4));
        dict.dictAdd("Width", Object(width));
        dict.dictAdd("Height", Object(16));
        auto* memory = new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), std::move(dict));
        Stream* filter;
        if ((pick & 1) != 0) {
            const int k = ((pick >> 1) & 3) == 0 ? 0 : (((pick >> 1) & 3) == 1 ? 1 : -1);
            filter = new VMRCCITTFaxStream(memory, k, false, (pick & 8) != 0, width, 16, true, false);
        } else {
            const int predictor = (pick >> 1) == 0 ? 1 : 10 + (pick >> 1) % 5;
            filter = new ZlibFlateStream(memory, predictor, 1 + (pick >> 4), 3, 8);
        }
        filter->reset();
        for (int i = 0; i < (1 << 22) && filter->getChar() != EOF; ++i) {
        }
        delete filter;
    });
    return 0;
}
