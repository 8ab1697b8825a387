// zorPDFParser: the common base of the PDF parsers; it takes the run's log
// from the registry, where every parser finds its log and level mask.
#ifndef ZORPDFPARSER_H
#define ZORPDFPARSER_H

#include "zorParser.h"

class zorPDFParser : public virtual zorParser {
public:
    zorPDFParser();
    ~zorPDFParser() override;

    int getType() override { return 29; }
};

#endif
