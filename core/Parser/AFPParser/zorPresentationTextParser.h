// zorPresentationTextParser: the parser of PTOCA presentation text.
#ifndef ZORPRESENTATIONTEXTPARSER_H
#define ZORPRESENTATIONTEXTPARSER_H

#include "zorAFPParser.h"

class zorPresentationTextParser : public zorAFPParser {
public:
    zorPresentationTextParser();
    ~zorPresentationTextParser() override;

    int getType() override;
};

#endif
