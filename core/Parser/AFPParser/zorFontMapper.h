// zorFontMapper: the font mapper interface; zorFileFontMapper answers from the
// font mapping definition, zorArrayFontMapper from built-in tables. Each
// fetch gives a new font that the caller owns, or null.
#ifndef ZORFONTMAPPER_H
#define ZORFONTMAPPER_H

class zorAFPFont;

class zorFontMapper {
public:
    zorFontMapper();
    virtual ~zorFontMapper();
    zorFontMapper(const zorFontMapper&) = delete;
    zorFontMapper& operator=(const zorFontMapper&) = delete;

    virtual zorAFPFont* fetchAfpFont(const char* codedFontName) = 0;
    virtual zorAFPFont* fetchAfpFont(const char* characterSetName, const char* codePageName) = 0;

    // The name fetched last by the built-in table mapper, or null.
    const char* getKeyName() const { return keyName; }
    // Keeps a copy of name (null clears it).
    void setKeyName(const char* name);

private:
    char* keyName; // owned
};

#endif
