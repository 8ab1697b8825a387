#include "zorArrayFontMapper.h"

#include "zorAFPFont.h"
#include "zorString.h"

namespace {

// The built-in default font: Times Roman, 12 points, in code page 500.
const char* const kDefaultCodedFont = "X0T05500";
const char* const kDefaultCharSet = "C0T05500";
const char* const kDefaultCodePage = "T1V10500";

void giveDefaults(zorAFPFont* font)
{
    font->setFontTypeFaceName("Times New Roman");
    font->setAfpFontName("Times New Roman");
    font->setHeight(120);
    font->setOriginalFontHeight(120);
    font->setFontResolution(240);
}

bool isDefault(const char* name)
{
    return name == nullptr || zorString::compare(name, "DEFAULT", true);
}

} // namespace

zorArrayFontMapper::zorArrayFontMapper()
{
}

zorArrayFontMapper::~zorArrayFontMapper()
{
}

zorAFPFont* zorArrayFontMapper::fetchAfpFont(const char* codedFontName)
{
    zorAFPFont* font = new zorAFPFont(isDefault(codedFontName) ? kDefaultCodedFont : codedFontName);
    font->setCharacterSetName(kDefaultCharSet);
    font->setCodePageName(kDefaultCodePage);
    giveDefaults(font);
    return font;
}

zorAFPFont* zorArrayFontMapper::fetchAfpFont(const char* cs, const char* cp)
{
    zorAFPFont* font = new zorAFPFont(isDefault(cs) ? kDefaultCharSet : cs,
                                      isDefault(cp) ? kDefaultCodePage : cp);
    giveDefaults(font);
    return font;
}
