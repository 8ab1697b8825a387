// zor::ResFont: a font described by its names, size, weight, style and
// rotation. A text run refers to one; the page maps it to a coded-font
// local id. It is never written into a resource group.
#ifndef ZOR_RESFONT_H
#define ZOR_RESFONT_H

#include "Resource.h"

namespace zor {

class ResFont : public Resource {
public:
    enum Weight : int { WEIGHT_NORMAL = 0, WEIGHT_BOLD = 2 };
    // 3 an outline Type 1 font, 4 a CID-keyed outline font, 5 a TrueType or
    // OpenType font of an object container, mapped by Map Data Resource
    // under its full font name (the font's name) and shown in UTF-16BE.
    enum Type : int { TYPE_SHORT = 0, TYPE_LONG = 1, TYPE_OUTLINE = 2, TYPE_TYPE1 = 3, TYPE_CID = 4, TYPE_DATA_OBJECT = 5 };
    // 1: the font's text is presented through the EBCDIC translation.
    enum TranslationEncoding : int { NO_TRANSLATION = 0, EBCDIC_TRANSLATION = 1 };

    // Everything empty, as the short form without a name.
    ResFont() = default;
    ResFont(const char* name, const char* codedFontName, const char* characterSetName, const char* codePageName,
            float size, Weight weight, bool italic, short characterRotation);
    ResFont(const char* name, float size, Weight weight, bool italic, short characterRotation);
    ~ResFont() override;

    // The font's own name; the resource name stays empty.
    void setName(const char* text);
    const char* getName() const { return fontName; }
    void setCodedFontName(const char* text);
    void setCharacterSetName(const char* text);
    void setCodePageName(const char* text);
    void setINICodePageName(const char* text);
    const char* getCodedFontName() const { return codedFontName; }
    const char* getCharacterSetName() const { return characterSetName; }
    const char* getCodePageName() const { return codePageName; }
    const char* getINICodePageName() const { return iniCodePageName; }

    void setSize(float value);
    void setWeight(Weight value);
    void setItalic(bool value);
    void setType(Type value);
    void setCharacterRotation(short value);
    void setTranslationEncoding(TranslationEncoding value) { translationEncoding = value; }
    // The width a data-object or outline font's characters are drawn at,
    // as the size they would have at their own proportions, in 1440ths of
    // an inch; 0 draws them at their own proportions.
    void setHorizontalScale(unsigned short value) { horizontalScale = value; }
    unsigned short getHorizontalScale() const { return horizontalScale; }
    float getSize() const { return size; }
    Weight getWeight() const { return weight; }
    bool getItalic() const { return italic; }
    Type getType() const { return type; }
    short getCharacterRotation() const { return characterRotation; }
    TranslationEncoding getTranslationEncoding() const { return translationEncoding; }

    int initialize() override;
    // Leaves the font uninitialised, as every write does.
    int finalize() override;

private:
    Weight weight = WEIGHT_NORMAL;
    bool italic = false;
    float size = 0;
    Type type = TYPE_SHORT;
    short characterRotation = 0;
    unsigned short horizontalScale = 0;
    char* fontName = nullptr;
    char* codedFontName = nullptr;
    char* characterSetName = nullptr;
    char* codePageName = nullptr;
    char* iniCodePageName = nullptr;
    TranslationEncoding translationEncoding = EBCDIC_TRANSLATION;
};

} // namespace zor

#endif
