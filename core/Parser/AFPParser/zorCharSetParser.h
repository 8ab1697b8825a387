// zorCharSetParser: the parser of FOCA font character sets.
#ifndef ZORCHARSETPARSER_H
#define ZORCHARSETPARSER_H

#include "zorResParser.h"

class zorCharSetParser : public zorResParser {
public:
    zorCharSetParser();
    ~zorCharSetParser() override;
};

#endif
