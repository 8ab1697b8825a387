// zorImImageParser: the parser of IM images.
#ifndef ZORIMIMAGEPARSER_H
#define ZORIMIMAGEPARSER_H

#include "zorAFPParser.h"

class zorImImageParser : public zorAFPParser {
public:
    zorImImageParser();
    ~zorImImageParser() override;
};

#endif
