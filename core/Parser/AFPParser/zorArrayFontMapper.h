// zorArrayFontMapper: the font mapper over the built-in font tables.
#ifndef ZORARRAYFONTMAPPER_H
#define ZORARRAYFONTMAPPER_H

#include "zorFontMapper.h"

class zorArrayFontMapper : public zorFontMapper {
public:
    zorArrayFontMapper();
    ~zorArrayFontMapper() override;
};

#endif
