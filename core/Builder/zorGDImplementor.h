// zorGDImplementor: the raster output's drawing back end over the GD
// graphics library. It draws each page into a GD page image (true colour or
// a palette of at most 256 colours) and turns the finished image into the
// page bitmap that the image library encodes. It also turns packed
// device-independent-bitmap rows into GD images, for the font library's
// glyph strips and for the images of page objects.
#ifndef ZORGDIMPLEMENTOR_H
#define ZORGDIMPLEMENTOR_H

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zorImageHandle.h"
#include "zorRasterImplementor.h"

typedef struct gdImageStruct* gdImagePtr;
class zorString;

// A GD image; destroyed with the handle.
class zorGDImageHandle : public zorImageHandle {
public:
    explicit zorGDImageHandle(gdImagePtr image) : image(image) {}
    ~zorGDImageHandle() override;
    zorGDImageHandle(const zorGDImageHandle&) = delete;
    zorGDImageHandle& operator=(const zorGDImageHandle&) = delete;

    gdImagePtr getImage() const { return image; }
    int getWidth() const override;
    int getHeight() const override;

private:
    gdImagePtr image;
};

struct zorGlyphStroke;

class zorGDImplementor : public zorImageMaker, public zorRasterImplementor {
public:
    explicit zorGDImplementor(zorVisitor* visitor = nullptr);
    // Drops the process-wide FreeType font caches too: one back end a run.
    ~zorGDImplementor() override;

    // Rows are top row first, each padded to four bytes; pels beyond size
    // bytes take colour 0. A palette image (trueColour false) of 24 or 32
    // bits keeps at most 256 colours, the nearest one standing in for the
    // rest. Throws "Unable to create GD image with color table." when GD
    // cannot make an image of that size.
    zorImageHandle* createImageHandle(int width, int height, int bitsPerPixel, int colours,
                                      _zorRGBQuad* colourTable, unsigned char* rows, unsigned long size,
                                      int transparentIndex, bool trueColour) override;

    // Rows as the image library lays them out: byte aligned, top row first,
    // 24 and 32 bits red, green, blue (32 steps four bytes). A
    // transparentIndex below -1 makes no colour transparent at all. A grey
    // picture holds each pel's luminance, from its own colours.
    static zorImageHandle* createPictureHandle(int width, int height, int bitsPerPixel, int colours,
                                               const _zorRGBQuad* colourTable, const unsigned char* rows,
                                               unsigned long size, int transparentIndex, bool trueColour,
                                               bool grey = false);

    // Closes every cached FreeType face.
    static void releaseFontCache();

    // Measures a text without drawing it: box receives the eight corner
    // values (lower-left x, y, lower-right, upper-right, upper-left) in
    // units of unitsResolution (0: of resolution, the dots an inch the
    // font is measured at). CID-keyed fonts (kinds 9 to 13) take their codes
    // from codes, other fonts from the bytes of text; the font's encoding
    // table for encoding turns codes into glyph ids. 1 when measured, -1
    // without font file, encoding, codes, box or a positive point size, or
    // when the renderer fails. The custom encoding flag is not used.
    static int getTextBoundingBox(zorAFPFont* font, const char* text, const unsigned int* codes, int count,
                                  double angle, const char* fontFile, double pointSize, float* box,
                                  const char* encoding, bool customEncoding, int resolution,
                                  int unitsResolution = 0);

    // ---- Page life
    // GIF, JPEG and PNG.
    bool isImgTypeSupported(unsigned long type) override;
    // Pages are encoded by the visitor from the page bitmap: 0 for a type
    // this back end knows, -1 otherwise; nothing is written.
    int saveAsBuf(unsigned long type, unsigned char** buffer, unsigned long* length) override;
    // Creates (or empties) the output file; error 98 when it does not open.
    int saveAsFile(unsigned long type) override;
    int resize(int width, int height) override;
    void initializeDoc() override
    {
        pageNumber = 0;
        externalFontFiles.clear();
        defaultFontMissing = false;
    }
    void finalizeDoc() override {}
    void initializePage(long width, long height, long pageResolution, long outputResolution,
                        zorGraphicObject::zorColorSpace backgroundSpace, unsigned long background, int colourDepth,
                        bool colour, int rotation, int pageNumber) override;
    void finalizePage() override;
    void unlinkPageObjects() override;
    void deletePageObjects() override;
    void setCoordinateSystemAxisOrigin(zorCoordinateSystem* cs) override;

