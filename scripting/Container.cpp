// vmr::Container: the object containers and included objects of pages and
// overlays: placement in the script's unit base, the object type, the data
// or its file, the picture's description, tagged-PDF fields and removal.
// Scripts never make one and never free one: the page or resource owns it.
#include "zorContainerObject.h"
#include "zorString.h"
#include "vmrsfObjects.h"
#include "vmrsfPicture.h"

namespace {

using namespace vmrsfGraphic;
// The kind of object accepted as THIS. It is a template argument of Picture and of each vmrsfFor
// row in the table, so the picture getters and the general graphic operations are bound to the
// same kind.
const unsigned box = VMRSF_KIND_CONTAINER;
// Despite its name this mask also guards the getters of alternate text, actual text, sequence id,
// tag id and tag classification id. Those are refused wherever the setters are.
const unsigned writes = VMRSF_END_OF_DOCUMENT;
// Used by the getters of position, data, type and picture description, which are refused under
// this one callback bit only.
const unsigned reads = VMRSF_IN(14);
using Picture = vmrsfPicture<zorContainerObject, box>;

// Goes through Picture::object so that the handlers written here and the Picture handlers in the
// table resolve THIS in the same way.
zorContainerObject* container(vmrsfCall& call)
{
    return Picture::object(call);
}

// A stored coordinate of the object in the script's unit base, carried in
// single precision as the model keeps it.
double toScript(const zorContainerObject* c, float value)
{
    // The cast rounds the converted value to single precision before it widens to double again. A
    // result of 0.1 therefore reaches the script as about 0.10000000149, and dropping the cast
    // would change the values scripts see. The resolution used is the object's own.
    return static_cast<float>(vmrsfFromPixels(value, c->getUnitsPerInch()));
}

int getIncludedXPosition(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.number(toScript(c, c->getIncludePos().x));
}

int getIncludedYPosition(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.number(toScript(c, c->getIncludePos().y));
}

int getName(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.text(c->getName());
}

// An object that has no file name gives undef, the same answer as for an unresolved THIS. The name
// is a string object of its own, so it must be tested before getValue is called on it.
int getFilename(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    if (c == nullptr || c->getFileName() == nullptr)
        return call.undef();
    return call.text(c->getFileName()->getValue());
}

// The bytes travel with an explicit count because object data may contain zero bytes. Without a
// buffer the answer is undef, not an empty string.
int getData(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    if (c == nullptr || c->getBuffer() == nullptr)
        return call.undef();
    return call.bytes(reinterpret_cast<const char*>(c->getBuffer()), c->getBufferLength());
}

// Without a buffer the length is reported as 0, whatever length the object records, while getData
// answers undef in that case.
int getDataLength(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.integer(c->getBuffer() != nullptr ? c->getBufferLength() : 0);
}

int getObjectType(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.integer(c->getObjectType());
}

// The name is derived from the same type code that getObjectType returns, so the two answers
// always belong together.
int getObjectTypeName(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.text(zorContainerObject::getObjectTypeAsString(c->getObjectType()));
}

// A side of the object area in whole script units: its low 32 bits, as
// the area is recorded.
int64_t presentationSide(const zorContainerObject* c, int64_t side)
{
    // Going through uint32_t drops the upper half, and int32_t then reads the rest as signed:
    // 0x100000064 becomes 100, and 0xFFFFFFFF becomes -1.
    auto units = static_cast<int32_t>(static_cast<uint32_t>(side));
    // The last conversion cuts towards zero, so 2.9 script units become 2 and -2.9 become -2. The
    // side passes through float first, which holds whole numbers exactly only up to 16777216;
    // 16777217 would already be rounded to 16777216.
    return static_cast<int64_t>(static_cast<float>(toScript(c, static_cast<float>(units))));
}

int getPresentationWidth(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.integer(presentationSide(c, c->getSize().cx));
}

int getPresentationHeight(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.integer(presentationSide(c, c->getSize().cy));
}

int getMappingOption(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.integer(c->getMappingOption());
}

int getUniqueName(vmrsfCall& call)
{
    zorContainerObject* c = container(call);
    return c == nullptr ? call.undef() : call.text(c->getUniqueImgName());
}

} // namespace

