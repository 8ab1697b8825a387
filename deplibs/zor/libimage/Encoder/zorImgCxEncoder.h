// zorImgCxEncoder: writes a whole bitmap as BMP, PNG, GIF or PCX through the
// imaging kit into the output stream, one complete file per encode. Rows and
// colour tables handed over one at a time are not taken.
#ifndef ZORIMGCXENCODER_H
#define ZORIMGCXENCODER_H

#include "zorImgEncoder.h"

class zorImgCxEncoder : public zorImgEncoder {
public:
    zorImgCxEncoder();
    explicit zorImgCxEncoder(zorImgIOStream* stream);
    zorImgCxEncoder(zorImgIOStream* stream, ZORIMG_IMGTYPE type);
    ~zorImgCxEncoder() override;

    void setImageType(ZORIMG_IMGTYPE type) { imageType = type; }
    ZORIMG_IMGTYPE getImageType() const { return imageType; }
    void initInstance();

    int getType() override { return KIND_KIT; }
    void initialize(zorImgParamValue* parameters, _zorImgInfo* info) override;
    void finalize() override;
    // Not offered: message 26.
    int writeLine(unsigned char* line, unsigned long length) override;
    int writeColorTable(_zorRGBQuad*, int) override { return 0; }
    void encode(zorImgDecoder* decoder) override;
    void encode(_zorImgDIB* dib) override;

private:
    _zorImgDIB* dib;
    ZORIMG_IMGTYPE imageType;
};

#endif
