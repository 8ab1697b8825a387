#include "zorAliasFont.h"

#include <cstring>

namespace {

char* copyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

} // namespace

zorAliasFont::zorAliasFont()
    : name(nullptr), pfbName(nullptr)
{
}

zorAliasFont::zorAliasFont(const char* aName, const char* aPfbName)
    : name(copyText(aName)), pfbName(copyText(aPfbName))
{
}

zorAliasFont::~zorAliasFont()
{
    delete[] name;
    name = nullptr;
    delete[] pfbName;
    pfbName = nullptr;
}

void zorAliasFont::setName(const char* text)
{
    char* copy = copyText(text);
    delete[] name;
    name = copy;
}

void zorAliasFont::setPFBName(const char* text)
{
    char* copy = copyText(text);
    delete[] pfbName;
    pfbName = copy;
}
