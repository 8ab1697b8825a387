#include "zorFormDefParser.h"

zorFormDefParser::zorFormDefParser()
    : offsetX(NOT_SET), offsetY(NOT_SET), xmUnits(0), xmSize(0), ymSize(0)
{
}

zorFormDefParser::~zorFormDefParser()
{
}
