#include "zor_gdft.h"
#include "zorSystemFonts.h"
#include "zorWatchdog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_SIZES_H
#include FT_OUTLINE_H
#include FT_STROKER_H

struct zorCache {
    size_t size;
    zorCacheTestFn test;
    zorCacheFetchFn fetch;
    zorCacheReleaseFn release;
    std::list<void*> entries; // most recently used first
    std::string error;
};

zorCache* zorCacheCreate(int size, zorCacheTestFn test, zorCacheFetchFn fetch, zorCacheReleaseFn release)
{
    zorCache* cache = new (std::nothrow) zorCache();
    if (cache == nullptr)
        return nullptr;
    cache->size = size > 0 ? static_cast<size_t>(size) : 1;
    cache->test = test;
    cache->fetch = fetch;
    cache->release = release;
    return cache;
}

void* zorCacheGet(zorCache* cache, void* key)
{
    if (cache == nullptr)
        return nullptr;
    for (auto it = cache->entries.begin(); it != cache->entries.end(); ++it) {
        if (cache->test(*it, key)) {
            void* entry = *it;
            cache->entries.erase(it);
            cache->entries.push_front(entry);
            return entry;
        }
    }
    char* error = nullptr;
    void* entry = cache->fetch(&error, key);
    if (entry == nullptr) {
        cache->error = error != nullptr ? error : "";
        return nullptr;
    }
    if (cache->entries.size() >= cache->size) {
        cache->release(cache->entries.back());
        cache->entries.pop_back();
    }
    cache->entries.push_front(entry);
    return entry;
}

const char* zorCacheError(zorCache* cache) { return cache != nullptr ? cache->error.c_str() : ""; }

void zorCacheDelete(zorCache* cache)
{
    if (cache == nullptr)
        return;
    for (void* entry : cache->entries)
        cache->release(entry);
    delete cache;
}

namespace {

const int NUMCOLORS = 8;
const int FONT_CACHE_SIZE = 6;
const int TWEEN_CACHE_SIZE = 32;
const char* const DEFAULT_FONTPATH =
    "/usr/X11R6/lib/X11/fonts/TrueType:/usr/X11R6/lib/X11/fonts/truetype:/usr/X11R6/lib/X11/fonts/TTF:"
    "/usr/share/fonts/TrueType:/usr/share/fonts/truetype:/usr/openwin/lib/X11/fonts/TrueType:"
    "/usr/X11R6/lib/X11/fonts/Type1:/usr/lib/X11/fonts/Type1:/usr/openwin/lib/X11/fonts/Type1";

// The faces stay open across pages and documents, until the back end that
// drew with them is destroyed.
zorCache* zorFontCache = nullptr;
FT_Library zorLibrary = nullptr;

// What a glyph measures at the measuring resolution.
struct zorGlyphMetrics {
    long bearingX, advance, bearingY, height, linearAdvance;
};

// A glyph as drawn: its bitmap with its own copy of the pixels and its
// offset from the pen.
struct zorGlyphImage {
    int left, top;
    FT_Bitmap bitmap;
    std::vector<unsigned char> pixels;
};

// A glyph at one character size, resolution, transformation and way of
// loading and rendering.
struct zorGlyphKey {
    long charSize;
    int hdpi, vdpi;
    FT_Fixed xx, xy, yx, yy;
    FT_Int32 loadFlags;
    FT_UInt glyph;
    bool operator==(const zorGlyphKey& o) const
    {
        return charSize == o.charSize && hdpi == o.hdpi && vdpi == o.vdpi && xx == o.xx && xy == o.xy &&
               yx == o.yx && yy == o.yy && loadFlags == o.loadFlags && glyph == o.glyph;
    }
};

struct zorGlyphKeyHash {
    size_t operator()(const zorGlyphKey& k) const
    {
        size_t h = std::hash<long>()(k.charSize);
        for (long v : {static_cast<long>(k.hdpi), static_cast<long>(k.vdpi), static_cast<long>(k.xx),
                       static_cast<long>(k.xy), static_cast<long>(k.yx), static_cast<long>(k.yy),
                       static_cast<long>(k.loadFlags), static_cast<long>(k.glyph)})
            h = h * 1000003u ^ std::hash<long>()(v);
        return h;
    }
};

struct zorFont {
    char* fontlist;
    int flags;
    FT_Library library;
    char* fontpath;
    FT_Face face;
    // Sizes made for this face, by character size and resolutions: setting a
    // size up again for every text costs more than drawing a short one.
    std::map<std::tuple<long, int, int>, FT_Size> sizes;
    // Glyphs measured and drawn before: loading, hinting and rendering a
    // glyph anew for every text cost most of a page's time. A glyph does
    // not depend on where it is drawn, so a kept one is the same one.
    std::unordered_map<zorGlyphKey, zorGlyphMetrics, zorGlyphKeyHash> measured;
    std::unordered_map<zorGlyphKey, zorGlyphImage, zorGlyphKeyHash> drawn;
    size_t drawnBytes = 0;
    // Advances written as text before, by their value's bits: the text and
    // the number it reads back as.
    std::unordered_map<uint64_t, std::pair<std::string, double>> advanceTexts;
    // The file of the system's font that draws a character the face lacks,
    // by character ("" for none).
    std::unordered_map<unsigned int, std::string> fallbacks;
};

const size_t ADVANCE_TEXTS_PER_FACE = 4096;

// The pixels kept a face; more are dropped all together, so a document of
// many glyphs and sizes keeps its memory.
const size_t GLYPH_BYTES_PER_FACE = 8u << 20;

// Sizes kept a face; more are dropped all together.
const size_t SIZES_PER_FACE = 32;

// The face's size for a character size (26.6 points) at the resolutions,
// made active; null when FreeType refuses it.
FT_Size activeSize(zorFont* font, long charSize, int hdpi, int vdpi)
{
    auto key = std::make_tuple(charSize, hdpi, vdpi);
    auto it = font->sizes.find(key);
    if (it != font->sizes.end()) {
        FT_Activate_Size(it->second);
        return it->second;
    }
    if (font->sizes.size() >= SIZES_PER_FACE) {
        for (auto& entry : font->sizes)
            FT_Done_Size(entry.second);
        font->sizes.clear();
    }
    FT_Size size = nullptr;
    if (FT_New_Size(font->face, &size) != 0)
        return nullptr;
    if (FT_Activate_Size(size) != 0 || FT_Set_Char_Size(font->face, 0, charSize, hdpi, vdpi) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    font->sizes[key] = size;
    return size;
}

struct zorTweenColor {
    int pixel;
    int bgcolor;
    int fgcolor;
    gdImagePtr im;
    int tweencolor;
};

char* dupText(const char* s)
{
    size_t n = std::strlen(s);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy != nullptr)
        std::memcpy(copy, s, n + 1);
    return copy;
}

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

} // namespace

