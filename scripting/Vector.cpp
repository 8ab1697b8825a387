// vmr::Vector: the GOCA areas of pages, overlays and page segments (and the
// paths of PDF pages): position, angle, bounding-box size, colours, tagged-PDF
// fields and removal. Scripts never make one.
#include "zorGOCAObjects.h"
#include "vmrsfObjects.h"

namespace {

using namespace vmrsfGraphic;
// Kind code 9 as a bit, 0x200. It is used as a template argument of vmrsfFor below, so it must
// stay a compile-time constant.
const unsigned area = VMRSF_KIND_AREA;
// Refuses callbacks 13 and 14, finalizeDoc and finalize. Some readers in the table use this mask
// too, among them isInline, getAlternateText and saveAs.
const unsigned writes = VMRSF_END_OF_DOCUMENT;
// Refuses finalize alone, so these getters still work in finalizeDoc.
const unsigned reads = VMRSF_IN(14);
// Refuses initialize, initializeDoc and finalize (bits 1, 2 and 14).
const unsigned ids = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14);

// The downcast is unchecked and relies on the mask: vmrsfGraphicArg lets only kind 9 through. Null
// stays null, and the warning has been given by then, so callers just return undef.
zorAreaObject* vector(vmrsfCall& call)
{
    return static_cast<zorAreaObject*>(vmrsfGraphicArg(call, 0, "THIS", area));
}

// A side of the bounding box in whole pixels, then in whole script units.
int64_t side(const zorAreaObject* a, float from, float to)
{
    // The cast cuts toward zero before the unit conversion: 10.25 to 110.75 is 100.5, which counts
    // as 100 pixels.
    auto pixels = static_cast<int64_t>(to - from);
    // The converted size is narrowed to float and cut again, so 41.9 units are reported as 41.
    // Both cuts affect the result, so merging them into one would change the sizes scripts see.
    return static_cast<int64_t>(static_cast<float>(vmrsfFromPixels(static_cast<double>(pixels), a->getUnitsPerInch())));
}

int getWidth(vmrsfCall& call)
{
    zorAreaObject* a = vector(call);
    return a == nullptr ? call.undef() : call.integer(side(a, a->getMinPoint().x, a->getMaxPoint().x));
}

// As getWidth, on the y coordinates. No angle is applied to the box here.
int getHeight(vmrsfCall& call)
{
    zorAreaObject* a = vector(call);
    return a == nullptr ? call.undef() : call.integer(side(a, a->getMinPoint().y, a->getMaxPoint().y));
}

int getUniqueColorsCount(vmrsfCall& call)
{
    // The second argument is optional, so its stack slot may be read only after has(1). Without it
    // the limit is -1, the default the usage text gives.
    int64_t limit = call.has(1) ? call.argInteger(1) : -1;
    zorAreaObject* a = vector(call);
    return a == nullptr ? call.undef() : call.integer(a->getUniqueColorsCount(static_cast<int>(limit)));
}

// The flag is Perl's true or false value, while a rejected THIS gives undef. Both false and undef
// fail a plain truth test, so a script must use defined to tell them apart.
int isInline(vmrsfCall& call)
{
    zorAreaObject* a = vector(call);
    return a == nullptr ? call.undef() : call.flag(a->isInline());
}

int saveAs(vmrsfCall& call)
{
    // Both pointers are borrowed from the Perl scalars and must not be freed here. An undefined
    // argument arrives as an empty string, not as null. The table demands exactly three arguments,
    // so both slots exist.
    const char* file = call.argText(1);
    const char* format = call.argText(2);
    zorAreaObject* a = vector(call);
    // The model's own result code goes to the script unchanged. An exception thrown by the model
    // is turned into a croak by the dispatcher's runOperation.
    return a == nullptr ? call.undef() : call.integer(a->saveAs(file, format, nullptr));
}

} // namespace

