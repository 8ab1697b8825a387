// zorIPSOutputDev: the output device through which the PDF engine draws a
// page of PDF input into a zorPDFPage. The engine calls it for every state
// change and drawing operation of the page; it keeps the page's state
// (dash, clip block, spacing, last font) and turns the current colours into
// our colour spaces. Positions are the engine's device coordinates at the
// page media's resolution, y growing downward.
#ifndef ZORIPSOUTPUTDEV_H
#define ZORIPSOUTPUTDEV_H

#include <string>

#include <poppler/OutputDev.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zorGOCAObjects.h"
#include "zorLinkedList.h"
#include "zorGraphicObject.h"
#include "zorPDFFontText.h"
#include "zorSplashOutputDev.h"
#include "zorTextObject.h"
#include "zorXPDFEngine.h"

class Dict;
class GfxFont;
class Page;
struct Ref;
namespace de {
namespace tovi {
namespace ips {
class FontResource;
}
} // namespace tovi
} // namespace de
class GfxPath;
class GfxSubpath;
class GfxState;
class GooString;
class zorAFPFont;
struct zorPDFTextFont;
struct zorPDFTextFonts;
struct zorPooledPixels;
// The blanks a reader sees in a shown string: before which characters a
// gap that no blank character fills reads as one (breaks), which blank
// characters read as nothing (dropped), which characters start a word
// after the string's first (wordStarts, whether blanks or a gap part it),
// and where the string places each word (places).
struct zorReadersWords {
    std::vector<unsigned short> breaks;
    std::vector<unsigned char> dropped;
    std::vector<unsigned short> wordStarts;
    std::vector<zorTextObject::PlacedWord> places;
    // Where each glyph starts along the baseline, as places count.
    std::vector<float> glyphStarts;
    // Each placed word as a piece of its line: the gap before it (device
    // units), whether blank characters stand in it, whether the word is one
    // glyph, and which of breaks parts it (-1: none).
    struct Piece {
        double gap;
        bool blanks;
        bool single;
        int breakIndex;
    };
    std::vector<Piece> pieces;
};
class GfxImageColorMap;
class SplashBitmap;
class Stream;
class zorImageObject;
struct _zorRGBQuad;
class PDFDoc;
class XRef;
class zorBeginControlObject;
class zorEndControlObject;
struct zorClipChain;
class zorDocument;
class zorLogStream;
class zorPDFDocumentParser;
class zorPDFPage;
class zorSFMethodsFactory;

class zorIPSOutputDev : public OutputDev, public zorAnnotHooks {
public:
    zorIPSOutputDev();
    ~zorIPSOutputDev() override;
    zorIPSOutputDev(const zorIPSOutputDev&) = delete;
    zorIPSOutputDev& operator=(const zorIPSOutputDev&) = delete;

    // ---- References (none owned)
    // Set for each page: the engine that gives glyph outlines begins anew
    // with it, so that no font of another document (which may reuse the
    // address and the object numbers) is taken for this one's.
    void setDocumentReference(PDFDoc* document)
    {
        pdfDocument = document;
        outlines.reset();
    }
    PDFDoc* getDocumentReference() const { return pdfDocument; }
    // The output document the pages go to.
    void setDocumentReference(zorDocument* output) { document = output; }
    zorDocument* getOutputDocument() const { return document; }
    void setPageReference(zorPDFPage* target) { page = target; }
    // What the page being drawn may cost (not owned; null: no limit). Once
    // it is spent the device draws nothing more of the page.
    void setPageBudget(zorPageBudget* target) { budget = target; }
    zorPDFPage* getPageReference() const { return page; }
    // Also takes the log's level mask (0 without log).
    void setLogStreamReference(zorLogStream* log);
    zorLogStream* getLogStreamReference() const { return logStream; }
    void setSFMethodsFactory(zorSFMethodsFactory* factory) { sfMethodsFactory = factory; }
    zorSFMethodsFactory* getSFMethodsFactory() const { return sfMethodsFactory; }