int zor_gdFontCacheSetup()
{
    if (zorFontCache != nullptr)
        return 0;
    if (FT_Init_FreeType(&zorLibrary) != 0) {
        zorLibrary = nullptr;
        return -1;
    }
    zorFontCache = zorCacheCreate(FONT_CACHE_SIZE, zorFontTest, zorFontFetch, zorFontRelease);
    if (zorFontCache == nullptr) {
        FT_Done_FreeType(zorLibrary);
        zorLibrary = nullptr;
        return -1;
    }
    return 0;
}

void zor_gdFontCacheShutdown()
{
    if (zorFontCache == nullptr)
        return;
    zorCacheDelete(zorFontCache);
    zorFontCache = nullptr;
    FT_Done_FreeType(zorLibrary);
    zorLibrary = nullptr;
}

const char* zor_font_path(char** path, const char* names)
{
    *path = nullptr;
    const char* env = std::getenv("GDFONTPATH");
    std::string search = env != nullptr ? env : DEFAULT_FONTPATH;
    std::vector<std::string> folders;
    for (size_t start = 0;;) {
        size_t end = search.find(':', start);
        folders.push_back(search.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string list = names != nullptr ? names : "";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list.size() + 1 : end + 1;
        if (name.empty())
            continue;
        // A name with a folder, or a drive letter, is tried as it stands.
        bool withFolder = name.find('/') != std::string::npos ||
                          (name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                           (name[2] == '/' || name[2] == '\\'));
        if (withFolder && readable(name)) {
            *path = dupText(name.c_str());
            return *path != nullptr ? nullptr : "Could not find/open font";
        }
        for (const std::string& folder : folders) {
            if (name.find('.') != std::string::npos) {
                std::string candidate = folder + "/" + name;
                if (readable(candidate)) {
                    *path = dupText(candidate.c_str());
                    return nullptr;
                }
                continue;
            }
            for (const char* ext : {".ttf", ".pfa", ".pfb", ".dfont"}) {
                std::string candidate = folder + "/" + name + ext;
                if (readable(candidate)) {
                    *path = dupText(candidate.c_str());
                    return nullptr;
                }
            }
        }
    }
    return "Could not find/open font";
}

int zorFontTest(void* entry, void* key)
{
    auto* f = static_cast<zorFont*>(entry);
    auto* k = static_cast<zorFontKey*>(key);
    return std::strcmp(f->fontlist, k->fontlist) == 0 && f->flags == k->flags;
}

void* zorFontFetch(char** error, void* key)
{
    auto* k = static_cast<zorFontKey*>(key);
    char* path = nullptr;
    const char* message = zor_font_path(&path, k->fontlist);
    if (message != nullptr || path == nullptr) {
        *error = const_cast<char*>(message != nullptr ? message : "zor_font_path() returned an empty font pathname");
        std::free(path);
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(*k->library, path, 0, &face) != 0) {
        std::free(path);
        *error = const_cast<char*>("Could not read font");
        return nullptr;
    }
    // A Type 1 font takes its metrics from an AFM file beside it, or else
    // from a PFM file.
    char* ext = std::strstr(path, ".pfa");
    if (ext == nullptr)
        ext = std::strstr(path, ".pfb");
    if (ext != nullptr) {
        std::memcpy(ext, ".afm", 4);
        if (!readable(path))
            std::memcpy(ext, ".pfm", 4);
        if (readable(path) && FT_Attach_File(face, path) != 0) {
            FT_Done_Face(face);
            std::free(path);
            *error = const_cast<char*>("Could not read font");
            return nullptr;
        }
    }
    auto* f = new (std::nothrow) zorFont();
    char* list = f != nullptr ? dupText(k->fontlist) : nullptr;
    if (f == nullptr || list == nullptr) {
        delete f;
        FT_Done_Face(face);
        std::free(path);
        *error = const_cast<char*>("Could not read font");
        return nullptr;
    }
    f->fontlist = list;
    f->flags = k->flags;
    f->library = *k->library;
    f->fontpath = path;
    f->face = face;
    return f;
}

void zorFontRelease(void* entry)
{
    auto* f = static_cast<zorFont*>(entry);
    // The face takes its sizes with it.
    FT_Done_Face(f->face);
    std::free(f->fontlist);
    std::free(f->fontpath);
    delete f;
}

int zor_tweenColorTest(void* entry, void* key)
{
    auto* a = static_cast<zorTweenColor*>(entry);
    auto* b = static_cast<zorTweenColorKey*>(key);
    return a->pixel == b->pixel && a->bgcolor == b->bgcolor && a->fgcolor == b->fgcolor && a->im == b->im;
}

void* zor_tweenColorFetch(char**, void* key)
{
    auto* k = static_cast<zorTweenColorKey*>(key);
    auto* a = new (std::nothrow) zorTweenColor();
    if (a == nullptr)
        return nullptr;
    a->pixel = k->pixel;
    a->bgcolor = k->bgcolor;
    a->fgcolor = k->fgcolor;
    a->im = k->im;
    const int fg = k->fgcolor, bg = k->bgcolor, level = k->pixel;
    gdImagePtr im = k->im;
    if (fg < 0) {
        a->tweencolor = level * 2 >= NUMCOLORS - 1 ? -fg : bg;
    } else if (gdImageTrueColor(im)) {
        a->tweencolor = gdTrueColorAlpha(gdTrueColorGetRed(fg), gdTrueColorGetGreen(fg), gdTrueColorGetBlue(fg),
                                         gdAlphaMax - (gdTrueColorGetAlpha(fg) * level / NUMCOLORS));
    } else {
        auto mix = [&](int f, int b) { return (level * f + (NUMCOLORS - level) * b) / NUMCOLORS; };
        a->tweencolor = gdImageColorResolve(im, mix(gdImageRed(im, fg), gdImageRed(im, bg)),
                                            mix(gdImageGreen(im, fg), gdImageGreen(im, bg)),
                                            mix(gdImageBlue(im, fg), gdImageBlue(im, bg)));
    }
    return a;
}

void zor_tweenColorRelease(void* entry) { delete static_cast<zorTweenColor*>(entry); }

const char* zor_gdft_draw_bitmap(zorCache* tweenCache, gdImagePtr im, int fg, FT_Bitmap bitmap, int x, int y)
{
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return "Unsupported ft_pixel_mode";
    const int grays = bitmap.num_grays > 1 ? bitmap.num_grays : 2;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && (!im->trueColor || fg < 0)) {
        // One bit a pixel in one colour: the set bits become that colour
        // (a palette index, or the true colour of a negative one), the
        // others leave the page as it is.
        const int ink = fg < 0 ? -fg : fg;
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            // A letter pages high takes seconds: a page past its time stops
            // within it.
            if ((row & 63) == 0 && zorWatchdog::isTripped())
                return nullptr;
            const int py = y + static_cast<int>(row);
            if (py < im->cy1 || py > im->cy2)
                continue;
            const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            for (unsigned int byte = 0; byte * 8 < bitmap.width; ++byte) {
                unsigned int bits = line[byte];
                // Bits past the bitmap's width are no pixels of it.
                const unsigned int first = byte * 8;
                if (first + 8 > bitmap.width)
                    bits &= (0xFF00u >> (bitmap.width - first)) & 0xFFu;
                if (bits == 0)
                    continue;
                // Eight pels within the clip on a palette page: the set
                // bits' pels take the ink at once, the others keep theirs.
                const int px0 = x + static_cast<int>(first);
                if (!im->trueColor && px0 >= im->cx1 && px0 <= im->cx2 - 7) {
                    unsigned char* at = &im->pixels[py][px0];
                    uint64_t pels;
                    std::memcpy(&pels, at, sizeof pels);
                    // Byte k of the mask is 0xFF where bit 0x80 >> k is set.
                    const uint64_t spread = (bits * 0x0101010101010101ull) & 0x0102040810204080ull;
                    const uint64_t mask =
                        (((spread + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7) * 0xFFull;
                    pels = (pels & ~mask) | (static_cast<uint64_t>(static_cast<unsigned char>(ink)) *
                                             0x0101010101010101ull & mask);
                    std::memcpy(at, &pels, sizeof pels);
                    continue;
                }
                // Set bits one after the other, leftmost first.
                while (bits != 0) {
                    const unsigned int k = static_cast<unsigned int>(__builtin_clz(bits)) - 24u;
                    bits &= ~(0x80u >> k);
                    const int px = x + static_cast<int>(first + k);
                    if (px < im->cx1 || px > im->cx2)
                        continue;
                    if (im->trueColor)
                        im->tpixels[py][px] = ink;
                    else
                        im->pixels[py][px] = static_cast<unsigned char>(ink);
                }
            }
        }
        return nullptr;
    }
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        if ((row & 63) == 0 && zorWatchdog::isTripped())
            return nullptr;
        const int py = y + static_cast<int>(row);
        if (py < im->cy1 || py > im->cy2)
            continue;
        const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned int col = 0; col < bitmap.width; ++col) {
            const int px = x + static_cast<int>(col);
            if (px < im->cx1 || px > im->cx2)
                continue;
            int value;
            bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
            if (mono)
                value = (line[col >> 3] & (0x80 >> (col & 7))) != 0;
            else
                value = line[col];
            if (fg < 0 && !mono) {
                // Without anti-aliasing a pel is ink when the glyph covers
                // more than half of it, page otherwise.
                if (2 * value > grays - 1) {
                    if (im->trueColor)
                        im->tpixels[py][px] = -fg;
                    else
                        im->pixels[py][px] = static_cast<unsigned char>(-fg);
                }
                continue;
            }
            if (im->trueColor) {
                int level = mono ? (value ? gdAlphaMax : 0) : value * gdAlphaMax / (grays - 1);
                if (level == 0)
                    continue;
                if (fg >= 0)
                    level = level * (gdAlphaMax - gdTrueColorGetAlpha(fg)) / gdAlphaMax;
                const int alpha = gdAlphaMax - level;
                int* pixel = &im->tpixels[py][px];
                if (fg < 0) {
                    // Without anti-aliasing a pixel is either ink or page.
                    if (alpha <= gdAlphaMax / 2 - 1)
                        *pixel = -fg;
                    continue;
                }
                const int ink = gdTrueColorAlpha(gdTrueColorGetRed(fg), gdTrueColorGetGreen(fg),
                                                 gdTrueColorGetBlue(fg), alpha);
                if (im->alphaBlendingFlag && gdTrueColorGetAlpha(*pixel) != gdAlphaTransparent)
                    *pixel = gdAlphaBlend(*pixel, ink);
                else
                    *pixel = ink;
            } else {
                int level = mono ? (value ? NUMCOLORS : 0) : (value * NUMCOLORS + grays / 2) / (grays - 1);
                if (level == 0)
                    continue;
                unsigned char* pixel = &im->pixels[py][px];
                if (level >= NUMCOLORS) {
                    *pixel = static_cast<unsigned char>(fg < 0 ? -fg : fg);
                    continue;
                }
                zorTweenColorKey key = {level, *pixel, fg, im};
                auto* tween = static_cast<zorTweenColor*>(zorCacheGet(tweenCache, &key));
                if (tween != nullptr && tween->tweencolor >= 0)
                    *pixel = static_cast<unsigned char>(tween->tweencolor);
            }
        }
    }
    return nullptr;
}

