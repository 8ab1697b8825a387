// zorVisitor: the contract between the document model and the output
// engines. Documents, pages, the resources placed on them and every page
// object write themselves by calling its operations; each engine turns the
// calls into its output. The operations stand in their fixed order, group by
// group; the pure ones every engine implements, the others have a default
// here. Operations of the base that are not part of the contract follow the
// contract's last group.
#ifndef ZORVISITOR_H
#define ZORVISITOR_H

#include "zorFloatPoint.h"
#include "zorFontUtils.h"
#include "zorModelRecords.h"
#include "zorSize.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class zorAFPFont;
class zorCoordinateSystem;
class zorIni;
class zorLogStream;
struct _zorFloatSize;
class zorAFPObject;
class zorAliasFont;
class zorAnnotationObject;
class zorAreaObject;
class zorBarcodeObject;
class zorBeginControlObject;
class zorBoxObject;
class zorCell;
class zorContainerObject;
class zorContentBlock;
class zorCurveObject;
class zorDocument;
class zorEndControlObject;
class zorException;
class zorFilletObject;
class zorFullArcObject;
class zorGOCAObject;
class zorGraphicObject;
class zorImageObject;
class zorIncludedRes;
class zorLineListObject;
class zorLineObject;
template <class T> class zorLinkedList;
class zorMappedRes;
class zorMarkerObject;
class zorNOP;
class zorPage;
class zorPartialArcObject;
class zorRes;
class zorTextObject;
class zorTiffObject;
struct _zorImgInfo;
struct _zorImgDIB;
struct _ScaleSize;
struct tagCODEPAGE_USEDCHAR;
struct _zorFontMetricHeader;
class zorFontRepresentation;

class zorVisitor {
public:
    // 0: the engine writes output of its own and keeps the run statistics;
    // 1: a raster engine inside a non-coded composite, which keeps each
    // rendered page for the composite and counts nothing.
    enum OperationMode { OPMODE_OUTPUT = 0, OPMODE_RASTER = 1 };
    // Size of the process-wide memory shortage message buffer.
    enum { MEM_ALLOC_MSG_SIZE = 512 };

    zorVisitor();
    virtual ~zorVisitor();
    zorVisitor(const zorVisitor&) = delete;
    zorVisitor& operator=(const zorVisitor&) = delete;

    // ==== Set-up and state ===================================================
    virtual void setTransparency(bool on);
    // The number of pages of the document about to be written.
    virtual void setPageCount(int count);
    // An extra offset for absolute positions until resetPageOffset; 0x8000
    // in either part keeps the process-wide page offset.
    virtual void setPageOffset(tagSIZE offset);
    virtual void resetPageOffset();
    // Copy; null leaves none.
    virtual void setVisitorType(const char* name);
    // The output folder followed by the name; null leaves none.
    virtual void setOutputFileName(const char* name);
    // A copy of the bytes; null or a length of 0 or less keeps none.
    virtual void setOutputBuffer(const char* data, long length);
    // A copy of the length set before.
    virtual void setOutputBuffer(const char* data);
    // A negative length is ignored.
    virtual void setOutputBufferLength(long length);
    // Takes over a malloc'd block of length bytes as the memory output (and
    // its length); one held before is released.
    void setMallocOutput(unsigned char* data, long length);
    // Forgets the font selected so far; 256 means that no font is selected.
    virtual void setCurrentFontLocalMapId(int id);
    // Takes the exception over; the one held before is deleted.
    virtual void setCurrentException(zorException* e);
    // Processing was aborted: the cleanup discards partial output.
    virtual void setExceptionProcess(bool aborted);
    virtual bool isTransparent();
    virtual int getPageCount();
    virtual tagSIZE getPageOffset();
    virtual char* getVisitorType();
    virtual char* getOutputFileName();
    // Ownership of the buffer passes to the caller (new[]); memory output
    // held as a malloc'd block is handed out as a new[] copy.
    virtual char* getOutputBuffer();
    // The document written to memory, handed over as the malloc'd block it
    // was built in (released with free), so that the answer is never copied
    // whole; null when there is none.
    unsigned char* takeMallocOutput(long* length);
    virtual long getOutputBufferLength();
    virtual int getCurrentFontLocalMapId();
    virtual void writePageUsedResource(zorRes* res) = 0;
    // The number of pages begun so far.
    virtual int getCurrentPageNo();
    virtual void initialize();
    // A page is not written while this answers false.
    virtual bool isInitialized() = 0;

