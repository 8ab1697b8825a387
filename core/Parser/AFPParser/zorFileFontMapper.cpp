#include "zorFileFontMapper.h"

#include <cstring>

#include "zorGlobalDSPool.h"
#include "zorMappingDef.h"

zorFileFontMapper::zorFileFontMapper()
{
    pmMappingDef = zorGlobalDSPool::getSingleton()->getMappingDef();
}

zorFileFontMapper::~zorFileFontMapper()
{
    pmMappingDef = nullptr;
}

bool zorFileFontMapper::isOpen() const
{
    return pmMappingDef && pmMappingDef->isOpen();
}

FOCA_CODEPAGEMAP* zorFileFontMapper::getCodePage(const char* name, bool withDefault)
{
    if (!isOpen() || !name)
        return nullptr;
    return pmMappingDef->getCodePage(name, withDefault);
}

void zorFileFontMapper::getCodePageName(const char* codedFont, char* destination, bool withDefault)
{
    if (!isOpen() || !destination)
        return;
    FOCA_CODEDFONTMAP* e = pmMappingDef->getCodedFont(codedFont, withDefault);
    if (!e) {
        destination[0] = 0;
        return;
    }
    std::strncpy(destination, e->codePageName, 8);
    destination[8] = 0;
}
