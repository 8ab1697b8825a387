// zorCodedFontParser: reads one FOCA coded font (BCF..ECF) into a zorAFPFont,
// from the resource library (process level) or an inline resource group
// (spool level): which character set and code page it combines, and its
// specified vertical size. The character set and the code page themselves
// are resolved by name afterwards by the resource pool.
#ifndef ZORCODEDFONTPARSER_H
#define ZORCODEDFONTPARSER_H

#include "zorResParser.h"

class zorAFPFont;

class zorCodedFontParser : public zorResParser {
public:
    zorCodedFontParser();
    ~zorCodedFontParser() override;

    int getLevelToShift() override { return 1; }
    bool isSFTypeMatching(unsigned int id) override;
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;

    // Resets the parser and prepares the library look-up; also called
    // alone before getResFile.
    void initialize();
    void parseCodedFont();
    void beginCodedFont();
    void CodedFontControl();
    void CodedFontIndex();
    void endCodedFont();

private:
    zorAFPFont* font() const;

    bool traceFields;
};

#endif
