// zorImgAFPEncoder: the common base of the AFP image encoders (IOCA image,
// overlay). It owns the writer that turns their AFP objects into bytes.
#ifndef ZORIMGAFPENCODER_H
#define ZORIMGAFPENCODER_H

#include "zorImgEncoder.h"

class zorImgVisitor;

class zorImgAFPEncoder : public zorImgEncoder {
public:
    zorImgAFPEncoder();
    explicit zorImgAFPEncoder(zorImgIOStream* stream);
    // Destroys the writer with the encoder.
    ~zorImgAFPEncoder() override;

    int getType() override { return KIND_AFP; }

    zorImgVisitor* getVisitor() const { return visitor; }
    // Destroys the present writer, then keeps this one (null leaves none).
    void setVisitor(zorImgVisitor* value);

protected:
    // AFP images are 1, 8 or 24 bits a pixel: message 45 naming what for
    // any other depth; a null description passes.
    static void chkAFPDepth(const _zorImgInfo* info, const char* what);

    zorImgVisitor* visitor;
};

#endif
