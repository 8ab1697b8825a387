// zorResParser: the base of the parsers that read one resource by name
// (overlays, page segments, coded fonts, character sets, code pages, form
// definitions, GOCA objects, object containers). The resource pool asks the
// registry's parser of a kind for a resource it does not hold yet.
#ifndef ZORRESPARSER_H
#define ZORRESPARSER_H

#include "zorAFPParser.h"

class zorRes;

class zorResParser : public zorAFPParser {
public:
    // Where a resource comes from.
    enum ResLocation {
        SPOOL_LEVEL = 0,   // the print file's inline resource group
        PROCESS_LEVEL = 1  // the resource libraries of the settings
    };

    zorResParser();
    ~zorResParser() override;

    // Reads the named resource; at process level from the file named by
    // physical (or by name when it is null) in the parser's folders. A new
    // resource, not yet pooled, or null when it cannot be found or read: the
    // parser reports such problems itself and lets no exception out. Until a
    // kind's reader is built, nothing is found.
    virtual zorRes* parse(const char* name, ResLocation location, const char* physical);
};

#endif
