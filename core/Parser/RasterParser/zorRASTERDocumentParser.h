// zorRASTERDocumentParser: the document parser of raster image input (TIFF, JPEG, GIF, BMP, PCX, PNG).
#ifndef ZORRASTERDOCUMENTPARSER_H
#define ZORRASTERDOCUMENTPARSER_H

#include "zorDocumentParser.h"

class zorRASTERDocumentParser : public zorDocumentParser {
public:
    zorRASTERDocumentParser();
    ~zorRASTERDocumentParser() override;

    void* open() override;
    int getType() override;
};

#endif
