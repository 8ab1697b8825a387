// zorRasterVisitor: raster output (visitor type "Raster"). Every page is
// drawn by a drawing back end into a page bitmap, which the image library
// encodes as TIFF, JPEG, PNG, GIF or PCX into one output per document or,
// with PageOutput, one per page, to files or memory. Inside a non-coded
// composite (operation mode 1) it encodes nothing: it keeps each finished
// page bitmap until the composite fetches it as an image.
#ifndef ZORRASTERVISITOR_H
#define ZORRASTERVISITOR_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zorVisitor.h"

class zorDocument;
class zorFontRepresentation;
class zorImgIOStream;
class zorImgProcessor;
class zorRasterImplementor;
class zorType3FontRepresentation;
struct _zorImgDIB;

class zorRasterVisitor : public zorVisitor {
public:
    // A multi-page TIFF with -so goes to standard output, no file.
    bool writesStandardOutput() const override;
    zorRasterVisitor();
    ~zorRasterVisitor() override;

    // ---- Set-up and state
    void writePageUsedResource(zorRes*) override {}
    bool isInitialized() override { return initialized; }

    // ---- Document and page
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override;
    void writeWatermark() override {}

    // ---- Resources: drawn in place, object by object
    int writeObjectReference(zorIncludedRes*, bool) override { return 2; }
    int writeIndirectObjectReference(zorIncludedRes*) override { return 0; }
    int writeIndirectObjectReference(zorMappedRes*) override { return 0; }

    // ---- Page objects
    // What PDF input marks for rasterising is rendered from the PDF into
    // raster blocks, which come back as images at page end: a marked area,
    // image or line, and everything between the begin and end of a marked
    // clip, is passed over here. Marked text is drawn unless a block holds
    // it.
    void beginControlObject(zorBeginControlObject* control) override;
    void endControlObject(zorEndControlObject* control) override;
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject* curve) override;
    void addCurvePoint(float, float, bool) override {}
    // A drawing trimmed to its object area: everything it draws is clipped
    // to the area until its closing bracket.
    void beginGOCAObject(zorGOCAObject* drawing) override;
    void endGOCAObject(zorGOCAObject* drawing) override;
    // Between the brackets the figures trace the area's outlines instead of
    // being drawn; at its end the area is filled in its colour by the
    // even-odd rule and, when it asks for its boundary, outlined.
    void beginAreaObject(zorAreaObject* area) override;
    void endAreaObject(zorAreaObject* area) override;
    void writeTextObject(zorTextObject* text) override;
    // A rule (line type 153) along the I or B axis; GOCA lines go on to
    // writeGocaLineObject.
    void writeLineObject(zorLineObject* line) override;
    // Places the coordinate system at the image and draws it by its kind;
    // a raster block goes to drawRasterBlock.
    void writeImageObject(zorImageObject* image) override;
    void writeCellObject(zorCell*) override {}
    void writeAFPObject(zorAFPObject*) override {}
    // Bar codes are not drawn; the first one of a document is reported.
    void writeBarcodeObject(zorBarcodeObject* barcode) override;
    // Data Matrix symbols as filled runs of their dark modules.
    void writeDataMatrixSymbols(zorBarcodeObject* barcode);
    void writeBoxObject(zorBoxObject* box) override;
    // A smooth curve through the points: cubics between midpoints.
    void writeFilletObject(zorFilletObject* fillet) override;
    void writeFullArcObject(zorFullArcObject* arc) override;
    // A cell of MarkerWidth x MarkerHeight inches.
    void writeMarkerObject(zorMarkerObject* marker) override;
    // The connecting line from the start point, then the arc.
    void writePartialArcObject(zorPartialArcObject* arc) override;
    void writeNOP(zorNOP*, bool) override {}
    void writeTiffObject(zorTiffObject*) override {}
    // Error 91 for a container without output image.
    void writeIntContainerObject(zorContainerObject* container) override;
    void writeExtContainerObject(zorContainerObject* container) override;
    void writeAnnotationObject(zorAnnotationObject*) override {}

    // ---- Page and document end
    void finalizePage() override;
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument*) override {}
    void finalizeDoc() override;
    void cleanup() override;
    // Uncompressed images only.
    bool isProcessable(_zorImgInfo* info) override;
    // Operation mode 1: the page's bitmap as one image object (R%07d),
    // handed over once; null when no bitmap is kept.
    zorLinkedList<zorGraphicObject>* processAndFetchPageAsImage(zorPage* page, bool all) override;

    // ---- Font log and image display
    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    void displayIOCAImage(zorImageObject* image) override;
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject* image) override;

    // ---- Raster output
    // A new back end bound to this visitor.
    zorRasterImplementor* getRMImp();
    zorRasterImplementor* getBackEnd() const { return backEnd; }
    // Opens the output file or memory buffer of the next pages.
    void createImgProcInstance(const char* name);
    // Finishes the output, hands memory output to the base and releases the
    // encoder.
    void saveImage();
    // The output of a document or page shared with the simple raster
    // visitor: opened on a file, or a memory buffer named after the
    // document (else "DOC_" and its number) (error 98 for a file that
    // cannot be written, 13 for image library failures), finished with
    // memory output handed to owner, or dropped with its file deleted.
    static void openImageOutput(zorIni* settings, const char* documentName, long documentNumber, const char* name,
                                zorImgIOStream** stream, zorImgProcessor** processor);
    static void closeImageOutput(zorVisitor* owner, zorImgIOStream** stream, zorImgProcessor** processor);
    // Writes a finished image to standard output, checked to the end.
    static void writeToStandardOutput(const unsigned char* data, unsigned long length);
    // A page's own output under single-page output: the OutputFilePath
    // setting followed by the page's file name.
    static std::string pageOutputName(zorIni* settings, zorPage* page);
    // Whether a page image described by info (compressed data as read) on a
    // page width units wide at resolution units an inch has the output
    // resolution; the resolution it snaps to goes into info.
    static bool atOutputResolution(_zorImgInfo* info, int64_t width, int64_t resolution, int output);
    // A resolution of 0 becomes 240, and the page's medium enlarges the
    // extent where it is larger.
    static void settlePageExtent(zorPage* page, int64_t* width, int64_t* height, int64_t* resolution);
    // The rotation a page is drawn with: its own, else PageRotation's
    // (portrait and landscape turn a page of the other orientation by 90);
    // none is 0.
    static int pageRotation(zorPage* page, zorIni* settings, int64_t width, int64_t height);
    static void dropImageOutput(zorVisitor* owner, zorImgIOStream** stream, zorImgProcessor** processor);
    // The same for the file of one page under single-page output: an
    // aborted run leaves no page file it had begun.
    static void dropPageOutput(zorIni* settings, const std::string& file, zorImgIOStream** stream,
                               zorImgProcessor** processor);
    // An image's encoded data written unchanged as one output page (its
    // compressed data info must be set); image library failures are error 13.
    static void addEncodedImagePage(zorImgProcessor& processor, zorImageObject* image, int resolution);
    // The page bitmap of this size turned as PageRotation asks, with the
    // RotationFilter; the caller owns the result (null when none is made).
    static _zorImgDIB* rotatePageBitmap(zorVisitor* owner, zorImgProcessor& processor, _zorImgDIB* bitmap, long width,
                                        long height);
    void resetPageNo() { currentPageNo = 0; }
    void setCurrentPageNo(int n) { currentPageNo = n; }
    int getCurrentRotation() const { return currentRotation; }
    // The bitmap kept in operation mode 1 (still owned by the visitor).
    _zorImgDIB* getKeptPageDIB() const { return keptPageDIB; }

    // A GOCA line from its start to its end point, any direction.
    void writeGocaLineObject(zorLineObject* line);

