// zorAEGParser: the parser of active environment groups.
#ifndef ZORAEGPARSER_H
#define ZORAEGPARSER_H

#include "zorAFPParser.h"

class zorAEGParser : public zorAFPParser {
public:
    zorAEGParser();
    ~zorAEGParser() override;
};

#endif
