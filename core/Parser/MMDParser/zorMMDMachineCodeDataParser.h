// zorMMDMachineCodeDataParser: the mixed-mode parser for machine-code carriage controls.
#ifndef ZORMMDMACHINECODEDATAPARSER_H
#define ZORMMDMACHINECODEDATAPARSER_H

#include "zorMMDDataParser.h"

class zorMMDMachineCodeDataParser : public zorMMDDataParser {
public:
    zorMMDMachineCodeDataParser();
    ~zorMMDMachineCodeDataParser() override;

    void initCarriageControlValueArray() override;
    bool isNewPage(_zorDataLine* line) override;
    // The Siemens parser returns 1 as well, so this value does not tell the two apart; their
    // formatters do, with getType 2 here and 3 there.
    int getCarriageControlType() override { return 1; }
    zorMMDFormatter* createFormatter() override;
};

#endif
