// zorOverlayParser: the parser of overlays.
#ifndef ZOROVERLAYPARSER_H
#define ZOROVERLAYPARSER_H

#include "zorAFPParser.h"

class zorOverlayParser : public zorAFPParser {
public:
    zorOverlayParser();
    ~zorOverlayParser() override;
};

#endif
