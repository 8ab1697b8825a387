// zorMapCodedFont: one repeating group of a Map Coded Font structured field
// (or the font part of a Map Data Resource): the local id by which text
// selects the font, the names of its coded font, character set and code
// page, its global ids, the font descriptor values, rotation, scaling and
// encoding schemes. The AFP parsers fill it triplet by triplet; a mapped
// resource owns it.
//
// zorFontHandle: one concrete rendering of a font (typeface, code page,
// size, rotation, underline), as a font's handle list keeps them.
#ifndef ZORMAPCODEDFONT_H
#define ZORMAPCODEDFONT_H

class zorMapCodedFont {
public:
    // Weight classes of the Font Descriptor Specification.
    static const unsigned char THICKNESS_ULTRA_LIGHT = 1;
    static const unsigned char THICKNESS_EXTRA_LIGHT = 2;
    static const unsigned char THICKNESS_LIGHT = 3;
    static const unsigned char THICKNESS_SEMI_LIGHT = 4;
    static const unsigned char THICKNESS_MEDIUM = 5;
    static const unsigned char THICKNESS_SEMI_BOLD = 6;
    static const unsigned char THICKNESS_BOLD = 7;
    static const unsigned char THICKNESS_EXTRA_BOLD = 8;
    static const unsigned char THICKNESS_ULTRA_BOLD = 9;
    // Width classes.
    static const unsigned char RATIO_ULTRA_CONDENSED = 1;
    static const unsigned char RATIO_EXTRA_CONDENSED = 2;
    static const unsigned char RATIO_CONDENSED = 3;
    static const unsigned char RATIO_SEMI_CONDENSED = 4;
    static const unsigned char RATIO_MEDIUM_CONDENSED = 5;
    static const unsigned char RATIO_SEMI_EXPANDED = 6;
    static const unsigned char RATIO_EXPANDED = 7;
    static const unsigned char RATIO_EXTRA_EXPANDED = 8;
    static const unsigned char RATIO_ULTRA_EXPANDED = 9;

    zorMapCodedFont();
    zorMapCodedFont(unsigned char localId, unsigned short charRotation, const char* familyName,
                    const char* typeFaceName, const char* codedFontReference,
                    const char* codePageNameReference, const char* characterSetNameReference,
                    const char* codedFontNameReference, unsigned char thickness,
                    unsigned char ratio, int height, int width, unsigned char designFlags,
                    unsigned char environmentFlags);
    zorMapCodedFont(const zorMapCodedFont& other);
    zorMapCodedFont& operator=(const zorMapCodedFont&) = delete;
    ~zorMapCodedFont();

    // Sets every value to zero or false and clears every text.
    zorMapCodedFont* clear();
    // Log warnings (mask bit 0x2) for a weight or width class out of range.
    void checkFontStrokeWidth();
    void checkFontRatio();

    // Texts: copies; null clears.
    void setFontFamilyName(const char* t);
    char* getFontFamilyName() const { return familyName; }
    void setFontTypeFaceName(const char* t);
    char* getFontTypeFaceName() const { return typeFaceName; }
    void setCodedFontReference(const char* t);
    char* getCodedFontReference() const { return codedFontReference; }
    void setCodePageNameReference(const char* t);
    char* getCodePageNameReference() const { return codePageNameReference; }
    void setFontCharacterSetNameReference(const char* t);
    char* getFontCharacterSetNameReference() const { return charSetNameReference; }
    void setCodedFontNameReference(const char* t);
    char* getCodedFontNameReference() const { return codedFontNameReference; }
    void setFGID(const char* t);
    char* getFGID() const { return fgid; }
    void setCPGID(const char* t);
    char* getCPGID() const { return cpgid; }
    void setGCSGID(const char* t);
    char* getGCSGID() const { return gcsgid; }

    void setResourceLocalID(unsigned char id) { localId = id; }
    unsigned char getResourceLocalID() const { return localId; }
    void setCharRot(unsigned short r) { charRotation = r; }
    unsigned short getCharRotation() const { return charRotation; }
    void setFontThickness(unsigned char t) { thickness = t; }
    unsigned char getFontThickness() const { return thickness; }
    void setWidthToHeightRatio(unsigned char r) { ratio = r; }
    unsigned char getWidthToHeightRatio() const { return ratio; }
    // Font height in tenths of a point (as the parser stores it).
    void setFontHeight(int h) { fontHeight = h; }
    int getFontHeight() const { return fontHeight; }
    void setFontWidth(int w) { fontWidth = w; }
    int getFontWidth() const { return fontWidth; }
    void setFontDsFlags(unsigned char f) { designFlags = f; }
    unsigned char getFontDsFlags() const { return designFlags; }
    void setFontEnvironFlags(unsigned char f) { environmentFlags = f; }
    unsigned char getFontEnvironFlags() const { return environmentFlags; }
    void setFontHorizontalScaleFactor(float f) { horizontalScale = f; }
    float getFontHorizontalScaleFactor() const { return horizontalScale; }
    void setDataObject(bool b) { dataObject = b; }
    bool isDataObject() const { return dataObject; }
    void setEncodingSchemeForCodePage(unsigned short s) { encodingCodePage = s; }
    unsigned short getEncodingSchemeForCodePage() const { return encodingCodePage; }
    void setEncodingSchemeForUserData(unsigned short s) { encodingUserData = s; }
    unsigned short getEncodingSchemeForUserData() const { return encodingUserData; }

private:
    unsigned char thickness;
    unsigned char ratio;
    int fontHeight;
    int fontWidth;
    unsigned char designFlags;
    unsigned char environmentFlags;
    unsigned char localId;
    unsigned short charRotation;
    float horizontalScale;
    char* fgid;
    char* cpgid;
    char* gcsgid;
    char* familyName;
    char* typeFaceName;
    char* codedFontReference;
    char* codePageNameReference;
    char* codedFontNameReference;
    char* charSetNameReference;
    bool dataObject;
    unsigned short encodingCodePage;
    unsigned short encodingUserData;
};

class zorFontHandle {
public:
    zorFontHandle();
    virtual ~zorFontHandle();
    zorFontHandle(const zorFontHandle&) = delete;
    zorFontHandle& operator=(const zorFontHandle&) = delete;

    void setDefault(bool b) { isDefaultHandle = b; }
    bool isDefault() const { return isDefaultHandle; }
    void setUnderline(bool b) { underline = b; }
    bool getUnderline() const { return underline; }
    void setFontHeight(int h) { fontHeight = h; }
    int getFontHeight() const { return fontHeight; }
    void setFontWidth(int w) { fontWidth = w; }
    int getFontWidth() const { return fontWidth; }
    void setRotation(unsigned short r) { rotation = r; }
    unsigned short getRotation() const { return rotation; }
    void setCharRotation(unsigned short r) { charRotation = r; }
    unsigned short getCharRotation() const { return charRotation; }
    void setTypeFaceName(const char* t);
    char* getTypeFaceName() const { return typeFaceName; }
    void setCodePageName(const char* t);
    char* getCodePageName() const { return codePageName; }

    // Same height, width, rotations, and the names equal ignoring case (a
    // null name never matches). The underline flag takes no part.
    bool isMatching(bool underline, int height, int width, unsigned short rotation,
                    unsigned short charRotation, const char* typeFaceName,
                    const char* codePageName) const;

private:
    bool isDefaultHandle;
    bool underline;
    int fontHeight;
    int fontWidth;
    unsigned short rotation;
    unsigned short charRotation;
    char* typeFaceName;
    char* codePageName;
};

#endif
