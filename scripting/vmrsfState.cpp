#include "vmrsfState.h"

namespace {
// Scripts work in pixels until a unit is chosen.
int unitBase = VMRSF_UNIT_PIXEL;
}  // namespace

void vmrsf_setUnitBase(int unit)
{
    unitBase = unit;
}

int vmrsf_getUnitBase()
{
    return unitBase;
}

const char* vmrsf_getVersion()
{
    return "2.2";
}