// Each row is filled by position, so its values must follow the field order of vmrsfMethod. The
// argument counts include THIS, and the refused mask is tested before the operation runs. Methods
// common to page objects are bound to the area kind through vmrsfFor; those that need
// zorAreaObject itself are the functions above. The row of nulls marks the end and must stay last.
const vmrsfMethod vmrsfVectorMethods[] = {
    {"setXPos", "Usage: vmr::Vector::setXPos(THIS, fXPosPar)", 2, 2, writes, "Vector->setXPos", vmrsfFor<setXPos, area>},
    {"setYPos", "Usage: vmr::Vector::setYPos(THIS, fYPosPar)", 2, 2, writes, "Vector->setYPos", vmrsfFor<setYPos, area>},
    {"setAngle", "Usage: vmr::Vector::setAngle(THIS, usAnglePar)", 2, 2, writes, "Vector->setAngle",
     vmrsfFor<setAngle, area>},
    {"setTagId", "Usage: vmr::Vector::setTagId(THIS, lTagIdPar)", 2, 2, writes, "Vector->setTagId",
     vmrsfFor<setTagId, area>},
    {"setTagClassificationId", "Usage: vmr::Vector::setTagClassificationId(THIS, uiTagClassificationIdPar)", 2, 2,
     writes, "Vector->setTagClassificationId", vmrsfFor<setTagClassificationId, area>},
    {"setAlternateText", "Usage: vmr::Vector::setAlternateText(THIS, pcAltTextPar)", 2, 2, writes,
     "Vector->setAlternateText", vmrsfFor<setAlternateText, area>},
    {"setActualText", "Usage: vmr::Vector::setActualText(THIS, pcActualTextPar)", 2, 2, writes,
     "Vector->setActualText", vmrsfFor<setActualText, area>},
    {"getXPos", "Usage: vmr::Vector::getXPos(THIS)", 1, 1, reads, "Vector->getXPos", vmrsfFor<getXPos, area>},
    {"getYPos", "Usage: vmr::Vector::getYPos(THIS)", 1, 1, reads, "Vector->getYPos", vmrsfFor<getYPos, area>},
    {"getAngle", "Usage: vmr::Vector::getAngle(THIS)", 1, 1, reads, "Vector->getAngle", vmrsfFor<getAngle, area>},
    {"getWidth", "Usage: vmr::Vector::getWidth(THIS)", 1, 1, reads, "Vector->getWidth", getWidth},
    {"getHeight", "Usage: vmr::Vector::getHeight(THIS)", 1, 1, reads, "Vector->getHeight", getHeight},
    // The phase message of this one has always named the class so.
    {"getColor", "Usage: vmr::Vector::getColor(THIS)", 1, 1, reads, "Vetor->getColor", vmrsfFor<getColor, area>},
    {"getUniqueColorsCount", "Usage: vmr::Vector::getUniqueColorsCount(THIS, iMaxColorsPar = -1)", 1, 2, reads,
     "Vector->getUniqueColorsCount", getUniqueColorsCount},
    {"isInline", "Usage: vmr::Vector::isInline(THIS)", 1, 1, writes, "Vector->isInline", isInline},
    {"getSequenceId", "Usage: vmr::Vector::getSequenceId(THIS)", 1, 1, ids, "Vector->getSequenceId",
     vmrsfFor<getSequenceId, area>},
    {"getTagId", "Usage: vmr::Vector::getTagId(THIS)", 1, 1, ids, "Vector->getTagId", vmrsfFor<getTagId, area>},
    {"getTagClassificationId", "Usage: vmr::Vector::getTagClassificationId(THIS)", 1, 1, ids,
     "Vector->getTagClassificationId", vmrsfFor<getTagClassificationId, area>},
    {"getAlternateText", "Usage: vmr::Vector::getAlternateText(THIS)", 1, 1, writes, "Vector->getAlternateText",
     vmrsfFor<getAlternateText, area>},
    {"getActualText", "Usage: vmr::Vector::getActualText(THIS)", 1, 1, writes, "Vector->getActualText",
     vmrsfFor<getActualText, area>},
    {"remove", "Usage: vmr::Vector::remove(THIS)", 1, 1, writes, "Vector->remove", vmrsfFor<remove, area>},
    {"saveAs", "Usage: vmr::Vector::saveAs(THIS, pcFilenamePar, pcFormatPar)", 3, 3, writes, "Vector->saveAs", saveAs},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
