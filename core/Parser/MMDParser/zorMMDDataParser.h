// zorMMDDataParser: the mixed-mode data parser (line data mixed with structured fields).
#ifndef ZORMMDDATAPARSER_H
#define ZORMMDDATAPARSER_H

#include "zorDataParser.h"

class zorRes;

class zorMMDDataParser : public zorDataParser {
public:
    zorMMDDataParser();
    ~zorMMDDataParser() override;

    void* open() override;
    int getType() override;
    // The mixed-mode kinds decide page breaks through the page definition;
    // until a kind says otherwise no record opens a page.
    bool isNewPage(_zorDataLine*) override { return false; }
    void initCarriageControlValueArray() override { clearCarriageControlValues(); }

    // The medium map in force for the page being read (not owned); the
    // text reader takes its text suppressions from it.
    void setActiveMediumMap(zorRes* map) { activeMediumMap = map; }
    zorRes* getActiveMediumMap() const { return activeMediumMap; }

private:
    zorRes* activeMediumMap;
};

#endif
