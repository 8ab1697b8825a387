#include "zorFormDefParser.h"

zorFormDefParser::zorFormDefParser()
{
}

zorFormDefParser::~zorFormDefParser()
{
}
