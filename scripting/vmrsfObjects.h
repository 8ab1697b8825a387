// What the packages of page objects (vmr::Text, vmr::Line, vmr::Vector,
// vmr::GraphicObject) and vmr::Page share: the test of a page-object
// argument by kind, handing page objects to scripts, coordinates in the
// script's unit base, colours and the methods every page object has.
// Included only by package sources, after their own headers.
#ifndef VMRSFOBJECTS_H
#define VMRSFOBJECTS_H

#include <cstdint>

#include "zorGraphicObject.h"
#include "vmrsfFrame.h"

// Kinds (getType codes) a method takes, one bit each.
#define VMRSF_KIND(kind) (1u << (kind))
#define VMRSF_KIND_TEXT VMRSF_KIND(0)
#define VMRSF_KIND_LINE VMRSF_KIND(1)
#define VMRSF_KIND_IMAGE VMRSF_KIND(2)
#define VMRSF_KIND_CONTAINER VMRSF_KIND(7)
#define VMRSF_KIND_AREA VMRSF_KIND(9)
#define VMRSF_KIND_PAGE_OBJECTS \
    (VMRSF_KIND_TEXT | VMRSF_KIND_LINE | VMRSF_KIND_IMAGE | VMRSF_KIND_CONTAINER | VMRSF_KIND_AREA)

// The page object argument i refers to when it is a live one of the given
// kinds, else null after the frame's warning naming the parameter.
zorGraphicObject* vmrsfGraphicArg(vmrsfCall& call, int i, const char* parameterName, unsigned kinds);
// A warning of the method (Perl's warn), formed like printf.
void vmrsfWarn(vmrsfCall& call, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A page object as the result: it joins the live registry, then is blessed.
int vmrsfGraphicResult(vmrsfCall& call, zorGraphicObject* object, const char* package);

// A script coordinate in pixels at the resolution, and back (0 counts as 240).
double vmrsfToPixels(double value, unsigned short resolution);
double vmrsfFromPixels(double pixels, unsigned short resolution);

// 0xRRGGBB and the model's 0xBBGGRR, either way (bits above 23 dropped).
int64_t vmrsfSwapRedBlue(int64_t color);

// The methods every page object package has, for the kinds it takes.
namespace vmrsfGraphic {
int setXPos(vmrsfCall& call, unsigned kinds);
int setYPos(vmrsfCall& call, unsigned kinds);
int getXPos(vmrsfCall& call, unsigned kinds);
int getYPos(vmrsfCall& call, unsigned kinds);
int setAngle(vmrsfCall& call, unsigned kinds);
int getAngle(vmrsfCall& call, unsigned kinds);
int setColor(vmrsfCall& call, unsigned kinds);
int getColor(vmrsfCall& call, unsigned kinds);
int setTagId(vmrsfCall& call, unsigned kinds);
int setTagClassificationId(vmrsfCall& call, unsigned kinds);
int setAlternateText(vmrsfCall& call, unsigned kinds);
int setActualText(vmrsfCall& call, unsigned kinds);
int getAlternateText(vmrsfCall& call, unsigned kinds);
int getActualText(vmrsfCall& call, unsigned kinds);
int getType(vmrsfCall& call, unsigned kinds);
int getSequenceId(vmrsfCall& call, unsigned kinds);
int getTagId(vmrsfCall& call, unsigned kinds);
int getTagClassificationId(vmrsfCall& call, unsigned kinds);
// The general removed mark.
int remove(vmrsfCall& call, unsigned kinds);
} // namespace vmrsfGraphic

// One of those methods as a table entry's operation.
template <int (*Method)(vmrsfCall&, unsigned), unsigned Kinds> int vmrsfFor(vmrsfCall& call)
{
    return Method(call, Kinds);
}

// Sets the common fields of a page object a script makes: rotations 0 and
// 90, 240 units per inch, made by the scripting facility.
void vmrsfInitNewObject(zorGraphicObject* object);

#endif
