/*
 * Owns one page definition and forwards lookups to it. Without a definition the lookups return
 * null and reset() does nothing. The first/next walk keeps no position here; it lives in the
 * definition, so all users of this resource share it.
 */
#include "zorResPageDef.h"

#include "ResPageDefinition.h"
#include "zorUtils.h"

zorResPageDef::zorResPageDef() : definition(nullptr) {}

zorResPageDef::~zorResPageDef() { delete definition; }

void zorResPageDef::setResPageDefinition(zor::afp::ResPageDefinition* d)
{
    zorUtils::takeOver(definition, d);
}

zor::afp::DataMap* zorResPageDef::getDataMap(const char* name)
{
    // A null name is answered here and does not reach the definition.
    return definition && name ? definition->getDataMap(name) : nullptr;
}

zor::afp::ConditionalProcessingControl* zorResPageDef::getConditionalProcessingControl(unsigned short id)
{
    return definition ? definition->getConditionalProcessingControl(id) : nullptr;
}

zor::afp::DataMap* zorResPageDef::getFirstDataMap()
{
    return definition ? definition->getFirstDataMap() : nullptr;
}

zor::afp::DataMap* zorResPageDef::getNextDataMap()
{
    return definition ? definition->getNextDataMap() : nullptr;
}

void zorResPageDef::reset()
{
    if (definition)
        definition->resetCCP();
}
