// zorAFPFontRepresentation and zorPDFFontRepresentation: the representations
// of an AFP font (kind 0) and of a font taken from PDF input (kind 9). First
// shape: the kind; the font resource keeps the attribute values the kind
// gives it access to.
#ifndef ZORAFPFONTREPRESENTATION_H
#define ZORAFPFONTREPRESENTATION_H

#include "zorIPSFontRepresentation.h"

class zorAFPFontRepresentation : public zorIPSFontRepresentation {
public:
    zorAFPFontRepresentation() : zorIPSFontRepresentation(0) {}
};

class zorPDFFontRepresentation : public zorIPSFontRepresentation {
public:
    zorPDFFontRepresentation() : zorIPSFontRepresentation(9) {}
};

#endif
