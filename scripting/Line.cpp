// vmr::Line: rules and GOCA lines of pages and overlays, and new lines a
// script puts on a page: position, thickness, length, direction, colour,
// tagged-PDF ids and removal.
#include <cmath>

#include "zorLineObject.h"
#include "vmrsfObjects.h"

namespace {

using namespace vmrsfGraphic;
// Passed as a template argument to the shared operations and as the accepted kind to the lookup
// below, so both take only lines as THIS.
const unsigned line = VMRSF_KIND_LINE;
// The sequence id and tag getters use this mask too, so they are refused at the same times as the
// setters.
const unsigned writes = VMRSF_END_OF_DOCUMENT;
const unsigned reads = VMRSF_IN(14);

// The downcast holds because the lookup is told to accept the line kind only. Widening that mask
// would make the cast wrong.
zorLineObject* object(vmrsfCall& call)
{
    return static_cast<zorLineObject*>(vmrsfGraphicArg(call, 0, "THIS", line));
}

int create(vmrsfCall& call)
{
    const char* className = call.argText(0);
    auto* l = new zorLineObject();
    // The common set-up for new page objects must run before the line is handed to the script as
    // an object of the given class.
    vmrsfInitNewObject(l);
    return vmrsfGraphicResult(call, l, className);
}

int setWidth(vmrsfCall& call)
{
    auto value = static_cast<float>(call.argNumber(1));
    zorLineObject* l = object(call);
    if (l == nullptr)
        return call.undef();
    // Thickness is converted with the line's own units per inch and keeps its fraction, unlike the
    // length, which is cut to whole units.
    l->setLineWidth(static_cast<float>(vmrsfToPixels(value, l->getUnitsPerInch())));
    return call.none();
}

int getWidth(vmrsfCall& call)
{
    zorLineObject* l = object(call);
    if (l == nullptr)
        return call.undef();
    return call.number(static_cast<float>(vmrsfFromPixels(l->getLineWidth(), l->getUnitsPerInch())));
}

// The length is a signed 16-bit count of line units: a value that does not
// fit, given or converted, is refused rather than wrapped.
int setLength(vmrsfCall& call)
{
    int64_t value = call.argInteger(1);
    zorLineObject* l = object(call);
    if (l == nullptr)
        return call.undef();
    // Converted and cut before the test, so that the test sees the very number that would be
    // stored.
    double units = std::trunc(vmrsfToPixels(static_cast<double>(value), l->getUnitsPerInch()));
    // Both numbers are tested because a small argument can grow in conversion: if the script works
    // in millimetres, 3000 at 300 units per inch becomes 35433 and is refused. The range is
    // symmetric, so -32768 is refused too.
    if (value < -32767 || value > 32767 || units < -32767 || units > 32767) {
        vmrsfWarn(call, "vmr::Line::setLength() -- sLengthPar %lld is out of range", static_cast<long long>(value));
        // After the warning the line keeps its old length, and the script gets the same empty
        // result as after a successful call.
        return call.none();
    }
    l->setLineLength(static_cast<float>(units));
    return call.none();
}

int getLength(vmrsfCall& call)
{
    zorLineObject* l = object(call);
    if (l == nullptr)
        return call.undef();
    auto units = static_cast<int16_t>(static_cast<int64_t>(l->getLineLength()));
    // The cut here comes on top of the one in setLength, so a round trip can lose a unit: 10
    // millimetres at 300 units per inch are stored as 118, which converts back to 9.99 and reads
    // 9.
    return call.integer(static_cast<int16_t>(static_cast<int64_t>(vmrsfFromPixels(units, l->getUnitsPerInch()))));
}

// Sets one flag and leaves the others alone. Making a line horizontal therefore does not clear its
// vertical flag here; a script that turns a line has to set both.
template <void (zorLineObject::*Set)(bool)> int setFlag(vmrsfCall& call)
{
    bool value = call.argFlag(1);
    zorLineObject* l = object(call);
    if (l == nullptr)
        return call.undef();
    (l->*Set)(value);
    return call.none();
}

template <bool (zorLineObject::*Get)() const> int getFlag(vmrsfCall& call)
{
    zorLineObject* l = object(call);
    return l == nullptr ? call.undef() : call.flag((l->*Get)());
}

// The line's own removed flag: the outputs draw nothing for it and the line
// walks pass over it.
int removeLine(vmrsfCall& call)
{
    zorLineObject* l = object(call);
    if (l == nullptr)
        return call.undef();
    // The object is only marked, not unlinked or deleted, so the script's reference does not lose
    // its line through this call.
    l->setRemove(true);
    return call.none();
}

} // namespace

