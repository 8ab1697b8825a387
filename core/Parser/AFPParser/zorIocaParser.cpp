#include "zorIocaParser.h"

zorIocaParser::zorIocaParser()
{
}

zorIocaParser::~zorIocaParser()
{
}