const char* zor_gdft_draw_FTBitmap(gdImagePtr image, int colour, int x, int y, FT_Bitmap bitmap)
{
    zorCache* tween =
        zorCacheCreate(TWEEN_CACHE_SIZE, zor_tweenColorTest, zor_tweenColorFetch, zor_tweenColorRelease);
    if (tween == nullptr)
        return "Memory allocation error while creating cache to draw bitmaps";
    const char* message = zor_gdft_draw_bitmap(tween, image, colour, bitmap, x, y);
    zorCacheDelete(tween);
    return message;
}


namespace {

// A glyph outline drawn as one-bit PDF engines stroke a pen too thin to
// widen (a pel or so): each flattened segment a line of single pels from
// the pel it starts in to the pel it ends in, as thin as a line can be
// on a page of whole pels. origin is the glyph's origin in pels; the
// outline's points are 26.6 pels, y up.
struct NarrowOutline {
    gdImagePtr image;
    int colour;
    double originX, originY;
    double atX = 0, atY = 0;
    // The pel a point of the outline lies in: its column from the left,
    // its row down from the origin's.
    void pel(double x, double y, int* column, int* row) const
    {
        const double px = originX + x / 64.0, py = originY - y / 64.0;
        const double limit = 1 << 24;
        *column = static_cast<int>(std::floor(std::max(-limit, std::min(limit, px))));
        *row = static_cast<int>(std::floor(std::max(-limit, std::min(limit, py))));
    }
    void lineTo(double x, double y)
    {
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        pel(atX, atY, &c0, &r0);
        pel(x, y, &c1, &r1);
        gdImageLine(image, c0, r0, c1, r1, colour);
        atX = x;
        atY = y;
    }
    // Curves in pieces of about two pels.
    int pieces(double length) const { return std::max(1, std::min(256, static_cast<int>(length / 128.0) + 1)); }
};

int narrowMove(const FT_Vector* to, void* user)
{
    auto* o = static_cast<NarrowOutline*>(user);
    o->atX = static_cast<double>(to->x);
    o->atY = static_cast<double>(to->y);
    return 0;
}

int narrowLine(const FT_Vector* to, void* user)
{
    static_cast<NarrowOutline*>(user)->lineTo(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}

int narrowConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* o = static_cast<NarrowOutline*>(user);
    const double x0 = o->atX, y0 = o->atY, cx = static_cast<double>(control->x), cy = static_cast<double>(control->y);
    const double x1 = static_cast<double>(to->x), y1 = static_cast<double>(to->y);
    const int n = o->pieces(std::hypot(cx - x0, cy - y0) + std::hypot(x1 - cx, y1 - cy));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        o->lineTo(u * u * x0 + 2 * u * t * cx + t * t * x1, u * u * y0 + 2 * u * t * cy + t * t * y1);
    }
    return 0;
}

int narrowCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* o = static_cast<NarrowOutline*>(user);
    const double x0 = o->atX, y0 = o->atY;
    const double ax = static_cast<double>(c1->x), ay = static_cast<double>(c1->y);
    const double bx = static_cast<double>(c2->x), by = static_cast<double>(c2->y);
    const double x1 = static_cast<double>(to->x), y1 = static_cast<double>(to->y);
    const int n = o->pieces(std::hypot(ax - x0, ay - y0) + std::hypot(bx - ax, by - ay) + std::hypot(x1 - bx, y1 - by));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        o->lineTo(u * u * u * x0 + 3 * u * u * t * ax + 3 * u * t * t * bx + t * t * t * x1,
                  u * u * u * y0 + 3 * u * u * t * ay + 3 * u * t * t * by + t * t * t * y1);
    }
    return 0;
}

// Draws the outline's contours closed, each from its last point back to
// its first as a stroked closed path is.
bool drawNarrowOutline(FT_Outline* outline, gdImagePtr image, int colour, int originX, int originY)
{
    NarrowOutline o{image, colour, static_cast<double>(originX), static_cast<double>(originY)};
    FT_Outline_Funcs funcs = {};
    funcs.move_to = narrowMove;
    funcs.line_to = narrowLine;
    funcs.conic_to = narrowConic;
    funcs.cubic_to = narrowCubic;
    // FreeType closes each contour itself: its last segment returns to
    // the contour's first point.
    return FT_Outline_Decompose(outline, &funcs, &o) == 0;
}

} // namespace

namespace {

enum RenderKind { DEF_ENC, UNICODE_TEXT, IDENTITY };

// What a run answers that left a glyph out.
const char* const GLYPH_NOT_LOADED = "Problem loading glyph";
const char* const GLYPH_NOT_RENDERED = "Problem rendering glyph";

// Releases what a renderer holds on every path out.
struct RenderState {
    zorCache* tween = nullptr;
    FT_Size measure = nullptr;
    FT_Size render = nullptr;
    ~RenderState() { zorCacheDelete(tween); }
};

// Keeps a copy of a rendered glyph (dropping the face's kept glyphs first
// when they have grown too large) and answers the kept entry.
std::unordered_map<zorGlyphKey, zorGlyphImage, zorGlyphKeyHash>::iterator
keepGlyphImage(zorFont* font, const zorGlyphKey& key, FT_BitmapGlyph glyph)
{
    const FT_Bitmap& source = glyph->bitmap;
    const size_t rowBytes = static_cast<size_t>(source.pitch < 0 ? -source.pitch : source.pitch);
    const size_t bytes = rowBytes * source.rows;
    if (font->drawnBytes + bytes > GLYPH_BYTES_PER_FACE) {
        font->drawn.clear();
        font->drawnBytes = 0;
    }
    zorGlyphImage& kept = font->drawn[key];
    kept.left = glyph->left;
    kept.top = glyph->top;
    kept.bitmap = source;
    kept.bitmap.buffer = nullptr;
    // The buffer holds the rows' bytes from its start, whichever way they
    // flow; the copy keeps them so.
    if (bytes > 0 && source.buffer != nullptr) {
        kept.pixels.assign(source.buffer, source.buffer + bytes);
        kept.bitmap.buffer = kept.pixels.data();
    }
    font->drawnBytes += bytes;
    return font->drawn.find(key);
}

void appendAdvance(std::string& text, double advance, bool last)
{
    char number[64];
    std::snprintf(number, sizeof number, last ? "%g" : "%g ", advance);
    text += number;
}

// The same through the face's texts of advances already written: a text's
// glyphs repeat a few advances over and over. values, when given, takes
// the number the text reads back as.
void appendAdvance(zorFont* font, std::string* text, std::vector<double>* values, double advance, bool last)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &advance, sizeof bits);
    auto known = font->advanceTexts.find(bits);
    if (known == font->advanceTexts.end()) {
        if (font->advanceTexts.size() >= ADVANCE_TEXTS_PER_FACE)
            font->advanceTexts.clear();
        std::string number;
        appendAdvance(number, advance, true);
        const double value = std::strtod(number.c_str(), nullptr);
        known = font->advanceTexts.emplace(bits, std::make_pair(number, value)).first;
    }
    if (text != nullptr) {
        *text += known->second.first;
        if (!last)
            *text += ' ';
    }
    if (values != nullptr)
        values->push_back(known->second.second);
}

// Makes the face's Unicode character map the one its look-ups use; false
// when it has none.
bool selectUnicodeMap(FT_Face face)
{
    // The full Unicode map (Windows' UCS-4, Unicode's full repertoire) where
    // the font has one: the basic plane's alone lacks letters beyond U+FFFF.
    FT_CharMap chosen = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap map = face->charmaps[i];
        if (map->encoding != FT_ENCODING_UNICODE)
            continue;
        const bool full = (map->platform_id == 3 && map->encoding_id == 10) ||
                          (map->platform_id == 0 && (map->encoding_id == 4 || map->encoding_id == 6));
        if (chosen == nullptr || full)
            chosen = map;
        if (full)
            break;
    }
    return chosen != nullptr && FT_Set_Charmap(face, chosen) == 0;
}