    // ---- Text
    long writeTextUsingRasterFont(zorTextObject* text, long colour, float x, float y, float width, float height,
                                  int glyphX, int glyphY, int glyphWidth, int glyphHeight,
                                  zorFontRepresentation* representation, long* usedColour) override;
    float writeText(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record, char* codes, int count,
                    int spaceCode, long* usedColour, bool defaultEncoding) override;
    float writeText(zorTextObject* text, zorAFPFont* font, int resolution, long* usedColour) override;
    float writeText(zorTextObject* text, zorAFPFont* font, long* usedColour) override;

    // ---- Lines, shapes and images
    void writeRectangle(_zorFloatPoint corner, _zorFloatPoint opposite, zorGraphicObject::zorColorSpace space,
                        unsigned long colour, bool filled) override;
    // Scan lines through the pixel centres: a pixel is filled when an odd
    // number of outline edges lie left of its centre.
    void fillArea(zorGraphicObject::zorColorSpace space, unsigned long colour,
                  const std::vector<std::vector<_zorFloatPoint>>& outlines) override;
    // On a page of one bit a pel, every pel a piece touches is inked, as
    // PDF engines fill without anti-aliasing (a slanted stroke filled by
    // its pels' centres comes out a pel or two thinner), and a piece along
    // the rows and columns has its edges put on the nearest pel edges, as
    // they adjust such strokes; else as areas.
    void fillStrokePieces(zorGraphicObject::zorColorSpace space, unsigned long colour,
                          const std::vector<std::vector<_zorFloatPoint>>& pieces) override;
    // Type 8 draws nothing. Thick horizontal and vertical lines grow from
    // their edge: down or right by half their thickness.
    void writeLine(_zorFloatPoint from, _zorFloatPoint to, zorGraphicObject::zorColorSpace space,
                   unsigned long colour, long* usedColour, float width, LineType type, int* dashes,
                   int dashCount) override;
    // The object's output image scaled into width x height at (x, y).
    void writeImage(zorGraphicObject::zorColorSpace space, unsigned long colour, float width, float height, float x,
                    float y, zorImageObject* image, int transparentIndex, ColorMixType mix,
                    unsigned char mode) override;
    void writeImage(unsigned char* data, float, float, zorGraphicObject::zorColorSpace space, unsigned long colour,
                    float width, float height, float x, float y, zorContainerObject* container,
                    int transparentIndex, ColorMixType mix, unsigned char mode) override;
    // Copied unscaled: every pel paints, palette entry 0 and black included.
    void writeImage(_zorImgDIB* dib, float x, float y) override;
    // Held in pixels; drawImage cuts each picture to it.
    void setImageClip(float x0, float y0, float x1, float y1) override;
    void clearImageClip() override;
    // Held in pixels and handed to the drawing library's clip as well, so
    // that lines, fills and text are cut to it too.
    void setDrawingClip(float x0, float y0, float x1, float y1) override;
    void clearDrawingClip() override;
    void writeImage(unsigned char*, float, float, zorGraphicObject::zorColorSpace, unsigned long, float, float,
                    float, float, zorCell*, int, ColorMixType) override {}
    void writeImage(unsigned char*, float, float, zorGraphicObject::zorColorSpace, unsigned long, float, float,
                    float, float, unsigned short, zorImageObject*, _TrimCelltag*, int, ColorMixType) override {}
    void writeMarker(zorGraphicObject::zorColorSpace space, unsigned long colour, unsigned char symbol,
                     _zorFloatPoint centre, float width, float height, long* usedColour) override;
    void writeFullArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type, _zorFloatPoint first,
                      _zorFloatPoint second, _zorFloatPoint centre, float multiplier, float width, long* usedColour,
                      int* dashes, int dashCount) override;
    void writePartialArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type,
                         _zorFloatPoint first, _zorFloatPoint second, _zorFloatPoint centre, float start, float end,
                         float multiplier, float width, long* usedColour, int* dashes, int dashCount) override;
    // An ellipse arc around the centre, twice (first - second) x multiplier
    // wide and high; angles in whole degrees, clockwise on the page.
    void writeArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type, _zorFloatPoint first,
                  _zorFloatPoint second, _zorFloatPoint centre, float start, float end, float multiplier, float width,
                  long* usedColour, int* dashes, int dashCount);
    void writeBezier(zorGraphicObject::zorColorSpace space, unsigned long colour, _zorFloatPoint p0, _zorFloatPoint p1,
                     _zorFloatPoint p2, _zorFloatPoint p3, int samples, float width, LineType type, int* dashes,
                     int dashCount, long* usedColour) override;
    void writeFillet(unsigned long, _zorFloatPoint*, int, float, LineType, int*, int) override {}
    void writeBox(zorGraphicObject::zorColorSpace space, unsigned long colour, _zorFloatPoint corner,
                  _zorFloatPoint opposite, float width, LineType type, float xRound, float yRound, bool rounded,
                  long* usedColour, int* dashes, int dashCount) override;
    // Scales image into the page rectangle, turned by 90, 180 or 270.
    void drawImage(gdImagePtr image, float width, float height, float x, float y, unsigned short rotation);
    // The part of a picture drawn as dw x dh pixels at (px, py) that the
    // image clip leaves, as a picture of its own placed at (*cx, *cy) in
    // *cw x *ch pixels; null when nothing is left.
    gdImagePtr cutToImageClip(gdImagePtr source, int px, int py, int dw, int dh, int* cx, int* cy, int* cw,
                              int* ch) const;
    // The picture at its own size and unturned onto a grey page, pel for pel;
    // false when it is not such a picture (the drawing library copies it).
    bool copyAtOwnSize(gdImagePtr image, int x, int y, int width, int height);
    // A tile of the given size repeated from the area's top left corner and
    // cut at its right and bottom edges (replicate and trim).
    void replicateImage(gdImagePtr image, float tileWidth, float tileHeight, float x, float y, float width,
                        float height);
    // The dash style of the page image from (on, off) pairs in pixels: 1 set,
    // 0 solid (type outside 1 to 6, odd count, empty pattern), -1 no array.
    int setLinePattern(int colour, LineType type, int* dashes, int count);
    void writeWaterMark(long, long) override {}

    // ---- Fonts
    bool setFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record) override;
    float getTextWidth(char*, int) override { return 0; }
    float getTextHeight(char*, int) override { return 0; }
    bool setOutlineFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record) override;
    bool setFont(char* fontFile) override;
    // The font file of the font's typeface (or its record's file) in the
    // external font folder; false when there is none.
    bool setExternalFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record);
    // The default font of the run, made and registered on first use; its
    // file becomes the current font file when it has one.
    bool setDefaultFontObject(const char* name);
    long trimImage(int x, int y, int width, int height) override;
    void writeFTBitmap(float x, float y, zorGraphicObject::zorColorSpace space, unsigned long colour,
                       FT_Bitmap_* bitmap) override;

    // ---- Services
    // This back end keeps no decoder.
    zorImgDecoder* getPageImgDecoder() const { return nullptr; }
    gdImagePtr getPageImage() const { return pageImage; }
    const char* getCurrentFontFile() const;
    float getScale() const { return scale; }
    // Page units to pixels: points unrounded, lengths rounded.
    _zorFloatPoint mapPoint(_zorFloatPoint p) const { return {p.x * scale, p.y * scale}; }
    float mapValue(float v) const;
    // The colour's index in the image (true colour: its GD value). CMYK is
    // turned into RGB; every other space counts as packed RGB. allocate
    // takes a new palette entry, otherwise the nearest is resolved.
    static int createGDColor(gdImagePtr image, zorGraphicObject::zorColorSpace space, unsigned long value,
                             bool allocate);
    // Moves the pen along a text's inline direction (0, 90, 180 or 270;
    // any other orientation leaves it).
    static void moveTextPosition(int orientation, _zorFloatPoint* pen, float advance);
    // The RGB value (red in the lowest byte) of an image colour.
    static unsigned long fetchColorValueFromGDImage(gdImagePtr image, int colour);

