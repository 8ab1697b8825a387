#include "zorTiffObject.h"

#include "zorUtils.h"

zorTiffObject::zorTiffObject() : fileName(nullptr), size{0, 0} {}

zorTiffObject::~zorTiffObject()
{
    delete[] fileName;
}

void zorTiffObject::setFilename(const char* name)
{
    fileName = zorUtils::copyText(fileName, name);
}
