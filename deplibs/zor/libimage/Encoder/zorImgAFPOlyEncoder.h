// zorImgAFPOlyEncoder: one image as an AFP overlay resource. The overlay
// holds comment fields, an active environment group sized to the image and
// the image as an IOCA image object, made by an inner IOCA encoder and
// embedded as it wrote it.
#ifndef ZORIMGAFPOLYENCODER_H
#define ZORIMGAFPOLYENCODER_H

#include "zorImgAFPEncoder.h"

class zorImgAFPOly;

class zorImgAFPOlyEncoder : public zorImgAFPEncoder {
public:
    zorImgAFPOlyEncoder();
    explicit zorImgAFPOlyEncoder(zorImgIOStream* stream);
    ~zorImgAFPOlyEncoder() override;

    int getType() override { return KIND_AFP_OVERLAY; }
    void initialize(zorImgParamValue* params, _zorImgInfo* info) override;
    // The arguments are not used: the overlay takes its size from the image.
    void initialize(int width, int height, int bitsPerPixel);
    // Depths 1, 8 and 24 only: message 45 naming "AFP Overlay".
    void chkEncodable(_zorImgInfo* info);
    // Rows and bitmaps are not taken: message 26.
    int writeLine(unsigned char* row, unsigned long length) override;
    int writeColorTable(_zorRGBQuad* table, int count) override;
    void encode(_zorImgDIB* dib) override;
    // Sets parameter 7 to 1 in the caller's table: the image is always
    // wrapped in an image object.
    void encode(zorImgDecoder* decoder) override;
    void addImage(int width, int height, int fillOrder, int bitsPerPixel, ZORIMG_COMPRESSION compression,
                  int xResolution, int yResolution, unsigned char* bytes, unsigned long length);
    void finalize() override;

    zorImgAFPOly* getOverlay() const { return overlay; }

private:
    zorImgAFPOly* overlay;
};

#endif
