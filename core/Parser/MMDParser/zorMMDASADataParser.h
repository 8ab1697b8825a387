// zorMMDASADataParser: the mixed-mode parser for ASA carriage controls.
#ifndef ZORMMDASADATAPARSER_H
#define ZORMMDASADATAPARSER_H

#include "zorMMDDataParser.h"

class zorMMDASADataParser : public zorMMDDataParser {
public:
    zorMMDASADataParser();
    ~zorMMDASADataParser() override;

    void initCarriageControlValueArray() override;
    bool isNewPage(_zorDataLine* line) override;
    // Zero makes isEndPage of the base parser return 1 for a due skip or space, so that the line
    // itself opens the next page.
    int getCarriageControlType() override { return 0; }
    zorMMDFormatter* createFormatter() override;
};

#endif
