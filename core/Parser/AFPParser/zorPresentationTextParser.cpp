#include "zorPresentationTextParser.h"

#include "zorSFIBlock.h"

zorPresentationTextParser::zorPresentationTextParser() : lastAbsolutePosition{0, 0}
{
}

zorPresentationTextParser::~zorPresentationTextParser()
{
}

int zorPresentationTextParser::getType()
{
    return 9;
}

void zorPresentationTextParser::readPtocaText(zorStructuredField* begin, zorPtocaMedia*, textCondition*)
{
    if (begin == nullptr)
        return;
    currentField = begin;
    skipUnsupportedObject(begin->getSFTypeID());
}
