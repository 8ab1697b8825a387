// zorImgTransformer: geometry of a bitmap: flips in place, crops into a new
// bitmap, mixes a colour into an image where a mask is 0; resizes and
// rotates through the imaging kit, which gets the bitmap as a bare DIB block
// (and so sees it upside down) and gives its rows back one for one.
#ifndef ZORIMGTRANSFORMER_H
#define ZORIMGTRANSFORMER_H

#include "zorImgRecords.h"

class CxImage;

// Overflow methods of the kit's general resampler.
typedef int ZORIM_OFM;

class zorImgTransformer {
public:
    // By the byte of parameter 30: 0 nothing, 1 vertical, 2 horizontal, 3
    // vertical then horizontal, 4 the other way round; -1 no bitmap, -2 an
    // unknown value, -3 a depth without a rule.
    int flip(_zorImgDIB* dib, zorImgParamValue* params);
    int flipVertical(_zorImgDIB* dib);
    int flipHorizontal(_zorImgDIB* dib);
    // Corners inclusive, in any order, cut to the image; a new bitmap of 1,
    // 8 or 24 bits (message 58 for another depth), 1-bit widths raised to
    // a multiple of 8. Null for no bitmap or an empty one.
    _zorImgDIB* crop(_zorImgDIB* dib, long x1, long y1, long x2, long y2);
    // Where mask has index 0 the image takes colour (packed red first);
    // message 59 for an image depth other than 1, 8, 24.
    void transparentMix(_zorImgDIB* image, _zorImgDIB* mask, unsigned long colour);
    // A new bitmap of the kit image, kit row i as stored row i.
    _zorImgDIB* createDIBImage(CxImage* image);
    // A new bitmap of the new size; null for no bitmap or a size not above
    // 0; message 11 when the kit fails. 32-bit bitmaps come back as 24.
    _zorImgDIB* resize(char* name, _zorImgDIB* dib, int width, int height, ZORIMG_IPM filter, ZORIM_OFM overflow);
    // Filter 0: 90, 180, 270 by the kit's right-angle turns, other angles
    // unchanged; any other filter turns by any angle keeping the size.
    // Message 41 when the kit fails.
    _zorImgDIB* rotate(_zorImgDIB* dib, int angle, ZORIMG_IPM filter);
};

#endif
