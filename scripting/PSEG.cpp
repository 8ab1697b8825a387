// vmr::PSEG: the page segments a page or an overlay includes: name, file,
// the position of the inclusion the walk reached last, and the images and
// vectors the segment holds. Scripts get them from the page and overlay
// walks; the resource pool owns them.
#include <cmath>

#include "zorResPSEG.h"
#include "vmrsfState.h"
#include "vmrsfFrame.h"

namespace {

const unsigned positions = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(4) | VMRSF_IN(14);

zorResPSEG* segment(vmrsfCall& call)
{
    auto* r = static_cast<zorRes*>(call.argObject(0, "THIS", ZOR_LIVE_RESOURCE));
    if (r == nullptr)
        return nullptr;
    if (auto* s = dynamic_cast<zorResPSEG*>(r))
        return s;
    call.refuse("THIS", "is not a blessed SV reference");
    return nullptr;
}

int getName(vmrsfCall& call)
{
    zorResPSEG* s = segment(call);
    return s == nullptr ? call.undef() : call.text(s->getName());
}

int getFilename(vmrsfCall& call)
{
    zorResPSEG* s = segment(call);
    return s == nullptr ? call.undef() : call.text(s->getFileName());
}

// The position as stored (in the includer's units, whole units), in the
// script's unit at the includer's resolution, cut to whole units. The stored
// value is read whole: positions beyond 16 bits are not folded.
int position(vmrsfCall& call, bool x)
{
    zorResPSEG* s = segment(call);
    if (s == nullptr)
        return call.undef();
    _zorFloatPoint p = s->getIncludePos();
    double units = std::trunc(static_cast<double>(x ? p.x : p.y));
    unsigned short r = s->getContainerResolution();
    return call.integer(static_cast<int64_t>(
        std::trunc(_vmrsf_convertUnitBase(VMRSF_UNIT_PIXEL, r, vmrsf_getUnitBase(), r, units))));
}

int getIncludedXPosition(vmrsfCall& call)
{
    return position(call, true);
}

int getIncludedYPosition(vmrsfCall& call)
{
    return position(call, false);
}

template <zorGraphicObject* (zorResPSEG::*walk)()> int walkTo(vmrsfCall& call, const char* className)
{
    zorResPSEG* s = segment(call);
    return s == nullptr ? call.undef() : call.object((s->*walk)(), className);
}

int getFirstImage(vmrsfCall& call)
{
    return walkTo<&zorResPSEG::getFirstImage>(call, "vmr::Image");
}

int getNextImage(vmrsfCall& call)
{
    return walkTo<&zorResPSEG::getNextImage>(call, "vmr::Image");
}

int getFirstVector(vmrsfCall& call)
{
    return walkTo<&zorResPSEG::getFirstVector>(call, "vmr::Vector");
}

int getNextVector(vmrsfCall& call)
{
    return walkTo<&zorResPSEG::getNextVector>(call, "vmr::Vector");
}

int getSequenceId(vmrsfCall& call)
{
    zorResPSEG* s = segment(call);
    return s == nullptr ? call.undef() : call.integer(s->getSequenceId());
}

} // namespace

const vmrsfMethod vmrsfPSEGMethods[] = {
    {"getName", "Usage: vmr::PSEG::getName(THIS)", 1, 1, positions, "PSEG->getName", getName},
    {"getFilename", "Usage: vmr::PSEG::getFilename(THIS)", 1, 1, VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14),
     "PSEG->getFilename", getFilename},
    {"getIncludedXPosition", "Usage: vmr::PSEG::getIncludedXPosition(THIS)", 1, 1, positions,
     "PSEG->getIncludedXPosition", getIncludedXPosition},
    {"getIncludedYPosition", "Usage: vmr::PSEG::getIncludedYPosition(THIS)", 1, 1, positions,
     "PSEG->getIncludedYPosition", getIncludedYPosition},
    {"getFirstImage", "Usage: vmr::PSEG::getFirstImage(THIS)", 1, 1, VMRSF_IN(14), "PSEG->getFirstImage",
     getFirstImage},
    {"getNextImage", "Usage: vmr::PSEG::getNextImage(THIS)", 1, 1, VMRSF_IN(14), "PSEG->getNextImage", getNextImage},
    {"getFirstVector", "Usage: vmr::PSEG::getFirstVector(THIS)", 1, 1, VMRSF_IN(14), "PSEG->getFirstVector",
     getFirstVector},
    {"getNextVector", "Usage: vmr::PSEG::getNextVector(THIS)", 1, 1, VMRSF_IN(14), "PSEG->getNextVector",
     getNextVector},
    {"getSequenceId", "Usage: vmr::PSEG::getSequenceId(THIS)", 1, 1, positions, "PSEG->getSequenceId",
     getSequenceId},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
