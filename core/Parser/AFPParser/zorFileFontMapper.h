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

private:
    zorMappingDef* pmMappingDef; // the registry's instance, not owned
};

#endif