// Horizontal maps to the ILine flag and vertical to the BLine flag, in setters and getters alike,
// so the pairs must be changed together. Removal uses the function above instead of the shared
// remove that images use. The row of nulls must stay last.
const vmrsfMethod vmrsfLineMethods[] = {
    {"new", "Usage: vmr::Line::new(CLASS)", 1, 1, writes, "Line->new", create},
    {"setXPos", "Usage: vmr::Line::setXPos(THIS, fXPosPar)", 2, 2, writes, "Line->setXPos", vmrsfFor<setXPos, line>},
    {"setYPos", "Usage: vmr::Line::setYPos(THIS, fYPosPar)", 2, 2, writes, "Line->setYPos", vmrsfFor<setYPos, line>},
    {"setWidth", "Usage: vmr::Line::setWidth(THIS, fWidthPar)", 2, 2, writes, "Line->setWidth", setWidth},
    {"setLength", "Usage: vmr::Line::setLength(THIS, sLengthPar)", 2, 2, writes, "Line->setLength", setLength},
    {"setColor", "Usage: vmr::Line::setColor(THIS, lColorPar)", 2, 2, writes, "Line->setColor", vmrsfFor<setColor, line>},
    {"setHorizontal", "Usage: vmr::Line::setHorizontal(THIS, bHorizontalPar)", 2, 2, writes, "Line->setHorizontal",
     setFlag<&zorLineObject::setILine>},
    {"setVertical", "Usage: vmr::Line::setVertical(THIS, bVerticalPar)", 2, 2, writes, "Line->setVertical",
     setFlag<&zorLineObject::setBLine>},
    {"setNegative", "Usage: vmr::Line::setNegative(THIS, bNegativePar)", 2, 2, writes, "Line->setNegative",
     setFlag<&zorLineObject::setNegative>},
    {"setTagId", "Usage: vmr::Line::setTagId(THIS, lTagIdPar)", 2, 2, writes, "Line->setTagId", vmrsfFor<setTagId, line>},
    {"setTagClassificationId", "Usage: vmr::Line::setTagClassificationId(THIS, uiTagClassificationIdPar)", 2, 2,
     writes, "Line->setTagClassificationId", vmrsfFor<setTagClassificationId, line>},
    {"getXPos", "Usage: vmr::Line::getXPos(THIS)", 1, 1, reads, "Line->getXPos", vmrsfFor<getXPos, line>},
    {"getYPos", "Usage: vmr::Line::getYPos(THIS)", 1, 1, reads, "Line->getYPos", vmrsfFor<getYPos, line>},
    {"getWidth", "Usage: vmr::Line::getWidth(THIS)", 1, 1, reads, "Line->getWidth", getWidth},
    {"getLength", "Usage: vmr::Line::getLength(THIS)", 1, 1, reads, "Line->getLength", getLength},
    {"getColor", "Usage: vmr::Line::getColor(THIS)", 1, 1, reads, "Line->getColor", vmrsfFor<getColor, line>},
    {"isHorizontal", "Usage: vmr::Line::isHorizontal(THIS)", 1, 1, reads, "Line->isHorizontal",
     getFlag<&zorLineObject::isILine>},
    {"isVertical", "Usage: vmr::Line::isVertical(THIS)", 1, 1, reads, "Line->isVertical", getFlag<&zorLineObject::isBLine>},
    {"isNegative", "Usage: vmr::Line::isNegative(THIS)", 1, 1, reads, "Line->isNegative",
     getFlag<&zorLineObject::isNegative>},
    {"getSequenceId", "Usage: vmr::Line::getSequenceId(THIS)", 1, 1, writes, "Line->getSequenceId",
     vmrsfFor<getSequenceId, line>},
    {"getTagId", "Usage: vmr::Line::getTagId(THIS)", 1, 1, writes, "Line->getTagId", vmrsfFor<getTagId, line>},
    {"getTagClassificationId", "Usage: vmr::Line::getTagClassificationId(THIS)", 1, 1, writes,
     "Line->getTagClassificationId", vmrsfFor<getTagClassificationId, line>},
    {"remove", "Usage: vmr::Line::remove(THIS)", 1, 1, writes, "Line->remove", removeLine},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
