// zor_gdft: FreeType text for the GD graphics library with what its own
// string call lacks: a font cache of its own with a font path search, a
// glyph bitmap painter, and renderers for single-byte codes in a font's own
// encoding, 16-bit Unicode values and 16-bit glyph ids, which can hand back
// each glyph's advance.
//
// Every renderer draws into image (null: measures only) and returns null or
// a message. A glyph that cannot be loaded or drawn is left out, the pen
// moved on by its advance, and the rest of the run drawn: the message then
// names the first such glyph's failure. box, when given, receives 8
// integers: lower-left x, y, lower-right, upper-right and upper-left
// corners, in image pixels. A negative colour draws without anti-aliasing.
// angle is in radians, counter-clockwise; (x, y) is the first glyph's
// origin on the base line.
// interpreter 2 asks for FreeType's automatic hinter; a negative one draws
// a PDF page's glyphs as PDF engines draw them (unhinted; without
// anti-aliasing, a pel inked where the glyph covers more than half). hscale, where given,
// widens (above 1) or narrows each glyph along its base line and its
// advance with it, as a PDF page's horizontal scaling does.
#ifndef ZOR_GDFT_H
#define ZOR_GDFT_H

#include <vector>

#include <gd.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// How a run's glyph outlines are stroked (text whose outlines a page
// strokes): a pen of width pels at the drawing resolution (below one a pel
// wide, the thinnest line drawn), in colour (its sign as the fill
// colour's: negative draws without anti-aliasing), over the glyphs filled
// in the fill colour when fill is set, else alone.
struct zorGlyphStroke {
    double width = 0;
    int colour = 0;
    bool fill = false;
};

// A small least-recently-used cache with the three callbacks of GD's own
// generic cache, which the shared GD library keeps to itself.
typedef int (*zorCacheTestFn)(void* entry, void* key);
typedef void* (*zorCacheFetchFn)(char** error, void* key);
typedef void (*zorCacheReleaseFn)(void* entry);
struct zorCache;
zorCache* zorCacheCreate(int size, zorCacheTestFn test, zorCacheFetchFn fetch, zorCacheReleaseFn release);
// The entry for key, made by fetch when none matches (the oldest entry is
// dropped when the cache is full); null with the fetch's message kept.
void* zorCacheGet(zorCache* cache, void* key);
const char* zorCacheError(zorCache* cache);
void zorCacheDelete(zorCache* cache);

// 0 when the font cache exists or was made, -1 when FreeType does not start.
int zor_gdFontCacheSetup();
// Drops every cached face and ends the FreeType library.
void zor_gdFontCacheShutdown();

// Searches GDFONTPATH (or the built-in folders) for the first of the
// ";"-separated names; *path receives a malloc'd path. Null when found,
// else a message.
const char* zor_font_path(char** path, const char* names);

// Font cache callbacks; the key is a zorFontKey.
struct zorFontKey {
    const char* fontlist;
    int flags;
    FT_Library* library;
};
int zorFontTest(void* entry, void* key);
void* zorFontFetch(char** error, void* key);
void zorFontRelease(void* entry);

// Blending cache callbacks; the key is a zorTweenColorKey.
struct zorTweenColorKey {
    int pixel;   // coverage level, 0 to 8
    int bgcolor;
    int fgcolor;
    gdImagePtr im;
};
int zor_tweenColorTest(void* entry, void* key);
void* zor_tweenColorFetch(char** error, void* key);
void zor_tweenColorRelease(void* entry);

// Paints a rendered glyph bitmap with its top-left pixel at (x, y).
const char* zor_gdft_draw_bitmap(zorCache* tweenCache, gdImagePtr image, int colour, FT_Bitmap bitmap, int x, int y);
const char* zor_gdft_draw_FTBitmap(gdImagePtr image, int colour, int x, int y, FT_Bitmap bitmap);

const char* gdImageStringFTExDefEnc(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                    double angle, int x, int y, const unsigned char* codes, int count,
                                    gdFTStringExtraPtr options, float* widths, int interpreter,
                                    double hscale = 1.0, const zorGlyphStroke* stroke = nullptr);
// Unicode text: each code a code point, those beyond U+FFFF included. A
// letter neither the font nor any font of the system has is drawn as the
// font's empty box and, where missing is given, added to it.
const char* gdImageStringFTUnicodeEx(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                     double angle, int x, int y, const unsigned int* codes, int count,
                                     gdFTStringExtraPtr options, float* widths, int interpreter,
                                     double hscale = 1.0, const zorGlyphStroke* stroke = nullptr,
                                     std::vector<unsigned int>* missing = nullptr);
const char* gdImageStringFTIdentityEx(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                      double angle, int x, int y, const unsigned short* glyphs, int count,
                                      gdFTStringExtraPtr options, float* widths, int interpreter,
                                    double hscale = 1.0, const zorGlyphStroke* stroke = nullptr);
// The advances of a string of Unicode code points at resolution, as
// numbers, each as the advance text (gdFTEX_XSHOW) would read back; none
// when it fails.
const char* zor_gdft_unicode_advances(const char* fontlist, double ptsize, const unsigned int* codes, int count,
                                      int resolution, int interpreter, std::vector<double>* advances);
// Whether the font has no glyph of its own for one of the count Unicode
// code points (blanks and controls aside): those letters are drawn from
// another font.
bool zor_gdft_lacks_a_letter(const char* fontlist, const unsigned int* codes, int count);
// Draws each of count Unicode code points at its own origin, at[2i] and
// at[2i + 1], as a string of that one value would be drawn there; letters
// no font has go to missing, as for gdImageStringFTUnicodeEx.
const char* zor_gdft_draw_unicode_at(gdImagePtr image, int colour, const char* fontlist, double ptsize, double angle,
                                     const int* at, const unsigned int* codes, int count, int resolution,
                                     int interpreter, double hscale, const zorGlyphStroke* stroke = nullptr,
                                     std::vector<unsigned int>* missing = nullptr);
// GD's string call with the two per-character arrays (unused, as every
// caller passes none) and the interpreter choice: UTF-8 text through the
// Unicode renderer.
const char* zor_gdImageStringFTEx(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                  double angle, int x, int y, const char* text, gdFTStringExtraPtr options,
                                  const int* first, int firstCount, const int* second, int secondCount,
                                  int interpreter);

#endif
