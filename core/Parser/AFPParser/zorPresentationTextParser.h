// zorPresentationTextParser: the parser of PTOCA presentation text.
#ifndef ZORPRESENTATIONTEXTPARSER_H
#define ZORPRESENTATIONTEXTPARSER_H

#include "zorAFPParser.h"
#include "zorFloatPoint.h"

class zorPresentationTextParser : public zorAFPParser {
public:
    zorPresentationTextParser();
    ~zorPresentationTextParser() override;

    int getType() override;

    // Reads the text object that begins with begin (already read) into
    // media, starting from the initial text conditions (null: the
    // defaults). Until text is read, the object is read over and counted
    // as unsupported.
    void readPtocaText(zorStructuredField* begin, zorPtocaMedia* media, textCondition* conditions);
    // The last absolute text position set (0, 0 before any).
    _zorFloatPoint getLastAbsolutePosition() const { return lastAbsolutePosition; }
    void setLastAbsolutePosition(_zorFloatPoint p) { lastAbsolutePosition = p; }

private:
    _zorFloatPoint lastAbsolutePosition;
};

#endif
