// zorXPDFSplashVisitor: the raster engine of PDF input. It draws no page
// object itself: the PDF engine's Splash rasteriser renders the page (or
// the rectangle of its raster blocks) from the PDF document the page comes
// from, and the rendered pixels become image objects for the composite
// visitor that holds this engine: one for a whole page (non-coded output)
// or one for each raster block (coded AFP output).
#ifndef ZORXPDFSPLASHVISITOR_H
#define ZORXPDFSPLASHVISITOR_H

#include <memory>
#include <string>

#include "zorGraphicObject.h"
#include "zorVisitor.h"

class PDFDoc;
class SplashBitmap;
class zorSplashOutputDev;

class zorXPDFSplashVisitor : public zorVisitor {
public:
    // The kind of a rendered page bitmap: mono (1 bit, 1 is white), grey
    // (8 bits, 0 black) or colour (24 bits red, green, blue); any other
    // value renders in colour.
    enum PageBMPType { PAGEBMP_MONO = 0, PAGEBMP_GREY = 1, PAGEBMP_COLOR = 2 };

    zorXPDFSplashVisitor();
    ~zorXPDFSplashVisitor() override;

    // ---- Set-up and state: nothing of the page objects is kept
    void setTransparency(bool) override {}
    bool isTransparent() override { return false; }
    void setPageCount(int) override {}
    int getPageCount() override { return 0; }
    void setPageOffset(tagSIZE) override {}
    tagSIZE getPageOffset() override { return tagSIZE{0, 0}; }
    void setCurrentFontLocalMapId(int) override {}
    void setCurrentException(zorException*) override {}
    void setExceptionProcess(bool) override {}
    void writePageUsedResource(zorRes*) override {}
    bool isInitialized() override { return false; }
    char* getVisitorType() override { return nullptr; }

    // ---- Document and page
    // The document's name and id, and the rendering resolution (option
    // Resolution); -1 for a null document.
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override {}
    void writeWatermark() override {}
    int writeObjectReference(zorIncludedRes*, bool) override { return 0; }
    int writeIndirectObjectReference(zorIncludedRes*) override { return 0; }
    int writeIndirectObjectReference(zorMappedRes*) override { return 0; }

