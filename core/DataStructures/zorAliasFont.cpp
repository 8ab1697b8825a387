#include "zorAliasFont.h"

#include "zorUtils.h"

namespace {

char* copyText(const char* text)
{
    return zorUtils::copyText(static_cast<char*>(nullptr), text);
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
