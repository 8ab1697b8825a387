#include "zorCodePageParser.h"

zorCodePageParser::zorCodePageParser()
{
}

zorCodePageParser::~zorCodePageParser()
{
}
