#include "zorArrayFontMapper.h"

zorArrayFontMapper::zorArrayFontMapper()
{
}

zorArrayFontMapper::~zorArrayFontMapper()
{
}
