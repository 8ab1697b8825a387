// zorCodedFontParser: the parser of FOCA coded fonts.
#ifndef ZORCODEDFONTPARSER_H
#define ZORCODEDFONTPARSER_H

#include "zorAFPParser.h"

class zorCodedFontParser : public zorAFPParser {
public:
    zorCodedFontParser();
    ~zorCodedFontParser() override;
};

#endif
