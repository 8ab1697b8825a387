#include "zorAEGParser.h"

zorAEGParser::zorAEGParser()
{
}

zorAEGParser::~zorAEGParser()
{
}
