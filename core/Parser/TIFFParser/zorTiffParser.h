// zorTiffParser: the document parser of TIFF input.
#ifndef ZORTIFFPARSER_H
#define ZORTIFFPARSER_H

#include "zorDocumentParser.h"

class zorTiffParser : public zorDocumentParser {
public:
    zorTiffParser();
    ~zorTiffParser() override;

    void* open() override;
    int getType() override;
};

#endif