    // ==== Document and page begin and end ====================================
    // 1 for a document, -1 for none.
    virtual int initializeDoc(zorDocument* document);
    virtual void initializePage(zorPage* page);
    virtual void setCoordinateSystemAxisOrigin() = 0;
    virtual void writeWatermark() = 0;

    // ==== Resource references ================================================
    // 2 asks the caller to draw the resource's objects in place through this
    // visitor; any other value means the engine referenced it itself.
    virtual int writeObjectReference(zorIncludedRes* placement, bool medium) = 0;
    // The engine records a reference to a resource it does not expand.
    virtual int writeIndirectObjectReference(zorIncludedRes* placement) = 0;
    virtual int writeIndirectObjectReference(zorMappedRes* mapped) = 0;

    // ==== Page objects, one operation per kind ===============================
    virtual void beginControlObject(zorBeginControlObject* object);
    virtual void endControlObject(zorEndControlObject* object);
    virtual void writeLineListObject(zorLineListObject* object) = 0;
    virtual void writeCurveObject(zorCurveObject* object) = 0;
    virtual void addCurvePoint(float x, float y, bool continuing) = 0;
    virtual void beginGOCAObject(zorGOCAObject* object) = 0;
    virtual void endGOCAObject(zorGOCAObject* object) = 0;
    virtual void beginAreaObject(zorAreaObject* object) = 0;
    virtual void endAreaObject(zorAreaObject* object) = 0;
    virtual void writeTextObject(zorTextObject* object) = 0;
    virtual void writeLineObject(zorLineObject* object) = 0;
    virtual void writeImageObject(zorImageObject* object) = 0;
    virtual void writeCellObject(zorCell* object) = 0;
    virtual void writeAFPObject(zorAFPObject* object) = 0;
    virtual void writeBarcodeObject(zorBarcodeObject* object) = 0;
    virtual void writeBoxObject(zorBoxObject* object) = 0;
    virtual void writeFilletObject(zorFilletObject* object) = 0;
    virtual void writeFullArcObject(zorFullArcObject* object) = 0;
    virtual void writeMarkerObject(zorMarkerObject* object) = 0;
    virtual void writePartialArcObject(zorPartialArcObject* object) = 0;
    // comment: true for document and page comments written around pages.
    virtual void writeNOP(zorNOP* nop, bool comment) = 0;
    virtual void writeTiffObject(zorTiffObject* object) = 0;
    // Containers whose data lies in a file go to writeExtContainerObject,
    // the others to writeIntContainerObject.
    virtual void writeContainerObject(zorContainerObject* object);
    virtual void writeIntContainerObject(zorContainerObject* object) = 0;
    virtual void writeExtContainerObject(zorContainerObject* object) = 0;
    virtual void writeAnnotationObject(zorAnnotationObject* object) = 0;

    // ==== Page and document end, image handling ==============================
    virtual void finalizePage() = 0;
    virtual void writeIndex(zorDocument* document) = 0;
    virtual void writeAttachments(zorDocument* document) = 0;
    virtual void finalizeDoc();
    virtual void cleanup() = 0;
    virtual bool isProcessable(_zorImgInfo* info) = 0;
    // The caller owns the lists; the base has none.
    virtual zorLinkedList<zorGraphicObject>* processAndFetchRasterBlocksAsImage(zorPage* page);
    virtual zorLinkedList<zorGraphicObject>* processAndFetchPageAsImage(zorPage* page, bool all);

