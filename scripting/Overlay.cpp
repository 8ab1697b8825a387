// vmr::Overlay: the overlays a page, a medium map or another overlay
// includes, as a script reads them: name, file, size, the position of the
// inclusion a walk reached last, and walks over what the overlay holds. The
// resource pool owns them; scripts get them from walks only.
#include <cmath>

#include "zorResOverlay.h"
#include "vmrsfState.h"
#include "vmrsfFrame.h"

namespace {

const unsigned reads = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(4) | VMRSF_IN(14);

zorResOverlay* overlay(vmrsfCall& call)
{
    auto* r = static_cast<zorRes*>(call.argObject(0, "THIS", ZOR_LIVE_RESOURCE));
    if (r == nullptr)
        return nullptr;
    if (auto* o = dynamic_cast<zorResOverlay*>(r))
        return o;
    call.refuse("THIS", "is not a blessed SV reference");
    return nullptr;
}

// A value in overlay units in the script's unit at the overlay's own
// resolution, cut to whole units.
int64_t inScriptUnits(const zorResOverlay* o, double units)
{
    unsigned short r = o->getResolution();
    return static_cast<int64_t>(std::trunc(_vmrsf_convertUnitBase(VMRSF_UNIT_PIXEL, r, vmrsf_getUnitBase(), r, units)));
}

int getName(vmrsfCall& call)
{
    zorResOverlay* o = overlay(call);
    return o == nullptr ? call.undef() : call.text(o->getName());
}

int getFilename(vmrsfCall& call)
{
    zorResOverlay* o = overlay(call);
    return o == nullptr ? call.undef() : call.text(o->getFileName());
}

int getWidth(vmrsfCall& call)
{
    zorResOverlay* o = overlay(call);
    return o == nullptr ? call.undef() : call.integer(inScriptUnits(o, static_cast<double>(o->getWidth())));
}

int getHeight(vmrsfCall& call)
{
    zorResOverlay* o = overlay(call);
    return o == nullptr ? call.undef() : call.integer(inScriptUnits(o, static_cast<double>(o->getHeight())));
}

int getResolution(vmrsfCall& call)
{
    zorResOverlay* o = overlay(call);
    return o == nullptr ? call.undef() : call.unsignedInteger(o->getResolution());
}

// The position as stored, whole units: positions beyond 16 bits are not
// folded.
int position(vmrsfCall& call, bool x)
{
    zorResOverlay* o = overlay(call);
    if (o == nullptr)
        return call.undef();
    _zorFloatPoint p = o->getIncludePos();
    return call.integer(inScriptUnits(o, std::trunc(static_cast<double>(x ? p.x : p.y))));
}

int getIncludedXPosition(vmrsfCall& call)
{
    return position(call, true);
}

int getIncludedYPosition(vmrsfCall& call)
{
    return position(call, false);
}

int getSequenceId(vmrsfCall& call)
{
    zorResOverlay* o = overlay(call);
    return o == nullptr ? call.undef() : call.integer(o->getSequenceId());
}

// The walks of the overlay's content container, each with the package its
// result is blessed into.
template <class T, T* (zorMedia::*walk)()> int walkTo(vmrsfCall& call, const char* className)
{
    zorResOverlay* o = overlay(call);
    return o == nullptr ? call.undef() : call.object((o->*walk)(), className);
}

#define VMRSF_WALK(name, type, className)                                                                            \
    int name(vmrsfCall& call) { return walkTo<type, &zorMedia::name>(call, className); }

VMRSF_WALK(getFirstOverlay, zorRes, "vmr::Overlay")
VMRSF_WALK(getNextOverlay, zorRes, "vmr::Overlay")
VMRSF_WALK(getFirstPageSegment, zorRes, "vmr::PSEG")
VMRSF_WALK(getNextPageSegment, zorRes, "vmr::PSEG")
VMRSF_WALK(getFirstLine, zorGraphicObject, "vmr::Line")
VMRSF_WALK(getNextLine, zorGraphicObject, "vmr::Line")
VMRSF_WALK(getFirstText, zorGraphicObject, "vmr::Text")
VMRSF_WALK(getNextText, zorGraphicObject, "vmr::Text")
VMRSF_WALK(getFirstImage, zorGraphicObject, "vmr::Image")
VMRSF_WALK(getNextImage, zorGraphicObject, "vmr::Image")
VMRSF_WALK(getFirstVector, zorGraphicObject, "vmr::Vector")
VMRSF_WALK(getNextVector, zorGraphicObject, "vmr::Vector")
VMRSF_WALK(getFirstContainer, zorGraphicObject, "vmr::Container")
VMRSF_WALK(getNextContainer, zorGraphicObject, "vmr::Container")

#undef VMRSF_WALK

} // namespace

#define VMRSF_OVERLAY(name, refused) {#name, "Usage: vmr::Overlay::" #name "(THIS)", 1, 1, refused, "Overlay->" #name, name}

const vmrsfMethod vmrsfOverlayMethods[] = {
    VMRSF_OVERLAY(getName, reads),
    VMRSF_OVERLAY(getFilename, VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14)),
    VMRSF_OVERLAY(getWidth, reads),
    VMRSF_OVERLAY(getHeight, reads),
    VMRSF_OVERLAY(getResolution, reads),
    VMRSF_OVERLAY(getFirstOverlay, reads),
    VMRSF_OVERLAY(getNextOverlay, reads),
    VMRSF_OVERLAY(getFirstPageSegment, reads),
    VMRSF_OVERLAY(getNextPageSegment, reads),
    VMRSF_OVERLAY(getFirstLine, reads),
    VMRSF_OVERLAY(getNextLine, reads),
    VMRSF_OVERLAY(getFirstText, reads),
    VMRSF_OVERLAY(getNextText, reads),
    VMRSF_OVERLAY(getFirstImage, reads),
    VMRSF_OVERLAY(getNextImage, reads),
    VMRSF_OVERLAY(getFirstVector, reads),
    VMRSF_OVERLAY(getNextVector, reads),
    VMRSF_OVERLAY(getIncludedXPosition, reads),
    VMRSF_OVERLAY(getIncludedYPosition, reads),
    VMRSF_OVERLAY(getFirstContainer, VMRSF_IN(14)),
    VMRSF_OVERLAY(getNextContainer, VMRSF_IN(14)),
    VMRSF_OVERLAY(getSequenceId, reads),
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};

#undef VMRSF_OVERLAY
