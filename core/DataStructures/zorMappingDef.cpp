#include "zorMappingDef.h"
#include "zorGlobalDSPool.h"

zorMappingDef::zorMappingDef()
{
    pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
}

zorMappingDef::~zorMappingDef()
{
    pmLogStream = nullptr;
}
