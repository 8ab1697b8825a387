#include "zorRes.h"
#include "zorUtils.h"

#include <cstring>

zorRes::zorRes() : name(nullptr), type(RES_NONE), sfResource(false), inlineRes(false), id(0)
{
}

zorRes::~zorRes()
{
    delete[] name;
}

void zorRes::setName(const char* text)
{
    name = zorUtils::copyText(name, text);
}