    // ---- What the engine asks of the device
    // Device y grows downward.
    bool upsideDown() override { return true; }
    // Text comes string by string.
    bool useDrawChar() override { return false; }
    // Type 3 glyphs are rendered ahead, not run while text is drawn.
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return true; }
    // No annotation of an input page is drawn into it: each one is counted
    // as unsupported and, with INWARN, logged with its action.
    bool startAnnot(Annot* annot) override;
    void warnFieldLeftOut(Annot* annot, const char* reason);

    // ---- Page
    void startPage(int pageNum, GfxState* state, XRef* xref) override;
    void endPage() override;

    // ---- State
    void saveState(GfxState* state) override;
    void restoreState(GfxState* state) override;
    void updateLineDash(GfxState* state) override;
    void updateFillColor(GfxState* state) override;
    void updateStrokeColor(GfxState* state) override;
    void updateCharSpace(GfxState* state) override;
    void updateWordSpace(GfxState* state) override;
    // A text matrix set or a line moved to: readers place the next string
    // from the text matrix, not from where their glyphs left the pen.
    void updateTextMat(GfxState*) override { ++textMoves; }
    void updateTextPos(GfxState*) override { ++textMoves; }
    // Glyphs shown in a clipping rendering mode (4 to 7) in the text
    // object: their outlines become the clip of what follows, until the
    // state is restored, as a clip path's do.
    void endTextObject(GfxState* state) override;

    // The current fill (fill true) or stroke colour as our colour space and
    // value: RGB R | G << 8 | B << 16, CMYK K | Y << 8 | M << 16 | C << 24,
    // pattern 7 and 0; logged with log. Nothing but value 0 without a
    // colour space.
    void getColorInfo(GfxState* state, zorGraphicObject::zorColorSpace* space, unsigned long* value, bool fill,
                      bool log);

    // ---- Images (each becomes a bitmap image object, pooled or inline)
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override;
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override;
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                         int maskHeight, bool maskInvert, bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                             int maskHeight, GfxImageColorMap* maskColorMap, bool maskInterpolate) override;

    // A new image object of the image drawn now (the caller's until placed),
    // null when there is nothing to draw.
    zorImageObject* createImageObject(GfxState* state, Object* ref, Stream* str, int width, int height,
                                      GfxImageColorMap* colorMap, const int* maskColors, bool inverted, bool isMask);
    // Places image at the current matrix: on the page itself (the page
    // takes it) or through a new reference to the pooled image.
    void addImageAsInlineToPage(zorImageObject* image, GfxState* state);
    void addImageAsRefToPage(zorImageObject* image, GfxState* state);
    // The colour table of a 1-, 4- or 8-bit image: 0, or -1 for a missing
    // map or a colour space without one.
    int getColorTable(GfxImageColorMap* map, bool inverted, unsigned long colour, _zorRGBQuad* table, int entries);
    // Pixels of a placed image cut off left and above the page (x or y
    // negative): written only when one is not 0 and both are inside.
    static void findImageTrimValues(int imageWidth, int imageHeight, float x, float y, float presentationWidth,
                                    float presentationHeight, int* leftTrim, int* topTrim);
    // The key of a pooled image: the input, object number and generation of
    // ref, else the inline image counter (E022 beyond its limit).
    std::string imagePoolKey(Object* ref);
    // The object number an image's data go by in the decoders' developer
    // traces: ref's, for inline image data the page's first content stream's
    // x 100000 plus the image's count on the page (from 1); else -1.
    long long imageStreamId(Object* ref, Stream* str) const;

    // ---- Page state others read
    double getDashPhase() const { return dashPhase; }
    bool isCharSpaceChanged() const { return charSpaceChanged; }
    bool isWordSpaceChanged() const { return wordSpaceChanged; }
    bool isClipActive() const { return clipActive; }
    zorBeginControlObject* getClipBegin() const { return clipBegin; }
    int getLastFontId() const { return lastFontId; }
    int getPathCount() const { return pathCount; }

    // ---- Text (zorIPSOutputDevText.cpp)
    // One text object per shown string, at the current text position;
    // for text output, glyphs a page places one string each, one where the
    // advance of the one before ends, become one text object (flushGlyphs).
    void drawString(GfxState* state, const GooString* s) override;
    // Writes the glyphs held to be joined as one text object; every other
    // drawing operation, and a change of the state they do not compare,
    // writes them first, so that the page's objects keep their order.
    void flushGlyphs();
    // True when text in font can stay text: Type 1, Type 1C, Type 3 and
    // TrueType fonts, and CID fonts of the Adobe-UCS or Adobe-Identity
    // collection or an Identity-H/V CMap.
    static bool chkFontHandled(GfxFont* font);
    // Text rotation in degrees, counter-clockwise from the page's x axis:
    // the direction of the baseline that text matrix tm and CTM ctm give
    // on the device.
    static float textRotation(const double* tm, const double* ctm);
    float getTextRotation(GfxState* state);
    // The text matrix's own horizontal scaling on the page (1 for none).
    static double matrixStretch(GfxState* state);
    // The pen's width in page units. On a page of one bit a pel (fax
    // output) a pen that one-bit PDF engines draw as their thinnest line
    // is that line, width 0: one whose width in user space times the
    // square of the pels a unit of user space spans (the larger of the
    // matrix's two diagonals) is 2 or less.
    double strokeWidthOf(GfxState* state) const;
    // A Type 3 font's derived resolution, rounded; 230-250 give 240,
    // 290-310 300 and 590-610 600.
    static int snapType3Resolution(double resolution);
    // The text object of one string; rotation gives its I and B axes.
    zorTextObject* createTextObject(const char* text, int len, int height, int fontId, zorAFPFont* font, float x,
                                    float y, int resolution, float rotation, zorGraphicObject::zorColorSpace space,
                                    unsigned long colour, double wordSpace, double charSpace, double fontSize,
                                    const double* ctm, const double* textMatrix, const double* fontMatrix);
    // The parser that counts unsupported objects (not owned); without one
    // the registry's PDF parser counts them.
    void setParserReference(zorPDFDocumentParser* parser) { documentParser = parser; }

    // ---- Paths, clips, shadings and tiling patterns
    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override;
    void clipToStrokePath(GfxState* state) override;
    // Every shading type comes whole to the shaded fills, which make one
    // area to be rasterised over what the shading can paint.
    bool useShadedFills(int type) override { return type >= 1 && type <= 7; }
    bool functionShadedFill(GfxState* state, GfxFunctionShading* shading) override;
    bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double tMin, double tMax) override;
    bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double sMin, double sMax) override;
    bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading* shading) override;
    bool patchMeshShadedFill(GfxState* state, GfxPatchMeshShading* shading) override;
    // Soft masks of the graphics state: PDF output keeps the shadings a
    // mask's group draws and applies them to the shadings drawn under it;
    // nothing else of a mask's group reaches the page.
    void beginTransparencyGroup(GfxState* state, const double* bbox, GfxColorSpace* blendingColorSpace,
                                bool isolated, bool knockout, bool forSoftMask) override;
    void endTransparencyGroup(GfxState* state) override;
    void setSoftMask(GfxState* state, const double* bbox, bool alpha, Function* transferFunc,
                     GfxColor* backdropColor) override;
    void clearSoftMask(GfxState* state) override;
    bool useTilingPatternFill() override { return true; }
    // The tiled region as one area to be rasterised; a cell of more than a
    // million device pixels is drawn tile by tile as page content (unless
    // that means more than 10,000 tiles).
    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern,
                           const double* mat, int x0, int y0, int x1, int y1, double xStep, double yStep) override;

    // The state's path as rules or one area (fill type 0 a stroke).
    void renderPath(GfxState* state, eFillType fillType);
    // Opens a clip block for the state's path.
    void renderClipPath(GfxState* state, eFillType fillType);
    // Opens a clip block of a clip already made (the one a restored state
    // gives back), as wide as the state's clip box.
    void openClipBlock(GfxState* state, const std::shared_ptr<const zorClipChain>& chain);
    // Where the state's dash pattern starts, in user space: its phase
    // within one period of the pattern (twice its lengths when they are odd
    // in number, as dash and gap then trade places), never negative; 0 for
    // a pattern of no length or a phase that is no number.
    static double dashStartOf(GfxState* state);
    // Shape tests on the user-space points of a subpath.
    bool isRectangle(const GfxSubpath* subpath, eFillType fillType);
    static bool isHLine(const GfxSubpath* subpath);
    static bool isVLine(const GfxSubpath* subpath);
    // Device bounds of a subpath.
    void evaluateRectBoundary(GfxState* state, const GfxSubpath* subpath, double* xMin, double* yMin, double* xMax,
                              double* yMax);
    // Whether a filled rectangle's smaller side is at most a fifth of the
    // page height.
    bool doesRectCanBeLine(double pageHeight, double xMin, double yMin, double xMax, double yMax, GfxState* state);
    void drawRectangle(GfxState* state, const GfxSubpath* subpath, bool filled, bool horizontal, double xMin,
                       double yMin, double xMax, double yMax);
    void drawRect4(GfxState* state, long x1, long x2, long x3, long x4, long y1, long y2, long y3, long y4,
                   zorGraphicObject::zorColorSpace space, unsigned long colour);
    // Position (device pixels) and presentation size of an image drawn with
    // the six-value matrix m at the rotation (0, 90, 180, 270); a position
    // beyond the page's media is held at its edge, a negative one kept.
    void getPosAndPresentationSize(const double* m, int rotation, double* x, double* y, float* width,
                                   float* height) const;
    // The object's box: the device box an image drawn now covers (the unit
    // square through the current matrix).
    static void setUnitSquareBBox(GfxState* state, zorGraphicObject* object);
    // A two-point segment as one rule; false for one slanted on the device.
    bool drawLine(GfxState* state, const GfxSubpath* subpath);
    void createLineObject(GfxState* state, _zorFloatPoint start, float width, float length,
                          zorGraphicObject::zorColorSpace space, unsigned long colour, bool horizontal);

