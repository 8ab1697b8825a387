/*
 * Resolves a script's argument to a live page object of an accepted kind, and runs the methods
 * that page objects have in common on it. Each method reads its plain arguments first and then
 * takes THIS through vmrsfGraphicArg, which has already warned when it returns null, so the method
 * just leaves undef. On success a setter leaves no result and a getter leaves one. Positions are
 * converted between the script's unit base and pixels at the object's own resolution, and colours
 * change byte order on the way in and out.
 */
#include <cstdarg>
#include <cstdio>

#include "vmrsfState.h"
#include "vmrsfObjects.h"

// Works in two steps whose order matters: argObject first proves that the object is alive, and
// only then may getType be called on it. With the area mask 0x200, a text object (kind 0, bit 0x1)
// matches no bit and is rejected.
zorGraphicObject* vmrsfGraphicArg(vmrsfCall& call, int i, const char* parameterName, unsigned kinds)
{
    auto* object = static_cast<zorGraphicObject*>(call.argObject(i, parameterName, ZOR_LIVE_GRAPHIC));
    if (object == nullptr)
        return nullptr;
    int kind = object->getType();
    // The range test comes before the shift, because shifting a 32-bit value by a negative count
    // or by 32 or more is undefined.
    if (kind >= 0 && kind < 32 && (kinds & VMRSF_KIND(kind)) != 0)
        return object;
    // Same wording as argObject's warning, so a script cannot tell a wrong kind from a dead handle
    // by the text.
    vmrsfWarn(call, "%s::%s() -- %s is not a blessed SV reference", call.package, call.method->name, parameterName);
    return nullptr;
}

void vmrsfWarn(vmrsfCall& call, const char* format, ...)
{
    // A longer message is cut to 511 characters.
    char text[512];
    va_list list;
    va_start(list, format);
    vsnprintf(text, sizeof text, format, list);
    va_end(list);
    // aTHX_ expands to my_perl in a threaded Perl and to nothing otherwise, where the variable
    // would be left unused.
    PerlInterpreter* my_perl = call.my_perl;
    PERL_UNUSED_VAR(my_perl);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format. A
    // script's warning handler may run here.
    Perl_warn(aTHX_ "%s", text);
}

int vmrsfGraphicResult(vmrsfCall& call, zorGraphicObject* object, const char* package)
{
    if (object == nullptr)
        return call.undef();
    // Must come before call.object: the new handle takes its identity from the live registry, and
    // without an entry there it would carry only a bare address.
    object->showToScripts();
    return call.object(object, package);
}

// The same resolution is passed for both sides, so only the unit changes and nothing is rescaled.
double vmrsfToPixels(double value, unsigned short resolution)
{
    return _vmrsf_convertUnitBase(vmrsf_getUnitBase(), resolution, VMRSF_UNIT_PIXEL, resolution, value);
}

double vmrsfFromPixels(double pixels, unsigned short resolution)
{
    return _vmrsf_convertUnitBase(VMRSF_UNIT_PIXEL, resolution, vmrsf_getUnitBase(), resolution, pixels);
}

// 0x112233 becomes 0x332211, and a second swap restores it, so setter and getter share this
// function.
int64_t vmrsfSwapRedBlue(int64_t color)
{
    return ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
}

void vmrsfInitNewObject(zorGraphicObject* object)
{
    object->setIAxisRot(0);
    object->setBAxisRot(90);
    object->setRotation(0, 0);
    object->setUnitsPerInch(240);
    object->setSFObject(true);
}

