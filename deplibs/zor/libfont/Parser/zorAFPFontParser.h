// zorAFPFontParser: reads one AFP font character set (BFN..EFN) from the
// shared MO:DCA input stream into a zorAFPFontRepresentation.
//
// This shape reads what the AFP object input needs of a character set: the
// alias name (BFN), the typeface and nominal vertical size (FND), the
// pattern technology with the outline flag and, when the descriptor gives
// no size, the size from the largest character box (FNC). The per-character
// records (FNM, FNO, FNP, FNI, FNN, FNG) are passed over; no CID font data
// is built, so double-byte text of such a font is converted as UCS-2.
#ifndef ZORAFPFONTPARSER_H
#define ZORAFPFONTPARSER_H

#include <memory>

#include "zorFontParser.h"

class zorAFPFontMetrics;
class zorAFPFontRepresentation;
class zorStructuredField;

class zorAFPFontParser : public zorFontParser {
public:
    zorAFPFontParser();
    ~zorAFPFontParser() override;

    void* open() override { return nullptr; }
    int getType() override { return 37; }
    // The character set that starts at the stream's next field (BFN), or
    // null when it does not start with one. The stream becomes the shared
    // input stream and is left after the EFN. Errors of the stream (input
    // ending before the EFN) pass on as zorException; what was built is
    // dropped. The caller owns the result.
    zorFontRepresentation* parse(zorIOStream* stream) override;
    // Character sets come only from a stream.
    zorFontRepresentation* parse(char*) override { return nullptr; }

    void initialize();
    void beginFont();
    void fontDescriptor();
    void fontControl();
    void endFont();

private:
    class FieldReader;

    void parseCharacterSet();
    zorLogStream* detail() const;

    std::unique_ptr<FieldReader> reader;
    zorAFPFontRepresentation* representation; // being built
    zorAFPFontMetrics* fontMetrics;           // the representation's
    zorStructuredField* currentField;         // the stream's
    bool detailLog;
};

#endif
