// zorObjectContainerParser: the parser of object containers.
#ifndef ZOROBJECTCONTAINERPARSER_H
#define ZOROBJECTCONTAINERPARSER_H

#include "zorResParser.h"

class zorResObjectContainer;

class zorObjectContainerParser : public zorResParser {
public:
    zorObjectContainerParser();
    ~zorObjectContainerParser() override;

    // The container that begins with begin (already read) on the shared
    // stream. Until containers are read, the object is read over, counted
    // as unsupported, and no container results.
    zorResObjectContainer* parse(ResLocation location, zorStructuredField* begin);
    using zorResParser::parse;
};

#endif