namespace vmrsfGraphic {

namespace {

// The value, narrowed to float, in pixels of the object's units, narrowed again.
float toObjectUnits(const zorGraphicObject* object, double value)
{
    // Narrowing to float on both sides of the conversion limits the precision, so a position read
    // back may differ slightly from the one set.
    return static_cast<float>(vmrsfToPixels(static_cast<float>(value), object->getUnitsPerInch()));
}

float fromObjectUnits(const zorGraphicObject* object, float value)
{
    return static_cast<float>(vmrsfFromPixels(value, object->getUnitsPerInch()));
}

} // namespace

int setXPos(vmrsfCall& call, unsigned kinds)
{
    // Read before THIS is tested: converting an argument can run script code, such as an
    // overloaded operator, and this way none runs between the liveness test and the use of the
    // object.
    double value = call.argNumber(1);
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    object->setAbsoluteXPos(toObjectUnits(object, value));
    object->setIAbsolute(true);
    return call.none();
}

int setYPos(vmrsfCall& call, unsigned kinds)
{
    double value = call.argNumber(1);
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    object->setAbsoluteYPos(toObjectUnits(object, value));
    object->setBAbsolute(true);
    return call.none();
}

int getXPos(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.number(fromObjectUnits(object, object->getAbsoluteXPos()));
}

int getYPos(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.number(fromObjectUnits(object, object->getAbsoluteYPos()));
}

// The angle a script gives is 360 minus the I-axis rotation (16-bit
// arithmetic); the B axis stands 90 degrees further.
int setAngle(vmrsfCall& call, unsigned kinds)
{
    auto angle = static_cast<unsigned short>(call.argUnsigned(1));
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    auto iAxis = static_cast<unsigned short>(360 - angle);
    object->setIAxisRot(iAxis);
    object->setRotation(iAxis, 0);
    auto bAxis = static_cast<unsigned short>(iAxis + 90);
    // One subtraction is enough for angles from 0 to 360, as the sum is then at most 450.
    if (bAxis >= 360)
        bAxis = static_cast<unsigned short>(bAxis - 360);
    object->setBAxisRot(bAxis);
    return call.none();
}

int getAngle(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    // Undoes setAngle: 270 gives 90. The cast wraps a negative difference, so an axis of 65496
    // gives 400. An axis of 0 gives 360.
    return call.integer(static_cast<unsigned short>(360 - object->getIAxisRot()));
}

int setColor(vmrsfCall& call, unsigned kinds)
{
    int64_t color = call.argInteger(1);
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    object->setForeColor(static_cast<long>(vmrsfSwapRedBlue(color)));
    // The value just stored is an RGB one, so the colour space has to change with it.
    object->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    return call.none();
}

int getColor(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.integer(vmrsfSwapRedBlue(object->getColor()));
}

int setTagId(vmrsfCall& call, unsigned kinds)
{
    int64_t id = call.argInteger(1);
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    object->setTagId(static_cast<long>(id));
    return call.none();
}

int setTagClassificationId(vmrsfCall& call, unsigned kinds)
{
    // Only the low 32 bits are kept, so 4294967297 becomes 1.
    auto id = static_cast<uint32_t>(call.argUnsigned(1));
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    object->setTagClassificationId(id);
    return call.none();
}

int setAlternateText(vmrsfCall& call, unsigned kinds)
{
    // Borrowed from the Perl scalar; an undefined value arrives as an empty string.
    const char* text = call.argText(1);
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    object->setAlternateText(text);
    return call.none();
}

int setActualText(vmrsfCall& call, unsigned kinds)
{
    const char* text = call.argText(1);
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    object->setActualText(text);
    return call.none();
}

// A null text also becomes undef, so undef without a warning means that no text is set.
int getAlternateText(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.text(object->getAlternateText());
}

int getActualText(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.text(object->getActualText());
}

// The number is the code the kind masks are built from, such as 0 for text and 9 for an area.
int getType(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.integer(object->getType());
}

int getSequenceId(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.integer(object->getSequenceId());
}

int getTagId(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.integer(object->getTagId());
}

int getTagClassificationId(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    return object == nullptr ? call.undef() : call.unsignedInteger(object->getTagClassificationId());
}

int remove(vmrsfCall& call, unsigned kinds)
{
    zorGraphicObject* object = vmrsfGraphicArg(call, 0, "THIS", kinds);
    if (object == nullptr)
        return call.undef();
    // Only sets the mark; nothing is deleted here.
    object->setRemove(true);
    return call.none();
}

} // namespace vmrsfGraphic
