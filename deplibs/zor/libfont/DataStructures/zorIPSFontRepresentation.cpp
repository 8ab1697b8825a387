#include "zorIPSFontRepresentation.h"

#include <cstring>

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
    delete[] afpTypeFaceName;
    afpTypeFaceName = nullptr;
    if (name) {
        size_t n = strlen(name);
        afpTypeFaceName = new char[n + 1];
        memcpy(afpTypeFaceName, name, n + 1);
    }
}
