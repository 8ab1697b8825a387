#include "zorCharSetParser.h"

zorCharSetParser::zorCharSetParser()
{
}

zorCharSetParser::~zorCharSetParser()
{
}
