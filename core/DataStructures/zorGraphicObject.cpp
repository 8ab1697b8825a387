/*
 * Keeps the state that page objects share and derives native positions, rotations and RGB colours
 * from it. Units and container resolution have to be set before fixAbsPosition, which stores a
 * native offset; getNativeAbsPos then adds the include position at each call. Colour values mean
 * something only together with their colour space, and rgbOf is where the two are resolved, with
 * the page-ink mark choosing the CMYK conversion. The object owns its two text buffers but not its
 * parent.
 */
#include "zorGraphicObject.h"

#include <cmath>

#include "zorColor.h"
#include "zorLiveObjects.h"
#include "zorUtils.h"

zorGraphicObject::zorGraphicObject() : zorGraphicObject(0.0f, 0.0f) {}

zorGraphicObject::zorGraphicObject(float x, float y)
    : absX(x), absY(y), relX(0), relY(0),
      iAbsolute(false), bAbsolute(false), iRelative(false), bRelative(false),
      includePos{0, 0}, nativeOffset{0, 0},
      unitsPerInch(0), xUnitsPerInch(0), yUnitsPerInch(0), xUnitBase(0), yUnitBase(0),
      xUnits(0), yUnits(0), iAxisRot(0), bAxisRot(90), rotation(0),
      fgColorSpace(COLOR_SPACE_SOCA), foreColor(0), bgColorSpace(COLOR_SPACE_NONE), backColor(0),
      colorPercentage(100), shadingPercentage(100), ppDefColor(0), ppDefColorSpace(COLOR_SPACE_NONE),
      fgMix(MIX_DEFAULT), bgMix(MIX_DEFAULT),
      suppress(false), removed(false), sfObject(false), rasterize(false), continuedCell(false),
      inAbsolutePosition(false),
      presentationMedia(MEDIA_NONE), containerResolution(0),
      sequenceId(-1), containerSequenceId(0), tagId(-1), tagClassificationId(0),
      alternateText(nullptr), actualText(nullptr), parent(nullptr), shownToScripts(false)
{
}

// The texts get buffers of their own, because both objects free theirs on destruction. The copy
// starts as not shown to scripts whatever the source was, since the live registry holds objects by
// address and the copy has a new one.
zorGraphicObject::zorGraphicObject(const zorGraphicObject& o)
    : absX(o.absX), absY(o.absY), relX(o.relX), relY(o.relY),
      iAbsolute(o.iAbsolute), bAbsolute(o.bAbsolute), iRelative(o.iRelative), bRelative(o.bRelative),
      includePos(o.includePos), nativeOffset(o.nativeOffset),
      unitsPerInch(o.unitsPerInch), xUnitsPerInch(o.xUnitsPerInch), yUnitsPerInch(o.yUnitsPerInch),
      xUnitBase(o.xUnitBase), yUnitBase(o.yUnitBase), xUnits(o.xUnits), yUnits(o.yUnits),
      iAxisRot(o.iAxisRot), bAxisRot(o.bAxisRot), rotation(o.rotation),
      fgColorSpace(o.fgColorSpace), foreColor(o.foreColor), bgColorSpace(o.bgColorSpace),
      backColor(o.backColor), colorPercentage(o.colorPercentage),
      shadingPercentage(o.shadingPercentage), ppDefColor(o.ppDefColor),
      ppDefColorSpace(o.ppDefColorSpace),
      fgMix(o.fgMix), bgMix(o.bgMix), pageInk(o.pageInk), suppress(o.suppress), removed(o.removed),
      sfObject(o.sfObject), rasterize(o.rasterize), continuedCell(o.continuedCell),
      inAbsolutePosition(o.inAbsolutePosition),
      presentationMedia(o.presentationMedia), containerResolution(o.containerResolution),
      sequenceId(o.sequenceId), containerSequenceId(o.containerSequenceId), tagId(o.tagId),
      tagClassificationId(o.tagClassificationId),
      alternateText(zorUtils::copyText(static_cast<char*>(nullptr), o.alternateText)),
      actualText(zorUtils::copyText(static_cast<char*>(nullptr), o.actualText)),
      parent(o.parent), bbox(o.bbox), hasBBox(o.hasBBox), shownToScripts(false)
{
}

