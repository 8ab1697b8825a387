#include "zorResGroupParser.h"

zorResGroupParser::zorResGroupParser() : resObjectType(0)
{
}

zorResGroupParser::~zorResGroupParser()
{
}
