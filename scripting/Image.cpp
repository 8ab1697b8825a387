// vmr::Image: the images of pages, overlays and page segments as scripts see
// them: position in the script's unit base, angle, the input image's
// description, colour counts, tagged-PDF ids, removal and saving to a file.
// Scripts never make images; the content container that holds one owns it.
#include <cmath>
#include <cstring>

#include "zorImageObject.h"
#include "zorModelRecords.h"
#include "vmrsfObjects.h"
#include "vmrsfPicture.h"

namespace {

using namespace vmrsfGraphic;
// A compile-time constant, because it is a template argument both for the shared operations and
// for Picture. It limits them to images as THIS.
const unsigned image = VMRSF_KIND_IMAGE;
// Despite the name, some getters use this mask as well: isInline, the sequence and tag ids, and
// the alternate and actual texts are refused at the same times as the setters.
const unsigned writes = VMRSF_END_OF_DOCUMENT;
const unsigned reads = VMRSF_IN(14);
using Picture = vmrsfPicture<zorImageObject, image>;

// Goes through Picture so that the methods written here check THIS exactly as the ones taken from
// that template do.
zorImageObject* object(vmrsfCall& call)
{
    return Picture::object(call);
}

template <char* (zorImageObject::*Get)() const> int getText(vmrsfCall& call)
{
    zorImageObject* i = object(call);
    return i == nullptr ? call.undef() : call.text((i->*Get)());
}

// The return type is a parameter of its own because the getters used in the table return uint64_t,
// int or unsigned char. The cast makes an unsigned char reach the script as a number, not as a
// character.
template <class R, R (zorImageObject::*Get)() const> int getInteger(vmrsfCall& call)
{
    zorImageObject* i = object(call);
    return i == nullptr ? call.undef() : call.integer(static_cast<int64_t>((i->*Get)()));
}

// Returns the buffer with an explicit length, since image data may contain zero bytes. An image
// without a buffer gives undef, while getDataLength reports the length without looking at the
// buffer.
int getData(vmrsfCall& call)
{
    zorImageObject* i = object(call);
    if (i == nullptr || i->getImageBuffer() == nullptr)
        return call.undef();
    return call.bytes(reinterpret_cast<const char*>(i->getImageBuffer()),
                      static_cast<int64_t>(i->getImageDataLength()));
}

int isInline(vmrsfCall& call)
{
    zorImageObject* i = object(call);
    return i == nullptr ? call.undef() : call.flag(i->isInline());
}

// Cells give the full image in pels, else the object area; in whole script
// units, cut toward zero.
template <bool width> int getPresentation(vmrsfCall& call)
{
    zorImageObject* i = object(call);
    if (i == nullptr)
        return call.undef();
    // The extent is chosen first and converted after, so both sources share one conversion.
    int64_t units = i->isCelled() ? (width ? i->getFullImageWidth() : i->getFullImageHeight())
                                  : (width ? i->getSize().cx : i->getSize().cy);
    // The image's own units per inch are used, as images may differ in resolution. If the script
    // works in millimetres, 600 units at 300 per inch come to 50.8, and 50 is returned.
    auto value = static_cast<float>(vmrsfFromPixels(static_cast<int32_t>(units), i->getUnitsPerInch()));
    return call.integer(static_cast<int64_t>(std::trunc(value)));
}

int getUniqueColorsCount(vmrsfCall& call)
{
    // An omitted limit is passed on as -1, the default that the usage text shows.
    int64_t limit = call.has(1) ? call.argInteger(1) : -1;
    zorImageObject* i = object(call);
    if (i == nullptr)
        return call.undef();
    return call.integer(i->getUniqueColorsCount(static_cast<int>(limit)));
}

// A value of the parameter hash, as a 32-bit integer; absent keeps 0.
int32_t hashField(vmrsfCall& call, HV* hash, const char* key)
{
    // In threaded Perl builds the hv_fetch and SvIV macros refer to a variable of exactly this
    // name, so the local must keep it. The next line quiets the warning in builds where the macros
    // do not use it.
    PerlInterpreter* my_perl = call.my_perl;
    PERL_UNUSED_VAR(my_perl);
    // The last argument 0 makes this a pure read: a missing key is not added to the script's hash.
    SV** value = hv_fetch(hash, key, static_cast<I32>(strlen(key)), 0);
    // A missing key and one whose value is undef both give 0, so the result cannot be told from an
    // explicit 0.
    if (value == nullptr || !SvOK(*value))
        return 0;
    // Perl's own number conversion applies, so the string "300" gives 300 and 75.9 gives 75.
    return static_cast<int32_t>(SvIV(*value));
}

// All arguments are taken before THIS is resolved, and the image's own result is returned to the
// script as an integer.
int saveAs(vmrsfCall& call)
{
    const char* fileName = call.argText(1);
    const char* format = call.argText(2);
    _FormatParameters parameters = {0, 0, 0, 0};
    bool withParameters = false;
    if (call.has(3)) {
        SV* given = call.arg(3);
        // Only a reference to a hash counts. Anything else, such as undef, a plain string or an
        // array reference, is ignored without a message, and the image is saved as if no
        // parameters were given.
        if (SvROK(given) && SvTYPE(SvRV(given)) == SVt_PVHV) {
            auto* hash = reinterpret_cast<HV*>(SvRV(given));
            parameters.resolution = hashField(call, hash, "Resolution");
            parameters.quality = hashField(call, hash, "Quality");
            parameters.width = hashField(call, hash, "Width");
            parameters.height = hashField(call, hash, "Height");
            // The flag separates no hash from an empty one: an empty hash still passes the
            // structure, with all four fields 0, whereas no hash passes null.
            withParameters = true;
        }
    }
    zorImageObject* i = object(call);
    if (i == nullptr)
        return call.undef();
    return call.integer(i->saveAs(fileName, format, withParameters ? &parameters : nullptr));
}

} // namespace

