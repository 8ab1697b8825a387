#include "zorIPSFontRepresentation.h"

#include <cstring>
#include "zorUtils.h"

zorIPSFontRepresentation::zorIPSFontRepresentation(int k)
    : kind(k), patTechId(0), afpTypeFaceName(nullptr), outline(false)
{
}

zorIPSFontRepresentation::~zorIPSFontRepresentation()
{
    delete[] afpTypeFaceName;
}

void zorIPSFontRepresentation::setAFPTypeFaceName(const char* name)
{
    afpTypeFaceName = zorUtils::copyText(afpTypeFaceName, name);
}
