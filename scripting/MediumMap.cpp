// vmr::MediumMap: the medium map applied to a page, as a script reads it:
// name, medium size, resolution, duplex and N-up controls, and its form
// definition. The form definition owns it; scripts get it from the page.
#include <cmath>

#include "zorMediumMap.h"
#include "vmrsfState.h"
#include "vmrsfFrame.h"

namespace {

const unsigned reads = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(4) | VMRSF_IN(14);

zorMediumMap* mediumMap(vmrsfCall& call)
{
    auto* r = static_cast<zorRes*>(call.argObject(0, "THIS", ZOR_LIVE_RESOURCE));
    if (r == nullptr)
        return nullptr;
    if (auto* m = dynamic_cast<zorMediumMap*>(r))
        return m;
    call.refuse("THIS", "is not a blessed SV reference");
    return nullptr;
}

// An extent in medium units, in the script's unit at the axis's own
// resolution, cut to whole units and to 16 bits.
int extent(vmrsfCall& call, unsigned short units, unsigned short resolution)
{
    double value = _vmrsf_convertUnitBase(VMRSF_UNIT_PIXEL, resolution, vmrsf_getUnitBase(), resolution, units);
    return call.unsignedInteger(static_cast<uint16_t>(static_cast<int64_t>(std::trunc(value))));
}

int getName(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    return m == nullptr ? call.undef() : call.text(m->getName());
}

int getWidth(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    return m == nullptr ? call.undef() : extent(call, m->getXmSize(), m->getResolution());
}

// The Y extent is in Y units: it is read at the Y resolution.
int getHeight(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    return m == nullptr ? call.undef() : extent(call, m->getYmSize(), m->getYResolution());
}

int getResolution(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    return m == nullptr ? call.undef() : call.unsignedInteger(m->getResolution());
}

int getDuplexControl(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    return m == nullptr ? call.undef() : call.unsignedInteger(m->getDuplexControl());
}

int getNupControl(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    return m == nullptr ? call.undef() : call.unsignedInteger(m->getNupControl());
}

int getFormdefName(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    return m == nullptr ? call.undef() : call.text(m->getFormdefName());
}

int getFormdefFilename(vmrsfCall& call)
{
    zorMediumMap* m = mediumMap(call);
    if (m == nullptr)
        return call.undef();
    return call.text(m->getParent() != nullptr ? m->getParent()->getFileName() : nullptr);
}

} // namespace

const vmrsfMethod vmrsfMediumMapMethods[] = {
    {"getName", "Usage: vmr::MediumMap::getName(THIS)", 1, 1, reads, "MediumMap->getName", getName},
    {"getWidth", "Usage: vmr::MediumMap::getWidth(THIS)", 1, 1, reads, "MediumMap->getWidth", getWidth},
    {"getHeight", "Usage: vmr::MediumMap::getHeight(THIS)", 1, 1, reads, "MediumMap->getHeight", getHeight},
    {"getResolution", "Usage: vmr::MediumMap::getResolution(THIS)", 1, 1, reads, "MediumMap->getResolution",
     getResolution},
    {"getDuplexControl", "Usage: vmr::MediumMap::getDuplexControl(THIS)", 1, 1, reads, "MediumMap->getDuplexControl",
     getDuplexControl},
    {"getNupControl", "Usage: vmr::MediumMap::getNupControl(THIS)", 1, 1, reads, "MediumMap->getNupControl",
     getNupControl},
    {"getFormdefName", "Usage: vmr::MediumMap::getFormdefName(THIS)", 1, 1, reads, "MediumMap->getFormdefName",
     getFormdefName},
    {"getFormdefFilename", "Usage: vmr::MediumMap::getFormdefFilename(THIS)", 1, 1,
     VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14), "MediumMap->getFormdefFilename", getFormdefFilename},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
