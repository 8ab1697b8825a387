// zorMMDASADataParser: the mixed-mode parser for ASA carriage controls.
#ifndef ZORMMDASADATAPARSER_H
#define ZORMMDASADATAPARSER_H

#include "zorMMDDataParser.h"

class zorMMDASADataParser : public zorMMDDataParser {
public:
    zorMMDASADataParser();
    ~zorMMDASADataParser() override;
};

#endif
