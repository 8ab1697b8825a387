/*
 * Starts with zero sizes and flags and no link text, owns its copy of that text, and passes itself
 * to a visitor.
 */
#include "zorAnnotationObject.h"

#include "zorUtils.h"
#include "zorVisitor.h"

zorAnnotationObject::zorAnnotationObject()
    : flags(0), actionFlags(0), width(0), height(0), borderWidth(0), url(nullptr)
{
}

zorAnnotationObject::~zorAnnotationObject()
{
    delete[] url;
}

void zorAnnotationObject::setUrlText(const char* text)
{
    url = zorUtils::copyText(url, text);
}

void zorAnnotationObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeAnnotationObject(this);
}
