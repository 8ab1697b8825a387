// zorType1PFBRepresentation: a Type 1 font program in printer font binary
// form, held as its three segments: the clear-text part, the encrypted
// binary part (stored and written byte for byte, never decrypted) and the
// trailing clear-text part.
#ifndef ZORTYPE1PFBREPRESENTATION_H
#define ZORTYPE1PFBREPRESENTATION_H

#include "zorFontRepresentation.h"

class zorType1PFBRepresentation : public zorFontRepresentation {
public:
    zorType1PFBRepresentation();
    ~zorType1PFBRepresentation() override;

    ZOR_REP_TYPE getType() override { return ZOR_REP_PFB; }

    // Each setter frees the segment and keeps a copy of len bytes; a null
    // pointer leaves the segment empty with length 0.
    void setASCII1Data(const unsigned char* bytes, unsigned long len);
    void setBinaryData(const unsigned char* bytes, unsigned long len);
    void setASCII2Data(const unsigned char* bytes, unsigned long len);
    void setASCII1DataLen(unsigned long len) { ascii1Len = len; }
    void setBinaryDataLen(unsigned long len) { binaryLen = len; }
    void setASCII2DataLen(unsigned long len) { ascii2Len = len; }
    unsigned char* getASCII1Data() const { return ascii1; }
    unsigned char* getBinaryData() const { return binary; }
    unsigned char* getASCII2Data() const { return ascii2; }
    unsigned long getASCII1DataLen() const { return ascii1Len; }
    unsigned long getBinaryDataLen() const { return binaryLen; }
    unsigned long getASCII2DataLen() const { return ascii2Len; }

    // Writes the three segments with their headers and the end-of-file
    // marker: 0, or -1 (no file made) without path or with a segment
    // missing. A file that cannot be made is E098, a short write E075.
    int writeToFile(const char* path) override;

private:
    unsigned char* ascii1;
    unsigned long ascii1Len;
    unsigned char* binary;
    unsigned long binaryLen;
    unsigned char* ascii2;
    unsigned long ascii2Len;
};

#endif