// The face of the system's font closest to font's that has the character,
// its sizes for the measuring and drawing resolutions made; null when no
// font has it. The face asked for stays first in the cache, so that taking
// another face in never releases it.
zorFont* fallbackFace(zorFont* font, const zorFontKey& key, unsigned int character, long charSize, int hdpi,
                      int vdpi, bool draw, FT_Size* measure, FT_Size* render)
{
    auto known = font->fallbacks.find(character);
    if (known == font->fallbacks.end()) {
        char file[4096] = {};
        const bool bold = (font->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        const bool italic = (font->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        const char* family = font->face->family_name != nullptr ? font->face->family_name : "sans-serif";
        std::string found;
        if (zorSystemFonts::findForCharacter(family, bold, italic, character, file, sizeof file) &&
            std::strcmp(file, font->fontpath) != 0)
            found = file;
        known = font->fallbacks.emplace(character, found).first;
    }
    if (known->second.empty())
        return nullptr;
    zorFontKey other = {known->second.c_str(), key.flags, key.library};
    auto* fallback = static_cast<zorFont*>(zorCacheGet(zorFontCache, &other));
    // The asked face back to the front.
    zorCacheGet(zorFontCache, const_cast<zorFontKey*>(&key));
    if (fallback == nullptr || fallback == font)
        return nullptr;
    FT_Face face = fallback->face;
    if (!selectUnicodeMap(face) || FT_Get_Char_Index(face, character) == 0)
        return nullptr;
    *render = draw ? activeSize(fallback, charSize, hdpi, vdpi) : nullptr;
    *measure = activeSize(fallback, charSize, 300, 300);
    // Making one size may have dropped the other.
    if (draw && *measure != nullptr) {
        *render = activeSize(fallback, charSize, hdpi, vdpi);
        *measure = activeSize(fallback, charSize, 300, 300);
    }
    if (*measure == nullptr || (draw && *render == nullptr))
        return nullptr;
    return fallback;
}

// values, when given, receives the advances as numbers, as the advance
// text would give them. at, when given, holds an origin (x, y) for each
// glyph: each is drawn there as a string of its own would be.
const char* renderString(RenderKind kind, gdImagePtr im, int* box, int fg, const char* fontlist, double ptsize,
                         double angle, int x, int y, const unsigned int* wide, const unsigned char* bytes,
                         int count, gdFTStringExtraPtr strex, int interpreter, double hscale,
                         std::vector<double>* values = nullptr, const int* at = nullptr,
                         const zorGlyphStroke* stroke = nullptr, std::vector<unsigned int>* missing = nullptr)
{
    const double sinA = std::sin(angle), cosA = std::cos(angle);
    const bool draw = im != nullptr && (gdImageTrueColor(im) || (fg > -256 && fg < 256));
    // A PDF page's glyphs are drawn as PDF engines draw them: outlines
    // unhinted, smoothed, and without anti-aliasing a pel inked where the
    // glyph covers more than half of it. Hinting and the one-bit
    // rasteriser keep every stem a whole pel wide, which thickens a thin
    // face (Courier, Times) by a tenth at 100 to 150 dpi. On a page of one
    // bit a pel (interpreter -2) they draw them unhinted in one bit: cut
    // at half, hairlines of small text at 100 dpi would break away. Such a
    // page has no levels to smooth with, whatever the colour's sign says:
    // white, a palette's entry 0, has no negative to ask for that.
    const bool asPdfEngines = interpreter < 0;
    const bool oneBit = (fg < 0 && !asPdfEngines) || interpreter == -2;
    FT_Int32 loadFlags = asPdfEngines       ? FT_LOAD_NO_HINTING
                         : interpreter == 2 ? FT_LOAD_FORCE_AUTOHINT
                                            : FT_LOAD_DEFAULT;
    if (oneBit)
        loadFlags |= FT_LOAD_MONOCHROME;
    double linespace = 1.05;
    if (strex != nullptr && (strex->flags & gdFTEX_LINESPACE))
        linespace = strex->linespacing;

    RenderState state;
    state.tween = zorCacheCreate(TWEEN_CACHE_SIZE, zor_tweenColorTest, zor_tweenColorFetch, zor_tweenColorRelease);
    if (zor_gdFontCacheSetup() != 0)
        return "Failure to initialize font library";
    zorFontKey key = {fontlist != nullptr ? fontlist : "", strex != nullptr ? (strex->flags & 0x60) : 0,
                      &zorLibrary};
    auto* font = static_cast<zorFont*>(zorCacheGet(zorFontCache, &key));
    if (font == nullptr)
        return zorCacheError(zorFontCache);
    FT_Face face = font->face;

    int hdpi = 96, vdpi = 96;
    if (strex != nullptr && (strex->flags & gdFTEX_RESOLUTION)) {
        hdpi = strex->hdpi;
        vdpi = strex->vdpi;
    }
    if (hdpi <= 0 || vdpi <= 0)
        return "Could not set character size";
    const bool advances = (strex != nullptr && (strex->flags & gdFTEX_XSHOW)) || values != nullptr;
    std::string advanceText;
    std::string* wanted = strex != nullptr && (strex->flags & gdFTEX_XSHOW) ? &advanceText : nullptr;
    int charmap = -1;
    if (strex != nullptr && (strex->flags & gdFTEX_CHARMAP))
        charmap = strex->charmap;
    if (strex != nullptr) {
        strex->xshow = nullptr;
        strex->fontpath = nullptr;
        if (strex->flags & gdFTEX_RETURNFONTPATHNAME)
            strex->fontpath = dupText(font->fontpath);
    }
    const bool kerning = !(strex != nullptr && (strex->flags & gdFTEX_DISABLE_KERNING)) &&
                         !FT_IS_FIXED_WIDTH(face) && FT_HAS_KERNING(face);

    // The glyph is scaled along its base line first, then turned.
    // Held to a range whose glyphs stay of a size to draw.
    hscale = std::isfinite(hscale) && hscale > 0 ? std::min(100.0, std::max(0.01, hscale)) : 1.0;
    FT_Matrix matrix;
    matrix.xx = static_cast<FT_Fixed>(cosA * hscale * 65536.0);
    matrix.yx = static_cast<FT_Fixed>(sinA * hscale * 65536.0);
    matrix.xy = static_cast<FT_Fixed>(-sinA * 65536.0);
    matrix.yy = static_cast<FT_Fixed>(cosA * 65536.0);
    // Advances and bearings along the base line scale with the glyphs.
    auto scaled = [hscale](long v) { return hscale == 1.0 ? v : static_cast<long>(std::lround(v * hscale)); };

    const FT_F26Dot6 charSize = static_cast<FT_F26Dot6>(ptsize * 64);
    if (draw && (state.render = activeSize(font, charSize, hdpi, vdpi)) == nullptr)
        return "Could not set character size";
    if ((state.measure = activeSize(font, charSize, 300, 300)) == nullptr)
        return "Could not set character size";
    // Making the measuring size may have dropped the face's sizes, the
    // drawing one with them: it is looked up again.
    if (draw && ((state.render = activeSize(font, charSize, hdpi, vdpi)) == nullptr ||
                 (state.measure = activeSize(font, charSize, 300, 300)) == nullptr))
        return "Could not set character size";

    if (kind == DEF_ENC) {
        if (face->num_charmaps > 1) {
            FT_CharMap chosen = nullptr;
            for (int i = 0; i < face->num_charmaps && chosen == nullptr; ++i)
                if (face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM)
                    chosen = face->charmaps[i];
            if (chosen == nullptr)
                return "Character set found";
            FT_Set_Charmap(face, chosen);
        } else if (face->num_charmaps == 1) {
            FT_Set_Charmap(face, face->charmaps[0]);
        }
    } else if (kind == UNICODE_TEXT) {
        FT_CharMap chosen = nullptr;
        if (charmap <= 0) {
            for (int i = 0; i < face->num_charmaps && chosen == nullptr; ++i) {
                FT_Encoding e = face->charmaps[i]->encoding;
                if (e == FT_ENCODING_MS_SYMBOL || e == FT_ENCODING_UNICODE || e == FT_ENCODING_ADOBE_CUSTOM ||
                    e == FT_ENCODING_ADOBE_STANDARD)
                    chosen = face->charmaps[i];
            }
        }
        if (chosen == nullptr)
            return "LibGD Error: Unicode encoding not found in font file.";
        FT_Set_Charmap(face, chosen);
    }

    // The pen runs in 1/64 pixel at 300 dpi for single-byte codes and in
    // 1/65536 pixel at 300 dpi otherwise; the box always in 1/64 pixel.
    const double penUnit = kind == DEF_ENC ? 19200.0 : 19660800.0;
    const long penPer26Dot6 = kind == DEF_ENC ? 1 : 1024;
    long penX = 0, penY = 0, boxPen = 0;
    long xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool first = true;
    FT_UInt previous = 0;
    long lastAdvance = 0;
    // A glyph FreeType cannot load or draw is left out, the pen moved on by
    // its advance, and the rest of the run drawn: the first such glyph's
    // message is the run's answer.
    const char* glyphFailed = nullptr;
    for (int i = 0; i < count; ++i) {
        // A page past its time stops among its letters: one run of them
        // may take minutes (thousands of letters a page high); the page's
        // writer ends the run once the run comes back.
        if (zorWatchdog::isTripped())
            break;
        if (at != nullptr) {
            x = at[2 * i];
            y = at[2 * i + 1];
            penX = penY = boxPen = 0;
            previous = 0;
        }
        FT_UInt glyph;
        // The face that draws this glyph and its sizes.
        zorFont* glyphFont = font;
        FT_Face glyphFace = face;
        FT_Size glyphMeasure = state.measure, glyphRender = state.render;
        if (kind == DEF_ENC) {
            glyph = FT_Get_Char_Index(face, bytes[i]);
        } else if (kind == IDENTITY) {
            glyph = wide[i];
        } else {
            const unsigned int c = wide[i];
            if (c == 13 || c == 10) {
                penX = 0;
                previous = 0;
                if (c == 10)
                    penY += static_cast<long>(linespace * ptsize * 64 * 300 / 72) & ~63L;
                continue;
            }
            glyph = FT_Get_Char_Index(face, c);
            // A letter the face lacks is drawn in the system's font that
            // has it.
            if (glyph == 0 && c > 0x20) {
                FT_Size fallbackMeasure = nullptr, fallbackRender = nullptr;
                zorFont* fallback = fallbackFace(font, key, c, charSize, hdpi, vdpi, draw, &fallbackMeasure,
                                                 &fallbackRender);
                if (fallback != nullptr) {
                    glyphFont = fallback;
                    glyphFace = fallback->face;
                    glyphMeasure = fallbackMeasure;
                    glyphRender = fallbackRender;
                    glyph = FT_Get_Char_Index(glyphFace, c);
                }
                if (glyph == 0 && missing != nullptr)
                    missing->push_back(c);
            }
        }
        long kern = 0;
        if (kerning && previous != 0 && glyph != 0 && glyphFont == font) {
            FT_Vector delta;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0) {
                kern = scaled(delta.x);
                penX += kern * penPer26Dot6;
                boxPen += kern;
            }
        }
        if (advances && i > 0)
            appendAdvance(font, wanted, values,
                          static_cast<double>(lastAdvance + kern * penPer26Dot6) * hdpi / penUnit, false);
        const zorGlyphKey measureKey = {charSize, 300, 300, 0, 0, 0, 0, loadFlags, glyph};
        auto known = glyphFont->measured.find(measureKey);
        // Of a glyph that does not load, only the advance its font's
        // metrics give (none where they give none either).
        zorGlyphMetrics unloaded = {0, 0, 0, 0, 0};
        bool loads = true;
        if (known == glyphFont->measured.end()) {
            if (FT_Load_Glyph(glyphFace, glyph, loadFlags) != 0) {
                loads = false;
                FT_Fixed linear = 0;
                if (FT_Get_Advance(glyphFace, glyph, FT_LOAD_NO_HINTING | FT_LOAD_ADVANCE_ONLY, &linear) == 0) {
                    unloaded.linearAdvance = linear;
                    unloaded.advance = (linear + 512) >> 10;
                }
                if (glyphFailed == nullptr)
                    glyphFailed = GLYPH_NOT_LOADED;
            } else {
                const FT_Glyph_Metrics& loaded = glyphFace->glyph->metrics;
                known = glyphFont->measured
                            .emplace(measureKey, zorGlyphMetrics{loaded.horiBearingX, loaded.horiAdvance,
                                                                 loaded.horiBearingY, loaded.height,
                                                                 glyphFace->glyph->linearHoriAdvance})
                            .first;
            }
        }
        const zorGlyphMetrics& m = loads ? known->second : unloaded;
        const long gx0 = boxPen + scaled(m.bearingX), gx1 = boxPen + scaled(m.advance);
        const long gy0 = -m.bearingY, gy1 = m.height - m.bearingY;
        if (first) {
            xmin = gx0;
            xmax = gx1;
            ymin = gy0;
            ymax = gy1;
            first = false;
        } else {
            xmin = std::min(xmin, gx0);
            xmax = std::max(xmax, gx1);
            ymin = std::min(ymin, gy0);
            ymax = std::max(ymax, gy1);
        }
        const long advance = scaled(kind == DEF_ENC ? m.advance : m.linearAdvance);
        const long hinted = scaled(m.advance);
        if (draw && loads && (stroke == nullptr || stroke->fill)) {
            // The render mode follows the colour's sign and the hinting,
            // which the loading flags carry too.
            const zorGlyphKey drawKey = {charSize, hdpi, vdpi, matrix.xx, matrix.xy, matrix.yx, matrix.yy,
                                         loadFlags, glyph};
            auto kept = glyphFont->drawn.find(drawKey);
            if (kept == glyphFont->drawn.end()) {
                FT_Activate_Size(glyphRender);
                FT_Set_Transform(glyphFace, &matrix, nullptr);
                FT_Glyph image = nullptr;
                if (FT_Load_Glyph(glyphFace, glyph, loadFlags) == 0 && FT_Get_Glyph(glyphFace->glyph, &image) == 0 &&
                    (image->format == FT_GLYPH_FORMAT_BITMAP ||
                     FT_Glyph_To_Bitmap(&image, oneBit ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL, nullptr, 1) ==
                         0))
                    kept = keepGlyphImage(glyphFont, drawKey, reinterpret_cast<FT_BitmapGlyph>(image));
                else if (glyphFailed == nullptr)
                    glyphFailed = GLYPH_NOT_RENDERED;
                if (image != nullptr)
                    FT_Done_Glyph(image);
                FT_Set_Transform(glyphFace, nullptr, nullptr);
                FT_Activate_Size(glyphMeasure);
            }
            if (kept != glyphFont->drawn.end()) {
                const zorGlyphImage& bm = kept->second;
                const int gx = x + bm.left + static_cast<int>((penX * cosA + penY * sinA) * hdpi / penUnit);
                const int gy = y - static_cast<int>((penX * sinA - penY * cosA) * vdpi / penUnit) - bm.top;
                zor_gdft_draw_bitmap(state.tween, im, fg, bm.bitmap, gx, gy);
            }
        }
        if (draw && loads && stroke != nullptr) {
            // The outline stroked by the pen over the fill, drawn once and
            // not kept: a pen of any width makes a glyph of its own.
            FT_Activate_Size(glyphRender);
            FT_Set_Transform(glyphFace, &matrix, nullptr);
            FT_Glyph image = nullptr;
            const char* failed = nullptr;
            if (FT_Load_Glyph(glyphFace, glyph, loadFlags) != 0 || FT_Get_Glyph(glyphFace->glyph, &image) != 0)
                failed = GLYPH_NOT_RENDERED;
            // On a page of one bit a pel, a pen whose width in pels times
            // the pels of a point is 2 or less draws the outline as one-bit
            // PDF engines stroke such a pen: its thinnest line, a pel a
            // step.
            const bool narrow =
                oneBit && std::isfinite(stroke->width) && stroke->width * (hdpi / 72.0) <= 2;
            const bool drawnNarrow = failed == nullptr && narrow && image->format == FT_GLYPH_FORMAT_OUTLINE;
            if (drawnNarrow) {
                const int originX = x + static_cast<int>((penX * cosA + penY * sinA) * hdpi / penUnit);
                const int originY = y - static_cast<int>((penX * sinA - penY * cosA) * vdpi / penUnit);
                if (!drawNarrowOutline(&reinterpret_cast<FT_OutlineGlyph>(image)->outline, im,
                                       stroke->colour < 0 ? -stroke->colour : stroke->colour, originX, originY))
                    failed = "Problem stroking glyph";
            }
            if (!drawnNarrow && failed == nullptr && image->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Stroker stroker = nullptr;
                if (FT_Stroker_New(zorLibrary, &stroker) != 0) {
                    failed = "Problem stroking glyph";
                } else {
                    // Corners mitred up to ten pen widths, bevelled beyond,
                    // as a page's default miter limit has them; a pen
                    // below a pel is a pel wide.
                    double pen = std::isfinite(stroke->width) ? std::min(1e4, std::max(1.0, stroke->width)) : 1.0;
                    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(pen * 32), FT_STROKER_LINECAP_BUTT,
                                   FT_STROKER_LINEJOIN_MITER_FIXED, static_cast<FT_Fixed>(10 * 65536));
                    if (FT_Glyph_Stroke(&image, stroker, 1) != 0)
                        failed = "Problem stroking glyph";
                    FT_Stroker_Done(stroker);
                }
            }
            // On a page of one bit a pel the stroke inks every pel it
            // touches, as PDF engines stroke paths without anti-aliasing:
            // its coverage, any at all, is ink.
            // A pen far wider than the glyph (a thousand pels and more)
            // outgrows what the smoothing rasteriser holds of one row; the
            // plain one draws it, its edges unsmoothed, at that size unseen.
            if (!drawnNarrow && failed == nullptr && image->format != FT_GLYPH_FORMAT_BITMAP &&
                FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0 &&
                FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_MONO, nullptr, 1) != 0)
                failed = GLYPH_NOT_RENDERED;
            FT_Set_Transform(glyphFace, nullptr, nullptr);
            FT_Activate_Size(glyphMeasure);
            if (!drawnNarrow && failed == nullptr) {
                auto* bm = reinterpret_cast<FT_BitmapGlyph>(image);
                FT_Bitmap& coverage = bm->bitmap;
                if (oneBit && coverage.pixel_mode == FT_PIXEL_MODE_GRAY && coverage.buffer != nullptr) {
                    const int top = coverage.num_grays > 1 ? coverage.num_grays - 1 : 255;
                    const size_t rowBytes = static_cast<size_t>(coverage.pitch < 0 ? -coverage.pitch : coverage.pitch);
                    unsigned char* at = coverage.buffer;
                    for (size_t k = 0; k < rowBytes * coverage.rows; ++k)
                        at[k] = at[k] != 0 ? static_cast<unsigned char>(top) : 0;
                }
                const int gx = x + bm->left + static_cast<int>((penX * cosA + penY * sinA) * hdpi / penUnit);
                const int gy = y - static_cast<int>((penX * sinA - penY * cosA) * vdpi / penUnit) - bm->top;
                zor_gdft_draw_bitmap(state.tween, im, stroke->colour, bm->bitmap, gx, gy);
            }
            if (image != nullptr)
                FT_Done_Glyph(image);
            if (glyphFailed == nullptr)
                glyphFailed = failed;
        }
        penX += advance;
        boxPen += hinted;
        lastAdvance = advance;
        previous = glyphFont == font ? glyph : 0;
    }
    if (advances) {
        if (count > 0)
            appendAdvance(font, wanted, values, static_cast<double>(lastAdvance) * hdpi / penUnit, true);
        if (wanted != nullptr)
            strex->xshow = dupText(advanceText.c_str());
    }
    if (box != nullptr) {
        xmin -= 300;
        ymin -= 300;
        xmax += 300;
        ymax += 300;
        const int fx = 19200 / hdpi, fy = 19200 / vdpi;
        auto cornerX = [&](long bx, long by) { return x + static_cast<int>((bx * cosA + by * sinA) / fx); };
        auto cornerY = [&](long bx, long by) { return y - static_cast<int>((bx * sinA - by * cosA) / fy); };
        box[0] = cornerX(xmin, ymax);
        box[1] = cornerY(xmin, ymax);
        box[2] = cornerX(xmax, ymax);
        box[3] = cornerY(xmax, ymax);
        box[4] = cornerX(xmax, ymin);
        box[5] = cornerY(xmax, ymin);
        box[6] = cornerX(xmin, ymin);
        box[7] = cornerY(xmin, ymin);
    }
    return glyphFailed;
}

} // namespace