    // ==== Tagged structure ===================================================
    // The arrays belong to the caller and live only during the call; ids
    // are the ascending distinct tag ids of the objects (negative ones left
    // out).
    virtual void tagBeginParagraph();
    virtual void tagParagraphObjects(const char* tag, zorGraphicObject** objects, int count,
                                     int* ids, int idCount);
    virtual void tagEndParagraph();
    virtual void tagBeginTable();
    virtual void tagEndTable();
    virtual void tagBeginTableHeader();
    virtual void tagEndTableHeader();
    virtual void tagBeginTableBody();
    virtual void tagEndTableBody();
    virtual void tagBeginTableFooter();
    virtual void tagEndTableFooter();
    virtual void tagBeginTableRow(bool header);
    virtual void tagEndTableRow(bool header);
    virtual void tagTableCellObjects(bool header, zorGraphicObject** objects, int count, int* ids,
                                     int idCount);
    virtual void tagBeginIllustration();
    virtual void tagIllustrationObjects(const char* tag, zorGraphicObject** objects, int count,
                                        int* ids, int idCount);
    virtual void tagEndIllustration();
    virtual void tagBeginList();
    virtual void tagBeginListItem();
    virtual void tagEndListItem();
    virtual void tagListItemObjects(const char* tag, zorGraphicObject** objects, int count,
                                    int* ids, int idCount);
    virtual void tagEndList();
    // The block becomes the current one until writeEndContentBlock.
    virtual void writeBeginContentBlock(zorContentBlock* block);
    virtual void writeEndContentBlock();

    // ==== Font log and image display =========================================
    virtual void logFontDetails(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                                bool changed) = 0;
    virtual void displayIOCAImage(zorImageObject* image) = 0;
    virtual void displayRasterImage(zorImageObject* image) = 0;
    virtual void displayDIBImage(zorImageObject* image) = 0;

    // ==== Services of the base ===============================================
    zorIni* getSettings() const { return settings; }
    zorLogStream* getLog() const { return log; }
    zorCoordinateSystem* getCoordinateSystem() const { return coordinateSystem; }
    void setOperationMode(OperationMode mode) { operationMode = mode; }
    OperationMode operatingAs() const { return operationMode; }
    void setOPColorSpace(const char* name) { opColorSpace = name; }
    const char* getOPColorSpace() const { return opColorSpace; }
    // A memory shortage inside an output library is reported without
    // allocating: at most MEM_ALLOC_MSG_SIZE - 1 bytes of the text are kept.
    static void setMemAllocExcpMsg(const char* text);
    static char* getMemAllocExcpMsg();
    // Throws E098 when the document's output file is an input file of the run.
    void refuseInputAsOutput() const;
    // Moves a unique file name on to the next number until the run holds
    // it (base and name are the pattern's result and the file name).
    void claimUniqueName(int64_t pageId, int64_t& docId, const char* spool, const std::string& ext, bool counted,
                         std::string& base, std::string& name);
    // Notes a file the engine has just created (or emptied) as an output of
    // the run: a run that fails removes it with the run's other outputs.
    static void noteOutputFile(const char* path);
    // The hidden name in the output's folder under which an engine writes
    // the output file of this name; the run gives the file its name when it
    // has ended well, and removes the hidden file when it fails.
    static std::string stageOutputFile(const char* path);
    // Removes what an engine has written so far of the output file of this
    // name (its hidden file); a file under the name itself is never this
    // run's to remove here.
    static void dropOutputFile(const char* path);
    // Gives the output file of this name, which its engine has finished
    // and closed, its name; E075 when it cannot take it.
    static void commitOutputFile(const char* path);
    // True when this engine sends its output to standard output: the output
    // file name it is given is then never opened.
    virtual bool writesStandardOutput() const { return false; }
    // Names the page's own output file in single-page output; nothing for a
    // null page or one that already has a name.
    void buildSinglePageOPFileName(zorPage* page);
    // Saves an image container's data to its disk file.
    void storeOCDataToDisk(zorContainerObject* container);
    // OutputSize turned to the page: a page narrower than high gets the
    // smaller value as width, any other page the larger.
    _zorFloatSize getResizeInfo(float width, float height);
    // PageRotation for a page of this size: "portrait" and "landscape"
    // rotate by 90 when the page does not already have that orientation.
    int getOutputRotation(float width, float height);
    // A new bitmap of the page scaled to the record's size, or null when
    // its size test finds no scaling needed (the caller owns the result).
    _zorImgDIB* scalePageBitmap(_zorImgDIB* bitmap, _ScaleSize* scale);
    // A new black-and-white bitmap of the page by the BWSampler threshold
    // (adaptive or a fixed level), or null when neither applies.
    _zorImgDIB* thresholdPageBitmap(_zorImgDIB* bitmap);
    // Whether the image's encoded data may go into the output unchanged
    // (ImagePassThrough).
    bool isImagePassable(_zorImgInfo* info);
    void setETCurrentFontLocalMapId(int id) { etFontLocalMapId = id; }
    int getETCurrentFontLocalMapId() const { return etFontLocalMapId; }
    zorException* getCurrentException() const { return currentException; }
    bool isExceptionProcess() const { return exceptionProcess; }
    zorPage* getCurrentPage() const { return currentPage; }
    zorContentBlock* getCurrentContentBlock() const { return currentContentBlock; }
    // 1 for an object to be drawn; 0 for none; -1 suppressed, -2 removed,
    // -3 both. Engines draw an object only for 1 or more.
    static int isPresentable(zorGraphicObject* object);