private:
    // What the outline renderers draw a text with: the font's size in
    // points (10 without a height), the angle (radians) of the text's
    // rotation, the colour (negative without anti-aliasing), the plain
    // colour and the hinting interpreter.
    struct OutlineText {
        double points = 10;
        double angle = 0;
        int rotation = 0;
        int colour = 0;
        int drawn = 0;
        int interpreter = 2;
    };
    OutlineText outlineTextOf(zorTextObject* text, zorAFPFont* font) const;
    // The pen of a text whose glyph outlines the page strokes, in pels at
    // the resolution, its colour signed as a glyph colour is: pen, or null
    // for a text whose glyphs are filled only.
    const zorGlyphStroke* glyphStrokeOf(zorTextObject* text, int resolution, zorGlyphStroke* pen) const;
    // The hinting the glyphs of the font's text are drawn with (zor_gdft):
    // the settings' interpreter, or the PDF engines' way for a PDF page's
    // (-1; -2 on a page of one bit a pel).
    int interpreterFor(zorAFPFont* font) const;
    // Glyph ids drawn at the resolution: two-byte character ids of an
    // identity encoding or single bytes through the font's encoding table;
    // width exceptions, the inter-character increment and, with spacesApart,
    // the variable space of blanks (told by the Unicode values) set the
    // advances. The advance in the coordinate system's units.
    float writeGlyphIds(zorTextObject* text, zorAFPFont* font, int resolution, long* usedColour, bool identity,
                        bool spacesApart);
    // A glyph the rasteriser could not draw (message non-null): W049 once
    // a font and page, so that no glyph is missing unsaid.
    void glyphNotDrawn(const zorAFPFont* font, const char* file, const char* message);
    // The font files that failed a glyph on this page.
    std::set<std::string> glyphFailures;
    // Letters neither the font nor any font of the system has, drawn as the
    // font's empty box: W036 once a font and letter, as PDF output says it.
    void lettersWithoutGlyph(const zorAFPFont* font, const char* file, const std::vector<unsigned int>& letters);
    std::set<std::pair<std::string, unsigned int>> lettersReported;
    // The advance of each character of a PDF page's run in pels at the
    // resolution, as the page sets them (the font's widths at the size the
    // page shows, character and word spacing, horizontal scaling), and that
    // size in points; false where the run has no widths of its own.
    static bool pageAdvancesOf(zorTextObject* text, zorAFPFont* font, size_t count, int resolution, double* points,
                               std::vector<double>& advances);
    // A blank's advance in pels at the resolution from its own width there:
    // the page's word and character spacing added, horizontally scaled.
    static double blankAdvanceOf(const zorTextObject* text, double ownWidth, int resolution);
    void createImage(zorGraphicObject::zorColorSpace backgroundSpace, unsigned long background, int colourDepth,
                     bool colour);
    void destroyPageImage();
    // The rows of either layout into a new GD image; null for no rows.
    static gdImagePtr imageFromRows(int width, int height, int bitsPerPixel, int colours, const _zorRGBQuad* table,
                                    const unsigned char* rows, unsigned long size, int transparentIndex,
                                    bool trueColour, bool libraryRows, bool grey = false);
    // The GD colour to stroke with after setting the dash style and the
    // thickness; resolved gets the plain colour.
    int beginStroke(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type, int* dashes,
                    int dashCount, int thickness, int* resolved);
    void endStroke(int resolved, long* usedColour);
    // The handle this back end made for an object and set on it; null
    // when the object holds none of ours.
    zorImageHandle* ownHandle(const void* object, void* set) const;
    zorImageHandle* keepHandle(const void* object, zorImageHandle* handle);
    // A new image of the page image's kind (palette copied).
    gdImagePtr newImageLikePage(int width, int height) const;

    // The external font file found for each font of the document ("" for
    // none): a font folder is searched once a font, not once a text.
    std::map<const zorAFPFont*, std::string> externalFontFiles;
    // The image handles set on image objects and containers, made once and
    // drawn again on later pages; the objects only point at them.
    std::map<const void*, std::unique_ptr<zorImageHandle>> objectHandles;
    // The default font's file was looked for in vain.
    bool defaultFontMissing = false;
    gdImagePtr pageImage;
    // The pixels images may cover while a trimmed mapping is drawn.
    struct ImageClip {
        bool on = false;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    } imageClip;
    // The picture's own clip and the clip of the drawing it stands in;
    // imageClip is where both allow.
    ImageClip pictureClip, drawingClip;
    void updateImageClip();
    ImageClip pixelRect(float x0, float y0, float x1, float y1) const;
    int blackIndex;
    int whiteIndex;
    float scale;
    zorString* currentFontFile;
};

#endif
