#include "ResPageDefinition.h"

#include <strings.h>

namespace zor {
namespace afp {

DataMap::DataMap(const char* aName) : name(aName ? aName : "") {}
DataMap::~DataMap() {}

ConditionalProcessingControl::ConditionalProcessingControl(unsigned short anId)
    : id(anId), triggered(false)
{
}
ConditionalProcessingControl::~ConditionalProcessingControl() {}

ResPageDefinition::ResPageDefinition() : cursor(0), walking(false) {}
ResPageDefinition::~ResPageDefinition() {}

void ResPageDefinition::addDataMap(DataMap* map)
{
    if (map)
        dataMaps.emplace_back(map);
}

void ResPageDefinition::addConditionalProcessingControl(ConditionalProcessingControl* control)
{
    if (control)
        controls.emplace_back(control);
}

DataMap* ResPageDefinition::getDataMap(const char* name)
{
    if (!name)
        return nullptr;
    for (auto& map : dataMaps)
        if (strcasecmp(map->getName(), name) == 0)
            return map.get();
    return nullptr;
}

ConditionalProcessingControl* ResPageDefinition::getConditionalProcessingControl(unsigned short id)
{
    for (auto& control : controls)
        if (control->getId() == id)
            return control.get();
    return nullptr;
}

DataMap* ResPageDefinition::getFirstDataMap()
{
    cursor = 0;
    walking = true;
    return getNextDataMap();
}

DataMap* ResPageDefinition::getNextDataMap()
{
    if (!walking) {
        cursor = 0;
        walking = true;
    }
    if (cursor >= dataMaps.size()) {
        walking = false;
        return nullptr;
    }
    return dataMaps[cursor++].get();
}

void ResPageDefinition::resetCCP()
{
    for (auto& control : controls)
        control->reset();
}

} // namespace afp
} // namespace zor