    // Logging of included resources.
    virtual void logContainerBegin(zorRes* res, _zorFloatPoint position, float resolution,
                                   bool medium);
    virtual void logContainerEnd(zorRes* res);

    // Size of the file name buffers the font file search writes.
    enum { FONT_FILE_NAME_SIZE = 1024 };
    // Looks in the external font folder (ExtFontPath) for a font file of the
    // font's typeface (or name), with the mapping definition's bold, italic
    // or bold-italic suffixes, then of each alias (only of the aliases with
    // aliasesOnly); the kind of each file comes from its bytes. 1 with the
    // metrics and font file paths (FONT_FILE_NAME_SIZE bytes each) and the
    // kind, else -1. Names are compared with the folder's entries as texts.
    // Without aliasesOnly, a font none of these places has is looked for
    // among the system's fonts last (findSystemFontFile).
    static int findExternalFontFile(zorAFPFont* font, const char* name, bool bold, bool italic,
                                    zorLinkedList<zorAliasFont>* aliases, char* metricFileName,
                                    char* fontFileName, bool wantMetrics, bool wantData,
                                    ZOR_FONT_TYPE* type, bool aliasesOnly);
    // The same search in the places of the settings and the mapping
    // definition only, for callers that try several names before the
    // system's fonts are asked.
    static int findFontFileInPlaces(zorAFPFont* font, const char* name, bool bold, bool italic,
                                    zorLinkedList<zorAliasFont>* aliases, char* metricFileName,
                                    char* fontFileName, bool wantMetrics, bool wantData,
                                    ZOR_FONT_TYPE* type, bool aliasesOnly);
    // The installed TrueType font that stands for a font name with its
    // weight and slant (zorSystemFonts): 1 with both paths set to its file
    // and the kind TrueType, else -1.
    static int findSystemFontFile(const char* name, bool bold, bool italic, char* metricFileName,
                                  char* fontFileName, ZOR_FONT_TYPE* type);

    // Texts that no font can draw: not the font the page names, nor a file
    // in ExtFontPath or of the mapping definition, nor a font the page
    // carries, nor any font of the system. Each is noted under its font as
    // it is met (font null: the default font, defaultName); at the end of
    // the page the output fails with E020 naming the fonts and how many
    // texts each leaves undrawn, before any of the page is written. A page
    // start forgets what an earlier page noted.
    // An output that counts letters rather than texts notes them by their
    // count and names its units and what it cannot do with them at the end
    // ("letter", "letters", "written").
    void noteTextWithoutFont(zorAFPFont* font, const char* defaultName);
    void noteTextWithoutFont(const std::string& font, int count = 1);
    void failOnTextsWithoutFont(const char* unit = "text", const char* units = "texts",
                                const char* outcome = "drawn");
    bool hasTextsWithoutFont() const { return !textsWithoutFont.empty(); }
    // A font as E020 names it: "CF=... CS=... TF=...", the parts it has.
    static std::string describeFont(zorAFPFont* font, const char* defaultName);
    // The width a PDF input's font gives a code (a simple font's byte, a
    // composite font's CID), in thousandths of the size, as its readers
    // place the glyph; -1 where it gives none. `upi`: the text's units an
    // inch, in which the font keeps its widths per point of the size.
    static double inputWidthOf(zorAFPFont* font, unsigned int code, float upi);

