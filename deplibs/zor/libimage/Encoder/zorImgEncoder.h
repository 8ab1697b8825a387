// zorImgEncoder: the base of every image encoder. An encoder writes one
// image, or a sequence of pages, into a caller's image stream.
#ifndef ZORIMGENCODER_H
#define ZORIMGENCODER_H

#include "zorImgRecords.h"

class zorImgDecoder;
class zorImgIOStream;

class zorImgEncoder {
public:
    // Encoder kinds of getType.
    enum {
        KIND_DIB = 0,
        KIND_JPEG = 1,
        KIND_CCITT = 2,
        KIND_AFP = 3,
        KIND_AFP_OVERLAY = 4,
        KIND_TIFF = 5,
        KIND_AFP_IOCA = 6,
        KIND_FLATE = 7,
        KIND_KIT = 8
    };

    zorImgEncoder();
    explicit zorImgEncoder(zorImgIOStream* stream);
    // The stream stays its owner's.
    virtual ~zorImgEncoder();
    zorImgEncoder(const zorImgEncoder&) = delete;
    zorImgEncoder& operator=(const zorImgEncoder&) = delete;

    virtual int getType() = 0;
    virtual void initialize(zorImgParamValue* parameters, _zorImgInfo* info) = 0;
    virtual void finalize() = 0;
    virtual void pageInitialize(zorImgParamValue* parameters, _zorImgInfo* info);
    virtual void pageFinalize() {}
    virtual int writeLine(unsigned char* line, unsigned long length) = 0;
    virtual int writeColorTable(_zorRGBQuad* table, int count) = 0;
    virtual void encode(zorImgDecoder* decoder) = 0;
    virtual void encode(_zorImgDIB* dib) = 0;
    virtual void addEncodedPageData(_zorImgInfo*, unsigned char*, unsigned int) {}

    void setEncodeType(ZORIMG_ENCODETYPE type) { encodeType = type; }
    ZORIMG_ENCODETYPE getEncodeType() const { return encodeType; }
    void setOutputPageNr(int page) { outputPageNr = page; }
    int getOutputPageNr() const { return outputPageNr; }
    _zorImgInfo* getOPInfo() const { return opInfo; }

protected:
    ZORIMG_ENCODETYPE encodeType;
    bool initialized;
    _zorImgInfo* info;
    int outputPageNr;
    zorImgParamValue* parameters;
    zorImgIOStream* outputStream;
    int lineNr;
    _zorImgInfo* opInfo;
};

#endif
