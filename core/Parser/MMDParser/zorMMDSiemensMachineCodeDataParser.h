// zorMMDSiemensMachineCodeDataParser: the mixed-mode parser for Siemens machine-code carriage controls.
#ifndef ZORMMDSIEMENSMACHINECODEDATAPARSER_H
#define ZORMMDSIEMENSMACHINECODEDATAPARSER_H

#include "zorMMDDataParser.h"

class zorMMDSiemensMachineCodeDataParser : public zorMMDDataParser {
public:
    zorMMDSiemensMachineCodeDataParser();
    ~zorMMDSiemensMachineCodeDataParser() override;
};

#endif
