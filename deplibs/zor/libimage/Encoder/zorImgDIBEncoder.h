// zorImgDIBEncoder: writes the library's bare bitmap block (header, colour
// table, rows; no file header) into an image stream.
#ifndef ZORIMGDIBENCODER_H
#define ZORIMGDIBENCODER_H

#include "zorImgEncoder.h"

class zorImgDIBEncoder : public zorImgEncoder {
public:
    zorImgDIBEncoder();
    explicit zorImgDIBEncoder(zorImgIOStream* stream);

    int getType() override { return KIND_DIB; }
    void initialize(zorImgParamValue* params, _zorImgInfo* info) override;
    // Closes the stream.
    void finalize() override;
    int writeLine(unsigned char* line, unsigned long length) override;
    int writeColorTable(_zorRGBQuad* table, int count) override;
    void encode(zorImgDecoder* decoder) override;
    void encode(_zorImgDIB* dib) override;

    // The header of the description, resolutions from the parameters 4, 5.
    void writeDIBHeader();
    // The default table of the description's depth: 256 ascending greys at
    // 8 bits, black then white otherwise. 0, or -1 without description or
    // stream.
    int writeColorTable();
    // A new header (the caller deletes it) of depth 1, 4, 8, 24 or 32.
    tagBITMAPINFOHEADER* createDIBHeader(unsigned long width, unsigned long height, int bitsPerPixel,
                                         int xResolution, int yResolution, tagBITMAPINFOHEADER** header);
};

#endif
