// What the font library needs of an output's drawing layer: an image it can
// own without knowing the drawing library, and a maker that turns packed
// device-independent-bitmap rows into one. The raster output's drawing layer
// implements the maker, so the font library stays below it.
#ifndef ZORIMAGEHANDLE_H
#define ZORIMAGEHANDLE_H

// A colour table entry (_zorRGBQuad) is the image library's, in the byte
// order of a device-independent bitmap.
#include "zorImgRecords.h"

// An image of the drawing layer; deleted through this base.
class zorImageHandle {
public:
    virtual ~zorImageHandle() {}
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
};

class zorImageMaker {
public:
    virtual ~zorImageMaker() {}
    // A new image of width x height pels from rows (top row first, each row
    // padded to four bytes; size bytes in all). bitsPerPixel 1, 4, 8, 24 or
    // 32; for 1 bit the most significant bit is the leftmost pel and a set
    // bit takes colour-table entry 1. transparentIndex -1: none given, and a
    // 1-bit image then makes a pure white table entry transparent. The pels
    // are copied. Null for null rows; a text is thrown when the image
    // cannot be made.
    virtual zorImageHandle* createImageHandle(int width, int height, int bitsPerPixel, int colours,
                                              _zorRGBQuad* colourTable, unsigned char* rows,
                                              unsigned long size, int transparentIndex,
                                              bool trueColour) = 0;
};

#endif
