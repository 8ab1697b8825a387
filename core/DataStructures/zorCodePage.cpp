#include "zorCodePage.h"
#include "zorUtils.h"

#include <cstring>

zorCodePage::zorCodePage() : mapFileName(nullptr), mapFileLocation(MAP_PAGEDEF_DEFAULT), encoding(nullptr)
{
    setType(RES_CODEPAGE);
}

zorCodePage::~zorCodePage()
{
    delete[] mapFileName;
    delete[] encoding;
}

void zorCodePage::setMapFileName(const char* name) { mapFileName = zorUtils::copyText(mapFileName, name); }
void zorCodePage::setEncoding(const char* text) { encoding = zorUtils::copyText(encoding, text); }
