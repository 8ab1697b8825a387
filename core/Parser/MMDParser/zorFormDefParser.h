// zorFormDefParser: the parser of form definitions.
#ifndef ZORFORMDEFPARSER_H
#define ZORFORMDEFPARSER_H

#include "zorResParser.h"

class zorFormDefParser : public zorResParser {
public:
    zorFormDefParser();
    ~zorFormDefParser() override;
};

#endif
