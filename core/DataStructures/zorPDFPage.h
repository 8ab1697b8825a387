// zorPDFPage: a page of PDF input (sub-type 4, media type 4). The PDF page
// renderer draws it whole for non-coded output unless the page is nothing
// but one page-sized image, which can be passed through as it is.
#ifndef ZORPDFPAGE_H
#define ZORPDFPAGE_H

#include "zorIPSPage.h"

class PDFDoc;

class zorPDFPage : public zorIPSPage {
public:
    zorPDFPage() : zorIPSPage(SUB_PDF, MEDIA_PDF), pageRotation(0) {}

    void setPageRotation(int degrees) { pageRotation = degrees; }
    int getPageRotation() const { return pageRotation; }

    // False only for an unrotated page whose one object is an unflipped
    // image (directly or through a reference) of the page's size within
    // half an inch on both axes; true otherwise.
    bool assertToBeRasterized();

    // The PDF engine's document the page belongs to (not owned); the page
    // renderer draws the page from it.
    void setPDFDocumentRef(PDFDoc* document) { pdfDocument = document; }
    PDFDoc* getPDFDocumentRef() const { return pdfDocument; }

    // Corners of the union of the page's raster blocks (page units); (0, 0)
    // for a page without blocks.
    _zorFloatPoint getMinRaster() const;
    _zorFloatPoint getMaxRaster() const;

private:
    int pageRotation;
    PDFDoc* pdfDocument = nullptr;
};

#endif
