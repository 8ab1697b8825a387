/*
 * Keeps its own copy of a file name plus a size, and passes itself to the visitor; a null visitor
 * is ignored.
 */
#include "zorTiffObject.h"

#include "zorUtils.h"
#include "zorVisitor.h"

zorTiffObject::zorTiffObject() : fileName(nullptr), size{0, 0} {}

zorTiffObject::~zorTiffObject()
{
    delete[] fileName;
}

void zorTiffObject::setFilename(const char* name)
{
    fileName = zorUtils::copyText(fileName, name);
}

void zorTiffObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeTiffObject(this);
}
