// The PDF writing library's image placement arguments as the PDF engine
// fills them: placement flags, data kinds and the compression choice for
// raw samples.
#ifndef ZORPDFPLACEMENT_H
#define ZORPDFPLACEMENT_H

namespace zorPDFPlacement {

// Placement flags (a bit mask).
const int PLACE_SAVE_RESTORE = 1; // inside q/Q
const int PLACE_STENCIL = 2;      // one 1-bit component paints in the fill colour
const int PLACE_INVERT = 4;       // inverted decode array
const int PLACE_MULTIPLY = 8;     // colour planes combined by Multiply

// Data kinds.
const int DATA_JPEG = 0;
const int DATA_G4 = 1;
const int DATA_G3_1D = 2;
const int DATA_RAW = 6;
const int DATA_G3_2D = 7;
const int DATA_LZW = 8;
const int DATA_FLATE = 9;

// Compression choice for raw samples: the library's own, or Flate.
const int COMPRESS_LIBRARY_CHOICE = -1;
const int COMPRESS_FLATE = 8;

} // namespace zorPDFPlacement

#endif
