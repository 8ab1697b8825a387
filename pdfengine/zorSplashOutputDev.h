// zorSplashOutputDev: the PDF engine's Splash rasteriser as the page
// renderer uses it. Everything of the engine the rest of the system calls
// goes through this folder, so that an engine release changes it only.
#ifndef ZORSPLASHOUTPUTDEV_H
#define ZORSPLASHOUTPUTDEV_H

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <poppler/GfxFont.h>
#include <poppler/SplashOutputDev.h>

#include "zorXPDFEngine.h"

class PDFDoc;
class zorException;
class zorLogStream;

// Its annotation hooks keep the engine's default: every annotation drawn.
class zorSplashOutputDev : public SplashOutputDev, public zorAnnotHooks {
public:
    // Rows padded to rowPad bytes; the paper colour is copied.
    zorSplashOutputDev(SplashColorMode mode, int rowPad, bool reverseVideo, SplashColorPtr paperColour, bool topDown,
                       bool antiAlias);
    ~zorSplashOutputDev() override;
    zorSplashOutputDev(const zorSplashOutputDev&) = delete;
    zorSplashOutputDev& operator=(const zorSplashOutputDev&) = delete;

    // The kind of bitmap the device renders into.
    SplashColorMode getBitmapMode() const { return bitmapMode; }
    void setLogStreamReference(zorLogStream* log) { logStream = log; }
    zorLogStream* getLogStreamReference() const { return logStream; }
    // Makes the font engine for the document, set up from the options
    // FontAliasing and TTFontInterpreter.
    void startDoc(PDFDoc* document);
    // Collects the page's fonts written inline in its resources, so that
    // their flags are read from their own dictionary.
    void startPage(int pageNum, GfxState* state, XRef* xref) override;

