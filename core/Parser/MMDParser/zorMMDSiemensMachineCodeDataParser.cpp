#include "zorMMDSiemensMachineCodeDataParser.h"

zorMMDSiemensMachineCodeDataParser::zorMMDSiemensMachineCodeDataParser()
{
}

zorMMDSiemensMachineCodeDataParser::~zorMMDSiemensMachineCodeDataParser()
{
}
