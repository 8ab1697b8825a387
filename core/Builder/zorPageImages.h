// Page images: a rendered page or a region of it as an image object, as
// the raster engines hand them to the composite visitors.
#ifndef ZORPAGEIMAGES_H
#define ZORPAGEIMAGES_H

#include <cstdint>

class zorImageObject;

namespace zorPageImages {
// The packed DIB (new[], taken over) as an image object named "R%07d" by
// number: its units are resolution pixels an inch, black is zero, and it
// scales to fill its area (mapping 0x60). Null when it cannot be made.
zorImageObject* newPageImage(unsigned char* dib, uint64_t length, int number, int resolution);
// The image's units become r pixels an inch (units of ten inches).
void setPageImageUnits(zorImageObject* image, int r);
} // namespace zorPageImages

#endif
