// zorFormDefParser: the parser of form definitions.
#ifndef ZORFORMDEFPARSER_H
#define ZORFORMDEFPARSER_H

#include "zorAFPParser.h"

class zorFormDefParser : public zorAFPParser {
public:
    zorFormDefParser();
    ~zorFormDefParser() override;
};

#endif
