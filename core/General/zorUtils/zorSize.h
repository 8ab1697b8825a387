// tagSIZE: a width and a height, each a signed 64-bit value. Used for image,
// cell, media and trim sizes (pixels or object units, as each user says).
#ifndef ZORSIZE_H
#define ZORSIZE_H

#include <cstdint>

struct tagSIZE {
    int64_t cx; // width
    int64_t cy; // height
};

// A paper size in inches, single precision.
struct zorPaperSize {
    float width;
    float height;
};

#endif
