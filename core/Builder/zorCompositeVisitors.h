// The composite visitors pair an output engine with a raster engine behind
// the one visitor interface, so documents write through a composite exactly
// as through one engine. Both own their engines; an empty engine is skipped.
//
// zorCodedVisitor (coded output): every event goes to the output engine,
// then to the raster engine; at page end the raster blocks the raster engine
// drew are written into the output engine as images.
//
// zorNonCodedVisitor (image-only output): drawing goes to the raster engine
// alone; at page end the rendered page (or, for a PDF page that is one
// page-size image, that image) is written into the output engine.
//
// The composites keep no output and no error state of their own: setters go
// to the engines, getters answer from the output engine. An exception given
// to a composite has one owner: the output engine, else the raster engine.
#ifndef ZORCOMPOSITEVISITORS_H
#define ZORCOMPOSITEVISITORS_H

#include "zorVisitor.h"

// What both composites share: the engines, the forwarding of set-up,
// getters and state, which route alike in both, and the routing of drawing,
// references and tags by the composite's kind.
class zorCompositeVisitor : public zorVisitor {
public:
    ~zorCompositeVisitor() override;

    // The engine held before is deleted; null leaves none.
    virtual void setOutputEngine(zorVisitor* engine);
    virtual void setRasterEngine(zorVisitor* engine);
    zorVisitor* getOutputEngine() const { return outputEngine; }
    zorVisitor* getRasterEngine() const { return rasterEngine; }

    // ---- Set-up and state: output, then raster
    void setTransparency(bool on) override;
    void setPageCount(int count) override;
    void setPageOffset(tagSIZE offset) override;
    void resetPageOffset() override;
    void setOutputFileName(const char* name) override;
    void setOutputBuffer(const char* data, long length) override;
    void setOutputBuffer(const char* data) override;
    void setOutputBufferLength(long length) override;
    void setCurrentFontLocalMapId(int id) override;
    void setCurrentException(zorException* e) override;
    void setExceptionProcess(bool aborted) override;
    // ---- Getters: the output engine's answer
    bool isTransparent() override;
    int getPageCount() override;
    tagSIZE getPageOffset() override;
    char* getVisitorType() override;
    char* getOutputFileName() override;
    char* getOutputBuffer() override;
    long getOutputBufferLength() override;
    int getCurrentPageNo() override;
    bool isInitialized() override;
    bool isProcessable(_zorImgInfo* info) override;

    void initialize() override;
    // The output engine's result; -1 without one.
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override;
    void writeIndex(zorDocument* document) override;
    void writeAttachments(zorDocument* document) override;
    void cleanup() override;

    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}

    // ---- Drawing: output, then raster when coded; raster alone otherwise.
    // The reference operations answer from the output engine when coded,
    // from the raster engine otherwise (0 without one).
    void writePageUsedResource(zorRes* res) override;
    void writeWatermark() override;
    int writeObjectReference(zorIncludedRes* placement, bool medium) override;
    int writeIndirectObjectReference(zorIncludedRes* placement) override;
    int writeIndirectObjectReference(zorMappedRes* mapped) override;
    void beginControlObject(zorBeginControlObject* o) override;
    void endControlObject(zorEndControlObject* o) override;
    void writeLineListObject(zorLineListObject* o) override;
    void writeCurveObject(zorCurveObject* o) override;
    void addCurvePoint(float x, float y, bool continuing) override;
    void beginGOCAObject(zorGOCAObject* o) override;
    void endGOCAObject(zorGOCAObject* o) override;
    void beginAreaObject(zorAreaObject* o) override;
    void endAreaObject(zorAreaObject* o) override;
    void writeTextObject(zorTextObject* o) override;
    void writeLineObject(zorLineObject* o) override;
    void writeImageObject(zorImageObject* o) override;
    void writeCellObject(zorCell* o) override;
    void writeAFPObject(zorAFPObject* o) override;
    void writeBarcodeObject(zorBarcodeObject* o) override;
    void writeBoxObject(zorBoxObject* o) override;
    void writeFilletObject(zorFilletObject* o) override;
    void writeFullArcObject(zorFullArcObject* o) override;
    void writeMarkerObject(zorMarkerObject* o) override;
    void writePartialArcObject(zorPartialArcObject* o) override;
    void writeNOP(zorNOP* nop, bool comment) override;
    void writeTiffObject(zorTiffObject* o) override;
    // Coded: the base's, which ends in the routed writers below.
    void writeContainerObject(zorContainerObject* o) override;
    void writeIntContainerObject(zorContainerObject* o) override;
    void writeExtContainerObject(zorContainerObject* o) override;
    void writeAnnotationObject(zorAnnotationObject* o) override;

    // Coded: raster, then output; otherwise output, then raster.
    void finalizeDoc() override;

    // Content blocks and tagged structure: the output engine only when
    // coded; raster, then output otherwise.
    void tagBeginParagraph() override;
    void tagParagraphObjects(const char* tag, zorGraphicObject** objects, int count, int* ids,
                             int idCount) override;
    void tagEndParagraph() override;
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
    void tagTableCellObjects(bool header, zorGraphicObject** objects, int count, int* ids,
                             int idCount) override;
    void tagBeginIllustration() override;
    void tagIllustrationObjects(const char* tag, zorGraphicObject** objects, int count, int* ids,
                                int idCount) override;
    void tagEndIllustration() override;
    void tagBeginList() override;
    void tagBeginListItem() override;
    void tagEndListItem() override;
    void tagListItemObjects(const char* tag, zorGraphicObject** objects, int count, int* ids,
                            int idCount) override;
    void tagEndList() override;
    void writeBeginContentBlock(zorContentBlock* block) override;
    void writeEndContentBlock() override;

