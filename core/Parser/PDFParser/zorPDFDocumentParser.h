// zorPDFDocumentParser: the document parser of PDF input.
#ifndef ZORPDFDOCUMENTPARSER_H
#define ZORPDFDOCUMENTPARSER_H

#include "zorDocumentParser.h"

class zorPDFDocumentParser : public zorDocumentParser {
public:
    zorPDFDocumentParser();
    ~zorPDFDocumentParser() override;

    void* open() override;
    int getType() override;
};

#endif
