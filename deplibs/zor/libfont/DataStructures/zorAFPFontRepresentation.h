// zorAFPFontRepresentation: an AFP font character set as the font library's
// AFP character set parser reads it: the FOCA attributes of
// zorIPSFontRepresentation and, for a double-byte CID-keyed outline font,
// the font's CID data. A coded font holds an empty one until its character
// set is read.
#ifndef ZORAFPFONTREPRESENTATION_H
#define ZORAFPFONTREPRESENTATION_H

#include "zorIPSFontRepresentation.h"

class zorAFPCIDFontData;

class zorAFPFontRepresentation : public zorIPSFontRepresentation {
public:
    zorAFPFontRepresentation();
    ~zorAFPFontRepresentation() override;
    ZOR_REP_TYPE getType() override { return ZOR_REP_AFP; }

    // Owned; null for a single-byte font. The old data are deleted.
    void setCIDFontData(zorAFPCIDFontData* d);
    zorAFPCIDFontData* getCIDFontData() const { return cidFontData; }

private:
    zorAFPCIDFontData* cidFontData;
};

#endif
