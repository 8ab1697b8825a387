// zorDocumentParser: base of the parsers that the kernel drives to turn a
// whole input into documents (MO:DCA, line data, mixed mode, PDF, raster,
// TIFF), returned one at a time by parseFirst and parseNext.
#ifndef ZORDOCUMENTPARSER_H
#define ZORDOCUMENTPARSER_H

#include "zorParser.h"

class zorDocument;
class zorVelmora;

class zorDocumentParser : public virtual zorParser {
public:
    zorDocumentParser();
    ~zorDocumentParser() override;

    virtual zorDocument* parseFirst(zorVelmora* kernel);
    virtual zorDocument* parseNext(zorVelmora* kernel);
};

#endif
