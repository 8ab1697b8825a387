#include "zorMapCodedFont.h"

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

zorMapCodedFont::zorMapCodedFont() : gcsgid(nullptr), cpgid(nullptr), fontHeight(0)
{
}

zorMapCodedFont::~zorMapCodedFont()
{
    delete[] gcsgid;
    delete[] cpgid;
}

void zorMapCodedFont::setGCSGID(const char* text) { gcsgid = copyText(gcsgid, text); }
void zorMapCodedFont::setCPGID(const char* text) { cpgid = copyText(cpgid, text); }
