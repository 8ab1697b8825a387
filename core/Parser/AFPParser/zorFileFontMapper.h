// zorFileFontMapper: the font mapper over the font mapping definition, which
// the registry's zorMappingDef reads and holds.
#ifndef ZORFILEFONTMAPPER_H
#define ZORFILEFONTMAPPER_H

#include "zorFontMapper.h"

class zorMappingDef;
struct FOCA_CODEPAGEMAP;

class zorFileFontMapper : public zorFontMapper {
public:
    zorFileFontMapper();
    ~zorFileFontMapper() override;

    // True when the registry's font mapping definition is loaded.
    bool isOpen() const;
    // The [CODEPG] entry of name when the definition is loaded; else null.
    FOCA_CODEPAGEMAP* getCodePage(const char* name, bool withDefault);
    // Copies the code page name of the coded font's [XFONT] entry into
    // destination (9 bytes with the terminator); an empty text without
    // entry. Nothing while the definition is not loaded.
    void getCodePageName(const char* codedFont, char* destination, bool withDefault);
    // The code page name of the [CODEPG] entry for a code page id; null
    // while the definition is not loaded or without entry.
    const char* getCodePageNameFromCPGID(const char* cpgid);

    // Fonts built from the definition's sections; null while it is not
    // loaded or when it has no entry (first shape: [XFONT] and [CHARSET]).
    zorAFPFont* fetchAfpFont(const char* codedFontName) override;
    zorAFPFont* fetchAfpFont(const char* characterSetName, const char* codePageName) override;
    // A font of a font group id with the given sizes (tenths of a point); a
    // missing height (below 1) is taken from the width.
    zorAFPFont* fetchAfpFont(const char* fgid, const char* codePageName, int width, int height);
    // Completes a font from the sections the mask selects: 1 [XFONT], 2
    // [CHARSET], 4 [FGID], 8 the output's font section, 0x20 the coded input
    // font. Raises nothing.
    // Completes the font from the sections the mask selects: 1 [XFONT],
    // 2 [CHARSET], 4 [FGID], 8 the output's font section, 0x20 the input
    // font aliases. Exceptions end the filling and are not let out.
    void fillFromMappingDef(zorAFPFont* font, unsigned char mask);
    void fillFromSectionFONT(const char* name, zorAFPFont* font);
    void fillFromCodedInputFont(const char* name, zorAFPFont* font);

private:
    zorMappingDef* pmMappingDef; // the registry's instance, not owned
};

#endif
