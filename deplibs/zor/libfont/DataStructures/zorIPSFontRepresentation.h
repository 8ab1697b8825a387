// zorIPSFontRepresentation: the representation of a font of the intermediate
// model (an AFP font, character set or code page read into glyphs). First
// shape: the FOCA technology data the font logging reports.
#ifndef ZORIPSFONTREPRESENTATION_H
#define ZORIPSFONTREPRESENTATION_H

#include "zorFontRepresentation.h"

class zorIPSFontRepresentation : public zorFontRepresentation {
public:
    // FOCA pattern technology identifiers.
    enum { PATTECH_RASTER = 5, PATTECH_CID_OUTLINE = 30, PATTECH_OUTLINE = 31 };

    // kind: the representation kind (0 AFP font, 7 character set, 8 code page).
    explicit zorIPSFontRepresentation(int kind = 0);
    ~zorIPSFontRepresentation() override;

    int getType() override { return kind; }

    void setPatTechId(unsigned char id) { patTechId = id; }
    unsigned char getPatTechId() const { return patTechId; }
    // Copy; null clears. Null or empty when the font names none.
    void setAFPTypeFaceName(const char* name);
    char* getAFPTypeFaceName() const { return afpTypeFaceName; }
    void setOutlineFont(bool b) { outline = b; }
    bool isOutlineFont() const { return outline; }

private:
    int kind;
    unsigned char patTechId;
    char* afpTypeFaceName;
    bool outline;
};

#endif
