#include "zorMMDDataParser.h"

zorMMDDataParser::zorMMDDataParser()
{
}

zorMMDDataParser::~zorMMDDataParser()
{
}

void* zorMMDDataParser::open()
{
    return nullptr;
}

int zorMMDDataParser::getType()
{
    return 41;
}
