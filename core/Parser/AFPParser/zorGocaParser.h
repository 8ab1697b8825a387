// zorGocaParser: the parser of GOCA graphics objects.
#ifndef ZORGOCAPARSER_H
#define ZORGOCAPARSER_H

#include "zorAFPParser.h"

class zorGocaParser : public zorAFPParser {
public:
    zorGocaParser();
    ~zorGocaParser() override;
};

#endif
