// zorGDImplementor: the raster output's drawing layer over the GD graphics
// library. First shape: images made from packed device-independent-bitmap
// rows, as the font library's glyph strips need them.
#ifndef ZORGDIMPLEMENTOR_H
#define ZORGDIMPLEMENTOR_H

#include "zorImageHandle.h"

typedef struct gdImageStruct* gdImagePtr;

// A GD image; destroyed with the handle.
class zorGDImageHandle : public zorImageHandle {
public:
    explicit zorGDImageHandle(gdImagePtr image) : image(image) {}
    ~zorGDImageHandle() override;
    zorGDImageHandle(const zorGDImageHandle&) = delete;
    zorGDImageHandle& operator=(const zorGDImageHandle&) = delete;

    gdImagePtr getImage() const { return image; }
    int getWidth() const override;
    int getHeight() const override;

private:
    gdImagePtr image;
};

class zorGDImplementor : public zorImageMaker {
public:
    // Rows are top row first, each padded to four bytes; pels beyond size
    // bytes take colour 0. A palette image (trueColour false) of 24 or 32
    // bits keeps at most 256 colours, the nearest one standing in for the
    // rest. Throws "Unable to create GD image with color table." when GD
    // cannot make an image of that size.
    zorImageHandle* createImageHandle(int width, int height, int bitsPerPixel, int colours,
                                      _zorRGBQuad* colourTable, unsigned char* rows, unsigned long size,
                                      int transparentIndex, bool trueColour) override;
};

#endif
