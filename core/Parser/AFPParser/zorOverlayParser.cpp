#include "zorOverlayParser.h"

zorOverlayParser::zorOverlayParser()
{
}

zorOverlayParser::~zorOverlayParser()
{
}
