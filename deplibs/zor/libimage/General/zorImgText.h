// Owned texts of the image library's objects, held as zorString.
#ifndef ZORIMGTEXT_H
#define ZORIMGTEXT_H

#include "zorString.h"

// Replaces owned with a copy of text; null clears it. The copy is made
// before the old text goes, so text may point into it.
inline void zorImgSetText(zorString*& owned, const char* text)
{
    zorString* copy = text != nullptr ? new zorString(text) : nullptr;
    delete owned;
    owned = copy;
}

// The text, or null.
inline const char* zorImgTextOf(const zorString* s)
{
    return s != nullptr ? s->getValue() : nullptr;
}

#endif
