// zorType1PFMBuilder: makes the records of a PFM file from the metrics of
// an AFP outline font, so that the PFB font made from it comes with metrics
// whose width table follows the code page of the document. Failures are
// E114; a failure leaves nothing built.
#ifndef ZORTYPE1PFMBUILDER_H
#define ZORTYPE1PFMBUILDER_H

#include "zorFontBuilder.h"
#include "zorType1PFMRecords.h"

class zorType1PFMBuilder : public zorFontBuilder {
public:
    zorType1PFMBuilder() {}
    ~zorType1PFMBuilder() override {}

    // A new zorType1PFMRepresentation, owned by the caller.
    zorRepresentation* build(zorRepresentation* input) override;
    // New records, or null for a null input.
    ZOR_FONT_PFM_Header* buildHeader(zorRepresentation* input);
    ZOR_FONT_PFM_ExtTextMetrics* buildExtTextMetrics(zorRepresentation* input);
    tagZOR_FONT_PFM_PSInfo* buildPSInfo(zorRepresentation* input);
    // Stores a new array (new[]) of the widths of the used code points
    // through widths and returns its entry count; -1 for a null input.
    int buildWidthArray(zorRepresentation* input, short** widths);
};

#endif
