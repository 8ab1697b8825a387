// zorArrayFontMapper: the font mapper over the built-in font table. First
// shape: every name gives a font of that name with the table's default
// attributes (the DEFAULT names give the default font itself).
#ifndef ZORARRAYFONTMAPPER_H
#define ZORARRAYFONTMAPPER_H

#include "zorFontMapper.h"

class zorArrayFontMapper : public zorFontMapper {
public:
    zorArrayFontMapper();
    ~zorArrayFontMapper() override;

    zorAFPFont* fetchAfpFont(const char* codedFontName) override;
    zorAFPFont* fetchAfpFont(const char* characterSetName, const char* codePageName) override;
};

#endif
