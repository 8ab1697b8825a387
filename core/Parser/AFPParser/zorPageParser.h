// zorPageParser: the parser of the pages of a document.
#ifndef ZORPAGEPARSER_H
#define ZORPAGEPARSER_H

#include "zorAFPParser.h"

class zorPageParser : public zorAFPParser {
public:
    zorPageParser();
    ~zorPageParser() override;

    int getType() override;
};

#endif
