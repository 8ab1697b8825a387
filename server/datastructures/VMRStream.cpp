/*
 * Owns the stream's name as an array, replaced on renaming and freed on destruction.
 */
#include "VMRStream.h"

#include "zorUtils.h"

VMRStream::~VMRStream()
{
    delete[] vmrName;
    vmrName = nullptr;
}

void VMRStream::setName(char* text)
{
    vmrName = zorUtils::copyText(vmrName, text);
}
