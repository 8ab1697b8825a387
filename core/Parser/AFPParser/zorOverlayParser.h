// zorOverlayParser: reads one overlay (BMO..EMO) into a zorResOverlay. An
// overlay met directly in the document comes through parse(field); the
// overlay's objects are read over here until their parsers exist.
#ifndef ZOROVERLAYPARSER_H
#define ZOROVERLAYPARSER_H

#include "zorResParser.h"

class zorResOverlay;

class zorOverlayParser : public zorResParser {
public:
    zorOverlayParser();
    ~zorOverlayParser() override;

    int getLevelToShift() override { return levelToShift; }
    void setLevelToShift(int l) { levelToShift = l; }

    // The overlay that begins with bmo (already read) at spool level, or
    // null when the field is no BMO or the overlay cannot be read; the
    // overlay is the caller's.
    zorResOverlay* parse(zorStructuredField* bmo);
    using zorResParser::parse;

    void initialize();
    void parseOverlay();
    void beginOverlay();
    void endOverlay();

private:
    void trace(const char* edge, const char* routine);

    int levelToShift;
    zorResOverlay* overlay; // handed to the caller
};

#endif
