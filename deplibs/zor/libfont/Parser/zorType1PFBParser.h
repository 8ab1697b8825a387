// zorType1PFBParser: reads a Type 1 font program in printer font binary
// form from a stream (the font data of an AFP outline character set) or a
// file into a zorType1PFBRepresentation. Carriage returns of the two
// clear-text segments become line feeds; the binary segment is kept as it
// is. Damaged segment headers only log warnings; a segment length beyond
// the bytes left is E043 before anything is allocated for it.
#ifndef ZORTYPE1PFBPARSER_H
#define ZORTYPE1PFBPARSER_H

#include <vector>

#include "zorFontParser.h"
#include "zorType1PFBRepresentation.h"

class zorType1PFBParser : public zorFontParser {
public:
    zorType1PFBParser();
    ~zorType1PFBParser() override;

    void* open() override { return this; }
    int getType() override { return 40; }

    // The representation read from the stream (borrowed), owned by the
    // caller. The stream's end-of-data exception passes through.
    zorType1PFBRepresentation* parse(zorIOStream* stream) override;
    // The same from the named file; null for a null name.
    zorType1PFBRepresentation* parse(char* fileName) override;

private:
    // Reads a segment header: the marker 0x80 and the type. A wrong marker
    // or type is logged; the length is read next either way.
    void checkType(int expected, int section);
    // The 4-byte length, least significant byte first.
    unsigned long readLength();
    // The segment's bytes; E043 when fewer are left than the length says.
    std::vector<unsigned char> readSegment(unsigned long length);
    zorType1PFBRepresentation* parse();

    zorIOStream* input;
};

#endif