    // ---- Fonts the PDF does not embed
    // Before a font is used, a font the PDF does not embed is looked up
    // among the external font files and handed to the engine under its
    // name; one found nowhere fails the rendering with error 231, raised by
    // raisePendingError once the engine has finished the page.
    void updateFont(GfxState* state) override;
    // Throws the first failure of the rendering just made, if any.
    void raisePendingError();
    // Pattern cells the engine does not paint as one repeated bitmap (cells
    // narrower than a pixel, for one) it draws one by one: a malformed or
    // extreme step asks for millions. Beyond MAX_PATTERN_CELLS the cells
    // are drawn on a coarser grid instead, each one enlarged to cover the
    // cells it stands for, so the area is painted as densely as the
    // pattern paints it within a bounded time. Cells turned or skewed on a
    // one-bit page are such cells too, a page of them numbering thousands:
    // an enlarged cell there is not the pattern's look.
    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern,
                           const double* mat, int x0, int y0, int x1, int y1, double xStep, double yStep) override;
    enum { MAX_PATTERN_CELLS = 4096 };
    // Strings the next renderings leave out, by their place among the
    // strings a page shows (counted from 0 in drawing order) with their
    // bytes: text written over the rendering instead. A string whose bytes
    // differ is drawn. Not owned; null leaves nothing out.
    void leaveOutStrings(const std::map<int, std::string>* strings) { leftOut = strings; }
    void beginString(GfxState* state, const GooString* s) override;
    void endString(GfxState* state) override;
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int uLen) override;
    void endType3Char(GfxState* state) override;
    // Control codes of text in the standard Latin encodings are drawn as
    // spaces.
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode code, int nBytes, const Unicode* u, int uLen) override;
    // ---- Pictures
    // JPEG data are decoded by our own decoder, as the page's reading
    // decodes them: the engine's prints the decoder's complaints about
    // damaged data on the standard error. Damage is named when the page is
    // read, once a page (a glyph procedure's picture too).
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override;
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth, int maskHeight,
                         bool maskInvert, bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                             int maskHeight, GfxImageColorMap* maskColorMap, bool maskInterpolate) override;

    // ---- A shading by itself
    // A shading's pels: RGB, three bytes a pel, and its coverage (0 where
    // it paints nothing, 255 where it paints), rows top first.
    struct ShadingPels {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb, alpha;
    };
    // Draws shading alone into width x height pels, ctm mapping its space
    // onto the pels (x right, y down); tMin and tMax as the page's drawing
    // gives them for axial and radial shadings; the meshes in small pieces
    // of one colour, as the page's drawing does. False for a shading of no
    // known type.
    // A clip path in pels: 'm' moves, 'l' draws a line, 'c' a curve (its
    // three points), 'h' closes; two numbers a point.
    struct PelPath {
        std::vector<char> ops;
        std::vector<double> xy;
        bool evenOdd = false;
        // A clip by the region a pen of this width (in pels, with these
        // caps, joins and miter limit) strokes along the path.
        bool stroked = false;
        double penWidth = 0;
        int cap = 0, join = 0;
        double miter = 10;
    };
    // clip, when given, cuts the shading as the page's clip path does. By
    // device use when given (one device drawing many pictures of a size
    // keeps one page of pels), else by one of its own.
    static bool renderShading(GfxShading* shading, const std::array<double, 6>& ctm, double tMin, double tMax,
                              int width, int height, const PelPath* clip, ShadingPels* pels,
                              SplashOutputDev* use = nullptr);
    // The same for path (in the space ctm maps onto the pels) filled with
    // one colour, rgb its three bytes.
    static bool renderFill(const PelPath& path, const unsigned char* rgb, const std::array<double, 6>& ctm,
                           int width, int height, const PelPath* clip, ShadingPels* pels);
    // The same for path stroked with the pen of style (its width, dash,
    // caps, joins and miter limit) in one colour.
    static bool renderStroke(const PelPath& path, GfxState& style, const unsigned char* rgb,
                             const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                             ShadingPels* pels);
    // The pels of what draw paints by an engine's device on a page of
    // width x height pels, the state's matrix ctm, cut by clip.
    static bool renderDrawn(const std::function<bool(SplashOutputDev&, GfxState&)>& draw,
                            const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                            ShadingPels* pels)
    {
        return renderPels(ctm, width, height, clip, pels, draw);
    }
    // The same for string s shown with the text state of style (its font,
    // size, matrices, spacing, rise, rendering mode and colours) from its
    // current point, by this device (started on the document, whose font
    // engine it keeps from string to string). False for a font the engine
    // cannot draw or a string that paints nothing.
    bool renderText(const GooString& s, GfxState& style, const std::array<double, 6>& ctm, int width, int height,
                    const PelPath* clip, ShadingPels* pels);
    // The same for the cells of a tiling pattern, as the page's fill with
    // it asks for them (mat onto the state's space, cells x0 to x1 by y0 to
    // y1 at the steps), in the colours of style (an uncoloured pattern's);
    // by this device, started on the document. False when nothing is
    // painted.
    bool renderTiles(GfxState& style, GfxTilingPattern* pattern, const double* mat, int x0, int y0, int x1, int y1,
                     double xStep, double yStep, const std::array<double, 6>& ctm, int width, int height,
                     const PelPath* clip, ShadingPels* pels);

    // ---- Glyphs of a string
    // One glyph of a string as the engine's showing of text places it: its
    // code, bytes and letters; where its origin stands in user space (the
    // state's current point moved by the glyphs before it, the rise
    // counted); its advance (spacing and scaling counted) and the offset of
    // its origin (vertical writing), both in user space.
    struct ShownGlyph {
        CharCode code;
        int bytes;
        const Unicode* u;
        int uLen;
        double x, y, dx, dy, originX, originY;
    };
    // Each glyph string s shows in the state's font, in order, until visit
    // answers false.
    static void forEachShownGlyph(GfxState* state, const GooString& s,
                                  const std::function<bool(const ShownGlyph&)>& visit);

    // ---- Glyph outlines
    // The outlines of the glyphs string s shows from the state's current
    // point, placed as the page shows them (spacing, scaling, rise), in the
    // state's device space: what the glyphs cut when shown in a clipping
    // rendering mode. Appended to path as 'm', 'l', 'c' and 'h'. The device
    // is to have begun the page (startDoc, startPage; the page's size does
    // not matter). False when the font gives no outlines (a Type 3 font,
    // one the engine cannot read) or the outlines would take path past
    // maxPoints points; then path is as it was.
    bool glyphOutlines(GfxState* state, const GooString* s, size_t maxPoints, PelPath* path);

    // The external font file of a font (a new string, the caller's) and its
    // engine font type; null for a font without name. Throws error 231 for
    // a font found nowhere.
    GooString* getExtFontFile(GfxFont* font, GfxFontType* fontType);
    // The name without spaces; base name cut before the style words Bold,
    // Italic, Oblique (and a '-' or ',' before them); the styles also from
    // the font's flags. name and baseName hold at least the name's length.
    static void parseFontname(GfxFont* font, char* name, char* baseName, bool* bold, bool* italic);
    // "WinAnsi", "MacRoman", "MacExpert", "AdobeStandard", "Built-in",
    // "Symbol", "zapfDingbats", a CID font's CMap name, or null.
    static const char* getFontEncodingName(GfxFont* font);

