// zorIocaParser: the parser of IOCA image objects.
#ifndef ZORIOCAPARSER_H
#define ZORIOCAPARSER_H

#include "zorAFPParser.h"

class zorIocaParser : public zorAFPParser {
public:
    zorIocaParser();
    ~zorIocaParser() override;
};

#endif
