#include "zorMappedRes.h"

#include <cstring>

#include "zorMapCodedFont.h"
#include "zorUtils.h"

zorMappedRes::zorMappedRes()
    : fgidFont(false), mapCodedFont(nullptr), mappedCodePage(nullptr), codePageName(nullptr)
{
}

zorMappedRes::~zorMappedRes()
{
    delete mapCodedFont;
    delete[] codePageName;
    mappedCodePage = nullptr;
}

void zorMappedRes::setMapCodedFont(zorMapCodedFont* mcf)
{
    zorUtils::takeOver(mapCodedFont, mcf);
}

void zorMappedRes::setCodePageName(const char* name)
{
    codePageName = zorUtils::copyText(codePageName, name);
}
