// zorRepresentation: the root of every font and code page the font library
// reads or builds, and the kinds it reports.
#ifndef ZORREPRESENTATION_H
#define ZORREPRESENTATION_H

// Kinds 0-7 run parallel to the font file types of zorFontUtils. Callers that
// need the AFP attributes of a font test for ZOR_REP_AFP or ZOR_REP_PDF and
// treat the object as a zorIPSFontRepresentation.
enum ZOR_REP_TYPE
{
    ZOR_REP_AFP = 0,
    ZOR_REP_TYPE1 = 1,
    ZOR_REP_PFM = 2,
    ZOR_REP_PFB = 3,
    ZOR_REP_TYPE3 = 4,
    ZOR_REP_TRUETYPE = 5,
    ZOR_REP_OPENTYPE = 6,
    ZOR_REP_AFP_CHARSET = 7,
    ZOR_REP_AFP_CODEPAGE = 8,
    ZOR_REP_PDF = 9
};

class zorRepresentation {
public:
    virtual ~zorRepresentation() {}
    virtual ZOR_REP_TYPE getType() = 0;
};

#endif
