// zorAFPVisitor: writes the document model as an AFP (MO:DCA) print stream.
// The visitor never writes bytes itself: it builds objects of the AFP writer
// library (spool, document, page groups, pages) and lets the library write
// them. One spool holds everything between the first initializeDoc and the
// next cleanup; a page leaves memory when the spool is flushed at its end.
#ifndef ZORAFPVISITOR_H
#define ZORAFPVISITOR_H

// The writer's headers come whole: a bare forward declaration of its page
// class would change what its group headers declare.
#include "Document.h"
#include "Page.h"
#include "Spool.h"
#include "zorVisitor.h"

class zorStream;

class zorAFPVisitor : public zorVisitor {
public:
    // Compliance levels: MO:DCA-P, MO:DCA IS/1, MO:DCA IS/2.
    enum { LEVEL_MODCAP = 2, LEVEL_MODCAIS1 = 3, LEVEL_MODCAIS2 = 4 };

    zorAFPVisitor();
    ~zorAFPVisitor() override;
    zorAFPVisitor(const zorAFPVisitor&) = delete;
    zorAFPVisitor& operator=(const zorAFPVisitor&) = delete;

    // AFP output has no page offset.
    void setPageOffset(tagSIZE) override;
    void writePageUsedResource(zorRes*) override {}
    bool isInitialized() override { return initialized; }

    // -1 for a null document, else 0.
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override;
    void writeWatermark() override {}

    int writeObjectReference(zorIncludedRes*, bool) override { return 0; }
    int writeIndirectObjectReference(zorIncludedRes*) override { return 0; }
    int writeIndirectObjectReference(zorMappedRes*) override { return 0; }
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

    void finalizePage() override;
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument*) override {}
    void finalizeDoc() override;
    // Finishes the output. A failure while the spool is finalised no longer
    // passes for success: the spool is released and E201 is raised.
    void cleanup() override;
    bool isProcessable(_zorImgInfo*) override { return true; }

    void logFontDetails(zorTextObject*, zorMappedRes*, zorAFPFont*, bool) override {}
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}

    void resetPageNo() { currentPageNo = 0; }
    void setCurrentPageNo(int n) { currentPageNo = n; }

    int getComplianceLevel() const { return complianceLevel; }
    int getPageType() const { return pageType; }
    zor::afp::Spool* getSpool() const { return spool; }
    zor::afp::Document* getAFPDocument() const { return afpDocument; }
    zor::afp::PageGroup* getPageGroup() const { return pageGroup; }
    zor::afp::Page* getAFPPage() const { return afpPage; }

    // AFPComplianceLevel: "modcais1" 3, "modcais2" 4 (either case), else 2.
    static int complianceLevelOf(const char* option);

private:
    void openSpool(zorDocument* document);
    void setPageGeometry(zorPage* page);
    void switchPageGroup(zorPage* page);
    // Deletes the spool and forgets every pointer into its tree.
    void releaseSpool();
    bool isFileCreationMode(int mode) const;

    bool initialized;
    bool memoryOutput;
    zor::afp::Spool* spool;
    zorStream* outputStream;
    zor::DataStream* dataStream;
    zor::afp::Document* afpDocument;
    zor::afp::PageGroup* pageGroup;
    zor::afp::Page* afpPage;
    const char* resourceGroupMode;
    char* simpleResourceGroupName;
    int complianceLevel;
    int pageType;
};

#endif
