#include "zorCodedFontParser.h"

zorCodedFontParser::zorCodedFontParser()
{
}

zorCodedFontParser::~zorCodedFontParser()
{
}
