// zorAFPFont: a font as the resource pool holds it (AFP coded font, character
// set, or a font of PDF input), with what was found of it and how it is
// rendered. First shape: the getters the font logging reads, with setters;
// the resource subsystem grows it in place.
#ifndef ZORAFPFONT_H
#define ZORAFPFONT_H

#include "zorRes.h"

template <class T> class zorLinkedList;
class zorFontRepresentation;
struct tagZOR_PHYSICAL_FONT_FILE_NAME;
namespace de {
namespace tovi {
namespace ips {
class FontResource;
}
}
}

class zorAFPFont : public zorRes {
public:
    // Font types of the intermediate font model.
    enum FontType {
        FONT_TYPE_UNKNOWN = 0,
        FONT_TYPE_TYPE1 = 3,
        FONT_TYPE_TYPE1C = 4,
        FONT_TYPE_TYPE3 = 5,
        FONT_TYPE_TRUETYPE = 6,
        FONT_TYPE_OPENTYPE = 7,
        FONT_TYPE_TRUETYPE_CID = 9,
        FONT_TYPE_TYPE1_CID = 10,
        FONT_TYPE_TYPE1C_CID = 11,
        FONT_TYPE_OPENTYPE_TT_CID = 12,
        FONT_TYPE_OPENTYPE_T1_CID = 13
    };

    zorAFPFont();
    ~zorAFPFont() override;

    // A font draws nothing of its own: text objects use it.
    void write(zorVisitor*, _zorFloatPoint) override {}
    void fixAbsPosition() override {}
    void writeObjectReference(zorVisitor*) override {}

    // Names: copies; null clears; getters return the font's text or null.
    void setCodedFontName(const char* t);
    char* getCodedFontName() const { return codedFontName; }
    void setCharacterSetName(const char* t);
    char* getCharacterSetName() const { return characterSetName; }
    void setCodePageName(const char* t);
    char* getCodePageName() const { return codePageName; }
    void setFontTypeFaceName(const char* t);
    char* getFontTypeFaceName() const { return fontTypeFaceName; }
    void setAfpFontName(const char* t);
    char* getAfpFontName() const { return afpFontName; }
    void setFGIDName(const char* t);
    char* getFGIDName() const { return fgidName; }
    void setEncoding(const char* t);
    char* getEncoding() const { return encoding; }

    // Whether the named resource was found in the resource libraries.
    void setCodedFontFound(bool b) { codedFontFound = b; }
    bool isCodedFontFound() const { return codedFontFound; }
    void setCharSetFound(bool b) { charSetFound = b; }
    bool isCharSetFound() const { return charSetFound; }
    void setCodePageFound(bool b) { codePageFound = b; }
    bool isCodePageFound() const { return codePageFound; }

    void setBold(bool b) { bold = b; }
    bool isBold() const { return bold; }
    void setLight(bool b) { light = b; }
    bool isLight() const { return light; }
    void setItalic(bool b) { italic = b; }
    bool isItalic() const { return italic; }
    void setFontEmbeded(bool b) { embedded = b; }
    bool isFontEmbeded() const { return embedded; }

    // Heights in tenths of a point.
    void setHeight(int h) { height = h; }
    int getHeight() const { return height; }
    void setOriginalFontHeight(int h) { originalHeight = h; }
    int getOriginalFontHeight() const { return originalHeight; }
    void setFontType(int t) { fontType = t; }
    int getFontType() const { return fontType; }

    // Owned; the previous one is deleted.
    void setFontResource(de::tovi::ips::FontResource* r);
    de::tovi::ips::FontResource* getFontResource() const { return fontResource; }
    void setIPFontRepresentation(zorFontRepresentation* r);
    zorFontRepresentation* getIPFontRepresentation() const { return representation; }

    // Physical font files by font height; the font owns the entries.
    void addPhysicalFileName(tagZOR_PHYSICAL_FONT_FILE_NAME* entry);
    // The entry whose size equals height, or null.
    tagZOR_PHYSICAL_FONT_FILE_NAME* getPhysicalFileName(float height) const;

private:
    char* codedFontName;
    char* characterSetName;
    char* codePageName;
    char* fontTypeFaceName;
    char* afpFontName;
    char* fgidName;
    char* encoding;
    bool codedFontFound;
    bool charSetFound;
    bool codePageFound;
    bool bold;
    bool light;
    bool italic;
    bool embedded;
    int height;
    int originalHeight;
    int fontType;
    de::tovi::ips::FontResource* fontResource;
    zorFontRepresentation* representation;
    zorLinkedList<tagZOR_PHYSICAL_FONT_FILE_NAME>* physicalFileNames;
};

#endif
