// zorCharSetParser: the parser of FOCA font character sets.
#ifndef ZORCHARSETPARSER_H
#define ZORCHARSETPARSER_H

#include "zorAFPParser.h"

class zorCharSetParser : public zorAFPParser {
public:
    zorCharSetParser();
    ~zorCharSetParser() override;
};

#endif
