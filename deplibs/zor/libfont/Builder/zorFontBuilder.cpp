#include "zorFontBuilder.h"

#include "zorUtils.h"

zorFontBuilder::zorFontBuilder() : logStream(nullptr), quiet(false), opFontName(nullptr) {}

zorFontBuilder::~zorFontBuilder()
{
    delete[] opFontName;
}

void zorFontBuilder::setOPFontName(const char* name)
{
    opFontName = zorUtils::copyText(opFontName, name);
}
