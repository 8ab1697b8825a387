// zorCodePageParser: the parser of FOCA code pages.
#ifndef ZORCODEPAGEPARSER_H
#define ZORCODEPAGEPARSER_H

#include "zorResParser.h"

class zorCodePageParser : public zorResParser {
public:
    zorCodePageParser();
    ~zorCodePageParser() override;
};

#endif
