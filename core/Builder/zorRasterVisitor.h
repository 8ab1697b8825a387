// zorRasterVisitor: raster output (visitor type "Raster"). Every page is
// drawn by a drawing back end into a page bitmap, which the image library
// encodes as TIFF, JPEG, PNG, GIF or PCX into one output per document or,
// with PageOutput, one per page, to files or memory. Inside a non-coded
// composite (operation mode 1) it encodes nothing: it keeps each finished
// page bitmap until the composite fetches it as an image.
#ifndef ZORRASTERVISITOR_H
#define ZORRASTERVISITOR_H

#include "zorVisitor.h"

class zorDocument;
class zorImgIOStream;
class zorImgProcessor;
class zorRasterImplementor;
struct _zorImgDIB;

class zorRasterVisitor : public zorVisitor {
public:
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
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject*) override {}
    void addCurvePoint(float, float, bool) override {}
    void beginGOCAObject(zorGOCAObject*) override {}
    void endGOCAObject(zorGOCAObject*) override {}
    void beginAreaObject(zorAreaObject*) override {}
    void endAreaObject(zorAreaObject*) override {}
    void writeTextObject(zorTextObject* text) override;
    void writeLineObject(zorLineObject*) override {}
    void writeImageObject(zorImageObject*) override {}
    void writeCellObject(zorCell*) override {}
    void writeAFPObject(zorAFPObject*) override {}
    // Bar codes are not drawn; the first one of a document is reported.
    void writeBarcodeObject(zorBarcodeObject* barcode) override;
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
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}

    // ---- Raster output
    // A new back end bound to this visitor.
    zorRasterImplementor* getRMImp();
    zorRasterImplementor* getBackEnd() const { return backEnd; }
    // Opens the output file or memory buffer of the next pages.
    void createImgProcInstance(const char* name);
    // Finishes the output, hands memory output to the base and releases the
    // encoder.
    void saveImage();
    void resetPageNo() { currentPageNo = 0; }
    void setCurrentPageNo(int n) { currentPageNo = n; }
    int getCurrentRotation() const { return currentRotation; }
    // The bitmap kept in operation mode 1 (still owned by the visitor).
    _zorImgDIB* getKeptPageDIB() const { return keptPageDIB; }

private:
    void finalizePassThroughPage();
    // Text in the substitute font of its font: the back end draws the whole
    // text from a font file and the position moves by its width.
    void writeTextUsingSubFont(zorTextObject* text);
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
    _zorImgDIB* keptPageDIB;
    bool passThrough;
    bool barcodeWarned;
    // The font the back end was last set to on this page.
    zorAFPFont* subFont;
    bool subFontSet;
};

#endif
