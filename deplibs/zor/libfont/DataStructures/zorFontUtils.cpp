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

} // namespace

const char* zorFontUtils::getFontTypeAsString(int type)
{
    const int count = sizeof kFontTypeNames / sizeof *kFontTypeNames;
    return type >= 0 && type < count ? kFontTypeNames[type] : kUnhandled;
}

const char* zorFontUtils::getFontRepTypeAsString(int type)
{
    // Kinds 0-7 share the names of the file types, but no representation
    // is of the plain Type 1 kind; PDF fonts have no name of their own.
    switch (type) {
    case ZOR_REP_TYPE1:
    case ZOR_REP_PDF:
        return kUnhandled;
    case ZOR_REP_AFP_CODEPAGE:
        return "AFP CodePage";
    default:
        return type >= ZOR_REP_AFP && type <= ZOR_REP_AFP_CHARSET ? getFontTypeAsString(type) : kUnhandled;
    }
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
