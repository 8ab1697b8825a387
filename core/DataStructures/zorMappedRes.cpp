#include "zorMappedRes.h"

#include <cstring>

#include "zorMapCodedFont.h"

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
    if (mcf == mapCodedFont)
        return;
    delete mapCodedFont;
    mapCodedFont = mcf;
}

void zorMappedRes::setCodePageName(const char* name)
{
    delete[] codePageName;
    codePageName = nullptr;
    if (name) {
        size_t n = strlen(name);
        codePageName = new char[n + 1];
        memcpy(codePageName, name, n + 1);
    }
}
