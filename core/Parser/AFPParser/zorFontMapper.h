// zorFontMapper: the font mapper interface; zorFileFontMapper answers from the
// font mapping definition, zorArrayFontMapper from built-in tables.
#ifndef ZORFONTMAPPER_H
#define ZORFONTMAPPER_H

class zorFontMapper {
public:
    zorFontMapper();
    virtual ~zorFontMapper();
    zorFontMapper(const zorFontMapper&) = delete;
    zorFontMapper& operator=(const zorFontMapper&) = delete;
};

#endif
