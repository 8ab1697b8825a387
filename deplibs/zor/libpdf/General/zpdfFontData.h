// The built-in data of the predefined fonts (zpdfFontData.cpp, generated).
#ifndef ZPDFFONTDATA_H
#define ZPDFFONTDATA_H

#include <cstdint>

// Declares the read-only tables of the predefined fonts: names and metrics are sized by one shared
// count, widths have a row and column count of their own, and four maps of 256 codes translate
// encodings for width lookups.
#define ZPDF_PREDEFINED_FONTS 52
#define ZPDF_WIDTH_ROWS 45
#define ZPDF_WIDTH_ENTRIES 269

struct zpdfFontMetrics {
    int16_t ascent, capHeight, descent;
    long flags;
    float italicAngle;
    int16_t stemV, xHeight;
    int16_t bbox[4];
    int16_t stemH, missingWidth, leading, maxWidth, avgWidth;
    const char* style;
    const char* cidSystemInfo;
    const char* cidFontWidth;
};

extern const char* const zpdf_fontnamelist[ZPDF_PREDEFINED_FONTS];
extern const zpdfFontMetrics zpdf_fontMetrics[ZPDF_PREDEFINED_FONTS];
extern const uint16_t charWidth[ZPDF_WIDTH_ROWS][ZPDF_WIDTH_ENTRIES];
extern const uint16_t zpdf_encode2WinAnsi[4][256];

#endif
