// zorModcaParser: the MO:DCA document parser, which cuts an AFP print stream
// into documents and pages.
#ifndef ZORMODCAPARSER_H
#define ZORMODCAPARSER_H

#include "zorAFPParser.h"
#include "zorDocumentParser.h"

class zorModcaParser : public zorAFPParser, public zorDocumentParser {
public:
    zorModcaParser();
    ~zorModcaParser() override;

    void* open() override;
    int getType() override;
};

#endif
