// zorPDFVisitor: the output engine that writes the document model as a PDF
// file, or a PDF held in memory, through the PDF writing library. The class
// is one, its source is split by concern:
//   zorPDFVisitor.cpp        the library document, its handlers, the check
//                            after every library call, document begin and end
//   zorPDFVisitorPage.cpp    pages: size, rotation, plot domain, background,
//                            watermark
//   zorPDFVisitorColor.cpp   colours of page objects and the blend mode
//   zorPDFVisitorExtras.cpp  comments, attachments and the signature
//   zorPDFVisitorText.cpp    text runs: font selection, spacing, placement,
//                            underscore and overstrike
//   zorPDFVisitorFont.cpp    substitute fonts from PC font files
//   zorPDFVisitorFonts3.cpp  AFP raster, outline and CID fonts drawn as
//                            themselves
//   zorPDFVisitorDraw.cpp    rules, GOCA lines, figures, areas and links
//   zorPDFVisitorStroke.cpp  dashes, line ends and corners of a page's
//                            stroked paths; stroked text outlines
//   zorPDFVisitorBarcode.cpp bar codes
//   zorPDFVisitorImages.cpp  JPEG, TIFF and DIB images: position, size,
//                            pass-through or converted placement
//   zorPDFVisitorTagging.cpp marked content and the structure tree of
//                            tagged output
//   zorPDFVisitorIOCA.cpp    IOCA images (whole, trimmed, replicated, tiled),
//                            IM raster images and GOCA images
// Text, images and drawing add files of their own.
//
// One PDF engine is active at a time: the library's error handlers report
// through the class-wide active engine (pmvParentVisitor).
#ifndef ZORPDFVISITOR_H
#define ZORPDFVISITOR_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zorGraphicObject.h"
#include "zorVisitor.h"
#include "zpdflib.h"

class zorDocument;
class zorIni;
class zorBeginControlObject;
struct zorClipChain;
class zorPage;
class zorAFPFont;
class zorAFPFontRepresentation;
class zorCodePage;
class zorString;
class zorTextObject;
class zorImageSegment;
class zorBarcodeSymbol;
class zorPDFBMImpl;
class zorPDFGlyphPrograms;
class zorPDFType3Fonts;
struct TaggedObject;
struct tagCODEPAGE_USEDCHAR;

class zorPDFVisitor : public zorVisitor {
public:
    zorPDFVisitor();
    // Closes a library document still open (a run given up before its
    // cleanup) the way a failed document is closed: no partial file stays.
    ~zorPDFVisitor() override;

    // ==== Set-up and state ===================================================
    void writePageUsedResource(zorRes*) override {}
    bool isInitialized() override { return pdfDoc != nullptr; }
    bool writesStandardOutput() const override;

    // ==== Document and page begin and end ====================================
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override;
    void writeWatermark() override;

    // ==== Resource references: expanded in place until references land =====
    int writeObjectReference(zorIncludedRes*, bool) override { return 2; }
    int writeIndirectObjectReference(zorIncludedRes*) override { return 0; }
    int writeIndirectObjectReference(zorMappedRes*) override { return 0; }