protected:
    // Closes the open clip block of the page, when there is one.
    void chkAndEndClipping();
    // Sets up the fonts of the page before it is drawn.
    void chkFontsForRasterization(int pageNum, GfxState* state);

private:
    class PathBounds;
    struct PathShape;
    // The begin control, lines, curves and end control of each subpath,
    // into the area; white lines for a clip area. Bounds measured when set.
    zorAreaObject* walkSubpaths(GfxState* state, zorAreaObject* area, bool filled, bool clipColours,
                                PathBounds* bounds, PathShape* shape);
    static void evaluateRasterBlockSizeForNZWArea(const PathBounds& bounds, _zorFloatPoint* min,
                                                  _zorFloatPoint* max);
    bool addShadingArea(GfxState* state, GfxShading* shading, double tMin = 0, double tMax = 1);
    // Keeps the clip path in force for the shadings' pictures.
    void keepClipPath(GfxState* state, const GfxPath* path, bool evenOdd);
    // PDF output draws a shading as a picture of it alone where the page
    // paints it (what the page draws later stays above it, text as text),
    // over the device box (xMin, yMin)-(xMax, yMax); false for a shading the
    // engine cannot draw alone.
    bool drawShadingPicture(GfxState* state, GfxShading* shading, double tMin, double tMax, double xMin,
                            double yMin, double xMax, double yMax);
    // Draws width x height pels, ctm mapping the page's user space onto
    // them and clip cutting them; false when it cannot.
    using PelRenderer = std::function<bool(const std::array<double, 6>& ctm, int width, int height,
                                           const zorSplashOutputDev::PelPath& clip,
                                           zorSplashOutputDev::ShadingPels* pels)>;
    // A picture of what render draws over the device box, cut by the clip
    // and the soft masks in force, as the shadings' pictures are made.
    bool drawPelPicture(GfxState* state, double xMin, double yMin, double xMax, double yMax,
                        const PelRenderer& render);
    // Places width x height pels laid from (xMin, yMin) at sx, sy pels a
    // unit as a picture, through the soft masks in force when masked.
    bool placePelPicture(GfxState* state, zorSplashOutputDev::ShadingPels& pels, double xMin, double yMin,
                         double sx, double sy, bool masked);
    // Shadings painted whole (no soft mask, no constant alpha) one after
    // another, with nothing but clips between them, are composed onto one
    // picture of the page as they come, and that picture is placed where
    // the first of them was drawn once anything else is drawn (or the page
    // ends): a page of many shadings costs one page of pels, not one
    // picture each. Each keeps its own clip in the pels it paints. False
    // when the shading is drawn as a picture of its own.
    bool composeShading(GfxState* state, const PelRenderer& render, double xMin, double yMin, double xMax,
                        double yMax);
    // Places the composed picture or area, if any, and forgets it.
    void flushShadings();
    // AFP and the raster formats render a shading from the page, over an
    // area that marks its box. Shadings one after another, with nothing
    // but clips between them, share one area while each comes within the
    // raster blocks' tolerance of the box so far (the blocks would join
    // them anyway), and every one after the page's first MAX_SHADING_AREAS
    // areas joins the box wherever it lies: a page of many shadings holds a
    // bounded number of areas, not one (and its clip block) each. The area
    // is placed as the composed picture is.
    void composeShadingArea(double xMin, double yMin, double xMax, double yMax);
    struct ShadingArea {
        bool open = false;
        double box[4] = {0, 0, 0, 0};
        // Areas placed on the page so far.
        long placed = 0;
    };
    ShadingArea shadingArea;
    enum { MAX_SHADING_AREAS = 256 };
    void placeShadingArea();
    // The clip path in force on a picture's pels (corner x0, y0; sx, sy
    // pels a unit).
    zorSplashOutputDev::PelPath clipOnPels(double x0, double y0, double sx, double sy) const;
    struct ShadingCanvas {
        // The page's pels at the raster resolution, first row on top: the
        // composed colours (three bytes a pel) and coverage.
        int width = 0, height = 0;
        double scale = 1;
        std::vector<unsigned char> rgb, alpha;
        // The pels painted so far (right < left: none).
        int left = 0, top = 0, right = -1, bottom = -1;
        // The device box they paint within, as their clips and boxes give
        // it: the picture's edges, which a viewer snaps to its own pels.
        double box[4] = {0, 0, 0, 0};
        // The state the first shading was drawn in, for the picture's place.
        std::unique_ptr<GfxState> state;
    };
    std::unique_ptr<ShadingCanvas> shadingCanvas;
    // While the composed picture is placed: it goes before the open clip
    // block when that holds nothing yet (its shadings' clips are in its
    // pels; the block's clip is what is drawn next).
    bool placingBeforeOpenBlock = false;
    // The page's box on the device, as it began.
    double pageBox[4] = {0, 0, 0, 0};
    // A fill (or with stroked a stroke) of one colour under a soft mask, as
    // a picture in PDF output; false when it is drawn as any other.
    bool drawMaskedFill(GfxState* state, bool evenOdd, bool stroked = false);
    // A string under a soft mask, as a picture of its glyphs in PDF output
    // (the text itself kept, unseen, for reading and searching); false
    // when it is drawn as any other text.
    bool drawMaskedText(GfxState* state, const GooString* s);
    // A picture under a soft mask in PDF/A output, drawn by the page
    // renderer (draw) over its box and made as the shadings' pictures are;
    // false when it cannot be.
    bool drawMaskedPicture(GfxState* state, const std::function<bool(SplashOutputDev&, GfxState&)>& draw);
    // The page renderer that draws such strings and pictures of pattern
    // cells, started on the document at a page's first one.
    std::unique_ptr<zorSplashOutputDev> maskedTextRenderer;
    zorSplashOutputDev& pelRenderer();
    // A fill with a tiling pattern as a picture of its cells in PDF output
    // (which renders nothing the page marks for rasterising), through the
    // soft masks and the constant alpha in force; false when it cannot be.
    bool drawTilesPicture(GfxState* state, GfxTilingPattern* pattern, const double* mat, int x0, int y0, int x1,
                          int y1, double xStep, double yStep);
    // Pels of one shading picture at most: a larger one is drawn coarser.
    enum { MAX_SHADING_PELS = 1 << 23 };
    // The state's path when it draws something; else null, traced.
    const GfxPath* drawnPath(GfxState* state);
    zorPDFDocumentParser* documentParser = nullptr;
    // Clears content markers of the open clip block's begin control.
    void markClipContent(int cleared);

    bool pdfInfo() const { return logStream != nullptr && (logMask & 0x100) != 0; }
    bool devTest() const;
    void freeDash();
    // The stroke of a text's outlines, where its rendering mode strokes them.
    void keepTextStroke(GfxState* state, zorTextObject* text);
    // The fonts the text path has met in this run (zorIPSOutputDevText.cpp).
    void freeTextFonts();
    // A font's entry, made on first use; fontDict is its dictionary when it
    // is written inline (kept with the entry: it has no object to fetch).
    zorPDFTextFont& textFont(GfxFont* font, Dict* fontDict = nullptr);
    // Unicode and ANSI text of a shown string; false when glyph names of
    // the text are not known (the text is then drawn from the page).
    // Text the glyph names do not give is the reader's, when it maps every
    // code; it is still drawn from the page where glyphs are drawn.
    bool unicodeANSIText(GfxFont* font, zorAFPFont* afpFont, zorPDFTextFont& info, const GooString* s,
                         const zorShownChars& chars, std::vector<int>& unicode, std::string& ansi);
    bool unicodeANSIOfGlyphNames(GfxFont* font, zorAFPFont* afpFont, zorPDFTextFont& info, const GooString* s,
                                 const zorShownChars& chars, std::vector<int>& unicode, std::string& ansi);
    void logFont(GfxFont* font, const zorPDFTextFont& info, float size, bool handled);
    void logText(GfxFont* font, const std::string& bytes, const std::string& ansi, const zorShownChars& chars,
                 double x, double y, float rotation);
    zorPDFTextFonts& textRun();

    // ---- Fonts (zorIPSOutputDevFonts.cpp)
