#include "zorFileFontMapper.h"
#include "zorGlobalDSPool.h"

zorFileFontMapper::zorFileFontMapper()
{
    pmMappingDef = zorGlobalDSPool::getSingleton()->getMappingDef();
}

zorFileFontMapper::~zorFileFontMapper()
{
    pmMappingDef = nullptr;
}
