#include "zorResGroupParser.h"

zorResGroupParser::zorResGroupParser() : resObjectType(0), foca(false)
{
}

zorResGroupParser::~zorResGroupParser()
{
}
