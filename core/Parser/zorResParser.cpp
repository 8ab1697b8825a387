#include "zorResParser.h"

zorResParser::zorResParser()
{
}

zorResParser::~zorResParser()
{
}

zorRes* zorResParser::parse(const char*, ResLocation, const char*)
{
    return nullptr;
}