    // ==== Object log lines (zorVisitorLog.cpp) ===============================
    // Input-side lines start with "\n==>", output-side ones with "\n-->";
    // lengths are printed in their units and in mm. The callers decide
    // whether the object log is on.
    void logContainerBegin(zorPage* page);
    void logContainerEnd(zorPage* page);
    void logContainerBegin(zorIncludedRes* include);
    void logContainerEnd(zorIncludedRes* include);
    void logContainerBegin(zorContainerObject* container);
    void logContainerEnd(zorContainerObject* container);
    void logContainerBegin(zorBarcodeObject* barcode, _zorFloatPoint position);
    void logContainerEnd(zorBarcodeObject* barcode);
    void logContainerBegin(zorAreaObject* area);
    void logContainerEnd(zorAreaObject* area);
    void logIPLineDetails(zorLineObject* line, _zorFloatPoint start);
    void logOPLineDetails(const char* orientation, float width, float length, float x, float y);
    void logGOCAIPLineObjectDetails(float width, float length, float startX, float startY, float endX,
                                    float endY, const char* orientation, float resolution, LineType type);
    void logGOCAOPLineObjectDetails(float width, float length, float startX, float startY, float endX,
                                    float endY, const char* orientation, float resolution, LineType type);
    void logIPArcDetails(const char* kind, _zorFloatPoint centre, float resolution, LineType type, int hRadius,
                         int vRadius, int startAngle, int endAngle);
    void logOPArcDetails(const char* kind, _zorFloatPoint centre, float resolution, LineType type, int hRadius,
                         int vRadius, int startAngle, int endAngle);
    void logIPBoxDetails(_zorFloatPoint first, _zorFloatPoint diagonal, float resolution, LineType type,
                         bool rounded, float xRound, float yRound);
    void logOPBoxDetails(_zorFloatPoint first, _zorFloatPoint diagonal, float resolution, LineType type,
                         bool rounded, float xRound, float yRound);
    void logIPFilletDetails(_zorFloatPoint start, _zorFloatPoint end, float resolution, LineType type);
    void logOPFilletDetails(_zorFloatPoint start, _zorFloatPoint end, float resolution, LineType type);
    void logIPMarkerDetails(unsigned char symbol, _zorFloatPoint position, float cellWidth, float cellHeight,
                            float resolution);
    void logOPMarkerDetails(unsigned char symbol, _zorFloatPoint position, float cellWidth, float cellHeight,
                            float resolution);
    void logIPColorSpace(zorGraphicObject* object);
    void logOPColorSpace(int colorSpace, unsigned long color);
    void logOPColorSpace(const char* name, unsigned long color);
    void logIPImageDetails(const char* name, float width, float height, const char* type, float x, float y,
                           float xResolution, float yResolution, const char* compression);
    void logOPImageDetails(const char* name, float width, float height, float x, float y,
                           float presentationWidth, float presentationHeight, float xResolution,
                           float yResolution, const char* compression, int bitsPerPixel);
    void logInputImageDetails(const char* name, float width, float height, float presentationWidth,
                              float presentationHeight, float x, float y, const char* mapping,
                              _zorImgInfo* info, float positionResolution, float presentationResolution,
                              const char* objectType, int tile, int rotation);
    void logOutputImageDetails(const char* name, float width, float height, float presentationWidth,
                               float presentationHeight, float x, float y, const char* mapping,
                               _zorImgInfo* info, float positionResolution, float presentationResolution,
                               const char* compression, int bitsPerPixel, int tile, int rotation);
    void logEmptyImageBuffer(const char* name, tagSIZE size, float x, float y);
    static const char* fetchLineTypeAsString(LineType type);
    static const char* fetchMarkerSymbolAsString(unsigned char symbol);
    // Warns (log mask bit 2) about an object reaching outside the current
    // page; the object is drawn all the same.
    void outOfPageBounds(_zorFloatPoint start, _zorFloatPoint end, unsigned short rotation,
                         const unsigned char* name, GraphObjectType kind);
    // The part of a picture that shows, between two opposite corners in the
    // coordinate system's native units: a picture reaching past its page
    // (by more than a unit) is counted once, and finalizeDoc says how many
    // with warning W050.
    void notePictureBox(const zorGraphicObject* picture, _zorFloatPoint a, _zorFloatPoint b);

