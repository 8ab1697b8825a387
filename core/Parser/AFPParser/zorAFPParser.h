// zorAFPParser: base of every parser that reads MO:DCA structured fields.
#ifndef ZORAFPPARSER_H
#define ZORAFPPARSER_H

#include "zorParser.h"

class zorAFPParser : public virtual zorParser {
public:
    zorAFPParser();
    ~zorAFPParser() override;

    void* open() override;
    int getType() override;
};

#endif
