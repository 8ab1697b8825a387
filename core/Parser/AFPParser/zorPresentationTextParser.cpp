#include "zorPresentationTextParser.h"

zorPresentationTextParser::zorPresentationTextParser()
{
}

zorPresentationTextParser::~zorPresentationTextParser()
{
}

int zorPresentationTextParser::getType()
{
    return 9;
}
