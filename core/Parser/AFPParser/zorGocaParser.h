// zorGocaParser: the parser of GOCA graphics objects.
#ifndef ZORGOCAPARSER_H
#define ZORGOCAPARSER_H

#include "zorResParser.h"

class zorGocaParser : public zorResParser {
public:
    zorGocaParser();
    ~zorGocaParser() override;
};

#endif
