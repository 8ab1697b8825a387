// zorSimpleRasterVisitor: raster output of image-only (non-coded) output
// (visitor type "SimpleRaster"). It draws nothing: each page reaches it as
// one image, a page-size image of the input whose encoded data may go into
// the output unchanged, or the page bitmap a raster engine rendered (a DIB),
// which is resized, scaled, thresholded and turned as the settings say and
// encoded into one TIFF, JPEG, PNG, GIF or PCX output per document or, with
// PageOutput, per page, to files or memory.
#ifndef ZORSIMPLERASTERVISITOR_H
#define ZORSIMPLERASTERVISITOR_H

#include <string>

#include "zorVisitor.h"

class zorImgIOStream;
class zorImgProcessor;

class zorSimpleRasterVisitor : public zorVisitor {
public:
    zorSimpleRasterVisitor();
    ~zorSimpleRasterVisitor() override;

    // ---- Set-up and state
    void writePageUsedResource(zorRes*) override {}
    bool isInitialized() override { return initialized; }

    // ---- Document and page
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override {}
    void writeWatermark() override {}

    // ---- Resources: nothing to place
    int writeObjectReference(zorIncludedRes*, bool) override { return 2; }
    int writeIndirectObjectReference(zorIncludedRes*) override { return 0; }
    int writeIndirectObjectReference(zorMappedRes*) override { return 0; }

    // ---- Page objects: the page image only
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject*) override {}
    void addCurvePoint(float, float, bool) override {}
    void beginGOCAObject(zorGOCAObject*) override {}
    void endGOCAObject(zorGOCAObject*) override {}
    void beginAreaObject(zorAreaObject*) override {}
    void endAreaObject(zorAreaObject*) override {}
    void writeTextObject(zorTextObject*) override {}
    void writeLineObject(zorLineObject*) override {}
    // Passes the image's encoded data through, or encodes a DIB page
    // image; other images are logged and left out.
    void writeImageObject(zorImageObject* image) override;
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
    void finalizePage() override;
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument*) override {}
    void finalizeDoc() override;
    // Finishes the document's output; an aborted run deletes its file.
    void cleanup() override;
    bool isProcessable(_zorImgInfo*) override { return false; }

    // ---- Font log and image display
    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}

    // ---- Output
    void createImgProcInstance(const char* name);
    void saveImage();
    // The bits per pixel the log reports for an encode type.
    static int getOutputBPP(int encodeType, bool colour);
    int getCurrentRotation() const { return currentRotation; }

private:
    void passImageThrough(zorImageObject* image);
    void encodePageImage(zorImageObject* image);
    bool logs(uint32_t mask) const;

    int currentRotation;
    bool initialized;
    zorImgProcessor* imgProcessor;
    zorImgIOStream* outputStream;
    // The file the open output writes.
    std::string outputName;
};

#endif
