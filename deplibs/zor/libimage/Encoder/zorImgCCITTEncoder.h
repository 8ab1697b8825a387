// zorImgCCITTEncoder: a bilevel image as bare CCITT Group 3 (one-
// dimensional) or Group 4 data, without any TIFF header or directory. The
// TIFF library codes the rows into a one-strip TIFF in a scratch stream;
// finalize reads the strip back raw and writes it alone to the output.
#ifndef ZORIMGCCITTENCODER_H
#define ZORIMGCCITTENCODER_H

#include <tiffio.h>

#include "zorImgEncoder.h"

class zorImgBufferIOStream;

class zorImgCCITTEncoder : public zorImgEncoder {
public:
    zorImgCCITTEncoder();
    explicit zorImgCCITTEncoder(zorImgIOStream* stream);
    ~zorImgCCITTEncoder() override;

    void setInvert(bool on) { invert = on; }
    bool isInverted() const { return invert; }

    int getType() override { return KIND_CCITT; }
    void initialize(zorImgParamValue* parameters, _zorImgInfo* info) override;
    void initialize(int width, int height, int bitsPerPixel);
    void finalize() override;
    int writeLine(unsigned char* line, unsigned long length) override;
    int writeColorTable(_zorRGBQuad*, int) override { return 0; }
    void encode(zorImgDecoder* decoder) override;
    void encode(_zorImgDIB* dib) override;

    static void chkEncodable(int bitsPerPixel);

private:
    TIFF* tiffHandle;
    zorImgBufferIOStream* scratchStream;
    bool invert;
    int rowBytes; // bytes of one row at the declared width
};

#endif