    // ==== Positioning and geometry (zorVisitorGeometry.cpp) ==================
    // The extent and resolution of an AFP or input page as the output
    // engines draw it: a page without a resolution counts 72 units an inch
    // for line data and 240 otherwise, a raster page's extent is brought
    // from its own resolutions to the page resolution. False for other
    // pages, which leave the three values as they are.
    static bool getPageGeometry(zorPage* page, int64_t* width, int64_t* height, int64_t* resolution);
    // Object positions in object units onto the shared coordinate system,
    // with the page offset added to absolute positions.
    void moveAbsolutePosition(zorGraphicObject* object);
    _zorFloatPoint getAbsolutePosition(zorGraphicObject* object, _zorFloatPoint point);
    _zorFloatPoint getTransformedPoint(float scale, _zorFloatPoint origin, _zorFloatPoint point);
    _zorFloatPoint calculateNativePos(zorContainerObject* container, bool bottomStart);
    _zorFloatPoint calculateNativePos(zorContainerObject* container, tagSIZE size, bool bottomStart);
    void getObjImgEndPt(zorContainerObject* container, _zorFloatPoint* objectEnd, _zorFloatPoint* imageEnd);
    // Clamps the point into the current page; true when it moved.
    bool chkAndAdjustPoint(_zorFloatPoint* point);
    static _zorFloatPoint getImageFitSize(_zorFloatPoint image, _zorFloatPoint box);
    static int getInlineDirection(CharacterDirection direction, unsigned short rotation);
    // Feeds count points of the curve into addCurvePoint (at least 2).
    void computeBezierCurvePoints(_zorFloatPoint p0, _zorFloatPoint p1, _zorFloatPoint p2, _zorFloatPoint p3,
                                  int count, bool continuing);
    void pointOnCubicBezier(_zorFloatPoint p0, _zorFloatPoint p1, _zorFloatPoint p2, _zorFloatPoint p3, float t,
                            bool continuing);
    static void findArcRotationAndMajorMinorAxes(_zorFloatPoint p, _zorFloatPoint q, float* major, float* minor,
                                                 int* rotation);
    // A new buffer (new[]) of the bitmap cut to target; size is in bits
    // across and becomes the kept size.
    static unsigned char* trimDIBImage(const unsigned char* bits, tagSIZE* size, tagSIZE target);
    static int getDIBNumColors(int bitsPerPixel);
    static const char* findCharPos(const char* begin, const char* end, unsigned char byte);

