#include "zorTextObject.h"

zorTextObject::zorTextObject() : currentFontHeight(0)
{
}

zorTextObject::~zorTextObject()
{
}
