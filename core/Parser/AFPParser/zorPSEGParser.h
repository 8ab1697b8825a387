// zorPSEGParser: the parser of page segments.
#ifndef ZORPSEGPARSER_H
#define ZORPSEGPARSER_H

#include "zorResParser.h"

class zorPSEGParser : public zorResParser {
public:
    zorPSEGParser();
    ~zorPSEGParser() override;
};

#endif