    // ==== Font and text services (zorVisitorFonts.cpp) =======================
    tagCODEPAGE_USEDCHAR* getCodePageUsedCharObj(zorTextObject* text, zorAFPFont* font, bool mustExist);
    void assertTextForOutline(zorTextObject* text, zorAFPFont* font);
    // True when the text can be drawn with its AFP font resources as they
    // are; logs why not.
    bool checkAFPResources(zorTextObject* text, zorAFPFont* font);
    // The engines' text log line, with the colour and font blocks when they
    // change; raises error 95 without a used-characters record.
    void logTextObject(zorTextObject* text);
    // Makes the .zfm metrics of the mapped font's character set and code
    // page the current font metric state.
    void loadZFMWidth(zorAFPFont* font, zorMappedRes* mapped);
    // The width of the text in coordinate-system units from a .zfm width
    // table; the per-character widths (new[]) go to characterWidths when
    // given. -1 without widths, header, input text or with ZFM use off.
    float calculateAFPStringWidth(zorTextObject* text, unsigned short* widths, _zorFontMetricHeader* header,
                                  float** characterWidths, float factor);
    bool isTextNULL(zorTextObject* text, const char* data, int length);
    bool isTextSuppresed(zorTextObject* text);
    // A new representation of a TrueType or OpenType file, or of the PFM
    // file of a Type 1 font, registered with the registry; null for other
    // kinds or a file that does not parse.
    zorFontRepresentation* parseFontFile(char* file, ZOR_FONT_TYPE type, bool parseWidth);
    static int findExternalFontFile(const char* dir, const char* name, zorLinkedList<char>* suffixes,
                                    char* metricFileName, char* fontFileName, bool wantMetrics,
                                    bool wantData, ZOR_FONT_TYPE* type, const char* charSet,
                                    zorLogStream* log);
    static int findExternalFontFile(const char* dir, const char* name, const char* suffix,
                                    char* metricFileName, char* fontFileName, bool wantMetrics,
                                    bool wantData, ZOR_FONT_TYPE* type, const char* charSet,
                                    zorLogStream* log);
    // The search used with the setting ZORNOP on.
    static int findExternalFontFileForNOP(zorAFPFont* font, const char* name, bool bold, bool italic,
                                          zorLinkedList<zorAliasFont>* aliases, char* metricFileName,
                                          char* fontFileName, bool wantMetrics, bool wantData,
                                          ZOR_FONT_TYPE* type);

protected:
    // Resets the per-document font state (counters and name cache).
    void resetFontState();

    zorIni* settings;
    zorLogStream* log;
    zorCoordinateSystem* coordinateSystem;
    char* documentName;
    long documentFileNumber;
    int pageNoInDocument;
    // Per-page values, pointers and font counters that engines use; the
    // base only resets them.
    int pageEngineValue;
    int lastLoggedColorSpace;
    int pageEngineValues[3];
    long lastLoggedColor;
    void* pageEnginePointers[3];
    const char* opColorSpace;
    int engineFontCounters[2];
    bool areaFlag;
    zorAFPFont* currentAFPFont;
    // Height (tenths of a point) and font subset of the output font last set
    // on the page: 0 and -1 at every page start.
    int currentFontHeight;
    int currentFontSubsetId;
    long pageWidth;
    long pageHeight;
    long pageResolution;
    const char* currentDocName;
    OperationMode operationMode;
    int fontLocalMapId;
    int etFontLocalMapId;
    bool transparent;
    int pageCount;
    tagSIZE pageOffset;
    char* visitorType;
    char* outputFileName;
    char* outputBuffer;
    long outputBufferLength;
    // Memory output kept as the malloc'd block it was built in.
    unsigned char* mallocOutput = nullptr;
    zorException* currentException;
    bool exceptionProcess;
    int currentPageNo;
    // Pictures that reach past their page, the first one's page, and the
    // last one counted (a picture drawn tile by tile counts once).
    long picturesOffPage = 0;
    long firstPictureOffPage = 0;
    const zorGraphicObject* lastPictureOffPage = nullptr;
    zorPage* currentPage;
    zorContentBlock* currentContentBlock;

    // The .zfm font metrics last loaded, for the font and text services.
    _zorFontMetricHeader* fontMetricHeader = nullptr;
    char* fontMetricCodePageNames = nullptr;

private:
    // The fonts of the page's undrawn texts, in the order met, each with
    // its number of texts.
    std::vector<std::pair<std::string, int>> textsWithoutFont;
    // Unique names of a pattern that gives one name: the number its next
    // file tries first, by the pattern's name.
    std::map<std::string, int> repeatedNameNumbers;
    // Single-page output with unique names: the name the document's first
    // page was given by the pattern, before it was claimed, and whether a
    // page has taken the claimed name since.
    std::string firstPagePatternName;
    bool firstPageNamed = false;
};

#endif
