#include "zorCodePage.h"

#include <cstring>

namespace {

char* copyText(char* old, const char* text)
{
    delete[] old;
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    char* t = new char[n + 1];
    memcpy(t, text, n + 1);
    return t;
}

} // namespace

zorCodePage::zorCodePage() : mapFileName(nullptr), mapFileLocation(MAP_PAGEDEF_DEFAULT), encoding(nullptr)
{
    setType(RES_CODEPAGE);
}

zorCodePage::~zorCodePage()
{
    delete[] mapFileName;
    delete[] encoding;
}

void zorCodePage::setMapFileName(const char* name) { mapFileName = copyText(mapFileName, name); }
void zorCodePage::setEncoding(const char* text) { encoding = copyText(encoding, text); }
