#include "zorGraphicObject.h"

zorGraphicObject::zorGraphicObject() : sfObject(false)
{
}

zorGraphicObject::~zorGraphicObject()
{
}
