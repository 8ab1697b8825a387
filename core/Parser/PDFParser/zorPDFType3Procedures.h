// A Type 3 font of PDF input read whole, so that PDF output can write it as
// a Type 3 font of its own procedures rather than of the glyph images they
// paint.
#ifndef ZORPDFTYPE3PROCEDURES_H
#define ZORPDFTYPE3PROCEDURES_H

#include <memory>
#include <string>

#include "zorType3FontRepresentation.h"

class Dict;
class GfxFont;
class XRef;

// What reading a font whole may take: the depth of nested objects, the
// objects its resources reach, and the bytes of its procedures and objects.
struct zorType3Bounds {
    int depth = 32;
    size_t objects = 4096;
    size_t bytes = 32u << 20;
};

// The font's procedures, matrix, box, widths, encoding and resources, the
// objects its resources reach copied one by one (decrypted, where the input
// is encrypted); null where it cannot be taken over (why in *reason): no
// procedure, a matrix that turns advances backwards, a negative width, a
// stream encrypted by a crypt filter of its own, or more than the bounds
// allow. A font without resources of its own whose procedures name any
// takes those of the page, as its procedures do.
std::shared_ptr<const zorType3Procedures> zorReadType3Procedures(XRef* xref, GfxFont* font, Dict* fontDict,
                                                                 Dict* pageResources, std::string* reason,
                                                                 const zorType3Bounds& bounds = zorType3Bounds());

// The bytes a font read whole holds (0 for none).
size_t zorType3BytesOf(const zorType3Procedures* procedures);

#endif
