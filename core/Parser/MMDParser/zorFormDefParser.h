// zorFormDefParser: the parser of form definitions. It also keeps the
// medium description of the form definition in use, which sizes pages that
// no medium map sizes.
#ifndef ZORFORMDEFPARSER_H
#define ZORFORMDEFPARSER_H

#include "zorResParser.h"

class zorFormDefParser : public zorResParser {
public:
    // A medium offset or size of 0x8000 is "not set".
    enum { NOT_SET = 0x8000 };

    zorFormDefParser();
    ~zorFormDefParser() override;

    void setPageOffset(int x, int y) { offsetX = x; offsetY = y; }
    void getPageOffset(int& x, int& y) const { x = offsetX; y = offsetY; }
    // Units per unit base, times ten (14400: 1440 per inch).
    void setXmUnits(short units) { xmUnits = units; }
    short getXmUnits() const { return xmUnits; }
    void setXmSize(unsigned short size) { xmSize = size; }
    unsigned short getXmSize() const { return xmSize; }
    void setYmSize(unsigned short size) { ymSize = size; }
    unsigned short getYmSize() const { return ymSize; }

private:
    int offsetX;
    int offsetY;
    short xmUnits;
    unsigned short xmSize;
    unsigned short ymSize;
};

#endif
