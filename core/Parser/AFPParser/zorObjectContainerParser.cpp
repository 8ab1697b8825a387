#include "zorObjectContainerParser.h"

#include "zorSFIBlock.h"

zorObjectContainerParser::zorObjectContainerParser()
{
}

zorObjectContainerParser::~zorObjectContainerParser()
{
}

zorResObjectContainer* zorObjectContainerParser::parse(ResLocation location, zorStructuredField* begin)
{
    setResLocation(location);
    if (begin != nullptr) {
        currentField = begin;
        skipUnsupportedObject(begin->getSFTypeID());
    }
    return nullptr;
}
