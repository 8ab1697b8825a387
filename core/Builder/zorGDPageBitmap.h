// The GD page image as the image library's page bitmap, and the developer
// dump of a bitmap as a BMP file. Kept apart from the back end because the
// image library and the font library each name a colour-table record of
// their own.
#ifndef ZORGDPAGEBITMAP_H
#define ZORGDPAGEBITMAP_H

#include <vector>

typedef struct gdImageStruct* gdImagePtr;
struct _zorImgDIB;
class zorContainerObject;
class zorImageObject;

namespace zorGDPageBitmap {
// A new bitmap of the page: 24 bits R, G, B for a true-colour image, else
// 8 bits with a 256-entry table. Throws the text "Unable to allocate page
// bitmap data" when the pixels cannot be held, error 13 for a failure of
// the image library.
_zorImgDIB* fromImage(gdImagePtr image, long resolution);
// Writes a BMP file; nothing for a null path or bitmap or a file that does
// not open.
void saveAsBMP(const char* path, const _zorImgDIB* dib);

// Pixel rows ready to draw: byte aligned, top row first, 24 and 32 bits
// red, green, blue; table entries are 4 bytes (blue, green, red, 0).
struct Picture {
    int width = 0;
    int height = 0;
    int bits = 0;
    int colours = 0;
    const unsigned char* table = nullptr;
    const unsigned char* rows = nullptr;
    unsigned long length = 0;
    // Rows decoded for the drawing, when the output image is compressed.
    std::vector<unsigned char> decoded;
};
// The back end's handle slot and the rotation (whole degrees) of image
// objects and containers, for drawers that cannot see their records.
void* handleOf(zorImageObject* image);
void* handleOf(zorContainerObject* container);
void setHandleOf(zorImageObject* image, void* handle);
void setHandleOf(zorContainerObject* container, void* handle);
int rotationOf(zorImageObject* image);
int rotationOf(zorContainerObject* container);
// The output image of an image object; false when it has none.
bool pictureOf(zorImageObject* image, Picture* out);
// A container's output image with its rows (or its encoded picture) in
// data; false without either. Throws error 13 when it does not decode.
bool pictureOf(zorContainerObject* container, const unsigned char* data, Picture* out);
// The rows of a bitmap; false without header or pixels.
bool pictureOf(const _zorImgDIB* dib, Picture* out);
} // namespace zorGDPageBitmap

#endif
