// zorFontParser: the base of every font parser of the font library (AFP
// character sets, TrueType/OpenType, Type 1 PFB and PFM files). It holds the
// parser's name (the font file or resource name, used in messages), the
// quiet flag for console messages, the log stream and the parse-width flag.
//
// Every user works one way: create the parser, set its name, its quiet mode
// from the settings, its log stream and, for TrueType and PFM files, the
// parse-width flag; call one parse; take over the returned representation;
// delete the parser. All reading goes through the shared input stream
// zorParser::pmIOStream.
#ifndef ZORFONTPARSER_H
#define ZORFONTPARSER_H

#include "zorParser.h"

class zorFontRepresentation;
class zorIOStream;
class zorLogStream;

class zorFontParser : public virtual zorParser {
public:
    zorFontParser();
    ~zorFontParser() override;

    int getType() override { return 36; }

    // The representation read from the stream or the named file; the caller
    // owns it.
    virtual zorFontRepresentation* parse(zorIOStream* stream) = 0;
    virtual zorFontRepresentation* parse(char* path) = 0;

    void setQuietMode(bool quiet) { quietMode = quiet; }
    bool getQuietMode() const { return quietMode; }
    void setLogStream(zorLogStream* log) { pmLogStream = log; }
    zorLogStream* getLogStream() const { return pmLogStream; }
    // Keeps a copy (null: no name).
    void setName(const char* text);
    char* getName() const { return name; }
    void setParseWidth(bool on) { parseWidth = on; }
    bool isParseWidth() const { return parseWidth; }

protected:
    // The log stream when it is set and its level mask shares a bit with
    // mask, else null.
    zorLogStream* logWith(unsigned int mask) const;
    // The log stream when its level mask is exactly the "ALL" value, for
    // detail dumps; else null.
    zorLogStream* dumpLog() const;

    bool quietMode;
    char* name;
    bool parseWidth;
};

#endif
