#include "zorGraphicObject.h"

zorGraphicObject::zorGraphicObject()
    : sfObject(false), includePos{0, 0}, parent(nullptr), sequenceId(-1), containerSequenceId(0),
      presentationMedia(MEDIA_NONE), containerResolution(0), unitsPerInch(0), removed(false)
{
}

zorGraphicObject::~zorGraphicObject()
{
}