    // ==== Page objects: each kind comes with its own source file ============
    // Line lists draw nothing in PDF; a curve is a cubic Bezier segment
    // of its area's path (or stroked alone).
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject* curve) override;
    void addCurvePoint(float, float, bool) override {}
    // A drawing trimmed to its object area: a saved graphics state clipped
    // to the area while its figures are drawn.
    void beginGOCAObject(zorGOCAObject* drawing) override;
    void endGOCAObject(zorGOCAObject* drawing) override;
    void beginAreaObject(zorAreaObject* area) override;
    void endAreaObject(zorAreaObject* area) override;
    // The end of an area's subpath closes it when it was closed; a clip
    // block of the page is a saved state cut by its paths until its end.
    void beginControlObject(zorBeginControlObject* begin) override;
    void endControlObject(zorEndControlObject* end) override;
    void writeTextObject(zorTextObject* text) override;
    void writeLineObject(zorLineObject* line) override;
    void writeImageObject(zorImageObject* image) override;
    void writeCellObject(zorCell*) override {}
    void writeAFPObject(zorAFPObject*) override {}
    void writeBarcodeObject(zorBarcodeObject* barcode) override;
    void writeBoxObject(zorBoxObject* box) override;
    void writeFilletObject(zorFilletObject* fillet) override;
    void writeFullArcObject(zorFullArcObject* arc) override;
    void writeMarkerObject(zorMarkerObject* marker) override;
    void writePartialArcObject(zorPartialArcObject* arc) override;
    // Comments reach the file through the document and the page.
    void writeNOP(zorNOP*, bool) override {}
    // A TIFF object from its file, or (null) the current page of the TIFF
    // input file over the whole page.
    void writeTiffObject(zorTiffObject* object) override;
    void writeIntContainerObject(zorContainerObject* container) override;
    void writeExtContainerObject(zorContainerObject* container) override;
    void writeAnnotationObject(zorAnnotationObject* annotation) override;

    // ==== Page and document end ==============================================
    void finalizePage() override;
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument* document) override;
    void finalizeDoc() override;
    void cleanup() override;
    // Whether an image's own compressed data goes into the PDF unchanged;
    // unsupported compressions and depths throw E018 and E019.
    bool isProcessable(_zorImgInfo* info) override;
    bool isProcessable(_zorImgInfo* info, int imageType);

    // ==== Tagged structure (zorPDFVisitorTagging.cpp) ========================
    void tagParagraphObjects(const char* type, zorGraphicObject** objects, int objectCount, int* tagIds,
                             int tagIdCount) override;
    void tagBeginTable() override;
    void tagEndTable() override;
    void tagBeginTableHeader() override;
    void tagEndTableHeader() override;
    void tagBeginTableBody() override;
    void tagEndTableBody() override;
    void tagBeginTableFooter() override;
    void tagEndTableFooter() override;
    void tagBeginTableRow(bool header) override;
    void tagEndTableRow(bool header) override;
    void tagTableCellObjects(bool header, zorGraphicObject** objects, int objectCount, int* tagIds,
                             int tagIdCount) override;
    void tagBeginIllustration() override;
    void tagIllustrationObjects(const char* type, zorGraphicObject** objects, int objectCount, int* tagIds,
                                int tagIdCount) override;
    void tagEndIllustration() override;
    void tagBeginList() override;
    void tagBeginListItem() override;
    void tagEndListItem() override;
    void tagListItemObjects(const char* type, zorGraphicObject** objects, int objectCount, int* tagIds,
                            int tagIdCount) override;
    void tagEndList() override;

    // ==== Font log and image display =========================================
    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    void displayIOCAImage(zorImageObject* image) override;
    void displayRasterImage(zorImageObject* image) override;
    void displayDIBImage(zorImageObject*) override {}

    // ==== Operations of the PDF engines ======================================
    // 1 made; -1 when a library document exists already. Throws E057 when
    // the library gives none.
    virtual int createPDFDoc();
    // Sets the library document up from the settings: 1, or -1 without one.
    virtual int initPDFDoc();
    // A predefined font by name at a size in tenths of a point.
    virtual void setFontByName(const char* name, float size);
    // Fill (paint bit 1) and/or stroke (bit 2) colour of a colour space and
    // packed value; highlight colours lightened by their coverage.
    virtual void setZPDFColor(zorGraphicObject::zorColorSpace space, unsigned long value,
                              unsigned char paintFlags, unsigned char colorPercentage,
                              unsigned char shadingPercentage);

    // ==== Colours of page objects (zorPDFVisitorColor.cpp) ===================
    // Stroke and fill colour of the object's foreground, written only when
    // they differ from the last ones written.
    void setZPDFColor(zorGraphicObject* object);
    // RGB black for fill and stroke.
    void resetZPDFColor();
    // The GOCA line type of lines, boxes, arcs, fillets and areas; 0 for the
    // other kinds.
    static int getLineType(zorGraphicObject* object);

    // ==== Pages (zorPDFVisitorPage.cpp) ======================================
    // Rotation code of PageRotation for the current page size: 0 none, 1 270
    // degrees, 2 90 degrees, 3 180 degrees, -1 none decided.
    int fetchPageRotationFromINI();
    void createAndSetPlotDomain(float widthPoints, float heightPoints, long widthUnits,
                                long heightUnits, float, float);
    void setPlotDomain(_zpdf_domain* domain) { plotDomain = domain; }
    _zpdf_domain* getPlotDomain() const { return plotDomain; }
    void setDomainToCurPage();
    void writeWatermark2();
    void beginText(int);
    void endText(int);

    // ==== Text (zorPDFVisitorText.cpp) =======================================
    // The standard fonts: 17 groups of regular, bold, italic and bold italic
    // names; "-" marks a face the group does not have.
    enum { STANDARD_FONT_COUNT = 68 };
    static const char* const aPDFFonts[STANDARD_FONT_COUNT];
    // The face of family (or family-Roman) in the table for the weight
    // ("BOLD" or other) and italic flag, into out (256 bytes); out empty
    // when the family is unknown, unchanged when the group lacks the face.
    static char* getFontNameFromArray(char* out, const char* family, const char* weight, bool italic);
    // Font size in points of a height in tenths of a point: 0 gives 0.1
    // point, -1 (no height) 10 points.
    static float fontSizeOf(int height);
    // Makes a PDF font current for the text's font in the rendering mode
    // (0 the AFP font, 1 substitute by reference, 2 substitute embedded).
    virtual void setFont(zorTextObject* text, zorAFPFont* font, int mode);
    // A predefined font at 10 points with WinAnsiEncoding.
    virtual void setDefPDFFont(const char* name);
    // The Courier of line-data records at their page's size in points.
    virtual void setRecordFont(float points);
    // A predefined font at that size with WinAnsiEncoding.
    void setLibraryFont(const char* name, float points);
    void setSubRefFont(zorTextObject* text, zorAFPFont* font, int mode);
    // 1 when the font name (or an alias) is a standard font and it was set.
    int checkAndSetStandardFont(zorTextObject* text, zorAFPFont* font);
    void fillPCFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    void fillPCFontUsingAttr(zorTextObject* text, zorAFPFont* font);
    void chkResAndSetFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    void setStandardFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    void setStandardFontWithWidth(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    // Text object, font and spacing of a text; flags: bit 0 word spacing,
    // bit 1 character spacing, bit 2 the page's horizontal scaling set.
    unsigned long beginText(zorTextObject* text, zorAFPFont* font, int mode);
    // The text's horizontal scaling (on top of the font's own), its
    // character spacing, and with `blanks` its word spacing for code 32,
    // in the current font; the same flags.
    unsigned long setSpacing(zorTextObject* text, float upi, bool blanks);
    // The horizontal scaling a PDF page set for the text, as a factor (1
    // for none, or for a value no page could mean).
    static float pageScalingOf(const zorTextObject* text);
    void endText(unsigned long flags);
    void writeTextUsingAFPFont(zorTextObject* text);
    // A double-byte text of a CID-keyed font, chunk by chunk in the font of
    // each chunk's subset; false (nothing written) for a text without
    // chunks.
    bool writeTextChunks(zorTextObject* text, zorAFPFont* font);
    void writeVSpaceTextUsingAFPFont(zorTextObject* text, zorAFPFont* font, const char* bytes, int length, char space);
    // True when the text's font is a raster set's Type 3 font coded by the
    // print file's own code points: the text is shown in its bytes as read.
    bool showsOwnCodes(zorTextObject* text, zorAFPFont* font);
    void writeTextUsingSub(zorTextObject* text, int mode);
    // A line-data record on the default page: the bytes after its carriage
    // control, in the fixed-pitch standard font, at its line.
    void writeRecordText(zorTextObject* text);
    // A text of PDF input whose font the input embeds as a TrueType
    // program: shown in that program by its glyph ids
    // (zorPDFVisitorGlyphText.cpp). False, nothing written, when the font
    // cannot be shown so.
    bool writeTextUsingGlyphIds(zorTextObject* text, zorAFPFont* font);
    // Text of a Type 3 font of PDF input whose letters no reader knows (its
    // text layer is U+FFFD): shown in a Type 3 font of the glyph images the
    // input's own procedures paint, so the page shows what the input shows.
    // False, nothing written, for any other text.
    bool writeTextUsingType3Glyphs(zorTextObject* text, zorAFPFont* font);
    // Text of a Type 3 font of PDF input that the input reading took over
    // whole: shown in a Type 3 font of the input's own procedures, matrix,
    // widths, glyph names and resources, its ToUnicode map the letters the
    // input read (zorPDFVisitorType3.cpp). False, nothing written, where
    // the font cannot be carried so (see zorReadType3Procedures; in PDF/A
    // output also resources a PDF/A file must not hold).
    bool writeTextUsingType3Procedures(zorTextObject* text, zorAFPFont* font);
    // What the input's placement of a text's glyphs does beyond its size
    // (points) and rotation (degrees), as a matrix k (a b c d); false when
    // the text does not say.
    static bool type3Residual(zorTextObject* text, double size, double rotation, double k[4]);
    // The page's own horizontal scaling of a text of PDF input (its Tz),
    // without what its text matrix widens or narrows by itself.
    static double inputScalingOf(zorTextObject* text);
    // Text of PDF input turned, skewed or mirrored beyond the right angles
    // the text's axes take: the page's coordinates turned about the text's
    // origin (q ... cm), so that whatever writes the text upright along its
    // axes draws it as the input does. False, nothing written, for text the
    // axes already give. endTurnedText gives the coordinates back.
    bool beginTurnedText(zorTextObject* text);
    // The character spacing that keeps the letters of a word joined at the
    // scaling (percent) in force, where spacing would set them at the gap
    // that parts words; spacing itself otherwise.
    float joinedLetterSpacing(float spacing, float percent) const;
    void endTurnedText();
    // A text in a Type 3 font that setType3Font sets (its library result):
    // spaced as the input's text, shown along the rotation (degrees), the
    // pen moved on by its width; false, nothing shown, when the font is not
    // set.
    bool writeType3Run(zorTextObject* text, zorAFPFont* font, float rotation, const char* caller, const char* setter,
                       const std::function<int()>& setType3Font);
    // The end of a piece of text in a font of its own: its bytes shown
    // along the rotation (degrees) where the text is shown, the pen moved on
    // by its width (output units) and the text object ended. After a text's
    // last piece (start given, where the text began) the font is forgotten
    // and the text underscored as far as the pen went.
    void endTextPiece(zorTextObject* text, zorAFPFont* font, const std::string& bytes, bool shown, float rotation,
                      float width, unsigned long flags, const char* caller, const _zorFloatPoint* start);
    // A text of PDF input whose font the input embeds as a Type 1 or a
    // compact (CFF, bare or inside OpenType) program: shown in that program,
    // carried as it is, by the input's own codes (a simple font with the
    // glyph names of its codes as its encoding) or CIDs (a composite font
    // over a CID-keyed program); widths from the program's glyphs
    // (zorPDFVisitorGlyphText.cpp). False, nothing written, when the
    // program is none of these. standIn: the system's program standing in
    // for a font the input names, whose glyphs PDF/A makes advance by the
    // input's widths.
    bool writeTextUsingCarriedProgram(zorTextObject* text, zorAFPFont* font, const std::string& file,
                                      bool standIn = false);
    // A text of characters its substitute font's Windows ANSI encoding
    // cannot show (Cyrillic, Greek, Polish letters, arrows, ...): shown by
    // glyph ids in a composite font (Identity-H, with its ToUnicode map)
    // over the TrueType program that draws the font: the one the page
    // carries, the PC font file found for it, else the system's font of its
    // name and style (zorPDFVisitorGlyphText.cpp). False, nothing written,
    // when the text needs no such font or no TrueType program can be had.
    // A line-data record names its face and size (the system's TrueType
    // font of that face, at points) and the control bytes it does not print.
    bool writeTextUsingUnicodeFont(zorTextObject* text, zorAFPFont* font, int mode, const char* face = nullptr,
                                   float points = 0, int skip = 0);
    // The horizontal scaling, in percent, that fits a text of width (in
    // the coordinate system's units) drawn in a font standing in for the
    // one the page names into the room the page gives it, a blank kept
    // after a word of several letters; 100 where it fits or is not fitted.
    float fittedScaling(zorTextObject* text, zorAFPFont* font, const char* bytes, int length, float width,
                        bool lettersFromOtherFonts = false);
    // The file of the TrueType program that draws the font's text, or "".
    std::string trueTypeProgramOf(zorTextObject* text, zorAFPFont* font);
    // A letter neither the font nor any font of the system has a glyph for:
    // shown as the font's empty box (glyph 0, read as U+FFFD) with warning
    // W036, once a font and letter. The PDF/A engine refuses the text
    // instead, a box being no glyph a PDF/A file may show.
    virtual void letterWithoutGlyph(const std::string& font, int character);
    // After a text in a font no font setter chose: the next text sets its
    // own font.
    void forgetCurrentFont();
    // The characters of each word of a text of PDF input, one list a word
    // in the order the input placed them (zorTextObject::getPlacedWords):
    // each character's own value (own[i], a byte of the converted text or a
    // Unicode value) or, for a ligature glyph, its letters (as Windows-1252
    // bytes, or their Unicode values when unicode is set); blanks inside a
    // word read as nothing and are left out. Empty when the text has no
    // placed words, they reach past own or its characters are rotated.
    static std::vector<std::vector<int>> placedWordCharacters(zorTextObject* text, const std::vector<int>& own,
                                                              bool unicode);
    // Shows the words of a text of PDF input, shown[k] the bytes of word k
    // in the current font, each where the input placed it and scaled along
    // the baseline to the width the input gave its glyphs, so that a reader
    // sees the input's words whatever the output font's widths; the input's
    // character and word spacing are in the places. Each word but the last
    // is followed by blank (the bytes of a blank in the current font, or
    // none). The pen ends where the last word ends. label names the call
    // for the library-call check.
    void writePlacedWords(zorTextObject* text, const std::vector<std::string>& shown, const std::string& blank,
                          const char* label);
    // The words of a text of PDF input whose glyphs' places the input
    // gives (zorTextObject::getGlyphStarts): each glyph where the input's
    // widths put it, in the current font at the scaling in force, never
    // widened or narrowed to a word's width; own as for
    // placedWordCharacters, blank as for writePlacedWords.
    void writePlacedGlyphs(zorTextObject* text, const std::vector<int>& own, const std::string& blank,
                           const char* label);
    // A text of PDF input in a font the page names but does not embed,
    // whose Widths array sets one of the run's codes (shown) otherwise than
    // the stand-in just set would: the stand-in is made current as a font
    // of the input's widths (one a set of widths), so that its glyphs
    // advance as the input's. False, the stand-in left as it is, otherwise.
    // narrowed: the horizontal scaling (1 none) the run is drawn at, as
    // viewers narrow the glyphs of a font set far narrower than their
    // stand-in; the font's widths are the input's over it.
    bool setInputWidths(zorTextObject* text, zorAFPFont* font, const std::vector<int>& shown, float* narrowed);
    // The run (own: its letters) as one string in the stand-in of the
    // input's widths, within the text begun with its font set; false,
    // nothing written, where the stand-in keeps its own widths or the run's
    // codes are not its letters.
    bool writeRunAtInputWidths(zorTextObject* text, zorAFPFont* font, const std::vector<int>& own);
    // The same for words whose letters come from several fonts: shown[k]
    // holds word k's runs, each a font's number and the bytes it shows in
    // that font; setFont(n) makes font n the current one (0 the text's own
    // font, which shows the blanks). A word is scaled as a whole to the
    // input's width, each run measured in the font that shows it and placed
    // where the runs before it end.
    using PlacedRuns = std::vector<std::vector<std::pair<int, std::string>>>;
    void writePlacedWords(zorTextObject* text, const PlacedRuns& shown, const std::string& blank, const char* label,
                          const std::function<void(int)>& setFont);
    void writeRotatedText(zorTextObject* text, zorAFPFont* font, const char* bytes, int length);
    void handleUnderScore(zorTextObject* text, zorAFPFont* font, _zorFloatPoint start, _zorFloatPoint end);
    void checkAndWriteScore(_zorFloatPoint start, _zorFloatPoint end, zorAFPFont* font, int orientation,
                            bool underscore);
    // External Type 1 or TrueType font of the font name, bold and italic
    // suffixes and aliases (zorPDFVisitorFont.cpp): 1 set, -1 to fall back.
    virtual int setExternalFont(zorTextObject* text, zorAFPFont* font, int mode);
    // The TrueType font an AFP page carries as a data object (an object
    // container of a TrueType font or collection), embedded: 0 set; -1
    // without text or font; -2 no container object; -3 not a TrueType
    // container or no data; -4 the file cannot be read; -5 not TrueType.
    virtual int setDataFont(zorTextObject* text, zorAFPFont* font, int mode);
    void prepareType1TTOPFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used,
                              ZOR_FONT_TYPE type, char* uniqueId, char* metricsPath);
    void setType1TTFontForRef(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used, bool standard);
    // The descriptor from a PFM or TrueType/OpenType file's metrics; returns
    // the x-height.
    static float fillFontDesc(zorFontRepresentation* rep, _zpdf_font_desc* desc);
    // Ascent, descent, cap height and box of an AFP character set in
    // 1000-unit glyph space: relative metrics as they are, absolute ones
    // (units per inch at the font's size) scaled.
    static void describeAFPMetrics(zorAFPFontRepresentation* rep, zorAFPFont* font, _zpdf_font_desc* desc);
    // ==== AFP fonts drawn as themselves (zorPDFVisitorFonts3.cpp) ===========
    // The AFP font's own glyphs by its pattern technology: raster Type 3,
    // outline Type 1, CID one font per subset; another technology as Type 3
    // when othersAsRaster, else false (nothing set).
    bool setAFPFontItself(zorTextObject* text, zorAFPFont* font, bool othersAsRaster);
    // The Type 3 font "<character set>_<code page>" of a raster set's used
    // glyphs. E095 without a used-characters record, E096 when no glyphs
    // were built, E097 and E106 for glyphs without procedures or encoding.
    void setType3Font(zorTextObject* text, zorAFPFont* font);
    // Builds the record's Type 3 glyphs again when more characters have
    // been used since. E114 without metrics, E011 (Strict) without the
    // rotation's metrics.
    void prepareType3OPFont(zorAFPFont* font, zorTextObject* text);
    // The outline set's Type 1 program embedded as "<character set>_<code
    // page>". E094 without representation, E095, E106.
    void setOutlineFont(zorTextObject* text, zorAFPFont* font);
    void prepareOutlineFont(zorAFPFont* font, zorTextObject* text, tagCODEPAGE_USEDCHAR* used);
    // The Type 1 program of the text's font subset of a CID-keyed set as
    // "<character set>_<code page>_<subset>". E114 when the subset has no
    // code range.
    void setCIDFont(zorTextObject* text, zorAFPFont* font);
    // ==== Widths of output fonts (zorPDFVisitorWidths.cpp) ===================
    // Makes the record's width array current: kept while its used count
    // has not grown; from the font's .zfm record for a substitute font that
    // has one (E114 without the record, a resolution or the code page's
    // widths), else from the PC font file ("ALLCDEPG") or the AFP metrics.
    void prepareWidthArray(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    // A new array of widths from the first to the last used code point in
    // 1000-unit glyph space from the character set's metrics, or null for a
    // font that is not an AFP one. E114 without metrics or resolution, E011
    // (Strict) without the rotation's metrics.
    short* getWidthFromAFP(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    // The same from the record's PC font file, or null without one.
    short* getWidthFromExtFile(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    // The body of a differences array naming the PostScript glyph of each
    // used code point (" 65 /A /B /C 70 /F"); a missing glyph takes the
    // space's. Null for a font that is not an AFP one; E114 without metrics.
    zorString* getEncodeStream(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used);
    // A new array of the Unicode value of each code point from the first to
    // the last used one (-1 where none is known): the code page file's, the
    // default character's, else the GCGID table's. Null when neither the
    // code page nor the GCGID table knows Unicode, or no value was found.
    int* getUnicodeArray(zorAFPFont* font, zorCodePage* codePage, tagCODEPAGE_USEDCHAR* used);
    // Width of the text in output units; -1 without text or document.
    float getPDFStringWidth(zorTextObject* text);
    // The Unicode values a font of the codes first to last is set with:
    // the record's where it has them (null record: none); where every code
    // must have one (PDF/A levels A and U), a code the record leaves out
    // takes its Windows ANSI character, the working code page of the text
    // shown. Null when there is nothing to pass; store holds what is made.
    const int32_t* fontUnicodes(const tagCODEPAGE_USEDCHAR* used, int first, int last,
                                std::vector<int32_t>& store) const;

    // ==== Comments, attachments, signature (zorPDFVisitorExtras.cpp) ========
    void addDocumentComments(_zpdf_doc* doc, zorDocument* document);
    void addPageComments(_zpdf_doc* doc, zorPage* page, int pageNumber);
    // 0, or -1 for a missing argument.
    int addDocumentAttachments(_zpdf_doc* doc, zorIni* ini);
    int addDocumentAttachments(_zpdf_doc* doc, zorDocument* document);
    // The plain signing password, kept by the [PDFOutput] settings for the
    // rest of the run; throws E049 when SignPassword does not decrypt.
    const char* getDecryptedPassword();
    int signDocument();

    // ==== Drawing (zorPDFVisitorDraw.cpp) ====================================
    // A rule, or a GOCA line handed to writeGocaLineObject.
    void writeLineObject2(zorLineObject* line);
    // One GOCA segment: stroked, or only added to the path inside an area.
    void writeGocaLineObject(zorLineObject* line);
    void endAreaObject2(zorAreaObject* area);
    // The dash text of a dash array in object units: "[" the lengths in
    // points ("%f", one blank between) "]0".
    static std::string getDashSpec(const float* dashArray, int count, float resolution, float unitFactor);
    // Makes the dot pattern the fill colour in the colour given (2 RGB,
    // 3 CMYK), creating it once per document in the predefined-pattern
    // entry index. The result of zpdf_setUncoloredPattern, or -1.
    int setAreaPattern7(_zpdf_doc* doc, int index, int colourSpace, long value);
    // The dot pattern in the library document: its index, or -1.
    int createAreaPattern7(_zpdf_doc* doc);

    // ==== Bar codes (zorPDFVisitorBarcode.cpp) ===============================
    // Code 128 from 'b' and 's' modules (I = 0, B = 90 only), Code 39 from
    // narrow and 'W'ide elements, Data Matrix as its rendered 1-bit image.
    void writeCODE128BarcodeObject(zorBarcodeObject* barcode);
    // Appends a bar per 'b' module at the native position, moving along I
    // by every 'b' and 's'; the symbol width (length x module).
    float displayCODE128BarcodeSymbol(const unsigned char* printData, int length, float module, float height);
    void writeCODE39BarcodeObject(zorBarcodeObject* barcode);
    void write2DDMBarcodeObject(zorBarcodeObject* barcode);
    // Places a symbol's human-readable text beside its bars (symbolWidth in
    // device units; 0 keeps the text where the parser put it) and writes
    // it through the text path.
    void writeBarcodeText(zorBarcodeObject* barcode, zorBarcodeSymbol* symbol, float symbolWidth);

    // ==== JPEG, TIFF and DIB images (zorPDFVisitorImages.cpp) ================
    // Placement corner in device units and size in points of an image by its
    // mapping option, offsets and I-axis rotation; false for other objects.
    // Where the picture of an image or container lies in its area, as the
    // placement rule gives it; with a column (and row) the box of that tile
    // of a replicated picture, without one a replicated picture's area.
    bool findImagePosAndSize(zorGraphicObject* object, float* x, float* y, float* width, float* height,
                             int64_t column = -1, int64_t row = -1);
    // Opens a saved graphics state clipped to the object area of an image
    // or container mapped to be trimmed (X'10', X'30'); true when it did,
    // and the caller restores the state after drawing.
    bool clipToObjectArea(zorGraphicObject* object);
    // Data kind and placement flags of compressed data; the kind.
    int getZPDFImgTypeAndFlags(_zorImgInfo* info, int* kind, int* flags, int imageType);
    // Passes the image's own data through, or converts it once and places
    // the output image.
    void placeImage(zorGraphicObject* object);
    void placePassThroughImage(zorGraphicObject* object);
    void placeOptimizedImage(zorGraphicObject* object);
    // The 1-bit mask of an image as the library's mask record (new; the
    // caller deletes it), or null without a usable mask.
    _zpdf_image_mask* createImageMaskInfo(_zorImgInfo* image, _zorImgInfo* mask, unsigned char* data,
                                          unsigned long length);
    // Fills the area of an image that has no data with its colour.
    void displaySolidRect(zorImageObject* image);
    // Places a container's output image (its trimmed image for position and
    // trim), from memory or from the file that keeps its data.
    void writeIntExtContainerObject(zorContainerObject* container);
    // A container a script added: placed from its output image as a whole,
    // with a colour key for a picture with one transparent colour.
    void writeSFContainerObject(zorContainerObject* container);

    // ==== Marked content (zorPDFVisitorTagging.cpp) ==========================
    // The object's tag id on the current page; -1 when it has none.
    int64_t getTagId(zorGraphicObject* object);
    // The object's tag classification id; 0 when it has none.
    int getTagClassificationId(zorGraphicObject* object);
    // How an object writer brackets its object: texts share the sequence of
    // their tag id, images and containers open one each; the other kinds
    // (lines, areas, drawings) share the sequence of a figure they are
    // tagged into and are artifacts otherwise.
    enum MarkedContentRule { MARK_SHARED, MARK_EACH, MARK_ARTIFACT_ONLY };
    // With universal accessibility on: an untagged object goes into the
    // shared artifact sequence, a tagged one into its own MCID sequence.
    void markContent(zorGraphicObject* object, MarkedContentRule rule);
    // Ends the open marked-content sequence, if any.
    void endMarkedContent();
    // Opens the shared artifact sequence unless it is open.
    void beginArtifact();
    // The structure of a tagged file whose pages tagged nothing.
    void addEmptyStructure();
    // A page whose model tags nothing tags its own content: texts, line by
    // line, as paragraphs, pictures with an alternate text as figures; the
    // rest is artifact. Called for the objects that have no tag id.
    void markOwnContent(zorGraphicObject* object, MarkedContentRule rule);
    // The page's own structure: a section of its paragraphs and figures.
    void tagOwnContent();
    // ==== IOCA, IM raster and GOCA images (zorPDFVisitorIOCA.cpp) ===========
    // The output image unchanged; E091 without one, E018 and E019 for data
    // the PDF cannot take.
    void displayPassThroughIOCA(zorImageObject* image);
    // The trimmed part of the image (mapping 0x10 with a trim size).
    void displayPositionTrimIOCA(zorImageObject* image);
    // The output image as whole tiles over the area, the partial ones from
    // the right-edge, bottom-edge and corner cells (mapping 0x50).
    void displayReplicateTrimIOCA(zorImageObject* image);
    void displayReplicatedPattern(zorImageObject* image);
    // Position in device units and size in points of one tile; false (and
    // nothing set) without the tile's records or with a tile of no size or
    // resolution.
    bool findImagePosAndSizeForTiles(zorImageObject* image, zorImageSegment* segment, float* x, float* y,
                                     float* width, float* height);
    void displayIOCATilesWith1And4BPP(zorImageObject* image);
    void displayIOCATilesWith24BPP(zorImageObject* image);
    void displayIOCATilesWith32BPP(zorImageObject* image);
    void displayIOCATilesWithG4(zorImageObject* image);
    // One tile as its RGB output (JPEG or Flate).
    void displayIOCACMYKPlanesAsRGB(zorImageObject* image, zorImageSegment* segment);
    // One tile's cyan, magenta, yellow and black bands as separation planes.
    void displayIOCACMYKPlanes(zorImageObject* image, zorImageSegment* segment);
    // Axes at I = 0, B = 90 and the native position at the object's
    // translated position, which is returned; then moved by the page offset.
    _zorFloatPoint startAtObject(zorGraphicObject* object);
    // From the native position: the centring (cx, cy) and tile (tx, ty)
    // moves, then the corner the library places an area of Wd by Hd device
    // units from, for an I-axis rotation of 0, 90, 180 or 270 ((0, 0) for
    // another); the native position is left where the moves end.
    _zorFloatPoint imageAreaCorner(unsigned short I, float cx, float cy, float tx, float ty, float Wd, float Hd);
    // Colour bands go as RGB tiles: CMYKTORGB, or PDF/A-1 (no blending).
    bool planesAsRGB();
    // An IM raster or GOCA image as one 1-bit image.
    void displayRasterImage2(zorImageObject* image);

    // ==== Document ===========================================================
    // The limits record from PDFDocLimits for a document of pageCount pages
    // (asRead: pages written as they are read, their number not known).
    static _zpdf_limits computePDFDocLimits(zorIni* ini, int pageCount, bool asRead = false);
    void setPDFDocLimits();
    // Removes the output of a failed document and closes the library
    // document without writing it.
    void cleanupOnError();
    void setActiveBlendMode(int mode) { activeBlendMode = mode; }
    int getActiveBlendMode() const { return activeBlendMode; }
    void setUniversalAccessibility(bool on) { universalAccessibility = on; }
    bool isUniversalAccessibility() const { return universalAccessibility; }
    // The language a PDF/UA file declares when OutputLanguage is not set:
    // the standard asks for one, and the outputs of this system are English
    // unless configured otherwise.
    static constexpr const char* DEFAULT_PDFUA_LANGUAGE = "en-US";
    // Identifies the library document as PDF/UA (PDFUAIdentifier) with its
    // language: OutputLanguage, else DEFAULT_PDFUA_LANGUAGE.
    void identifyAsPDFUA(zorIni* ini);
    void resetPageNo() { currentPageNo = 0; }
    // The file's bookmark writer, made on first use.
    zorPDFBMImpl* bookmarks();
    void setCurrentPageNo(int n) { currentPageNo = n; }
    _zpdf_doc* getPDFDoc() const { return pdfDoc; }

    // The check after a library call whose failure ends the document: throws
    // the pending library error (error 86) or the library's out-of-memory
    // text, with the call site's label (and a non-zero kept return code).
    static void checkLibraryCall(const char* label);
    static void checkLibraryCall(const char* label, long returnCode);

    static int zorPDFVisitorErrorHandler(_zpdf_doc* doc, int level, const char* module,
                                         const char* format, va_list args);
    static int zorPDFVisitorGlobalErrorHandler(int level, const char* module, const char* format,
                                               va_list args);
    // TIFF library messages while the library reads TIFF data or
    // CCITT-compresses samples: warnings go to the log and the console,
    // errors become the pending E087.
    static void zorTiff2PdfWarningHandler(const char* module, const char* format, va_list args);
    static void zorTiff2PdfErrorHandler(const char* module, const char* format, va_list args);
    static int zorPDFVisitorGlobalWarnHandler(int level, const char* module, const char* format,
                                              va_list args);

    // The active PDF engine, or null.
    static zorVisitor* pmvParentVisitor;
    // Limits of the next library document.
    static _zpdf_limits zpdfDocLimits;

    // No marked-content sequence is open.
    enum : int64_t { NO_MARKED_CONTENT = -9999 };
    // The pending library error is thrown: from now on it is its catcher's.
    void forgetCurrentException() { currentException = nullptr; }

protected:
    class ThresholdedInput;
    // A configured PDFVersion above the one the document reached, unless
    // PDF/A or PDF/UA fix the version; else a warning.
    void applyVersionRule();
    // Hands the library back the domain and the handlers in force before
    // this engine's document, and frees the engine's own domain.
    void restoreLibraryState();
    // Gives the library back its handlers and closes the library document
    // without writing anything more.
    void closeLibraryDocument();
    // Warning to the log (mask 0x10F) and, unless quiet, to the console.
    void warn(const char* text);
    // The coordinate system's resolution; 240 when it has none.
    float drawingResolution() const;
    // The dash of a GOCA line type; false (nothing written) for a solid one.
    bool setLineTypeDash(int lineType, float resolution, float unitFactor, const char* label);
    // The line width in points, written only when it changes on the page.
    void setLineWidthPoints(float width, const char* label);
    // Solid again after a drawing that set a dash.
    void resetDash(bool dashSet, const char* label);
    // Colour, width and dash of a box, arc or fillet outside an area.
    float beginFigure(zorGraphicObject* figure, float lineWidthUnits, int lineType, const char* widthLabel,
                      const char* dashLabel, bool* dashSet);
    // An arc's ellipse in pixels and its paint state; false for an arc of
    // no width, which draws nothing.
    struct ArcShape {
        float rx = 0, ry = 0;
        int rotation = 0;
        _zorFloatPoint major{0, 0}, minor{0, 0}, centre{0, 0};
        bool dashSet = false;
    };
    bool beginArc(zorFullArcObject* arc, const char* widthLabel, const char* dashLabel, ArcShape* shape);
    // One library placement of data described by info, under the image's
    // unique name, followed by the library-call check with label; E091
    // without data or description.
    void placeImageData(zorImageObject* image, const unsigned char* data, uint64_t length, _zorImgInfo* info,
                        const char* label);

    _zpdf_doc* pdfDoc;
    _zpdf_domain* plotDomain;
    _zpdf_domain* savedLibraryDomain;
    zpdf_GlobalHandler savedGlobalErrorHandler;
    zpdf_ErrorHandler savedDocErrorHandler;
    zpdf_GlobalHandler savedGlobalWarnHandler;
    char tiffInputFileName[1024];
    // The current TIFF input page's size in points, as its media box.
    float tiffPageWidthPoints = 0;
    float tiffPageHeightPoints = 0;
    // Colour cache: last stroke and fill colour written for page objects.
    zorGraphicObject::zorColorSpace strokeColorSpace;
    zorGraphicObject::zorColorSpace fillColorSpace;
    uint64_t strokeColor;
    uint64_t fillColor;
    float horizontalScaling;
    // The horizontal scaling in force before a text's own (setSpacing),
    // given back by endText.
    float scalingBeforeText = 100;
    // A text's coordinates are turned (beginTurnedText).
    bool textTurned = false;
    int activeBlendMode;
    int64_t markedContentId;
    bool markedContentOpen;
    bool tableHeaderOpen;
    bool universalAccessibility;
    bool listLabelOpen;
    int documentPageCount;
    bool documentPagesAsRead = false; // the document's pages come as they are read
    // The engine opened the output file itself: only then does a failed
    // document delete it (a memory or standard output run never does; the
    // built name may be another run's file).
    bool ownsOutputFile;
    // Code page name of the font last set; empty after the default font.
    std::string currentCodePageName;
    // Line width cache: the last width written and its page.
    float lineWidth = -1;
    int lineWidthPage = -1;
    // The open area set a dash.
    bool areaDashSet = false;
    // The open area has boundary segments.
    bool areaHasPath = false;
    // The open area's subpaths say whether each is closed: the area's end
    // closes none of its own.
    bool areaSubpathsMarked = false;
    // The bookmarks of the file; owned.
    zorPDFBMImpl* bookmarkWriter = nullptr;
    // Blend modes may be written (PDF/A-1 output has no transparency).
    bool blendModesAllowed = true;
    // Every font maps each code to Unicode (PDF/A levels A and U).
    bool unicodeRequired = false;
    // Structure: the parent of the next element (null: the root), the
    // cells seen in the current row and the row ended last.
    _zpdf_struct_element* currentStructElement = nullptr;
    int tableCellCounter = 0;
    _zpdf_struct_element* previousRowElement = nullptr;
    // Structure types as the library keeps them until the file is written:
    // it stores the pointer.
    std::set<std::string> structTypeNames;
    // A page that tags its own content (markOwnContent): its elements in
    // reading order, each with its marked-content ids, and the next id.
    struct OwnElement {
        bool figure = false;
        std::vector<int> ids;
        std::string alternateText;
        unsigned short rotation = 0;
        float baseline = 0; // of the line a paragraph holds, in page units
        // A figure's picture as placed on its page, in points (left,
        // bottom, right, top), cut to its trimmed area.
        bool boxed = false;
        float box[4] = {0, 0, 0, 0};
    };
    // The figure whose picture is being painted collects its box; a
    // trimmed area's clip met meanwhile cuts it.
    bool figureBoxOpen = false;
    // The marked-content id of a content block's figure whose box is being
    // collected (-1: none or a figure of the page's own tagging), and the
    // boxes painted so far under each such id on the page, in points.
    int64_t blockFigureId = -1;
    std::map<int64_t, std::array<float, 4>> blockFigureBoxes;
    bool figureClipSet = false;
    float figureClip[4] = {0, 0, 0, 0};
    void closeFigureBox();
    bool ownTagging = false;
    std::vector<OwnElement> ownElements;
    int nextOwnId = 0;
    // The TrueType programs of PDF input met so far, by file.
    std::shared_ptr<zorPDFGlyphPrograms> glyphPrograms;
    // The Type 3 fonts of PDF input written of their own procedures.
    std::shared_ptr<zorPDFType3Fonts> type3Fonts;

private:
    TaggedObject* taggedEntryOf(zorGraphicObject* object);
    _zpdf_struct_element* newStructElement(const char* type, int page, const char* label);
    void tagStructElement(_zpdf_struct_element* element, _zpdf_struct_element* parent, const char* label);
    void addMarkedContentKid(_zpdf_struct_element* element, int id, const char* label);
    bool logsAllTagging() const;
    void openStructElement(const char* type, const char* begin, const char* created, const char* createLabel,
                           const char* tagLabel);
    void closeStructElement(const char* end);
    // "H1" to "H9" of the block's HeaderLevel property, or null.
    const char* headerLevelType() const;

    // Round caps are in force for a dotted dash pattern.
    bool roundCapsSet = false;

    // ==== Stroke style (zorPDFVisitorStroke.cpp) ============================
    // The dashes, line ends, corners and miter limit an area read from a
    // page is stroked with, written before its path; given back to the
    // defaults by resetStrokeStyle at the area's end.
    void applyStrokeStyle(zorAreaObject* area, float resolution, float unitFactor);
    void resetStrokeStyle();
    // An area stroked by a pen its page's matrix stretches one way more
    // than another: its path is written under that matrix (in a saved
    // state), its points taken back through it, so the viewer strokes the
    // pen's own shape. endAreaPen restores the state after the paint.
    void beginAreaPen(zorAreaObject* area);
    void endAreaPen();
    bool areaPenSet = false;
    // A text whose outlines the page strokes (rendering modes 1, 2, 5, 6):
    // the mode (without clipping), the stroke colour and the pen are set
    // while it is written and the mode given back after it.
    class StrokedText {
    public:
        StrokedText(zorPDFVisitor* visitor, zorTextObject* text);
        ~StrokedText();
        StrokedText(const StrokedText&) = delete;
        StrokedText& operator=(const StrokedText&) = delete;

    private:
        zorPDFVisitor* visitor;
        bool on = false;
    };
    // What applyStrokeStyle wrote that differs from the defaults.
    struct {
        bool dash = false, cap = false, join = false, miter = false;
    } strokeStyleSet;

    // What the writer remembers of the graphics state it wrote (colours,
    // widths, caps, font, scaling, blend mode): held when a drawing's clip
    // saves the state and taken back when it restores it, for what was set
    // inside is gone with the restore.
    struct WrittenState {
        zorGraphicObject::zorColorSpace strokeColorSpace, fillColorSpace;
        uint64_t strokeColor, fillColor;
        float horizontalScaling;
        int activeBlendMode;
        std::string codePageName;
        float lineWidth;
        int lineWidthPage;
        bool roundCapsSet;
        zorAFPFont* font;
        int fontHeight, fontSubsetId;
    };
    WrittenState writtenState() const;
    void restoreWrittenState(const WrittenState& state);
    // Restores the state a drawing's clip saved; nothing when none is open.
    void closeDrawingClip();
    bool drawingClipOpen = false;
    WrittenState drawingClipState{};
    // What was written before a turned text's q, given back at its Q.
    WrittenState turnedState{};
    // The clips of the input page's clip blocks as written: the links of
    // one chain (outermost first), each written once and in force until a
    // block cut by other clips, or unclipped content, comes. They are
    // written in saved states (levels), each holding a run of links: a
    // level of rank r holds 2^r links or twice that, the ranks falling from
    // the outermost level to the innermost, so a chain of n clips takes
    // about log2 n saved states. A link more fills the innermost level of
    // rank 0, or joins full levels into one of the next rank; a link less
    // restores the innermost level and writes what it kept again in ranks
    // below. Between a full level and a joined one lie as many links as
    // the level holds, so however a chain goes up and down (around a power
    // of two too), each link costs about log2 n writings, not n.
    struct ClipLevel {
        size_t from;         // its first link in clipLinks
        WrittenState before; // what was written of the state when it saved
        unsigned rank;       // holds 2^rank links or twice that (the
                             // outermost rank any multiple)
    };
    std::vector<const zorClipChain*> clipLinks;
    std::unordered_map<const zorClipChain*, size_t> clipLinkAt;
    std::vector<ClipLevel> clipLevels;
    // The block open now (its end settles the clips), null between blocks.
    const zorBeginControlObject* openClipBlock = nullptr;
    static const size_t MAX_CLIP_LEVELS = 16;
    // Makes the clips in force those of chain (null: none): the links it
    // shares with those written stay, the others are restored away or
    // written.
    void settleInputClips(const zorClipChain* chain);
    // Keeps the first count links written; those after them go.
    void keepClipLinks(size_t count);
    // Writes links (outermost first) one after another, each as pushClipLink.
    void pushClipLinks(const std::vector<const zorClipChain*>& links);
    // One link more: into the innermost level, or full levels joined.
    void pushClipLink(const zorClipChain* link);
    // A level of the rank from the link count on, its links written.
    void writeClipLevel(const std::vector<const zorClipChain*>& links, size_t begin, size_t end, unsigned rank);
    // Links written into the innermost level.
    void appendClipLinks(const std::vector<const zorClipChain*>& links, size_t begin, size_t end);
    size_t clipLevelSize(size_t level) const;
    void saveClipLevel(size_t from, unsigned rank);
    void restoreClipLevel();
    // One path of a clip block, then W (or W*) n.
    void writeClipPath(zorAreaObject* path);
};

#endif
