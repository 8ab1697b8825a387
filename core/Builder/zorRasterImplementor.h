// zorRasterImplementor: the drawing back end of the raster visitors. The
// visitors never draw themselves: they hand every page element to a back
// end, in page units with the origin at the top-left corner and y growing
// downward, and the back end maps page units to pixels of its page image.
// At page end the back end turns its page image into a page bitmap for the
// image library.
#ifndef ZORRASTERIMPLEMENTOR_H
#define ZORRASTERIMPLEMENTOR_H

#include <cstdint>
#include <vector>

#include "zorFloatPoint.h"
#include "zorGraphicObject.h"
#include "zorModelRecords.h"

class zorAFPFont;
class zorCell;
class zorContainerObject;
class zorCoordinateSystem;
class zorFontRepresentation;
class zorImageObject;
class zorImgDecoder;
class zorIni;
class zorString;
class zorTextObject;
class zorVisitor;
struct _zorImgDIB;
struct tagCODEPAGE_USEDCHAR;
struct FT_Bitmap_;

class zorRasterImplementor {
public:
    explicit zorRasterImplementor(zorVisitor* visitor);
    virtual ~zorRasterImplementor();
    zorRasterImplementor(const zorRasterImplementor&) = delete;
    zorRasterImplementor& operator=(const zorRasterImplementor&) = delete;

    // ---- Page life
    virtual bool isImgTypeSupported(unsigned long type) = 0;
    virtual int saveAsBuf(unsigned long type, unsigned char** buffer, unsigned long* length) = 0;
    virtual int saveAsFile(unsigned long type) = 0;
    // Resamples the page image to width x height pixels.
    virtual int resize(int width, int height) = 0;
    virtual void initializeDoc() = 0;
    virtual void finalizeDoc() = 0;
    virtual void initializePage(long width, long height, long pageResolution, long outputResolution,
                                zorGraphicObject::zorColorSpace backgroundSpace, unsigned long background,
                                int colourDepth, bool colour, int rotation, int pageNumber) = 0;
    // Builds the page bitmap (getPageDIB).
    virtual void finalizePage() = 0;
    // The caller took the page bitmap over.
    virtual void unlinkPageObjects() = 0;
    virtual void deletePageObjects() = 0;
    virtual void setCoordinateSystemAxisOrigin(zorCoordinateSystem* cs) = 0;

    // ---- Text
    virtual long writeTextUsingRasterFont(zorTextObject* text, long colour, float x, float y, float width,
                                          float height, int glyphX, int glyphY, int glyphWidth, int glyphHeight,
                                          zorFontRepresentation* representation, long* usedColour) = 0;
    virtual float writeText(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record, char* codes,
                            int count, int spaceCode, long* usedColour, bool defaultEncoding) = 0;
    virtual float writeText(zorTextObject* text, zorAFPFont* font, int resolution, long* usedColour) = 0;
    virtual float writeText(zorTextObject* text, zorAFPFont* font, long* usedColour) = 0;

