// zorMMDSiemensMachineCodeDataParser: the mixed-mode parser for Siemens machine-code carriage controls.
#ifndef ZORMMDSIEMENSMACHINECODEDATAPARSER_H
#define ZORMMDSIEMENSMACHINECODEDATAPARSER_H

#include "zorMMDDataParser.h"

class zorMMDSiemensMachineCodeDataParser : public zorMMDDataParser {
public:
    zorMMDSiemensMachineCodeDataParser();
    ~zorMMDSiemensMachineCodeDataParser() override;

    // The constructor calls this, and during construction a virtual call stops at this class, so
    // an override in a class derived from this one would not run then.
    void initCarriageControlValueArray() override;
    bool isNewPage(_zorDataLine* line) override;
    int getCarriageControlType() override { return 1; }
    zorMMDFormatter* createFormatter() override;
};

#endif
