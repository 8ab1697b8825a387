// zorResGroupParser: the parser of resource groups.
#ifndef ZORRESGROUPPARSER_H
#define ZORRESGROUPPARSER_H

#include "zorAFPParser.h"

class zorResGroupParser : public zorAFPParser {
public:
    zorResGroupParser();
    ~zorResGroupParser() override;
};

#endif
