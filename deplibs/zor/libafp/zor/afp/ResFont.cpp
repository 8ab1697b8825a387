/*
 * Holds a font as five name strings it frees itself, plus plain values for size, weight, style,
 * type and rotation. Constructors and setters store names through one helper. Initialize and
 * finalize only switch the initialized flag and lay out no fields.
 */
#include "ResFont.h"

#include "Logger.h"
#include "Utils.h"

namespace zor {

namespace {

// The field is passed by reference because setMutator is given the old pointer and returns the one
// to keep. A null text is logged but still passed on.
void setText(char*& field, const char* text)
{
    if (text == nullptr)
        _ao_logDebugInfo("\tName=(null)");
    field = Utils::setMutator(field, text, 0);
}

} // namespace

// The name members start as null through their in-class initializers, so the setters have a
// defined old pointer to pass on.
ResFont::ResFont(const char* name, const char* codedFont, const char* characterSet, const char* codePage,
                 float points, Weight fontWeight, bool isItalic, short rotation)
    : weight(fontWeight), italic(isItalic), size(points), type(TYPE_LONG), characterRotation(rotation)
{
    setName(name);
    setCodedFontName(codedFont);
    setCharacterSetName(characterSet);
    setCodePageName(codePage);
}

// The short form sets only the font's own name; the other name getters return null until their
// setters are called.
ResFont::ResFont(const char* name, float points, Weight fontWeight, bool isItalic, short rotation)
    : weight(fontWeight), italic(isItalic), size(points), type(TYPE_SHORT), characterRotation(rotation)
{
    setName(name);
}

ResFont::~ResFont()
{
    // Names that were never set are null, on which delete[] does nothing.
    delete[] fontName;
    delete[] codedFontName;
    delete[] characterSetName;
    delete[] codePageName;
    delete[] iniCodePageName;
}

void ResFont::setName(const char* text) { setText(fontName, text); }
void ResFont::setCodedFontName(const char* text) { setText(codedFontName, text); }
void ResFont::setCharacterSetName(const char* text) { setText(characterSetName, text); }
void ResFont::setCodePageName(const char* text) { setText(codePageName, text); }
void ResFont::setINICodePageName(const char* text) { setText(iniCodePageName, text); }

void ResFont::setSize(float value)
{
    _ao_logDebugInfoVA("zor::ResFont::setSize( %f )", (double)value);
    size = value;
}

void ResFont::setWeight(Weight value)
{
    _ao_logDebugInfoVA("zor::ResFont::setWeight( %d )", (int)value);
    weight = value;
}

void ResFont::setItalic(bool value)
{
    _ao_logDebugInfoVA("zor::ResFont::setItalic( %d )", value ? 1 : 0);
    italic = value;
}

void ResFont::setType(Type value)
{
    _ao_logDebugInfoVA("zor::ResFont::setType( %d )", (int)value);
    type = value;
}

void ResFont::setCharacterRotation(short value)
{
    _ao_logDebugInfoVA("zor::ResFont::setCharacterRotation( %d )", value);
    characterRotation = value;
}

int ResFont::initialize()
{
    setInitialize(true);
    return 0;
}

int ResFont::finalize()
{
    if (!isInitialized())
        initialize();
    setInitialize(false);
    return 0;
}

} // namespace zor
