#include "zorFontMapper.h"

zorFontMapper::zorFontMapper()
{
}

zorFontMapper::~zorFontMapper()
{
}