private:
    void finalizePassThroughPage();
    // ---- Raster blocks of PDF input
    // The page's raster blocks, read once a page.
    void findRasterBlocks(zorPage* page);
    // Inside a marked area or clip, or marked itself.
    bool passesOver(zorGraphicObject* object) const;
    // A marked text that lies within a block: the block's image carries
    // it, as the PDF draws it (turned or slanted text included).
    bool leftToBlock(zorGraphicObject* object) const;
    // A block's image (its position and size in pels of the rendering's
    // resolution, its units) placed in page units; a one-bit block paints
    // its set pels in its colour and leaves the rest of the page as it is.
    void drawRasterBlock(zorImageObject* image);
    // ---- Figures
    bool logs(uint32_t mask) const;
    // Page units per object unit; a resolution of 0 counts as 240 when asked.
    float figureScale(zorGraphicObject* object, bool zeroResolutionIs240) const;
    // Initialized, a drawn page, an object not marked removed.
    bool drawsFigure(zorGraphicObject* object) const;
    // Logs the object's colour when it differs from the last one logged.
    void logFigureColour(zorGraphicObject* object, uint32_t mask);
    void drawArc(zorFullArcObject* arc, bool partial);
    // ---- Area outlines (page units)
    // A segment continues the last outline when it starts at its end;
    // otherwise it opens a new one.
    void traceSegment(_zorFloatPoint from, _zorFloatPoint to);
    void traceOutline(const std::vector<_zorFloatPoint>& points);
    // The open area's boundary stroked with its page's dashes, ends and
    // corners; false (nothing drawn) when it has none of them.
    bool strokeStyled(zorAreaObject* area, const std::vector<std::vector<_zorFloatPoint>>& outlines,
                      const std::vector<bool>& open, float thickness);

    // ---- Images and containers
public:
    // The output image of an image object from its input, built once.
    void createDIB(zorGraphicObject* object);
    // The top-left corner of the area the image covers under its I-axis
    // rotation; the current position is left at the far corner.
    void calculateIOCAImagePosition(zorImageObject* image, float* x, float* y);
    void displayGOCAImage(zorImageObject* image);
    // An image without data: its area filled in its foreground colour.
    void displaySolidRect(zorImageObject* image);
    // JPEG, TIFF and DIB images.
    void displayTIFFImage(zorImageObject* image);
    void writeIntExtContainerObject(zorContainerObject* container);

