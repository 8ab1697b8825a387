// zorPageDefParser: the parser of page definitions.
#ifndef ZORPAGEDEFPARSER_H
#define ZORPAGEDEFPARSER_H

#include "zorAFPParser.h"

class zorPageDefParser : public zorAFPParser {
public:
    zorPageDefParser();
    ~zorPageDefParser() override;
};

#endif
