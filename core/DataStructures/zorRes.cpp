#include "zorRes.h"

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
    delete[] name;
    name = nullptr;
    if (text) {
        size_t n = strlen(text);
        name = new char[n + 1];
        memcpy(name, text, n + 1);
    }
}
