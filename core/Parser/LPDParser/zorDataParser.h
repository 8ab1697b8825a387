// zorDataParser: base of the line-data and mixed-mode parsers.
#ifndef ZORDATAPARSER_H
#define ZORDATAPARSER_H

#include "zorDocumentParser.h"

class zorDataParser : public zorDocumentParser {
public:
    zorDataParser();
    ~zorDataParser() override;

    void* open() override;
    int getType() override;
};

#endif