const char* gdImageStringFTExDefEnc(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                    double angle, int x, int y, const unsigned char* codes, int count,
                                    gdFTStringExtraPtr options, float*, int interpreter, double hscale,
                                    const zorGlyphStroke* stroke)
{
    return renderString(DEF_ENC, image, box, colour, fontlist, ptsize, angle, x, y, nullptr, codes,
                        codes != nullptr ? count : 0, options, interpreter, hscale, nullptr, nullptr, stroke);
}

const char* gdImageStringFTUnicodeEx(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                     double angle, int x, int y, const unsigned int* codes, int count,
                                     gdFTStringExtraPtr options, float*, int interpreter, double hscale,
                                     const zorGlyphStroke* stroke, std::vector<unsigned int>* missing)
{
    return renderString(UNICODE_TEXT, image, box, colour, fontlist, ptsize, angle, x, y, codes, nullptr,
                        codes != nullptr ? count : 0, options, interpreter, hscale, nullptr, nullptr, stroke,
                        missing);
}

const char* zor_gdft_unicode_advances(const char* fontlist, double ptsize, const unsigned int* codes, int count,
                                      int resolution, int interpreter, std::vector<double>* advances)
{
    advances->clear();
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING;
    options.hdpi = options.vdpi = resolution;
    int box[8] = {0};
    const char* failed = renderString(UNICODE_TEXT, nullptr, box, 0, fontlist, ptsize, 0, 0, 0, codes, nullptr,
                                      codes != nullptr ? count : 0, &options, interpreter, 1.0, advances);
    // A glyph that did not load is measured by its advance alone.
    if (failed != nullptr && failed != GLYPH_NOT_LOADED)
        advances->clear();
    return failed;
}