private:
    float imageScale(zorGraphicObject* object) const;
    void moveToFarCorner(int rotation, float w, float h, float* x, float* y);
    void displayIMImage(zorImageObject* image);
    // Decodes a JPEG, TIFF or DIB image into its output image.
    void decodeRasterImage(zorImageObject* image);
    // The image's name without trailing blanks, else its unique name.
    const char* logName(zorImageObject* image, const char* fallback);
    void logImage(zorImageObject* image, const char* kind, float w, float h, float x, float y);
    // Text in the substitute font of its font: the back end draws the whole
    // text from a font file and the position moves by its width.
    void writeTextUsingSubFont(zorTextObject* text);
    // Text of an AFP font: raster character sets glyph by glyph when they
    // can be drawn as they are, everything else in the substitute font.
    void writeTextObjectUsingAFPFont(zorTextObject* text);
    // Places each glyph of an AFP raster character set by the character's
    // own metrics; false, with nothing drawn, when the set has no metrics
    // or glyphs for the text's code page.
    bool writeTextUsingRF(zorTextObject* text);
    // Text of an AFP Type 1 outline character set: the set is converted
    // once a used-characters record into a PFM and PFB pair in a private
    // folder of the run, whose glyphs the back end draws at the set's own
    // positions; false when it cannot be converted.
    bool writeTextUsingOF(zorTextObject* text);
    bool setOutlineFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record);
    // Text in a Type 3 font of PDF input: each glyph's bitmap is placed by
    // the character's own metrics (in pels of the font's resolution), the
    // pen moving by its A, B and C spaces.
    void writeTextObjectUsingType3Font(zorTextObject* text);
    // The tail of the glyph-by-glyph paths: the page-bounds check from
    // start to the pen with the font height below, and the object log.
    void endGlyphText(zorTextObject* text, zorAFPFont* font, _zorFloatPoint start);
    // One glyph of a font's strip (its row at rowOffset) drawn into the box
    // at x, y; a failure is logged as a font warning.
    void drawGlyph(zorTextObject* text, long colour, float x, float y, float width, float height, int rowOffset,
                   int glyphWidth, int glyphHeight, zorFontRepresentation* rep);
    // The font's glyph strip, drawn once; false when it cannot be.
    bool prepareType3Strip(zorType3FontRepresentation* rep);
    // Text in a Type 1, TrueType or CID-keyed font file of its own, drawn
    // by glyph ids at the Resolution setting.
    void writeTextObjectUsingType1TTFont(zorTextObject* text);
    // The font's file becomes the back end's font: 1; a font the document
    // names without carrying it takes its substitute (the font search of
    // every output, the system's fonts last): 2, its text drawn by its
    // characters; else -1 (warned).
    int setType1TTFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record);
    // Warns about a text reaching off the page, from start to the pen.
    void checkTextBounds(zorTextObject* text, zorAFPFont* font, _zorFloatPoint start);
    // The run's private folder for converted fonts, made on first use.
    const char* outlineFontFolder();
    // The page bitmap after OutputSize and OutputScale; w and h become its
    // size, resized tells whether it changed.
    void resizePage(long* w, long* h, bool* resized);
    // A one-bit copy of a page drawn only in black and white, for the fax
    // encodings; null otherwise.
    _zorImgDIB* twoTonePageBitmap(_zorImgDIB* bitmap);
    void encodePage(_zorImgDIB* bitmap, long w, long h, bool resized, bool thresholded);

    int currentRotation;
    zorRasterImplementor* backEnd;
    bool initialized;
    zorImgProcessor* imgProcessor;
    zorImgIOStream* outputStream;
    // The file the open output writes.
    std::string outputName;
    _zorImgDIB* keptPageDIB;
    bool passThrough;
    bool barcodeWarned;
    // The font the back end was last set to on this page.
    zorAFPFont* subFont;
    bool subFontSet;
    std::string outlineFolder;
    // The substitute files of fonts the document does not carry, "" where
    // none was found, looked up once a run.
    std::map<zorAFPFont*, std::string> substituteFiles;
    // The system's Courier that line-data records of the default page are
    // drawn in; "-" when the system has none.
    std::string recordFontFile;
    // A line-data record on the default page: its text after the carriage
    // control, in Courier.
    void writeRecordText(zorTextObject* text);
    void endSubpath(int flags);
    // An area is open: its figures go into the outlines.
    bool areaOpen = false;
    // Between the brackets of a marked area or clip: nothing is drawn.
    bool inRasterizedArea = false;
    bool inRasterizedClip = false;
    std::vector<_BBox> rasterBlocks;
    // The page the blocks are cut to, in page units.
    _BBox blocksPage{};
    bool blocksPageKnown = false;
    std::vector<std::vector<_zorFloatPoint>> areaOutlines;
    // Outlines of the open area whose subpath its path left open: stroked
    // without the segment back to their start.
    std::vector<size_t> openOutlines;

public:
    // Outline character sets converted to font files by this visitor.
    int getOutlineConversions() const { return outlineConversions; }

private:
    int outlineConversions = 0;
};

#endif