// Builds the name, usage text and label from one word so that they cannot drift apart. An
// operation with a comma in its template arguments needs parentheses around it, or the
// preprocessor would split it into two macro arguments.
#define IMAGE(name, arguments, minArgs, maxArgs, refused, operation)                                  \
    {                                                                                                 \
        #name, "Usage: vmr::Image::" #name "(" arguments ")", minArgs, maxArgs, refused, "Image->" #name, \
            operation                                                                                 \
    }

// getResolution and getXResolution share one operation, so they give the same value; the vertical
// one has its own entry. The row of nulls must stay last, as the array carries no length.
const vmrsfMethod vmrsfImageMethods[] = {
    IMAGE(setXPos, "THIS, fXPosPar", 2, 2, writes, (vmrsfFor<setXPos, image>)),
    IMAGE(setYPos, "THIS, fYPosPar", 2, 2, writes, (vmrsfFor<setYPos, image>)),
    IMAGE(setAngle, "THIS, usAnglePar", 2, 2, writes, (vmrsfFor<setAngle, image>)),
    IMAGE(setTagId, "THIS, lTagIdPar", 2, 2, writes, (vmrsfFor<setTagId, image>)),
    IMAGE(setTagClassificationId, "THIS, uiTagClassificationIdPar", 2, 2, writes,
          (vmrsfFor<setTagClassificationId, image>)),
    IMAGE(setAlternateText, "THIS, pcAltTextPar", 2, 2, writes, (vmrsfFor<setAlternateText, image>)),
    IMAGE(setActualText, "THIS, pcActualTextPar", 2, 2, writes, (vmrsfFor<setActualText, image>)),
    IMAGE(getXPos, "THIS", 1, 1, reads, (vmrsfFor<getXPos, image>)),
    IMAGE(getYPos, "THIS", 1, 1, reads, (vmrsfFor<getYPos, image>)),
    IMAGE(getAngle, "THIS", 1, 1, reads, (vmrsfFor<getAngle, image>)),
    IMAGE(getName, "THIS", 1, 1, reads, getText<&zorImageObject::getImgName>),
    IMAGE(getData, "THIS", 1, 1, reads, getData),
    IMAGE(getDataLength, "THIS", 1, 1, reads, (getInteger<uint64_t, &zorImageObject::getImageDataLength>)),
    IMAGE(getCompression, "THIS", 1, 1, reads, Picture::compression),
    IMAGE(getBitsPerPixel, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::BitsPerPixel>),
    IMAGE(getSamplesPerPixel, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::SamplesPerPixel>),
    IMAGE(getWidth, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::Width>),
    IMAGE(getHeight, "THIS", 1, 1, reads, Picture::field<&_zorImgInfo::Height>),
    IMAGE(getPresentationWidth, "THIS", 1, 1, reads, getPresentation<true>),
    IMAGE(getPresentationHeight, "THIS", 1, 1, reads, getPresentation<false>),
    IMAGE(getUniqueColorsCount, "THIS, iMaxColorsPar = -1", 1, 2, reads, getUniqueColorsCount),
    IMAGE(getResolution, "THIS", 1, 1, reads, Picture::resolution<&_zorImgInfo::XResolution>),
    IMAGE(getXResolution, "THIS", 1, 1, reads, Picture::resolution<&_zorImgInfo::XResolution>),
    IMAGE(getYResolution, "THIS", 1, 1, reads, Picture::resolution<&_zorImgInfo::YResolution>),
    IMAGE(getMappingOption, "THIS", 1, 1, reads, (getInteger<unsigned char, &zorImageObject::getMappingOption>)),
    IMAGE(getFormat, "THIS", 1, 1, reads, (getInteger<int, &zorImageObject::getImageType>)),
    IMAGE(getFullName, "THIS", 1, 1, reads, getText<&zorImageObject::getActualImgName>),
    IMAGE(getFunctionSetId, "THIS", 1, 1, reads, (getInteger<unsigned char, &zorImageObject::getIOCA_FCNSET>)),
    IMAGE(getUniqueName, "THIS", 1, 1, reads, getText<&zorImageObject::getUniqueImgName>),
    IMAGE(getMD5Id, "THIS", 1, 1, reads, getText<&zorImageObject::getMD5Id>),
    IMAGE(isInline, "THIS", 1, 1, writes, isInline),
    IMAGE(getSequenceId, "THIS", 1, 1, writes, (vmrsfFor<getSequenceId, image>)),
    IMAGE(getTagId, "THIS", 1, 1, writes, (vmrsfFor<getTagId, image>)),
    IMAGE(getTagClassificationId, "THIS", 1, 1, writes, (vmrsfFor<getTagClassificationId, image>)),
    IMAGE(getAlternateText, "THIS", 1, 1, writes, (vmrsfFor<getAlternateText, image>)),
    IMAGE(getActualText, "THIS", 1, 1, writes, (vmrsfFor<getActualText, image>)),
    IMAGE(remove, "THIS", 1, 1, writes, (vmrsfFor<remove, image>)),
    IMAGE(saveAs, "THIS, pcFilenamePar, pcFormatPar, svParamsPar = NULL", 3, 4, writes, saveAs),
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