// Builds one table row. The name is turned into text for the method name, the usage line and the
// display name, so these cannot drift apart. A handler with a comma in its template arguments
// needs its own parentheses, as in (vmrsfFor<setXPos, box>), or the preprocessor would split it
// into two macro arguments.
#define VMRSF_CONTAINER(name, args, min, max, refused, op) \
    {#name, "Usage: vmr::Container::" #name "(" args ")", min, max, refused, "Container->" #name, op}

// getResolution and getXResolution share one handler, so for a picture with 300 by 600 the former
// reports the horizontal 300. The argument counts include THIS, which is why setters have 2, 2 and
// getters 1, 1.
const vmrsfMethod vmrsfContainerMethods[] = {
    VMRSF_CONTAINER(setXPos, "THIS, fXPosPar", 2, 2, writes, (vmrsfFor<setXPos, box>)),
    VMRSF_CONTAINER(setYPos, "THIS, fYPosPar", 2, 2, writes, (vmrsfFor<setYPos, box>)),
    VMRSF_CONTAINER(setAngle, "THIS, usAnglePar", 2, 2, writes, (vmrsfFor<setAngle, box>)),
    VMRSF_CONTAINER(setTagId, "THIS, lTagIdPar", 2, 2, writes, (vmrsfFor<setTagId, box>)),
    VMRSF_CONTAINER(setTagClassificationId, "THIS, uiTagClassificationIdPar", 2, 2, writes,
                    (vmrsfFor<setTagClassificationId, box>)),
    VMRSF_CONTAINER(setAlternateText, "THIS, pcAltTextPar", 2, 2, writes, (vmrsfFor<setAlternateText, box>)),
    VMRSF_CONTAINER(setActualText, "THIS, pcActualTextPar", 2, 2, writes, (vmrsfFor<setActualText, box>)),
    VMRSF_CONTAINER(getXPos, "THIS", 1, 1, reads, (vmrsfFor<getXPos, box>)),
    VMRSF_CONTAINER(getYPos, "THIS", 1, 1, reads, (vmrsfFor<getYPos, box>)),
    VMRSF_CONTAINER(getIncludedXPosition, "THIS", 1, 1, reads, getIncludedXPosition),
    VMRSF_CONTAINER(getIncludedYPosition, "THIS", 1, 1, reads, getIncludedYPosition),
    VMRSF_CONTAINER(getAngle, "THIS", 1, 1, reads, (vmrsfFor<getAngle, box>)),
    VMRSF_CONTAINER(getName, "THIS", 1, 1, reads, getName),
    VMRSF_CONTAINER(getFilename, "THIS", 1, 1, reads, getFilename),
    VMRSF_CONTAINER(getData, "THIS", 1, 1, reads, getData),
    VMRSF_CONTAINER(getDataLength, "THIS", 1, 1, reads, getDataLength),
    VMRSF_CONTAINER(getObjectType, "THIS", 1, 1, reads, getObjectType),
    VMRSF_CONTAINER(getObjectTypeName, "THIS", 1, 1, reads, getObjectTypeName),
    VMRSF_CONTAINER(getCompression, "THIS", 1, 1, reads, Picture::compression),
    VMRSF_CONTAINER(getBitsPerPixel, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::BitsPerPixel>),
    VMRSF_CONTAINER(getSamplesPerPixel, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::SamplesPerPixel>),
    VMRSF_CONTAINER(getWidth, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::Width>),
    VMRSF_CONTAINER(getHeight, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::Height>),
    VMRSF_CONTAINER(getPresentationWidth, "THIS", 1, 1, reads, getPresentationWidth),
    VMRSF_CONTAINER(getPresentationHeight, "THIS", 1, 1, reads, getPresentationHeight),
    VMRSF_CONTAINER(getResolution, "THIS", 1, 1, reads, Picture::resolution<&_zorImgInfo::XResolution>),
    VMRSF_CONTAINER(getXResolution, "THIS", 1, 1, reads, Picture::resolution<&_zorImgInfo::XResolution>),
    VMRSF_CONTAINER(getYResolution, "THIS", 1, 1, reads, Picture::resolution<&_zorImgInfo::YResolution>),
    VMRSF_CONTAINER(getMappingOption, "THIS", 1, 1, reads, getMappingOption),
    VMRSF_CONTAINER(getUniqueName, "THIS", 1, 1, reads, getUniqueName),
    VMRSF_CONTAINER(getAlternateText, "THIS", 1, 1, writes, (vmrsfFor<getAlternateText, box>)),
    VMRSF_CONTAINER(getActualText, "THIS", 1, 1, writes, (vmrsfFor<getActualText, box>)),
    VMRSF_CONTAINER(getSequenceId, "THIS", 1, 1, writes, (vmrsfFor<getSequenceId, box>)),
    VMRSF_CONTAINER(getTagId, "THIS", 1, 1, writes, (vmrsfFor<getTagId, box>)),
    VMRSF_CONTAINER(getTagClassificationId, "THIS", 1, 1, writes, (vmrsfFor<getTagClassificationId, box>)),
    VMRSF_CONTAINER(remove, "THIS", 1, 1, writes, (vmrsfFor<remove, box>)),
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
