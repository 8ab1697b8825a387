// zorFileFontMapper: the font mapper over the font mapping definition, which
// the registry's zorMappingDef reads and holds; the mapper only asks the
// definition's lookups, one per section. While the definition is not loaded
// every operation does nothing or answers null (the built-in table mapper is
// used then). Names are FOCA names of at most 8 characters; a longer name
// simply matches no entry.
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
    void initialize() {}

    // A new font of a coded font ([XFONT] with DEFAULT fallback), then
    // completed from [CHARSET], [FGID] and the output's font section; null
    // when the name is not a coded font name (with a warning) or has no
    // entry.
    zorAFPFont* fetchAfpFont(const char* codedFontName) override;
    // A new font of a character set and code page, completed the same way.
    zorAFPFont* fetchAfpFont(const char* characterSetName, const char* codePageName) override;
    // A new font of a font group id with the given sizes (tenths of a
    // point); a height below 1 is derived from the width by the family.
    zorAFPFont* fetchAfpFont(const char* fgid, const char* codePageName, int width, int height);

    // Completes the font from the sections the mask selects, in this order:
    // 0x01 [XFONT], 0x02 [CHARSET], 0x04 [FGID], 0x08 the output's font
    // section (or [AFPFONT] for coded AFP output), 0x20 the input font
    // aliases. An exception ends the filling and is not let out.
    void fillFromMappingDef(zorAFPFont* font, unsigned char mask);
    void fillFromSectionXFONT(const char* name, zorAFPFont* font);
    void fillFromSectionCHARSET(const char* name, zorAFPFont* font);
    void fillFromSectionFGID(const char* name, zorAFPFont* font);
    void fillFromSectionFONT(const char* name, zorAFPFont* font);
    // Chooses the AFP font resources (coded font, or character set and code
    // page) that AFP output uses for the font at its size.
    void fillFromSectionAFPFONT(const char* name, zorAFPFont* font);
    void fillFromCodedInputFont(const char* name, zorAFPFont* font);

    // The [CODEPG] entry of name; null for a null name or without entry.
    FOCA_CODEPAGEMAP* getCodePage(const char* name, bool withDefault);
    // Copies the code page name of the coded font's [XFONT] entry into
    // destination (9 bytes with the terminator); the empty text without
    // entry. Nothing while the definition is not loaded.
    void getCodePageName(const char* codedFont, char* destination, bool withDefault);
    // The character set name (and the code page name) of the coded font's
    // [XFONT] entry, without DEFAULT fallback, into 9-byte outputs; empty
    // texts without entry.
    void getCharSetName(const char* codedFont, char* characterSetOut);
    void getCSAndCPNames(const char* codedFont, char* characterSetOut, char* codePageOut);
    // The CPGID text of the code page file to use for a code page into out
    // (10 bytes): its [CODEPG] entry, else DEFAULT's (with a warning), else
    // "382" (with a warning).
    void getCodePageID(const char* codePageName, char* out);
    // The name of the [CODEPG] entry whose CPGID text is cpgid, copied into
    // out (9 bytes); null, out unchanged, without entry.
    char* getCodePageNameFromCPGID(const char* cpgid, char* out);
    // The same, as the definition's own text (valid while it is loaded).
    const char* getCodePageNameFromCPGID(const char* cpgid);

private:
    // The [CHARSET], [FGID] and font section steps of a new font: the font,
    // or null (the font deleted) when a step raises.
    zorAFPFont* completeFromSections(zorAFPFont* font);

    zorMappingDef* pmMappingDef; // the registry's instance, not owned
};

#endif
