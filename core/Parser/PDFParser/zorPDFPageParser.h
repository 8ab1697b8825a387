// zorPDFPageParser: renders one page of PDF input into a new zorPDFPage:
// the page device is pointed at the page and the PDF engine draws the page
// into it at the page media's resolution.
#ifndef ZORPDFPAGEPARSER_H
#define ZORPDFPAGEPARSER_H

#include <set>

#include "zorPDFParser.h"
#include "zorXPDFEngine.h"

class PDFDoc;
class zorIPSOutputDev;
class zorPDFPage;
class zorSFMethodsFactory;
struct _ScaleSize;

class zorPDFPageParser : public zorPDFParser {
public:
    zorPDFPageParser();
    ~zorPDFPageParser() override;

    int getType() override { return 30; }
    void* open() override { return nullptr; }

    // References, none owned.
    void setDocumentReference(PDFDoc* document)
    {
        documentReference = document;
        measuredObjects.clear();
    }
    PDFDoc* getDocumentReference() const { return documentReference; }
    void setOutputDeviceReference(zorIPSOutputDev* device) { outputDeviceReference = device; }
    zorIPSOutputDev* getOutputDeviceReference() const { return outputDeviceReference; }
    void setSFMethodsFactory(zorSFMethodsFactory* factory) { sfMethodsFactory = factory; }
    zorSFMethodsFactory* getSFMethodsFactory() const { return sfMethodsFactory; }

    // Page n (from 1) drawn into a new page, the caller's; null without
    // document or device or for n below 1. A failure of the drawing
    // deletes the page and throws a text (char*).
    zorPDFPage* parse(long pageNumber);

    // The horizontal and vertical resolutions that draw page n of the
    // document at resolution, fitted to the ScaleToSize record when its
    // test finds the page's size off: resolution x (target / 240) / (media
    // size / 72) on each axis, both the smaller with proportions kept.
    // What the last page drawn could not decode.
    const zorUndecodableData& getUndecodable() const { return undecodable; }

    static void getScaledResolution(PDFDoc* document, long pageNumber, double resolution, const _ScaleSize* target,
                                    double* horizontal, double* vertical);

private:
    PDFDoc* documentReference = nullptr;
    // The document's objects whose operands were measured within the page
    // limit on its earlier pages.
    std::set<int> measuredObjects;
    zorUndecodableData undecodable;
    // Members of pages' contents that do not exist, given empty data.
    std::set<std::pair<int, int>> emptiedContents;
    zorIPSOutputDev* outputDeviceReference = nullptr;
    zorSFMethodsFactory* sfMethodsFactory = nullptr;
};

#endif
