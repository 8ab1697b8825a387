// zorObjectContainerParser: the parser of object containers.
#ifndef ZOROBJECTCONTAINERPARSER_H
#define ZOROBJECTCONTAINERPARSER_H

#include "zorAFPParser.h"

class zorObjectContainerParser : public zorAFPParser {
public:
    zorObjectContainerParser();
    ~zorObjectContainerParser() override;
};

#endif
