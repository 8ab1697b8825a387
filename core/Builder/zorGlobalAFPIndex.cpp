#include "zorGlobalAFPIndex.h"

zorGlobalAFPIndex::zorGlobalAFPIndex()
{
}

zorGlobalAFPIndex::~zorGlobalAFPIndex()
{
}