bool zor_gdft_lacks_a_letter(const char* fontlist, const unsigned int* codes, int count)
{
    if (codes == nullptr || count <= 0 || zor_gdFontCacheSetup() != 0)
        return false;
    zorFontKey key = {fontlist != nullptr ? fontlist : "", 0, &zorLibrary};
    auto* font = static_cast<zorFont*>(zorCacheGet(zorFontCache, &key));
    if (font == nullptr)
        return false;
    FT_Face face = font->face;
    if (!selectUnicodeMap(face))
        return false;
    for (int i = 0; i < count; ++i)
        if (codes[i] > ' ' && FT_Get_Char_Index(face, codes[i]) == 0)
            return true;
    return false;
}

const char* zor_gdft_draw_unicode_at(gdImagePtr image, int colour, const char* fontlist, double ptsize, double angle,
                                     const int* at, const unsigned int* codes, int count, int resolution,
                                     int interpreter, double hscale, const zorGlyphStroke* stroke,
                                     std::vector<unsigned int>* missing)
{
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING;
    options.hdpi = options.vdpi = resolution;
    return renderString(UNICODE_TEXT, image, nullptr, colour, fontlist, ptsize, angle, 0, 0, codes, nullptr,
                        codes != nullptr && at != nullptr ? count : 0, &options, interpreter, hscale, nullptr, at,
                        stroke, missing);
}

