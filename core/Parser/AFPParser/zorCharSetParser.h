// zorCharSetParser: obtains one FOCA font character set (Begin Font
// onwards) from the resource library (process level) or an inline resource
// group (spool level). The font library's AFP character set parser reads
// the fields; this parser wraps the representation it returns into a
// zorAFPFont with the character set's alias, font type and height.
#ifndef ZORCHARSETPARSER_H
#define ZORCHARSETPARSER_H

#include "zorResParser.h"

class zorAFPFont;

class zorCharSetParser : public zorResParser {
public:
    zorCharSetParser();
    ~zorCharSetParser() override;

    int getLevelToShift() override { return 1; }
    bool isSFTypeMatching(unsigned int id) override;
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;

    // Resets the parser and prepares the library look-up; also called
    // alone before getResFile.
    void initialize();
    // Has the font library read the character set at the shared stream;
    // E094 when it gives no font.
    void parseCharacterSet();

private:
    zorAFPFont* font() const;

    bool traceFields;
};

#endif
