// zorFontUtils: display names of font and representation types, byte-order
// helpers for the readers of little-endian font files, and line-end
// folding. All static, no state.
#ifndef ZORFONTUTILS_H
#define ZORFONTUTILS_H

#include "zorRepresentation.h"

// The type of a font file, as told from its content.
enum ZOR_FONT_TYPE
{
    ZOR_FONT_AFP = 0,
    ZOR_FONT_TYPE1 = 1,
    ZOR_FONT_PFM = 2,
    ZOR_FONT_PFB = 3,
    ZOR_FONT_TYPE3 = 4,
    ZOR_FONT_TRUETYPE = 5,
    ZOR_FONT_OPENTYPE = 6,
    ZOR_FONT_AFP_CHARSET = 7,
    ZOR_FONT_UNKNOWN = 8
};

class zorFontUtils {
public:
    zorFontUtils() {}
    ~zorFontUtils() {}

    // Static texts; "Unhandled font type" for what has no name.
    static const char* getFontTypeAsString(int type);
    static const char* getFontRepTypeAsString(int type);
    // The kind of a font file from its leading bytes: 0 with the kind
    // (ZOR_FONT_UNKNOWN for no font file), -1 when the file ends before its
    // header, -2 when it is empty or missing, else the system error number.
    static int getFontType(char* path, ZOR_FONT_TYPE* type);

    // Whether the host stores the most significant byte first.
    static bool isBigEndian();
    // The four bytes of a 32-bit value reversed.
    static unsigned long LbyteRev(unsigned long value);
    static unsigned short SbyteRev(unsigned short value);
    // Every CR among the first len bytes becomes LF, in place; returns buf.
    static unsigned char* cr2lf(unsigned char* buf, unsigned long len);
};

#endif