    // ---- Lines, shapes and images
    virtual void writeRectangle(_zorFloatPoint corner, _zorFloatPoint opposite,
                                zorGraphicObject::zorColorSpace space, unsigned long colour, bool filled) = 0;
    // Fills the closed outlines (page units) together by the even-odd rule:
    // a GOCA area's interior.
    virtual void fillArea(zorGraphicObject::zorColorSpace space, unsigned long colour,
                          const std::vector<std::vector<_zorFloatPoint>>& outlines);
    // Fills the convex pieces (page units) that together cover a stroke,
    // each on its own; by default each as an area.
    virtual void fillStrokePieces(zorGraphicObject::zorColorSpace space, unsigned long colour,
                                  const std::vector<std::vector<_zorFloatPoint>>& pieces);
    virtual void writeLine(_zorFloatPoint from, _zorFloatPoint to, zorGraphicObject::zorColorSpace space,
                           unsigned long colour, long* usedColour, float width, LineType type, int* dashes,
                           int dashCount) = 0;
    virtual void writeImage(zorGraphicObject::zorColorSpace space, unsigned long colour, float width, float height,
                            float x, float y, zorImageObject* image, int transparentIndex, ColorMixType mix,
                            unsigned char mode) = 0;
    virtual void writeImage(unsigned char* data, float, float, zorGraphicObject::zorColorSpace space,
                            unsigned long colour, float width, float height, float x, float y,
                            zorContainerObject* container, int transparentIndex, ColorMixType mix,
                            unsigned char mode) = 0;
    // A bitmap copied unscaled to the pixel position (x, y).
    virtual void writeImage(_zorImgDIB* dib, float x, float y) = 0;
    // Images written until the clip is lifted show only what falls inside
    // the rectangle from (x0, y0) to (x1, y1) in page units: the object
    // area of a trimmed mapping. A back end that cannot clip draws them
    // whole.
    virtual void setImageClip(float x0, float y0, float x1, float y1);
    virtual void clearImageClip();
    // Everything drawn until the clip is lifted (lines, arcs, fills,
    // pictures, text) shows only what falls inside the rectangle from
    // (x0, y0) to (x1, y1) in page units: the object area of a drawing
    // mapped to be trimmed. An image clip set meanwhile narrows it.
    virtual void setDrawingClip(float x0, float y0, float x1, float y1);
    virtual void clearDrawingClip();
    // The native colour space of raster output.
    virtual const char* fetchNativeOPColorSpace();
    virtual void writeImage(unsigned char* data, float, float, zorGraphicObject::zorColorSpace space,
                            unsigned long colour, float width, float height, float x, float y, zorCell* cell,
                            int transparentIndex, ColorMixType mix) = 0;
    virtual void writeImage(unsigned char* data, float, float, zorGraphicObject::zorColorSpace space,
                            unsigned long colour, float width, float height, float x, float y,
                            unsigned short rotation, zorImageObject* image, _TrimCelltag* trim,
                            int transparentIndex, ColorMixType mix) = 0;
    virtual void writeMarker(zorGraphicObject::zorColorSpace space, unsigned long colour, unsigned char symbol,
                             _zorFloatPoint centre, float width, float height, long* usedColour) = 0;
    virtual void writeFullArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type,
                              _zorFloatPoint first, _zorFloatPoint second, _zorFloatPoint centre, float multiplier,
                              float width, long* usedColour, int* dashes, int dashCount) = 0;
    virtual void writePartialArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type,
                                 _zorFloatPoint first, _zorFloatPoint second, _zorFloatPoint centre, float start,
                                 float end, float multiplier, float width, long* usedColour, int* dashes,
                                 int dashCount) = 0;
    virtual void writeBezier(zorGraphicObject::zorColorSpace space, unsigned long colour, _zorFloatPoint p0,
                             _zorFloatPoint p1, _zorFloatPoint p2, _zorFloatPoint p3, int samples, float width,
                             LineType type, int* dashes, int dashCount, long* usedColour) = 0;
    virtual void writeFillet(unsigned long colour, _zorFloatPoint* points, int count, float width, LineType type,
                             int* dashes, int dashCount) = 0;
    virtual void writeBox(zorGraphicObject::zorColorSpace space, unsigned long colour, _zorFloatPoint corner,
                          _zorFloatPoint opposite, float width, LineType type, float xRound, float yRound,
                          bool rounded, long* usedColour, int* dashes, int dashCount) = 0;
    virtual void writeWaterMark(long, long) = 0;

    // ---- Fonts
    virtual bool setFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record) = 0;
    virtual float getTextWidth(char* text, int length) = 0;
    virtual float getTextHeight(char* text, int length) = 0;
    virtual bool setOutlineFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record) = 0;
    virtual bool setFont(char* fontFile) = 0;
    // Keeps the region (pixels) of the page image; non-zero on success.
    virtual long trimImage(int x, int y, int width, int height) = 0;
    virtual void writeFTBitmap(float x, float y, zorGraphicObject::zorColorSpace space, unsigned long colour,
                               FT_Bitmap_* bitmap) = 0;

    // ---- Services
    // Null changes nothing.
    void setOutputFilename(const char* name);
    const char* getOutputFilename() const;
    // Still owned by the back end.
    _zorImgDIB* getPageDIB() const { return pageDIB; }
    zorImgDecoder* getPageImgDecoder() const { return pageDecoder; }
    zorVisitor* getParentVisitor() const { return parentVisitor; }
    int getPageRotation() const { return pageRotation; }

protected:
    // Deletes the page bitmap.
    void dropPageDIB();

    int64_t pageWidth;
    int64_t pageHeight;
    int64_t pageResolution;
    int64_t outputResolution;
    int64_t pageNumber;
    zorIni* settings;
    zorImgDecoder* pageDecoder;
    _zorImgDIB* pageDIB;
    int32_t pageRotation;
    zorString* outputFilename;
    // Each back end keeps the visitor it draws for: a second back end (PDF
    // input makes its own) must not redirect the first one's font records.
    zorVisitor* parentVisitor;
};

#endif
