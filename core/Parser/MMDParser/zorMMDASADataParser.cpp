#include "zorMMDASADataParser.h"

zorMMDASADataParser::zorMMDASADataParser()
{
}

zorMMDASADataParser::~zorMMDASADataParser()
{
}
