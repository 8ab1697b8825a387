// zorScriptVisitor: output written by a user's output script (visitor type
// "script"). The document and page begin and end, text, lines, images and
// areas of the walk go to the script's subs through the visitor methods
// object; the shapes that only move the current position move it, and
// everything else is absorbed. Without a methods object every forwarding
// answers 0 and the walk writes nothing.
#ifndef ZORSCRIPTVISITOR_H
#define ZORSCRIPTVISITOR_H

#include "zorVisitor.h"

class zorVisitorMethodsFactory;

class zorScriptVisitor : public zorVisitor {
public:
    zorScriptVisitor();
    ~zorScriptVisitor() override;

    // The methods object of the output script; shared, not owned.
    void setScriptHandlerRef(zorVisitorMethodsFactory* handler) { scriptHandler = handler; }
    zorVisitorMethodsFactory* getScriptHandlerRef() const { return scriptHandler; }

    // ---- Set-up and state
    void writePageUsedResource(zorRes*) override {}
    // True between a document the script accepted and its end.
    bool isInitialized() override { return initialized; }

    // ---- Document and page begin and end
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    // The origin the script asks for.
    void setCoordinateSystemAxisOrigin() override;
    void writeWatermark() override {}

    // ---- Resources: drawn in place, object by object
    int writeObjectReference(zorIncludedRes*, bool) override { return 2; }
    int writeIndirectObjectReference(zorIncludedRes*) override { return 0; }
    int writeIndirectObjectReference(zorMappedRes*) override { return 0; }

    // ---- Page objects
    void beginControlObject(zorBeginControlObject*) override {}
    void endControlObject(zorEndControlObject*) override {}
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject* curve) override;
    void addCurvePoint(float, float, bool) override {}
    void beginGOCAObject(zorGOCAObject*) override {}
    void endGOCAObject(zorGOCAObject*) override {}
    void beginAreaObject(zorAreaObject* area) override;
    void endAreaObject(zorAreaObject*) override {}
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
    void writeNOP(zorNOP*, bool) override {}
    void writeTiffObject(zorTiffObject*) override {}
    void writeContainerObject(zorContainerObject*) override {}
    void writeIntContainerObject(zorContainerObject*) override {}
    void writeExtContainerObject(zorContainerObject*) override {}
    void writeAnnotationObject(zorAnnotationObject*) override {}

    // ---- Page and document end
    void finalizePage() override;
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument*) override {}
    // Reaches the script once per accepted document.
    void finalizeDoc() override;
    void cleanup() override {}
    bool isProcessable(_zorImgInfo*) override { return true; }

    // ---- Tagged structure: the script sees no structure
    void tagBeginParagraph() override {}
    void tagParagraphObjects(const char*, zorGraphicObject**, int, int*, int) override {}
    void tagEndParagraph() override {}
    void tagBeginTable() override {}
    void tagEndTable() override {}
    void tagBeginTableHeader() override {}
    void tagEndTableHeader() override {}
    void tagBeginTableBody() override {}
    void tagEndTableBody() override {}
    void tagBeginTableFooter() override {}
    void tagEndTableFooter() override {}
    void tagBeginTableRow(bool) override {}
    void tagEndTableRow(bool) override {}
    void tagTableCellObjects(bool, zorGraphicObject**, int, int*, int) override {}
    void tagBeginIllustration() override {}
    void tagIllustrationObjects(const char*, zorGraphicObject**, int, int*, int) override {}
    void tagEndIllustration() override {}
    void tagBeginList() override {}
    void tagBeginListItem() override {}
    void tagEndListItem() override {}
    void tagListItemObjects(const char*, zorGraphicObject**, int, int*, int) override {}
    void tagEndList() override {}

    // ---- Font log and image display
    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}

private:
    // Moves the current position to the object; true when the object is to
    // be presented.
    bool follow(zorGraphicObject* object);
    // The script's answer to a call, with its log line.
    void logResult(const char* sub, int rc);

    zorVisitorMethodsFactory* scriptHandler;
    bool initialized;
};

#endif
