// zorAFPDocumentIndexParser: reads a document index (BDI to EDI with its
// Index Element and Tag Logical Element fields) from an index file, a
// buffer, a caller's stream or inline in a print file into the global AFP
// index: one entry per indexed page or page group, with its attributes.
#ifndef ZORAFPDOCUMENTINDEXPARSER_H
#define ZORAFPDOCUMENTINDEXPARSER_H

#include "zorAFPParser.h"

class zorStream;
class zorStructuredField;

class zorAFPDocumentIndexParser : public zorAFPParser {
public:
    static const unsigned int NO_INDEX = 0xFFFFFFFFu;

    zorAFPDocumentIndexParser();
    ~zorAFPDocumentIndexParser() override;

    int getType() override { return 7; }
    int close() { return 0; }
    void initialize() {}

    // Each returns 0 when a BDI was read, NO_INDEX otherwise.
    unsigned int parse(char* fileName);
    unsigned int parse(unsigned char* data, unsigned long length);
    unsigned int parse(zorStream* stream);
    // From a BDI already read (inline in a print file).
    unsigned int parse(zorStructuredField* field);
    unsigned int parse();

    void processBeginDocumentIndex();
    void processEndDocumentIndex();
    void processIndexElement();
    void processTagLogicalElement();

private:
    unsigned int parseOpened();
};

#endif
