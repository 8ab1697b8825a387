// zorOverlayParser: the parser of overlays.
#ifndef ZOROVERLAYPARSER_H
#define ZOROVERLAYPARSER_H

#include "zorResParser.h"

class zorOverlayParser : public zorResParser {
public:
    zorOverlayParser();
    ~zorOverlayParser() override;
};

#endif
