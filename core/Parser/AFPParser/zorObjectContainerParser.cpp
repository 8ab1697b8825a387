#include "zorObjectContainerParser.h"

zorObjectContainerParser::zorObjectContainerParser()
{
}

zorObjectContainerParser::~zorObjectContainerParser()
{
}