zorGraphicObject::~zorGraphicObject()
{
    // The registry must drop the address before the object is gone, or scripts could still be
    // handed a dead object. The flag spares objects that never joined the lookup.
    if (shownToScripts)
        zorLiveRemove(ZOR_LIVE_GRAPHIC, this);
    delete[] alternateText;
    delete[] actualText;
}

// The flag makes repeated calls harmless: the object joins once, and the destructor takes it out
// once.
void zorGraphicObject::showToScripts()
{
    if (!shownToScripts) {
        shownToScripts = true;
        zorLiveAdd(ZOR_LIVE_GRAPHIC, this);
    }
}

void zorGraphicObject::fixAbsPosition()
{
    // abs (object units) * resolution / units per inch gives native units;
    // without units per inch the position is taken as it stands.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // A zero unitsPerInch would divide by zero, and a zero resolution would move every position to
    // the origin; either one leaves the scale at 1. At 1440 units per inch and resolution 300, an
    // absX of 720 becomes 150. The cast matters, as 300 / 1440 in integers is 0.
    if (unitsPerInch != 0 && containerResolution != 0) {
        scaleX = static_cast<float>(containerResolution) / unitsPerInch;
        scaleY = scaleX;
    }
    // The offset is computed afresh from the absolute position, not added to the old one, so
    // calling again after a change of position or units is fine.
    nativeOffset = _zorFloatPoint{absX * scaleX, absY * scaleY};
    inAbsolutePosition = true;
}

// The sum is formed on reading, so the include position may change after fixAbsPosition without a
// new call.
_zorFloatPoint zorGraphicObject::getNativeAbsPos() const
{
    return _zorFloatPoint{includePos.x + nativeOffset.x, includePos.y + nativeOffset.y};
}

zorGraphicObject::Placement zorGraphicObject::getPlacement() const
{
    // The values are matched to the fields of Placement by order alone, so a field added or moved
    // there must be added or moved here and in setPlacement too.
    return Placement{absX, absY, relX, relY, iAbsolute, bAbsolute, iRelative, bRelative,
                     inAbsolutePosition, includePos, nativeOffset, unitsPerInch, xUnitsPerInch,
                     yUnitsPerInch, xUnitBase, yUnitBase, xUnits, yUnits, iAxisRot, bAxisRot,
                     rotation};
}

// The native offset is restored as saved, not recomputed. The container resolution is not part of
// a placement and stays the object's own.
void zorGraphicObject::setPlacement(const Placement& p)
{
    absX = p.absX;
    absY = p.absY;
    relX = p.relX;
    relY = p.relY;
    iAbsolute = p.iAbsolute;
    bAbsolute = p.bAbsolute;
    iRelative = p.iRelative;
    bRelative = p.bRelative;
    inAbsolutePosition = p.inAbsolutePosition;
    includePos = p.includePos;
    nativeOffset = p.nativeOffset;
    unitsPerInch = p.unitsPerInch;
    xUnitsPerInch = p.xUnitsPerInch;
    yUnitsPerInch = p.yUnitsPerInch;
    xUnitBase = p.xUnitBase;
    yUnitBase = p.yUnitBase;
    xUnits = p.xUnits;
    yUnits = p.yUnits;
    iAxisRot = p.iAxisRot;
    bAxisRot = p.bAxisRot;
    rotation = p.rotation;
}

int zorGraphicObject::saveAs(const char* fileName, const char* format, _FormatParameters*)
{
    return (fileName == nullptr || format == nullptr) ? -1 : 0;
}