public:
    // Glyph names of the 256 codes of a font file through its own character
    // map (empty names where a code has no glyph); false when the file
    // cannot be opened or carries no glyph names.
    static bool charNamesFromFreeType(const char* file, std::vector<std::string>& names);
    // The font file of the output font (its glyph collection's); null for none.
    static const char* fontFileOf(zorAFPFont* afpFont);

private:
    // Gives font a font file, so that text in it can be rasterised; not
    // for text output, which draws no glyphs.
    void chkAndProcessFontForRasterization(GfxFont* font, zorAFPFont* afpFont);
    // Gives font a font file whatever the output (its program, else the
    // system's font of its name).
    void prepareFontFile(GfxFont* font, zorAFPFont* afpFont);
    // Whether the run's output draws glyphs from font files: every output
    // but text, which reads letters and looks for no font program or
    // system font (the system's font set is costly to load).
    bool drawsFromFontFiles();
    // The engine's page of the number; null (logged: the catalog's
    // absence, else missingPage with the number) when there is none.
    Page* enginePage(int pageNum, const char* missingPage);
    // The run's private folder for embedded programs; null when it cannot
    // be made.
    const char* fontFolder();
    // The fonts of a resource dictionary and, through the references on
    // the way down (visited), of its forms, patterns and Type 3 fonts.
    void setupFontsFromResDict(Page* pdfPage, Dict* resources, std::vector<Ref>& visited);
    void setupFonts(Page* pdfPage, Dict* resources);
    void processEmbFontsForRasterization(XRef* xref, GfxFont* font, Ref program);
    // The output font of a PDF font for text of the height (0 for none yet),
    // from its key and names taken once per font.
    zorAFPFont* pdfFontResource(GfxFont* font, float height);
    void findExtFontFileForRasterization(GfxFont* font);
    void setFontTypeInIPSFont(de::tovi::ips::FontResource* resource, int engineType);
    // Glyph ids of a font file by code (simple fonts) or CID; empty when
    // the file cannot be read.
    std::vector<int> getGIDFromFont(GfxFont* font, const char* file, int type);
    void readAndStoreGID(GfxFont* font, de::tovi::ips::FontResource* resource, const char* file, int type);
    // The PDF font's widths as width exceptions of its font header.
    void readAndStoreGlyphWidths(GfxFont* font, zorAFPFont* afpFont);
    // A Type 3 font rendered glyph by glyph through a zorType3OutputDev.
    void setupType3Font(Page* pdfPage, Dict* resources, GfxFont* font, Dict* fontDict);
    // Resolution, height and scaled metrics of a Type 3 font from its
    // rendered glyphs; E040 when no glyph has a height to measure.
    void manipulateFontMetrics(zorAFPFont* afpFont, GfxFont* font, double sizeInPoints);

    // ---- Images
    // Whether the run's output writes pictures: every output but text,
    // which reads letters only, unless a user script is handed the pages.
    // A picture that is not written is placed where the page draws it
    // without its data being read.
    bool writesPictures();
    // The image object of a picture whose data are not read: its name,
    // place, turn and size as drawn now, no pixels; null when there is
    // nothing to place.
    zorImageObject* createUnreadImageObject(GfxState* state, Stream* str, int width, int height, bool isMask);
    void createAndAddGlobalImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                 GfxImageColorMap* colorMap, const int* maskColors, bool inverted, bool isMask);
    void createAndAddImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                           GfxImageColorMap* colorMap, const int* maskColors, bool inverted, bool isMask);
    zorImageObject* createImageHavingSM(GfxState* state, Object* ref, Stream* str, int width, int height,
                                        GfxImageColorMap* colorMap, bool inverted, Stream* maskStr, int maskWidth,
                                        int maskHeight, GfxImageColorMap* maskColorMap, bool interpolate);
    void logImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                  const int* maskColors, bool inverted, bool isMask, bool inlineImg, bool explicitMask);
    void logSoftMaskImage(GfxState* state, Stream* str, Stream* maskStr, int maskWidth, int maskHeight,
                          GfxImageColorMap* maskColorMap);
    // Set while a pooled image whose pixels were let go is decoded again:
    // the name it keeps.
    std::string redrawName;
    // The explicit mask of the image drawn now, set while drawMaskedImage
    // draws it: its stream, size and polarity.
    struct ExplicitMask {
        Stream* stream = nullptr;
        int width = 0, height = 0;
        bool invert = false;
    };
    ExplicitMask explicitMask;
    // What else leaves a picture drawn through a constant alpha see-through,
    // set while it goes the way of a soft-masked one: a colour key's ranges,
    // or its being an image mask (painted in the fill colour, its own
    // samples the coverage, turned round by invert).
    struct UnderAlpha {
        const int* key = nullptr;
        bool stencil = false;
        bool invert = false;
    };
    UnderAlpha underAlpha;
    // A picture or mask painted through a constant alpha: composed as one
    // under a soft mask of that alpha, with what `how` says leaves its pels
    // out (set for the while, then given back).
    void drawUnderAlpha(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                        bool interpolate, bool inlineImg, const UnderAlpha& how);
    // Pictures of this input whose transparency the output could not keep
    // and which were composed over white; the first is named by W046.
    // Raster and AFP output draw such a picture from the page instead,
    // over what the page has drawn under it: the picture is marked to be
    // rendered.
    long composedPictures = 0;
    void maskComposed(zorImageObject* image, const std::string& name, const char* what);
    // Whether the output renders see-through pictures from the page (the
    // raster formats, whose raster blocks or whole pages the engine draws).
    bool rendersSeeThrough();
    // A picture whose matrix turns or slants it off the page's axes, or
    // mirrors it, which the model's rotation and size cannot place: the
    // raster formats and AFP draw it from the page (a raster block, or the
    // page rendered whole), marked by addImage*ToPage; PDF output takes it
    // as the page renderer draws it, over the box it covers, clear where
    // it paints nothing (drawOffAxes, true when drawn so).
    static bool offAxes(GfxState* state);
    bool drawsFromPage();
    // Whether what is drawn now is composed with what lies under it by a
    // transparency group's constant alpha or soft mask, or by a soft mask
    // in force, where the output draws from the page (drawsFromPage): then
    // it is marked to be drawn so, as the page composes it, and by no
    // block of its own colour.
    bool composedFromPage();
    bool drawOffAxes(GfxState* state, const std::function<bool(SplashOutputDev&, GfxState&)>& draw);
    // Shadings of this input that PDF output draws nowhere (the meshes the
    // engine draws as many small fills); the first is named by W048.
    long undrawnShadings = 0;
    // A soft mask as what its group draws (defined with its use).
    struct SoftMaskRecord;
    // The transparency groups being drawn, innermost last: a soft mask's
    // group with the mask's record, another with the soft mask it is
    // painted through (if any).
    struct Group {
        std::shared_ptr<SoftMaskRecord> mask;
        std::shared_ptr<const SoftMaskRecord> paintedThrough;
        // The constant alpha the group is painted with, as a mask of that
        // value everywhere; null when whole.
        std::shared_ptr<const SoftMaskRecord> paintedWith;
    };
    std::vector<Group> groups;
    // The soft masks what is drawn now is painted through, outermost first.
    std::vector<const SoftMaskRecord*> masksInForce() const;
    // The mask group drawn last, until it is set as the soft mask.
    std::shared_ptr<SoftMaskRecord> maskDrawn;
    // The soft mask in force, and those of the saved states.
    std::shared_ptr<const SoftMaskRecord> softMask;
    std::vector<std::shared_ptr<const SoftMaskRecord>> savedMasks;
    // The constant alpha of fills of each saved state, as it was saved.
    std::vector<double> savedOpacities;
    // Whether PDF output is drawing a soft mask's group: then drawing
    // other than shadings is left out of the page and of the mask, the
    // first named by W044.
    bool drawingSoftMask();
    // True (and W044 the first time) for drawing to leave out so.
    bool leftOutOfSoftMask();
    long maskDrawingLeftOut = 0;
    // Keeps a shading the mask group being drawn paints.
    void recordMaskShading(GfxState* state, GfxShading* shading, double tMin, double tMax);
    // What one picture's soft masks cost: the shadings drawn for them so
    // far.
    struct MaskWork {
        long drawn = 0;
    };
    // The values of masks (and masks within masks) drawn over a picture's
    // pels, kept for the page's later pictures over the same pels: a mask
    // under which a group draws many shadings, or under which many
    // shadings are drawn, is drawn once for them all.
    struct MaskLevels {
        long serial = 0;
        int depth = 0;
        double xMin = 0, yMin = 0, sx = 0, sy = 0;
        int width = 0, height = 0;
        std::vector<unsigned char> values;
    };
    std::deque<MaskLevels> maskLevels;
    // What drawing a mask's band holds at each depth of masks within
    // masks, and the one device that draws their shadings: kept for the
    // page, a band's buffers serve the next band (a deque: a deeper level
    // added keeps the shallower ones where they are).
    struct MaskScratch {
        std::vector<uint16_t> level;
        std::vector<unsigned char> inner;
        zorSplashOutputDev::ShadingPels pels;
    };
    std::deque<MaskScratch> maskScratch;
    std::unique_ptr<SplashOutputDev> maskRenderer;
    SplashOutputDev& bandRenderer();
    // Numbers the page's soft masks, which name them in maskLevels.
    long maskSerials = 0;
    // The soft mask's values (0 to 255) over width x height pels, which
    // the device box from (xMin, yMin) maps onto at sx, sy pels a unit.
    void softMaskPels(const SoftMaskRecord& mask, double xMin, double yMin, double sx, double sy, int width,
                      int height, int depth, MaskWork* work, std::vector<unsigned char>* values);
    // The same over one band of rows (values holds width x height).
    void softMaskBand(const SoftMaskRecord& mask, double xMin, double yMin, double sx, double sy, int width,
                      int height, int depth, MaskWork* work, unsigned char* values);
    // Whether PDF output paints what is drawn now through soft masks.
    bool underSoftMask();
    // While a picture drawn by the page renderer (which applied the masks
    // already) is made.
    bool drawingPelPicture = false;
    // The stencil (a bit a pel left out, rows whole bytes) a picture the
    // page renderer drew keeps in PDF/A output, while it is made.
    const std::vector<unsigned char>* pelStencil = nullptr;
    // Raster pels a unit of the page: the output resolution, 240 when unset.
    double pelsPerUnit();
    // The soft masks in force (0 to 255) over a grid of width x height
    // cells laid on the unit square the state's matrix places (first row
    // on top, as a picture's), each cell's value the mask's at its centre.
    void softMaskGrid(GfxState* state, int width, int height, std::vector<unsigned char>* values);
    // The box the unit square the state's matrix places covers on the
    // device, met with the clip's.
    static void unitSquareInClip(GfxState* state, double* xMin, double* yMin, double* xMax, double* yMax);
    // The clip path in force, in device space ('m', 'l', 'c' of three
    // points, 'h'), which cuts the shadings' pictures; empty without one.
    std::vector<char> clipOps;
    std::vector<double> clipPoints;
    bool clipEvenOdd = false;
    // The clip in force is the region the pen strokes along clipOps (a
    // pattern painted on a stroke): its width in device units, its caps,
    // joins and miter limit.
    bool clipStroked = false;
    double clipPen = 0;
    int clipCap = 0, clipJoin = 0;
    double clipMiter = 10;
    // Texts shown in a clipping rendering mode (4 to 7) whose clip could
    // not be kept, so far; the first is named by W040.
    long clippingTexts = 0;
    // The outlines of the glyphs shown in a clipping rendering mode in the
    // open text object (device space), whether any were shown, and whether
    // one string's outlines were not at hand: then the object clips
    // nothing. One text object's outlines take at most TEXT_CLIP_POINTS
    // points.
    static const size_t TEXT_CLIP_POINTS = 100000;
    zorSplashOutputDev::PelPath textClip;
    bool textClipShown = false;
    bool textClipLost = false;
    // Adds the outlines of the glyphs s shows to the text object's clip.
    void keepGlyphClip(GfxState* state, const GooString* s);
    // W040, once an input, for a clip of glyphs not kept.
    void textClipNotKept();
    // The outlines of the glyphs of the text being shown (device space)
    // where its rendering mode strokes them and AFP output draws the
    // stroke apart from the text, which AFP cannot outline: stroked
    // after the text is placed, over its fill. Lost when one string's
    // outlines were not at hand.
    zorSplashOutputDev::PelPath strokedGlyphs;
    bool strokedGlyphsLost = false;
    void keepStrokedGlyphs(GfxState* state, const GooString* s);
    // Strokes the kept outlines with the state's pen over text, unless the
    // text is drawn from the page (or none is shown); forgets them either
    // way.
    void strokeKeptGlyphs(GfxState* state, zorTextObject* text);
    // A path of device points in the user space of the state's matrix
    // (null when the matrix is singular).
    static GfxPath* userPathOf(GfxState* state, const zorSplashOutputDev::PelPath& glyphs);
    // Gives the glyphs' outlines, begun on the page being read when first
    // needed (null: none can be had).
    zorSplashOutputDev* outlineDevice();
    std::unique_ptr<zorSplashOutputDev> outlines;
    bool outlinePageBegun = false;
    int pageNumber = 0;
    XRef* pageXRef = nullptr;
    // The pages' holds on this input's pooled images. A pooled image no
    // page holds any more lets its pixels go when the next page starts: a
    // written page's images do not stay for the run.
    static std::shared_ptr<zorPooledPixels> newPooledPixels();
    std::shared_ptr<zorPooledPixels> pooledPixels = newPooledPixels();
    void releaseUnheldImages();
    // Brings back the pixels of a pooled image let go, from a new decoding
    // by decode (deleted); false when the image was let go and decoding
    // gives none.
    bool restorePixels(zorImageObject* image, const std::function<zorImageObject*()>& decode);
    // Counts images that need counter keys, over the whole input.
    int imageNameCounter = 0;
    // The page's first content stream's number and the inline images drawn
    // on the page so far (forms and patterns of the page included).
    void startInlineImages(Page* pdfPage);
    long long firstContentStream = 0;
    int inlineImageCount = 0;
    // Tells this input's pooled images from other inputs' in the run.
    static int nextInputSerial();
    int inputSerial = nextInputSerial();

    bool clipActive = false;
    // Strings the page has shown so far, in drawing order.
    int shownStrings = 0;
    // What the ligatures shown so far on the current text line advance
    // beyond the engine's advance of them (text space): the engine moves
    // on by nothing after a ligature its font gives no width, and each
    // later string of the line is shown that much further on. The line it
    // holds for is its text matrix and line start; another line, or a new
    // text object, starts from none.
    double ligatureCarry = 0;
    double ligatureCarryLine[8] = {};
    // The carry the string about to be shown starts with on state's line.
    double ligatureCarryFor(GfxState* state);
    // Adds what the ligatures of s advance beyond the engine's advance.
    void carryLigatures(GfxState* state, GfxFont* font, const GooString* s);
    PDFDoc* pdfDocument = nullptr;
    // The bytes of the Type 3 fonts of this input taken over whole so far.
    size_t type3BytesHeld = 0;
    zorPDFPage* page = nullptr;
    zorPageBudget* budget = nullptr;
    // One drawing operation (or as many as a path has points) spent.
    bool spend(long operations = 1) { return budget == nullptr || budget->spend(operations); }
    bool spendPath(GfxState* state);
    zorLogStream* logStream = nullptr;
    int lastFontId = -1;
    GfxFont* lastFont = nullptr;
    // The output font of the page's last string, by its font and height: a
    // line whose glyphs are placed one by one looks it up once.
    const zorPDFTextFont* lastResourceFont = nullptr;
    float lastResourceHeight = 0;
    zorAFPFont* lastResource = nullptr;
    void forgetLastResource() { lastResourceFont = nullptr, lastResource = nullptr; }
    // The characters of the string being shown, their room kept from one
    // string to the next.
    std::unique_ptr<zorShownChars> shownChars;
    zorReadersWords shownWords;
    std::vector<int> shownUnicode;
    // The string's bytes as shown, its converted text, its reading text and
    // where its word breaks and characters fall in that, their room kept as
    // well.
    std::string shownBytes, shownAnsi, shownReading;
    std::vector<std::string> shownNameCopies;
    std::vector<char*> shownNames;
    std::vector<int> shownBreakAt, shownReadingAt;
    unsigned int logMask = 0;
    bool wordSpaceChanged = false;
    bool charSpaceChanged = false;
    zorSFMethodsFactory* sfMethodsFactory = nullptr;
    double dashPhase = 0;
    // The dash pattern as the segments of the paths stroked with it hold
    // it, made once for all of them (null: solid).
    std::shared_ptr<const std::vector<float>> segmentDashes;
    // The pattern as the stroked areas hold it (lengths at the scale the
    // matrix gave them), made at the first stroke after the pattern is
    // set and shared by the strokes after it; a saved state keeps its own.
    struct StrokeDashes {
        bool known = false;
        double scale = 0;
        std::shared_ptr<const std::vector<float>> lengths;
        float phase = 0;
    };
    StrokeDashes strokeDashes;
    // The patterns a saved state had, given back with it: the engine
    // restores its own state without telling the pattern again.
    struct SavedDashes {
        StrokeDashes stroke;
        std::shared_ptr<const std::vector<float>> segments;
        double phase = 0;
    };
    std::vector<SavedDashes> savedDashes;
    // The state's dashes, line ends, corners, miter limit and pen, lengths
    // in device units as the line width is.
    zorStrokeStyle strokeStyleOf(GfxState* state);
    int pathCount = 0;
    zorBeginControlObject* clipBegin = nullptr;
    // The page's last object before the open clip block's begin (null:
    // the block is the page's first object).
    zorNode<zorGraphicObject>* clipBeforeBlock = nullptr;
    // That object when it is the end of a clip block, else null.
    zorEndControlObject* clipEndBefore() const;
    double clipBBox[4] = {0, 0, 0, 0};
    // The clips in effect (none: the page is unclipped) and those each
    // saved state holds, given back when it is restored: content after a
    // restore is cut by the clips around it again.
    std::shared_ptr<const zorClipChain> clipChain;
    std::vector<std::shared_ptr<const zorClipChain>> savedClips;
    zorDocument* document = nullptr;
    zorPDFTextFonts* textFonts = nullptr;
    // Where the last glyph shown on the page ended (its own width, without
    // spacing after it), for the gap to the next string.
    struct ShownEnd {
        bool valid = false;
        double x = 0, y = 0;       // device point
        double dirX = 1, dirY = 0; // the baseline's direction on the device
        double size = 0;           // font size on the device
        bool blanksAfter = false;  // blank characters followed it
        zorTextObject* text = nullptr; // the page's last text object
        // Where its last glyph ends on the readers' page, which way their
        // baseline runs there (-1: not placed by them), where their pen
        // stands after its glyphs (in user space) and the text moves made
        // before it.
        double readersEnd = 0;
        int readersWay = -1;
        double readersCurX = 0, readersCurY = 0;
        unsigned long moves = 0;
    } lastShown;
    // Text matrices set and lines moved to on the page so far, and as many
    // before the string being shown.
    unsigned long textMoves = 0;
    unsigned long shownMoves = 0;
    // Device units per point of the page being read (its resolution over
    // 72, from the matrix the page starts with).
    double pageScale = 1;
    // The word gaps of a shown string and how it meets the string before
    // it, as readers of the page see them; records where it ends.
    zorTextObject::Seam judgeWordGaps(GfxState* state, GfxFont* font, const zorShownChars& chars,
                                      const std::vector<int>& unicode, zorReadersWords& words);
    // How a string whose first glyph starts at the device point meets the
    // last glyph shown (along: how far past it); blanks the run before ends
    // with that read as nothing are taken from its reading text.
    // readersGap: the same gap as readers' own arithmetic finds it, judged
    // against their font size readersSize (NAN: not measured by them).
    zorTextObject::Seam seamTo(double x, double y, double dirX, double dirY, double fontSize, bool blanksBefore,
                               double readersGap, double readersSize, double* along);
    // Glyphs placed one string each, held to be joined: the state of the
    // first, the bytes of all, each string's place and where its bytes end,
    // the characters their strings decode to, and the device point where
    // the last one's advance ends. The characters stand for the joined
    // bytes' own while each decodes alike whatever bytes follow it (a
    // one-byte code of a CID font may begin a longer one).
    struct HeldGlyphs {
        std::unique_ptr<GfxState> state;
        std::string bytes;
        std::vector<zorTextObject::ShownString> strings;
        zorShownChars chars;
        bool charsAlike = true;
        // How far from where the advances end a glyph may start and join.
        double tolerance = 0;
        double endX = 0, endY = 0;
        unsigned long moves = 0; // text moves before the first glyph
    } held;
    // The text object of a shown string (its place among the page's
    // strings and its bytes), or of the glyphs joined (null: s alone),
    // drawn with state.
    void showString(GfxState* state, const GooString* s, int ordinal, const HeldGlyphs* joined);
    // Glyphs held one after another on the page that no glyph joined: a
    // page whose lone glyphs stand apart (a bullet, a sign set on its own)
    // stops holding them after HELD_APART_MOST.
    int heldApart = 0;
    static const int HELD_APART_MOST = 32;
    // One-glyph strings as the decoder of their font read them: pages that
    // place every glyph on its own show the same few hundred strings again
    // and again. Kept for the fonts last used, each font held, so that no
    // other comes to stand at its address while its strings are kept.
    struct GlyphDecoding {
        const GfxFont* font = nullptr;
        unsigned int key = 0; // the string's bytes
        int length = 0;       // its length; 0 for an empty entry
        int n = 0;            // the bytes its character took
        unsigned int code = 0;
        int uLen = 0;
        unsigned int u[4] = {0, 0, 0, 0};
        double dx = 0, dy = 0;
    };
    static const size_t GLYPH_DECODINGS = 512;
    static const size_t DECODED_FONTS_MOST = 8;
    std::vector<GlyphDecoding> glyphDecodings;
    std::vector<std::shared_ptr<GfxFont>> decodedFonts;
    // The decoding of the first character of s in the state's font; null
    // for a string of more than four bytes, and for a character of more
    // Unicode values than an entry keeps.
    const GlyphDecoding* decodeGlyph(GfxState* state, const GooString* s);
    // Whether s is one glyph as the engine decodes it: its code and Unicode
    // values appended to chars, and its advance along the baseline in text
    // space (the engine's spacing rules); nothing appended for any other
    // string.
    bool oneGlyph(GfxState* state, GfxFont* font, const GooString* s, zorShownChars& chars, double* advance);
    // True when the one-glyph string s goes on from the glyphs held and
    // has joined them.
    bool joinGlyph(GfxState* state, GfxFont* font, const GooString* s, int ordinal);
    // Holds s when it is one glyph that later ones may join; false when
    // it is to be shown on its own.
    bool holdGlyph(GfxState* state, GfxFont* font, const GooString* s, int ordinal);
    // The placed words of the line being shown, across its strings: a line
    // whose every word is one glyph (letters set apart one by one, in one
    // string or one string each) is judged whole when it ends.
    struct LinePiece {
        zorTextObject* text;
        unsigned short place;  // the run's placed word
        int readingBlank;      // the blank its gap put into the reading text, else -1
        int blanksFrom;        // the blank characters of its gap in the reading text
        int blanksTo;          // (of the text when it has none of its own), else -1
        double gap;            // before it, device units
        double size;           // font size on the device
        bool blanks;           // blank characters in the gap
        bool single;           // one glyph
    };
    std::vector<LinePiece> linePieces;
    std::vector<LinePiece> judgedLine;
    // Joins the letters of the line's pieces [from, to) where they are
    // letters set apart one by one.
    void joinLetterSpaced(const std::vector<LinePiece>& line, size_t from, size_t to);
    // Joins the letters of a letter-spaced line as readers do and starts a
    // new line; forget drops the line unjudged (its runs are gone).
    void endLetterSpacedLine(bool forget = false);
    // The page's upright words where readers see them, to judge the lines
    // of one-glyph words whose glyphs were not drawn one after another (a
    // bracket's pieces drawn a column at a time, then the letters beside
    // them).
    struct PageWord {
        zorTextObject* text;
        double from, to;  // along the baseline, device units
        double baseline;  // across the page, device units
        double size;      // font size on the device
        int ordinal;      // its run's place in drawing order
        bool single;      // one glyph
        bool wholeRun;    // its run's only word
        bool first;       // its run's first word
    };
    std::vector<PageWord> pageWords;
    // The page's runs joined to the run before as letters of a
    // letter-spaced line.
    std::vector<zorTextObject*> lettersJoined;
    int pageRuns = 0;
    void keepPageWords(GfxState* state, zorTextObject* text, double x, double y, const zorReadersWords& words);
    // Marks the runs of one glyph that readers join to a glyph beside them
    // on such a line (forget: the page's runs are gone).
    void joinLettersBesidePieces(bool forget = false);
};

#endif
