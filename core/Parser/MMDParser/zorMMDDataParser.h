// zorMMDDataParser: the mixed-mode data parser (line data mixed with structured fields).
#ifndef ZORMMDDATAPARSER_H
#define ZORMMDDATAPARSER_H

#include "zorDataParser.h"

class zorMMDDataParser : public zorDataParser {
public:
    zorMMDDataParser();
    ~zorMMDDataParser() override;

    void* open() override;
    int getType() override;
};

#endif
