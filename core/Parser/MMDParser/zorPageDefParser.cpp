#include "zorPageDefParser.h"

zorPageDefParser::zorPageDefParser()
{
}

zorPageDefParser::~zorPageDefParser()
{
}
