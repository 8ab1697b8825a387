#include "zorGlobalZFM.h"

zorGlobalZFM::zorGlobalZFM()
{
}

zorGlobalZFM::~zorGlobalZFM()
{
}
