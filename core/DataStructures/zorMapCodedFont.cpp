#include "zorMapCodedFont.h"
#include "zorUtils.h"

#include <cstring>

zorMapCodedFont::zorMapCodedFont() : gcsgid(nullptr), cpgid(nullptr), fontHeight(0)
{
}

zorMapCodedFont::~zorMapCodedFont()
{
    delete[] gcsgid;
    delete[] cpgid;
}

void zorMapCodedFont::setGCSGID(const char* text) { gcsgid = zorUtils::copyText(gcsgid, text); }
void zorMapCodedFont::setCPGID(const char* text) { cpgid = zorUtils::copyText(cpgid, text); }
