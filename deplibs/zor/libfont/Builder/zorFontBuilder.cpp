#include "zorFontBuilder.h"

#include "zorException.h"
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

void zorFontBuilder::failFontSet(const char* charSetName, const char* reason)
{
    throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR, zorException::SEVERITY_ERROR, true,
                           charSetName != nullptr ? charSetName : "(null)", reason);
}
