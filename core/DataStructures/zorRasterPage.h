// zorRasterPage: a page of raster input (sub-type 7, media type 8).
#ifndef ZORRASTERPAGE_H
#define ZORRASTERPAGE_H

#include "zorIPSPage.h"

class zorRasterPage : public zorIPSPage {
public:
    zorRasterPage() : zorRasterPage(0, 0, 0, 0, 0, 0) {}
    // Resolutions in pixels per inch, size in pixels; the container takes the
    // size and the X resolution.
    zorRasterPage(unsigned short xRes, unsigned short yRes, int w, int h, int orientation, int pageNumber)
        : zorIPSPage(SUB_RASTER, MEDIA_RASTER), xResolution(xRes), yResolution(yRes),
          orientation(orientation), pageNumber(pageNumber)
    {
        setSize(w, h);
        setResolution(xRes);
    }
    unsigned short getResolutionX() const { return xResolution; }
    unsigned short getResolutionY() const { return yResolution; }
    int getOrientation() const { return orientation; }
    int getPageNumber() const { return pageNumber; }

private:
    unsigned short xResolution;
    unsigned short yResolution;
    int orientation;
    int pageNumber;
};

#endif
