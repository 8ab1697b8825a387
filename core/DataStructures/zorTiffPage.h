// zorTiffPage: a page of a TIFF file (page type 3, media type 3).
#ifndef ZORTIFFPAGE_H
#define ZORTIFFPAGE_H

#include "zorMedia.h"
#include "zorPage.h"

class zorTiffPage : public zorPage, public zorMedia {
public:
    // Resolution unit of TIFF: 2 inch, 3 centimetre.
    enum { UNIT_INCH = 2, UNIT_CM = 3 };

    zorTiffPage() : zorTiffPage(0, 0, 0, 0, 0, 0, 0) {}
    zorTiffPage(int unit, unsigned short xRes, unsigned short yRes, int w, int h, int orientation,
                int pageNumber)
        : zorPage(PAGE_TIFF), zorMedia(MEDIA_TIFF), resolutionUnit(unit), xResolution(xRes),
          yResolution(yRes), tiffWidth(w), tiffHeight(h), orientation(orientation),
          pageNumber(pageNumber)
    {
    }
    int getType() override { return PAGE_TIFF; }
    // The page is one TIFF image: isInitialized, initializePage,
    // writeTiffObject (no object), writeWatermark, finalizePage.
    void write(zorVisitor* visitor) override;

    // The TIFF page's own size in pixels. It hides the container's size for
    // callers holding a zorTiffPage; through zorMedia the media size answers.
    void setWidth(int w) { tiffWidth = w; }
    void setHeight(int h) { tiffHeight = h; }
    int getWidth() const { return tiffWidth; }
    int getHeight() const { return tiffHeight; }
    int getResolutionUnit() const { return resolutionUnit; }
    unsigned short getResolutionX() const { return xResolution; }
    unsigned short getResolutionY() const { return yResolution; }
    int getOrientation() const { return orientation; }
    int getPageNumber() const { return pageNumber; }

private:
    int resolutionUnit;
    unsigned short xResolution;
    unsigned short yResolution;
    int tiffWidth;
    int tiffHeight;
    int orientation;
    int pageNumber;
};

#endif
