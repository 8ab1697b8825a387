/*
 * Owns one CID data object, null until set and deleted with the representation; the setter leaves
 * the exchange to takeOver.
 */
#include "zorAFPFontRepresentation.h"

#include "zorAFPCIDFontData.h"
#include "zorUtils.h"

zorAFPFontRepresentation::zorAFPFontRepresentation() : cidFontData(nullptr) {}

zorAFPFontRepresentation::~zorAFPFontRepresentation()
{
    delete cidFontData;
}

void zorAFPFontRepresentation::setCIDFontData(zorAFPCIDFontData* d)
{
    zorUtils::takeOver(cidFontData, d);
}
