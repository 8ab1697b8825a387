#include "zorMMDDataParser.h"

zorMMDDataParser::zorMMDDataParser() : activeMediumMap(nullptr) {}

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
