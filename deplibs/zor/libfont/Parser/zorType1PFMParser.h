// zorType1PFMParser: reads a printer font metrics (PFM) file from disk into
// a zorType1PFMRepresentation: the records, the PostScript name (the first
// word at dfDriverInfo, at most 63 characters, never read past the file's
// end), the style flags, the metric boundaries and, with the parse-width
// flag, the width table. It also holds the content probe that tells PFM and
// PFB files apart. A file it cannot open is E098; a damaged header or width
// table is E119.
#ifndef ZORTYPE1PFMPARSER_H
#define ZORTYPE1PFMPARSER_H

#include <cstdint>

#include "zorFontParser.h"
#include "zorFontUtils.h"
#include "zorType1PFMRepresentation.h"

class zorType1PFMParser : public zorFontParser {
public:
    zorType1PFMParser();
    ~zorType1PFMParser() override;

    void* open() override { return nullptr; }
    int getType() override { return 39; }

    // PFM files are only read from disk: null.
    zorType1PFMRepresentation* parse(zorIOStream* stream) override;
    // A new representation (owned by the caller), or null for a null name.
    zorType1PFMRepresentation* parse(char* fileName) override;

    // The PFM and PFB probe: stores 2 (PFM), 3 (PFB) or 8 and returns 0; -2
    // for a missing or empty file; 0 with 8 for a file below 250 bytes
    // (not opened); the system's error number when the file cannot be read,
    // -1 when it ends early.
    static int getFontType(char* path, ZOR_FONT_TYPE* type);
    static unsigned short getUnsignedShort(const unsigned char* p);
    static unsigned long getLong(const unsigned char* p);

    void initialize();
    void clear();

private:
    // Throws E119 for the parser's file.
    [[noreturn]] void invalid() const;

    ZOR_FONT_PFM_Header* header;
    ZOR_FONT_PFM_ExtTextMetrics* extTextMetrics;
};

#endif
