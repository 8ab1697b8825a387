// zorCodedFontParser: the parser of FOCA coded fonts.
#ifndef ZORCODEDFONTPARSER_H
#define ZORCODEDFONTPARSER_H

#include "zorResParser.h"

class zorCodedFontParser : public zorResParser {
public:
    zorCodedFontParser();
    ~zorCodedFontParser() override;
};

#endif
