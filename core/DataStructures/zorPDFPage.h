// zorPDFPage: a page of PDF input (sub-type 4, media type 4). The PDF page
// renderer draws it whole for non-coded output unless the page is nothing
// but one page-sized image, which can be passed through as it is.
#ifndef ZORPDFPAGE_H
#define ZORPDFPAGE_H

#include "zorIPSPage.h"
#include "zorLinkedList.h"
#include "zorPDFFont.h"

#include <map>
#include <memory>
#include <string>

class PDFDoc;
class zorAFPFont;
class zorAreaObject;
class zorBeginControlObject;
class zorImageObject;
class zorLineObject;
class zorTextObject;

class zorPDFPage : public zorIPSPage {
public:
    // A4 at 72 units an inch until the page device sets the page's size.
    zorPDFPage();
    ~zorPDFPage() override;
    zorPDFPage(const zorPDFPage&) = delete;
    zorPDFPage& operator=(const zorPDFPage&) = delete;

    // The page objects and the page's fonts go; size, rotation and the
    // engine document stay (a page rendered whole from the PDF).
    void deleteObjects() override;

    // The PDF fonts of the page: an entry per font name and size, numbered
    // from 1 in the order made.
    tagZOR_PDFFONT* createPDFFont(const char* name, float height, zorAFPFont* font);
    // The first entry of the name (case ignored) and exactly that size.
    tagZOR_PDFFONT* getPDFFont(const char* name, float height);
    zorLinkedList<tagZOR_PDFFONT>* getPDFFontList() const { return pdfFontList; }

    // The page's default transformation, six values the page device fills
    // in place; setDefaultCTM keeps nothing of its own.
    double* getDefaultCTM() { return defaultCTM; }
    void setDefaultCTM(double*) {}

    void setPageRotation(int degrees) { pageRotation = degrees; }
    int getPageRotation() const { return pageRotation; }

    // False only for an unrotated page whose one object is an unflipped
    // image (directly or through a reference) of the page's size within
    // half an inch on both axes; true otherwise.
    bool assertToBeRasterized();

    // True when a text must be drawn from the page: its glyph names are
    // unknown; a Type 3 font with vector glyphs or a name (unless it is a
    // converted Type 1 character set); another font at an angle that is not
    // a right one, or whose typeface (or, unmapped, "*") has a
    // [CHARSET RENDERING] entry of mode 0 and second value 1.
    bool hasTextTobeRasterized(zorTextObject* text);
    // Whether a text's matrices slant its glyphs or mirror them.
    static bool isSlantedOrMirrored(const zorTextObject* text);
    // The others: a text as above; a line never; an area past the vector
    // budget or not a plain shape; an image below; an end control always;
    // anything else (a reference, a begin control) never.
    bool hasTobeRasterized(zorGraphicObject* object);
    bool hasLineTobeRasterized(zorLineObject*) { return false; }
    bool hasAreaTobeRasterized(zorAreaObject* area);
    // Colour space 7, a colour depth other than 1, 4, 8, 24 or 32, a colour
    // key mask, or a hairline (one pel across, more along) unless the one
    // pel runs across more than three quarters of the page.
    bool hasImageTobeRasterized(zorImageObject* image);
    // An image mask that AFP output in colour cannot keep as a mask: its
    // colour is none of the printer's named colours.
    static bool isAFPMaskInOwnColour(zorImageObject* image);
    // A picture (or a reference to one) that AFP output cannot place as it
    // lies: it starts before the page's left or top edge, where no AFP
    // object can start.
    bool isAFPPictureBeforeEdge(zorGraphicObject* object);
    // The colour of the object is one of the standard OCA colours (an image
    // only when it is one bit a sample).
    static bool isSOCAColor(zorGraphicObject* object);

