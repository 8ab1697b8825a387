#include "zorGocaParser.h"

zorGocaParser::zorGocaParser()
{
}

zorGocaParser::~zorGocaParser()
{
}
