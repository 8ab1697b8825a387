/*
 * Keeps an owned key name, replaced through copyText and freed on destruction.
 */
#include "zorFontMapper.h"

#include "zorUtils.h"

zorFontMapper::zorFontMapper() : keyName(nullptr)
{
}

zorFontMapper::~zorFontMapper()
{
    delete[] keyName;
}

void zorFontMapper::setKeyName(const char* name)
{
    keyName = zorUtils::copyText(keyName, name);
}
