#include "zorResGroupParser.h"

zorResGroupParser::zorResGroupParser()
{
}

zorResGroupParser::~zorResGroupParser()
{
}
