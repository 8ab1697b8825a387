#include "zorFontUtils.h"

#include <cstdint>
#include <cstring>

namespace {

const char kUnhandled[] = "Unhandled font type";

// Display names by font file type 0-8 (8: not recognised).
const char* const kFontTypeNames[] = {
    "AFP",
    "TYPE1",
    "PFM(TYPE1 Metric)",
    "PFB(TYPE1 Data)",
    "TYPE3",
    "TrueType",
    "OpenType",
    "AFP Characterset",
    kUnhandled,
};

// Display names by representation kind 0-9; Type 1 and PDF fonts have none.
const char* const kRepTypeNames[] = {
    "AFP",
    kUnhandled,
    "PFM(TYPE1 Metric)",
    "PFB(TYPE1 Data)",
    "TYPE3",
    "TrueType",
    "OpenType",
    "AFP Characterset",
    "AFP CodePage",
    kUnhandled,
};

template <size_t N> const char* nameOf(const char* const (&names)[N], int type)
{
    return type >= 0 && static_cast<size_t>(type) < N ? names[type] : kUnhandled;
}

} // namespace

const char* zorFontUtils::getFontTypeAsString(int type)
{
    return nameOf(kFontTypeNames, type);
}

const char* zorFontUtils::getFontRepTypeAsString(int type)
{
    return nameOf(kRepTypeNames, type);
}

bool zorFontUtils::isBigEndian()
{
    const uint16_t probe = 0x00FF;
    unsigned char first;
    memcpy(&first, &probe, 1);
    return first == 0x00;
}

unsigned long zorFontUtils::LbyteRev(unsigned long value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24);
}

unsigned short zorFontUtils::SbyteRev(unsigned short value)
{
    return static_cast<unsigned short>(((value & 0xFF) << 8) | (value >> 8));
}

unsigned char* zorFontUtils::cr2lf(unsigned char* buf, unsigned long len)
{
    if (!buf)
        return buf;
    for (unsigned long i = 0; i < len; ++i) {
        if (buf[i] == 13)
            buf[i] = 10;
    }
    return buf;
}