const char* gdImageStringFTIdentityEx(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                      double angle, int x, int y, const unsigned short* glyphs, int count,
                                      gdFTStringExtraPtr options, float*, int interpreter, double hscale,
                                      const zorGlyphStroke* stroke)
{
    const std::vector<unsigned int> ids(glyphs != nullptr ? glyphs : nullptr,
                                        glyphs != nullptr ? glyphs + std::max(0, count) : nullptr);
    return renderString(IDENTITY, image, box, colour, fontlist, ptsize, angle, x, y, ids.data(), nullptr,
                        glyphs != nullptr ? count : 0, options, interpreter, hscale, nullptr, nullptr, stroke);
}

const char* zor_gdImageStringFTEx(gdImagePtr image, int* box, int colour, const char* fontlist, double ptsize,
                                  double angle, int x, int y, const char* text, gdFTStringExtraPtr options,
                                  const int*, int, const int*, int, int interpreter)
{
    // UTF-8 to code points; a broken sequence stands for itself byte by
    // byte, as Latin-1.
    std::vector<unsigned int> codes;
    const auto* s = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    while (*s != 0) {
        unsigned int c = *s;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k)
            ok = (s[k] & 0xC0) == 0x80;
        if (ok) {
            c &= 0x3F >> extra;
            for (int k = 1; k <= extra; ++k)
                c = (c << 6) | (s[k] & 0x3F);
            s += extra + 1;
        } else {
            ++s;
        }
        codes.push_back(c);
    }
    return gdImageStringFTUnicodeEx(image, box, colour, fontlist, ptsize, angle, x, y, codes.data(),
                                    static_cast<int>(codes.size()), options, nullptr, interpreter);
}
