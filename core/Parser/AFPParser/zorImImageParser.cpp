#include "zorImImageParser.h"

zorImImageParser::zorImImageParser()
{
}

zorImImageParser::~zorImImageParser()
{
}