private:
    // renderText's drawing of a Type 3 font's string: its glyphs' content
    // run by a drawing of their own.
    bool renderType3Text(const GooString& s, GfxState& style, const std::array<double, 6>& ctm, int width,
                         int height, const PelPath* clip, ShadingPels* pels);
    // Whether a drawing into pels painted anything; an error it met is
    // cleared and counts as nothing drawn.
    bool painted(bool drawn, const ShadingPels* pels);
    // The pels of what draw paints on a page of width x height pels, the
    // state's matrix ctm, cut by clip (in pels); false when it draws not.
    // By device use when given (its fonts read through xref), else by one
    // of its own.
    static bool renderPels(const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                           ShadingPels* pels, const std::function<bool(SplashOutputDev&, GfxState&)>& draw,
                           SplashOutputDev* use = nullptr, XRef* xref = nullptr);
    static bool tracePath(const PelPath& path, GfxState* state);
    // The pels of path filled (pen null) or stroked with pen's width,
    // dashes, ends, corners and miter limit, in the one colour rgb.
    static bool renderPainted(const PelPath& path, GfxState* pen, const unsigned char* rgb,
                              const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                              ShadingPels* pels);
    // Cuts the levels of the glyph of code, placed at (x, y) in text
    // space, in the engine's font for the state at half coverage, in the
    // font's cache of glyphs.
    void cutGlyphAtHalf(GfxState* state, double x, double y, CharCode code);

    zorLogStream* logStream = nullptr;
    // Glyphs drawn smoothed and cut at half coverage (a grey or colour
    // bitmap without anti-aliased text); the font and the state they were
    // last cut for.
    bool cutAtHalf = false;
    const GfxFont* cutFont = nullptr;
    std::array<double, 10> cutKey = {};
    // Fonts already handed to the engine.
    std::set<std::string> registeredFonts;
    zorException* pendingError = nullptr; // owned until raised
    SplashColorMode bitmapMode;
    XRef* documentXRef = nullptr;
    PDFDoc* pdfDocument = nullptr;
    // The page's inline font dictionaries by the object number and
    // generation the engine made up for each.
    std::map<std::pair<int, int>, Object> inlineFontDicts;
    // Whether the font last drawn with has its own Differences.
    const GfxFont* customFont = nullptr;
    bool customEncoding = false;
    const std::map<int, std::string>* leftOut = nullptr;
    int shownStrings = 0;  // strings of the page begun so far
    int glyphDepth = 0;    // inside the drawing of a Type 3 glyph
    bool leavingOut = false;
    // The same for every font the page has drawn with, by its object (or
    // the number the engine made up for an inline one): a page's text
    // goes from font to font, and each font's dictionary is read once.
    std::map<std::pair<int, int>, bool> customEncodings;
};

#endif
