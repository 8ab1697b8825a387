#include "zorAliasFont.h"

#include "zorUtils.h"

namespace {

// A copy of text without one leading and one trailing double quote (each
// removed when present); null for null.
char* unquoted(const char* text)
{
    if (!text)
        return nullptr;
    return *text ? zorUtils::removeDelimiters(text, '"') : zorUtils::newText(text, 0);
}

} // namespace

zorAliasFont::zorAliasFont()
    : name(nullptr), pfbName(nullptr)
{
}

zorAliasFont::zorAliasFont(const char* aName, const char* aPfbName)
    : name(unquoted(aName)), pfbName(unquoted(aPfbName))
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
    char* copy = unquoted(text);
    delete[] name;
    name = copy;
}

void zorAliasFont::setPFBName(const char* text)
{
    char* copy = unquoted(text);
    delete[] pfbName;
    pfbName = copy;
}
