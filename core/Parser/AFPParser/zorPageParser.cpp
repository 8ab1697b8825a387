#include "zorPageParser.h"

zorPageParser::zorPageParser()
{
}

zorPageParser::~zorPageParser()
{
}

int zorPageParser::getType()
{
    return 13;
}