// Stores a value from 0 to 360 inclusive. With sense 0 an angle of 90 becomes 270 and 0 becomes
// 360; with another sense 90 stays 90. NaN and infinity become 0.
void zorGraphicObject::setRotation(float angle, int sense)
{
    float turned = sense == 0 ? 360.0f - angle : angle;
    // Damaged input gives angles of any size (an X'FFFF' rotation field
    // turns into -65175): they are brought into a full turn here, once, so
    // that every output may take the rotation as whole degrees. A full turn
    // itself (360, the sense-0 form of no rotation) stays as it is.
    if (!std::isfinite(turned))
        turned = 0.0f;
    else if (turned < 0.0f || turned > 360.0f) {
        // fmod keeps the sign of its first argument: -65175 gives -15, which the next step lifts
        // to 345.
        turned = std::fmod(turned, 360.0f);
        if (turned < 0.0f)
            turned += 360.0f;
        if (turned >= 360.0f) // -1e-6 + 360 rounds up to a full turn
            turned = 0.0f;
    }
    rotation = turned;
}

long zorGraphicObject::getColor() const
{
    return rgbOf(fgColorSpace, foreColor);
}

// Tests the same condition as getShownColor; use the two together, or a converted value is read in
// the wrong space.
zorGraphicObject::zorColorSpace zorGraphicObject::getShownColorSpace() const
{
    return pageInk && fgColorSpace == COLOR_SPACE_CMYK ? COLOR_SPACE_RGB : fgColorSpace;
}

long zorGraphicObject::getShownColor() const
{
    return pageInk && fgColorSpace == COLOR_SPACE_CMYK ? zorColor::INK2RGB(foreColor) : foreColor;
}

// CMYK goes through rgbOf so that page inks are respected, and is cut to 24 bits. Highlight goes
// to toRGB here without the object's colour percentage, unlike in rgbOf.
unsigned long zorGraphicObject::drawnRGB(zorColorSpace space, long value) const
{
    if (space == COLOR_SPACE_CMYK)
        return static_cast<unsigned long>(rgbOf(space, value)) & 0xFFFFFF;
    return zorUtils::toRGB(space, static_cast<unsigned long>(value));
}

long zorGraphicObject::rgbOf(zorColorSpace space, long value) const
{
    switch (space) {
    case COLOR_SPACE_CMYK:
        return pageInk ? zorColor::INK2RGB(value) : zorColor::CMYK2RGB(value);
    case COLOR_SPACE_HIGHLIGHT:
        return zorColor::HIGHLIGHT2RGB(value, colorPercentage);
    case COLOR_SPACE_CIELAB:
        return zorColor::CIELAB2RGB(value);
    case COLOR_SPACE_SOCA:
        return static_cast<long>(zorUtils::toRGB(COLOR_SPACE_SOCA, static_cast<unsigned long>(value)));
    case COLOR_SPACE_YCBCR: {
        // Y (bits 16-23) is the grey level.
        long y = (value >> 16) & 0xFF;
        // Only Y is used, repeated in red, green and blue: 0x804020 gives 0x808080.
        return y | (y << 8) | (y << 16);
    }
    // RGB is already packed as wanted; a value with no colour space also passes through unchanged.
    default:
        return value;
    }
}

void zorGraphicObject::setAlternateText(const char* text)
{
    // The old buffer is handed in and the result takes its place. It has to be an array from
    // new[], as the destructor uses delete[].
    alternateText = zorUtils::copyText(alternateText, text);
}

void zorGraphicObject::setActualText(const char* text)
{
    actualText = zorUtils::copyText(actualText, text);
}

// getBBox returns a pointer to this member, so a later call also changes what an earlier caller
// sees through it.
void zorGraphicObject::setBBox(const _BBox& box)
{
    bbox = box;
    hasBBox = true;
}

// The corners are stored as given, without sorting them.
void zorGraphicObject::setBBox(_zorFloatPoint topLeft, _zorFloatPoint bottomRight)
{
    setBBox(_BBox{topLeft, bottomRight});
}
