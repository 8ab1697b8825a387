// zorPSEGParser: the parser of page segments.
#ifndef ZORPSEGPARSER_H
#define ZORPSEGPARSER_H

#include "zorAFPParser.h"

class zorPSEGParser : public zorAFPParser {
public:
    zorPSEGParser();
    ~zorPSEGParser() override;
};

#endif
