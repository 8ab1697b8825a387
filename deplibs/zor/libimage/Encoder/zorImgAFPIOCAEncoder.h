// zorImgAFPIOCAEncoder: an image as an IOCA image for AFP output. Bilevel
// images become function set FS10 (Group 4 data, or Group 3/Group 4 data
// passed through from the source unchanged), grey and colour images FS11
// (JPEG). The image is written, by default wrapped in a MO:DCA image
// object, into the encoder's output stream.
#ifndef ZORIMGAFPIOCAENCODER_H
#define ZORIMGAFPIOCAENCODER_H

#include "zorImgAFPEncoder.h"
#include "zorImgAFPObjects.h"

struct tagBITMAPINFOHEADER;

class zorImgAFPIOCAEncoder : public zorImgAFPEncoder {
public:
    zorImgAFPIOCAEncoder();
    explicit zorImgAFPIOCAEncoder(zorImgIOStream* stream);
    ~zorImgAFPIOCAEncoder() override;

    int getType() override { return KIND_AFP_IOCA; }
    // Keeps info (not a copy); the output description takes parameters 15
    // and 17 as its size when they are positive.
    void initialize(zorImgParamValue* params, _zorImgInfo* info) override;
    // Line mode: rows arrive through writeLine and go to an inner CCITT or
    // JPEG encoder.
    void initialize(zorImgParamValue* params, _zorImgInfo* info, bool lineMode);
    void initialize(int width, int height, int bitsPerPixel, ZORIMG_COMPRESSION compression);
    // Depths 1, 8 and 24 only: message 45 naming "AFP IOCA".
    void chkEncodable(_zorImgInfo* info);
    void chkEncodable(tagBITMAPINFOHEADER*) {}
    int writeLine(unsigned char* row, unsigned long length) override;
    int writeColorTable(_zorRGBQuad* table, int count) override;
    void encode(zorImgDecoder* decoder) override;
    void encode(_zorImgDIB* dib) override;
    // Already compressed data of the source's compression.
    void encode(unsigned char* data, unsigned long length);
    void createImage(int width, int height, int fillOrder, int bitsPerPixel, ZORIMG_COMPRESSION compression,
                     zorImgAFPIOCAImage::RECID recId, int xResolution, int yResolution, unsigned char* data,
                     unsigned long length);
    void finalize() override;

    // The IOCA encode type that suits an image, when none was set.
    ZORIMG_ENCODETYPE findEncodeType(int bitsPerPixel, int width, ZORIMG_COMPRESSION compression);
    // 1 when data of that source type and compression can go out unchanged
    // for the encoder's encode type.
    int isDataPassThrough(_zorImgInfo* info, ZORIMG_IMGTYPE type, ZORIMG_COMPRESSION compression);

    zorImgAFPIOCAImage* getImage() const { return image; }

private:
    void encodeAsFS10(zorImgDecoder* decoder);
    void encodeAsFS11(zorImgDecoder* decoder);
    void initializeForFS10();
    void initializeForFS11();
    void releaseInner();
    int parameter(ZORIMG_PARAM id) const;
    // The depth of the JPEG image by parameter 2: grey 8, else 24.
    int jpegDepth() const;
    // Parameter 18: a bilevel image's rows widened to whole bytes of pels.
    bool byteAligned() const;

    zorImgAFPIOCAImage* image;
    bool lineMode;
    zorImgEncoder* innerEncoder;
    zorImgIOStream* innerStream;
    _zorImgInfo* innerInfo;
};

#endif