protected:
    // coded: the routing of the coded composite.
    explicit zorCompositeVisitor(bool coded);
    // Calls f on the output engine, then the raster engine (when present).
    template <class F> void both(F f)
    {
        if (outputEngine != nullptr)
            f(outputEngine);
        if (rasterEngine != nullptr)
            f(rasterEngine);
    }
    // The raster engine first.
    template <class F> void rasterFirst(F f)
    {
        if (rasterEngine != nullptr)
            f(rasterEngine);
        if (outputEngine != nullptr)
            f(outputEngine);
    }
    // Writes the images of a fetched list into the output engine and deletes
    // the list; fix asks each image to fix its position first.
    void writeImagesToOutput(zorLinkedList<zorGraphicObject>* images, bool fix);

    // Drawing events by the routing above.
    template <class F> void draw(F f)
    {
        if (coded)
            both(f);
        else if (rasterEngine != nullptr)
            f(rasterEngine);
    }
    template <class F> int reference(F f)
    {
        zorVisitor* decides = coded ? outputEngine : rasterEngine;
        int result = decides != nullptr ? f(decides) : 0;
        if (coded && rasterEngine != nullptr)
            f(rasterEngine);
        return result;
    }
    template <class F> void tag(F f)
    {
        if (!coded)
            rasterFirst(f);
        else if (outputEngine != nullptr)
            f(outputEngine);
    }

    zorVisitor* outputEngine;
    zorVisitor* rasterEngine;
    bool coded;
};

class zorCodedVisitor : public zorCompositeVisitor {
public:
    zorCodedVisitor() : zorCompositeVisitor(true) {}
    // The raster blocks of the page go into the output engine before its
    // page end.
    void finalizePage() override;
};

class zorNonCodedVisitor : public zorCompositeVisitor {
public:
    zorNonCodedVisitor() : zorCompositeVisitor(false) {}

    // The raster engine works in operation mode 1 from now on.
    void setRasterEngine(zorVisitor* engine) override;
    // The rendered page goes into the output engine as one image.
    void finalizePage() override;

    // The pass-through decision for the page image of a page W units wide
    // at R units per inch, whose compressed data info may be null: the
    // resolution the image snaps to is stored in info; a TIFF image that
    // passes is adjusted to that resolution.
    bool passThrough(zorImageObject* image, _zorImgInfo* info, long width, long resolution);
    // The standard resolution an image of d pixels per inch snaps to.
    static int snapResolution(int d);

private:
    // For a PDF page that is one page-size image which passes: a list that
    // lends that image (the page keeps it); null otherwise.
    zorLinkedList<zorGraphicObject>* passThroughPageImage();
};

#endif
