// The PDF engine's filters of ours over any bytes: the first byte picks the
// decoder and its parameters (bit 0 CCITT fax else Flate; for fax bits 1-2
// the encoding, 0 Group 3 1-D, 1 Group 3 2-D, 2 Group 4, 3 Group 4 of an
// inline image read from a content stream up to its EI, bit 3 byte-aligned
// rows, bits 4-7 the width in bytes; for Flate bits 1-7 the predictor row),
// the rest is the encoded data.
#include <memory>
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
        const int encoding = (pick >> 1) & 3;
        const bool inlineData = (pick & 1) != 0 && encoding == 3;
        auto* memory = new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()),
                                     inlineData ? Object(objNull) : std::move(dict));
        std::unique_ptr<MemStream> content(inlineData ? memory : nullptr);
        Stream* filter;
        EmbedStream* embedded = nullptr;
        if ((pick & 1) != 0) {
            const int k = encoding == 0 ? 0 : (encoding == 1 ? 1 : -1);
            Stream* below = memory;
            if (inlineData) {
                memory->reset();
                below = embedded = new EmbedStream(memory, std::move(dict), false, 0, true);
            }
            filter = new VMRCCITTFaxStream(below, k, false, (pick & 8) != 0, width, 16, true, false);
        } else {
            const int predictor = (pick >> 1) == 0 ? 1 : 10 + (pick >> 1) % 5;
            filter = new ZlibFlateStream(memory, predictor, 1 + (pick >> 4), 3, 8);
        }
        filter->reset();
        for (int i = 0; i < (1 << 22) && filter->getChar() != EOF; ++i) {
        }
        if (embedded != nullptr) {
            // The content interpreter's own search for the EI afterwards.
            int c1 = embedded->getChar(), c2 = embedded->getChar();
            while (!(c1 == 'E' && c2 == 'I') && c2 != EOF) {
                c1 = c2;
                c2 = embedded->getChar();
            }
        }
        delete filter;
    });
    return 0;
}
