// vmr::Resource: name, file and type of any resource (fonts, code pages,
// page segments, overlays, medium maps). Nothing blesses into this package;
// scripts call its subs with another package's resource object.
#include "zorRes.h"
#include "vmrsfFrame.h"

namespace {

// Allowed only in initializePage, velmora and writeText to finalizePage.
const unsigned pageTime = 0x7fffu & ~(VMRSF_IN(4) | VMRSF_IN(5) | VMRSF_IN(7) | VMRSF_IN(8) | VMRSF_IN(9) |
                                      VMRSF_IN(10) | VMRSF_IN(11) | VMRSF_IN(12));

zorRes* resource(vmrsfCall& call)
{
    return static_cast<zorRes*>(call.argObject(0, "THIS", ZOR_LIVE_RESOURCE));
}

int getName(vmrsfCall& call)
{
    zorRes* r = resource(call);
    return r == nullptr ? call.undef() : call.text(r->getName());
}

int getFilename(vmrsfCall& call)
{
    zorRes* r = resource(call);
    return r == nullptr ? call.undef() : call.text(r->getFileName());
}

int getType(vmrsfCall& call)
{
    zorRes* r = resource(call);
    return r == nullptr ? call.undef() : call.integer(r->getType());
}

} // namespace

const vmrsfMethod vmrsfResourceMethods[] = {
    {"getName", "Usage: vmr::Resource::getName(THIS)", 1, 1, pageTime, "Resource->getName", getName},
    {"getFilename", "Usage: vmr::Resource::getFilename(THIS)", 1, 1, VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14),
     "Resource->getFilename", getFilename},
    {"getType", "Usage: vmr::Resource::getType(THIS)", 1, 1, pageTime, "Resource->getType", getType},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
