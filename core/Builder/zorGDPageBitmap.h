// The GD page image as the image library's page bitmap, and the developer
// dump of a bitmap as a BMP file. Kept apart from the back end because the
// image library and the font library each name a colour-table record of
// their own.
#ifndef ZORGDPAGEBITMAP_H
#define ZORGDPAGEBITMAP_H

typedef struct gdImageStruct* gdImagePtr;
struct _zorImgDIB;

namespace zorGDPageBitmap {
// A new bitmap of the page: 24 bits R, G, B for a true-colour image, else
// 8 bits with a 256-entry table. Throws the text "Unable to allocate page
// bitmap data" when the pixels cannot be held, error 13 for a failure of
// the image library.
_zorImgDIB* fromImage(gdImagePtr image, long resolution);
// Writes a BMP file; nothing for a null path or bitmap or a file that does
// not open.
void saveAsBMP(const char* path, const _zorImgDIB* dib);
} // namespace zorGDPageBitmap

#endif
