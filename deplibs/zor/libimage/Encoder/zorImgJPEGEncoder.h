// zorImgJPEGEncoder: compresses rows of grey (8 bits), RGB (24 bits) or CMYK
// (32 bits) pixels into a JPEG image written to the encoder's output stream.
// Quality, colour space, output size and resolution come from the caller's
// parameters.
#ifndef ZORIMGJPEGENCODER_H
#define ZORIMGJPEGENCODER_H

#include <vector>

#include "zorImgEncoder.h"
#include "zorImgErrorHandler.h"

// Installs (or reuses) handle's destination over stream.
void zorImg_stream_destmgr_setup(j_compress_ptr handle, zorImgIOStream* stream);

class zorImgJPEGEncoder : public zorImgEncoder {
public:
    enum { DEST_BUFFER_SIZE = 8192 };

    zorImgJPEGEncoder();
    explicit zorImgJPEGEncoder(zorImgIOStream* stream);
    // Releases a handle that neither finalize nor cleanup released.
    ~zorImgJPEGEncoder() override;

    int getType() override { return KIND_JPEG; }
    void initialize(zorImgParamValue* parameters, _zorImgInfo* info) override;
    void initialize(int width, int height, int bitsPerPixel);
    void setProperties(int width, int height, int bitsPerPixel);
    void chkEncodable(int bitsPerPixel);
    int writeLine(unsigned char* row, unsigned long length) override;
    int writeColorTable(_zorRGBQuad*, int) override { return 0; }
    void encode(zorImgDecoder* decoder) override;
    void encode(_zorImgDIB* dib) override;
    // Completes the image; message 60 when fewer rows than its height came.
    void finalize() override;
    // Drops the handle after a failure.
    void cleanup();

private:
    void check(const char* text);
    void releaseHandle();

    jpeg_compress_struct jpegHandle;
    zorImgJPEGErrorMgr errorManager;
    bool handleLive;
    int sourceWidth;
    int components;
    std::vector<unsigned char> paddedRow; // a row of a wider output

};

#endif
