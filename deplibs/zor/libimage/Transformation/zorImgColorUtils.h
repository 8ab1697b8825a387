// zorImgColorUtils: black-and-white conversions of a bitmap by the imaging
// kit: a fixed threshold given in percent and the kit's adaptive threshold.
#ifndef ZORIMGCOLORUTILS_H
#define ZORIMGCOLORUTILS_H

#include "zorImgRecords.h"

class zorImgColorUtils {
public:
    // A new 1-bit bitmap (the caller owns it), or null for no bitmap, a
    // percentage of 0 or above 100, or a kit failure (logged).
    _zorImgDIB* threshold(_zorImgDIB* dib, unsigned char percent);
    _zorImgDIB* adaptiveThreshold(_zorImgDIB* dib);
};

#endif
