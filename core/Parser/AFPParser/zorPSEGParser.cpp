#include "zorPSEGParser.h"

zorPSEGParser::zorPSEGParser()
{
}

zorPSEGParser::~zorPSEGParser()
{
}
