// The rearranged-font text of a double-byte CID-keyed font: a component font
// "F1" and the input as the rearranged font, read twice (as a font met again
// is), then two-byte codes mapped across the whole range. Inputs whose first
// byte is odd are read with the tables logged. The first bytes (up to 8, to
// the first zero byte) are also read as a character set name.
#include <cstring>
#include <memory>
#include <string>

#include "vmrFuzz.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"
#include "zorLogStream.h"
#include "zorUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zorLogStream* log = [] {
        zorLogStream* stream = new zorLogStream();
        stream->logLevel = 0xFFFFFFFFu;
        stream->open("/dev/null");
        return stream;
    }();
    vmrFuzz::run([&] {
        zorAFPCIDFontData font;
        if (size > 0 && (data[0] & 1) != 0)
            font.setLogStream(log);
        static const char component[] = "%!PS-AdobeFont-1.0: F1";
        unsigned char* program = new unsigned char[sizeof component - 1];
        std::memcpy(program, component, sizeof component - 1);
        if (font.addCIDFontEntity(CID_FONT_ENTITY_PFB, zorUtils::newText("F1", 2), program, sizeof component - 1) != 0)
            abort();
        // An exact copy, so that a read past the end is seen; an empty input
        // is not taken (the list keeps no empty entity).
        unsigned char* text = size > 0 ? new unsigned char[size] : nullptr;
        if (size > 0)
            std::memcpy(text, data, size);
        char* name = zorUtils::newText("RAF", 3);
        if (font.addCIDFontEntity(CID_FONT_ENTITY_RAF, name, text, size) != 0) {
            delete[] name;
            delete[] text;
        }
        for (int round = 0; round < 2; ++round)
            (void)font.processRearrangedFont();
        // A mapped code's component font is read, so that a table pointing
        // at a freed or wrong entity is seen.
        for (unsigned code = 0; code < 0x10000; code += 0x7F) {
            if (_dbcp2sbcp* mapped = font.mapCodePoint(static_cast<uint16_t>(code)))
                if (mapped->entity != nullptr && mapped->entity->type != CID_FONT_ENTITY_PFB)
                    abort();
        }
        for (int i = -1; i <= 4; ++i)
            (void)font.getFontRangeCollection(i);

        char charSet[9] = {0};
        for (size_t i = 0; i < size && i < 8 && data[i] != 0; ++i)
            charSet[i] = static_cast<char>(data[i]);
        zorAFPFontRepresentation rep;
        zorIPSFontRepresentation::fillAttrUsingName(&rep, charSet);
    });
    return 0;
}
