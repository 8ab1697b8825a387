// zorAFPDocumentIndexParser: the parser of the document index.
#ifndef ZORAFPDOCUMENTINDEXPARSER_H
#define ZORAFPDOCUMENTINDEXPARSER_H

#include "zorAFPParser.h"

class zorAFPDocumentIndexParser : public zorAFPParser {
public:
    zorAFPDocumentIndexParser();
    ~zorAFPDocumentIndexParser() override;
};

#endif
