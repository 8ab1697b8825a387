// zorCodePageParser: the parser of FOCA code pages.
#ifndef ZORCODEPAGEPARSER_H
#define ZORCODEPAGEPARSER_H

#include "zorAFPParser.h"

class zorCodePageParser : public zorAFPParser {
public:
    zorCodePageParser();
    ~zorCodePageParser() override;
};

#endif