    // ---- Clip areas
    // A begin control opening a clip area.
    static bool isClipArea(zorGraphicObject* object);
    // Decides the objects of the clip area starting at *node and whether the
    // clip path cuts their content. When every object has a box, *node is
    // moved to the clip area's end, and a clip area to rasterise gets the
    // clip path's box met with its content's; otherwise *node stays.
    bool hasClipAreaTobeRasterized(zorNode<zorGraphicObject>** node);
    bool hasClipAreaTobeRasterized(const _BBox* content, zorBeginControlObject* clip);
    // The union of the boxes of what the clip area draws (objects wholly
    // outside the clip path are suppressed); null when there is nothing, or
    // an object without box (then *node stays).
    std::unique_ptr<_BBox> findClipObjectsBBox(zorNode<zorGraphicObject>** node);
    // On whole units, box does not meet the clip path's box.
    // Whether box lies outside the clip path's box p.
    bool outsideClipPath(const _BBox& p, const _BBox& box);
    // The clip path's box met with content; null for no clip path.
    std::unique_ptr<_BBox> getResizedClipBBox(const _BBox* content, zorBeginControlObject* clip);

    // The [CHARSET RENDERING] entry matching name has mode 0 and second
    // value 1: the typeface is drawn as an image.
    static bool isRenderedTypeface(const char* name);
    // A Type 1 font converted to a character set: "C", seven characters,
    // then "_T1", 11 to 17 characters in all.
    static bool isConvertedType1Name(const char* name);

    // The PDF engine's document the page belongs to (not owned); the page
    // renderer draws the page from it.
    void setPDFDocumentRef(PDFDoc* document) { pdfDocument = document; }
    PDFDoc* getPDFDocumentRef() const { return pdfDocument; }

    // Corners of the union of the page's raster blocks (page units); (0, 0)
    // for a page without blocks.
    _zorFloatPoint getMinRaster() const;
    _zorFloatPoint getMaxRaster() const;

    // Counts the characters of every text in its font's used-characters
    // record (what every output sets its fonts from), once a page.
    void bindTextObjects() override;
    void bindTextWithFont(zorTextObject* text);

    // ---- Raster blocks for coded output
    // Groups the objects that must be rendered from the PDF into raster
    // blocks (the page's raster-block list; none when nothing needs
    // rendering) and marks what they take in for rasterisation. Once a page.
    void bindObjects();
    // Strings put in raster blocks only by what lies around them, by their
    // place among the strings the page shows, with their bytes: AFP output
    // renders its blocks without them and writes them as text over the
    // blocks.
    const std::map<int, std::string>& getStringsOverRaster() const { return stringsOverRaster; }

private:
    // Picks the strings above, for AFP output only.
    void keepTextOverRasterBlocks();
    struct _BBoxNode;
    struct RasterAnalysis;
    // Whether the object is rendered from the PDF: its own mark, else the
    // decisions above; the GOCA orders of an area that stays vector count
    // for the vector budget.
    bool mustRasterize(zorGraphicObject* object);
    void findNonOverlappingRasterBlocks(RasterAnalysis* analysis);
    // Drops what ends above the core from the analysis.
    void pruneAbove(RasterAnalysis* analysis, _BBoxNode* core);
    // One pass taking into the block what overlaps the core's grown box or
    // lies within the tolerance of it; the number taken in.
    int mergeOverlapedBBox(RasterAnalysis* analysis, _BBoxNode* core, _RBBox* block);
    // Passed-over objects that lie wholly inside the finished block go with it.
    void chkSkipObjects(RasterAnalysis* analysis, _RBBox* block);
    void checkAndAdjustRBBoundaryWithinPage(_RBBox* block);
    // A block within another grown by the tolerance is absorbed by it.
    static void chkAndDeleteEmbeddedRasterBlocks(zorLinkedList<_RBBox>* blocks, float tRog);

    int pageRotation;
    PDFDoc* pdfDocument = nullptr;
    zorLinkedList<tagZOR_PDFFONT>* pdfFontList = nullptr;
    // The last object the latest clip area walk decided.
    zorNode<zorGraphicObject>* clipWalkEnd = nullptr;
    // The union of the ink of what that walk found drawn (a text's ink
    // reaches past its advances): a clip area rendered whole keeps it.
    _BBox clipWalkInk{};
    bool clipWalkInked = false;
    double defaultCTM[6] = {0, 0, 0, 0, 0, 0};
    std::map<int, std::string> stringsOverRaster;
};

#endif
