#include "zorMMDMachineCodeDataParser.h"

zorMMDMachineCodeDataParser::zorMMDMachineCodeDataParser()
{
}

zorMMDMachineCodeDataParser::~zorMMDMachineCodeDataParser()
{
}
