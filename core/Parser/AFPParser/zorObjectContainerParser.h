// zorObjectContainerParser: the parser of object containers.
#ifndef ZOROBJECTCONTAINERPARSER_H
#define ZOROBJECTCONTAINERPARSER_H

#include "zorResParser.h"

class zorObjectContainerParser : public zorResParser {
public:
    zorObjectContainerParser();
    ~zorObjectContainerParser() override;
};

#endif
