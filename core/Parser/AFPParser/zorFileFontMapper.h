// zorFileFontMapper: the font mapper over the font mapping definition, which
// the registry's zorMappingDef reads and holds.
#ifndef ZORFILEFONTMAPPER_H
#define ZORFILEFONTMAPPER_H

#include "zorFontMapper.h"

class zorMappingDef;

class zorFileFontMapper : public zorFontMapper {
public:
    zorFileFontMapper();
    ~zorFileFontMapper() override;

private:
    zorMappingDef* pmMappingDef; // the registry's instance, not owned
};

#endif
