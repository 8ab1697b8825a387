// zorType1PFBBuilder: makes from an AFP outline font (its Type 1 font
// program in PFB form) a PFB font the raster output can use with the code
// page of a document. The clear-text part is rewritten so that the font
// bears the output font name and encodes each used code point with its
// character's PostScript glyph name; the binary and trailing parts are
// copied unchanged. Failures are E114; the PFB parser's and the stream's
// exceptions pass through.
#ifndef ZORTYPE1PFBBUILDER_H
#define ZORTYPE1PFBBUILDER_H

#include <string>

#include "zorFontBuilder.h"

class zorAFPFontRepresentation;
class zorType1PFBRepresentation;

class zorType1PFBBuilder : public zorFontBuilder {
public:
    zorType1PFBBuilder() {}
    ~zorType1PFBBuilder() override {}

    // A new zorType1PFBRepresentation, owned by the caller.
    zorRepresentation* build(zorRepresentation* input) override;
    // The representation's font program parsed; null for a null input.
    zorType1PFBRepresentation* getPFBFont(zorAFPFontRepresentation* rep);
    // The clear-text part with names and encoding replaced.
    std::string parseAndModifyASCII1Data(zorAFPFontRepresentation* rep, const unsigned char* data,
                                         unsigned long length);
    // The encoding array of the used code points, ending in a plain "def".
    std::string getEncodingStream(zorAFPFontRepresentation* rep);
    // Copies from source (length bytes left) into line up to and including
    // the first line feed, at most maximum bytes; returns the count.
    static int getLine(const unsigned char* source, unsigned long length, char* line, int maximum);
    // Whether line begins with name, ignoring case.
    static bool hasName(const char* line, const char* name);

private:
    // The name the font is given: the output font name, else the character
    // set name.
    std::string fontName(zorAFPFontRepresentation* rep) const;
};

#endif
