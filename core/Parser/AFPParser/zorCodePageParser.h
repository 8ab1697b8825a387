// zorCodePageParser: reads one FOCA code page (BCP..ECP) into a zorCodePage,
// from the resource library (process level) or an inline resource group
// (spool level): its name and CPGID, the size of its mapping table, the
// default and space characters, the use flags and the GCGID of every code
// point of the Code Page Index. Converting code points is the code page's
// own business; this parser only fills it.
#ifndef ZORCODEPAGEPARSER_H
#define ZORCODEPAGEPARSER_H

#include <cstdint>

#include "zorResParser.h"

class zorCodePage;

// The values of the last Code Page Descriptor.
struct _afp_cdp_cpd {
    char description[33];
    uint16_t gcgidLength;
    uint32_t codePointCount;
    uint16_t gcsgid;
    uint16_t cpgid;
    uint16_t encodingScheme;

    _afp_cdp_cpd() { clear(); }
    void clear();
};

// The values of the last Code Page Control.
struct _afp_cdp_cpc {
    char defaultGcgid[9];
    uint8_t defaultCharFlags;
    uint8_t cpiGroupLength; // 0x0A, 0x0B, 0xFE or 0xFF
    uint8_t spaceSection;
    uint8_t spaceCodePoint;
    uint8_t useFlags;

    _afp_cdp_cpc() { clear(); }
    void clear();
};

class zorCodePageParser : public zorResParser {
public:
    zorCodePageParser();
    ~zorCodePageParser() override;

    int getLevelToShift() override { return 1; }
    bool isSFTypeMatching(unsigned int id) override;
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;

    // Resets the parser for a new code page and prepares the library
    // look-up; also called alone before getResFile.
    void initialize();
    void parseCodePage();
    void beginCodePage();
    void codePageDescriptor();
    void codePageControl();
    void codePageIndex();
    void endCodePage();

    // The CPGID a code page name implies: T1GI0361 gives "361", T10361
    // "361", T1DABASE "". Into out (at least 9 bytes).
    static void cpgidFromName(const char* name, char* out);
    // True when a code page of that name needs no file: its CPGID is IBM's
    // code page of that number, which the system knows (T1001140, T1V10500).
    static bool isKnownByNumber(const char* name);
    bool isResident(const char* name) override;

private:
    zorCodePage* codePage() const;

    bool traceFields;
    _afp_cdp_cpd descriptor;
    _afp_cdp_cpc control;
};

#endif