    // ---- Page objects: drawn by the rendering, not one by one
    void beginControlObject(zorBeginControlObject*) override {}
    void endControlObject(zorEndControlObject*) override {}
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject*) override {}
    void addCurvePoint(float, float, bool) override {}
    void beginGOCAObject(zorGOCAObject*) override {}
    void endGOCAObject(zorGOCAObject*) override {}
    void beginAreaObject(zorAreaObject*) override {}
    void endAreaObject(zorAreaObject*) override {}
    void writeTextObject(zorTextObject*) override {}
    void writeLineObject(zorLineObject*) override {}
    void writeImageObject(zorImageObject*) override {}
    void writeCellObject(zorCell*) override {}
    void writeAFPObject(zorAFPObject*) override {}
    void writeBarcodeObject(zorBarcodeObject*) override {}
    void writeBoxObject(zorBoxObject*) override {}
    void writeFilletObject(zorFilletObject*) override {}
    void writeFullArcObject(zorFullArcObject*) override {}
    void writeMarkerObject(zorMarkerObject*) override {}
    void writePartialArcObject(zorPartialArcObject*) override {}
    void writeNOP(zorNOP*, bool) override {}
    void writeTiffObject(zorTiffObject*) override {}
    void writeIntContainerObject(zorContainerObject*) override {}
    void writeExtContainerObject(zorContainerObject*) override {}
    void writeAnnotationObject(zorAnnotationObject*) override {}

    // ---- Page and document end
    void finalizePage() override {}
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument*) override {}
    void finalizeDoc() override {}
    void cleanup() override {}
    bool isProcessable(_zorImgInfo*) override { return false; }
    // The page as one image object (R0000001); with all false a page that
    // is one page-size image at the rendering resolution passes through
    // unrendered (the list does not own it then). Null for a page that
    // cannot be rendered.
    zorLinkedList<zorGraphicObject>* processAndFetchPageAsImage(zorPage* page, bool all) override;
    // One image object for each raster block (R%07d by block number), cut
    // from one rendering of the blocks' area or, with the switch SLICE,
    // rendered block by block; null when the page has no blocks.
    zorLinkedList<zorGraphicObject>* processAndFetchRasterBlocksAsImage(zorPage* page) override;

    // ---- Font log and image display
    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}

    // ---- Rendering
    // A started device for the page in the bitmap kind; null for a page
    // that is not of PDF input.
    zorSplashOutputDev* createSplashOutputDevice(zorPage* page, int type);
    // The page rectangle topLeft-bottomRight (page units) rendered at the
    // rendering resolution; owned by the device.
    SplashBitmap* createSplashBMP(zorPage* page, zorSplashOutputDev* device, _zorFloatPoint topLeft,
                                  _zorFloatPoint bottomRight, int blockId);
    // The whole page, fitted to ScaleToSize when that is set.
    SplashBitmap* renderPage(zorPage* page, zorSplashOutputDev* device, int blockId);
    static void deleteSplashDataBuffer(unsigned char* data, int height, int rowSize);
    // Developer dump of a rendering under DevTest: the bitmap as a packed
    // DIB (rows as rendered, top row first) in TempPath, named by the
    // document, the page's parse id and the block.
    void saveSplashBMP(zorPage* page, SplashBitmap* bitmap, int blockId);
    // Keeps a device that rendered a page of the page's document, for the
    // next rendering of that document in the same kind.
    void keepDevice(zorSplashOutputDev* device, zorPage* page, int type);

    // ---- Regions of a rendered bitmap (modes: 0 mono, 1 grey, 2 colour)
    // The block's rectangle of the source (whose top-left pixel is origin,
    // page units) as a packed DIB (new[], the caller's): the source's depth,
    // or with extractColor a 1-bit mask of the pels near color. With
    // cutToInk the rectangle is cut to what the page shows other than
    // white paper there and to what the output draws there by itself
    // (inked, the pels it was moved right and down by; no DIB when
    // nothing is left).
    void getDIBFromPageBMP(zorPage* page, int srcWidth, int srcHeight, int srcRowSize, unsigned char* srcData,
                           int srcMode, _zorFloatPoint origin, _zorFloatPoint originBottomRight,
                           _RBBox* block, unsigned char** dib, unsigned long* dibLength, int blockId,
                           bool extractColor, unsigned long color, bool cutToInk = false,
                           _zorFloatPoint* inked = nullptr);
    // A 1-bit version of the DIB; 0 when one came back, -1 for no DIB.
    int ditherDIB(unsigned char* dib, unsigned long length, unsigned char** result, unsigned long* resultLength,
                  int blockId);
    // A positioned image object (R%07d) of the block's region; null for no
    // block or region.
    zorImageObject* createImageFromPageBMP(zorPage* page, int srcWidth, int srcHeight, int srcRowSize,
                                           unsigned char* srcData, int srcMode, _zorFloatPoint origin,
                                           _zorFloatPoint originBottomRight, _RBBox* block, int blockId,
                                           bool extractColor, zorGraphicObject::zorColorSpace colorSpace,
                                           unsigned long color, bool cutToInk = false);

    // ---- The PDF engine's messages
    // Errors (I/O, permission, internal) are recorded for the rendering
    // that runs; warnings are logged.
    static void pdfrendererErrorHandler(void* data, int category, int code, char* message);
    static void pdfrendererWarningHandler(void* data, int category, int code, char* message);

    int getPageResolution() const { return iPageResolution; }

private:
    // Raises error 231 with the recorded error when there is one.
    void checkEngineError(const char* place);
    // The bitmap the engine made, after the checks every rendering shares.
    SplashBitmap* takeRendering(zorSplashOutputDev* device, int pageId, const char* renderPlace,
                                const char* bitmapPlace, const char* nullText, const char* place);
    int pageModeFor(zorPage* page, zorImageObject* candidate);
    zorLinkedList<zorGraphicObject>* processRasterBlocks(zorPage* page, zorLinkedList<_RBBox>* blocks);
    zorLinkedList<zorGraphicObject>* processRasterBlocksAsPageSlices(zorPage* page, zorLinkedList<_RBBox>* blocks);

    int iPageResolution;
    std::unique_ptr<zorSplashOutputDev> keptDevice;
    const PDFDoc* keptDocument = nullptr;
    int keptType = -1;
    // The first engine error of the rendering that runs: cleared when a
    // rendering starts, so that one damaged page fails alone.
    bool bErrorTriggered;
    int iErrorCode;
    std::string sErrorMessage;
};

#endif
