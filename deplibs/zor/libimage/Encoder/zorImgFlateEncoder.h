// zorImgFlateEncoder: compresses image rows with zlib into a zlib stream,
// the form PDF's Flate filter takes. Rows go through one deflate stream set
// up from the parameters 19 to 23; a whole image or a decoder's data is
// compressed in one call at zlib's default settings.
#ifndef ZORIMGFLATEENCODER_H
#define ZORIMGFLATEENCODER_H

#include <cstdint>

#include "zorImgEncoder.h"

struct z_stream_s;

class zorImgFlateEncoder : public zorImgEncoder {
public:
    zorImgFlateEncoder();
    explicit zorImgFlateEncoder(zorImgIOStream* stream);
    ~zorImgFlateEncoder() override;

    int getType() override { return KIND_FLATE; }
    void initialize(zorImgParamValue* params, _zorImgInfo* info) override;
    // Ends the deflate stream and closes the output stream.
    void finalize() override;
    // 1, or -1 before initialize; message 35 when zlib refuses the row.
    int writeLine(unsigned char* line, unsigned long length) override;
    int writeColorTable(_zorRGBQuad*, int) override { return 1; }
    void encode(zorImgDecoder* decoder) override;
    void encode(_zorImgDIB* dib) override;

    // The output area for n input bytes: n, a thousandth of it and 16.
    static uint32_t outputAreaSize(unsigned long n);

private:
    void flushOutput(unsigned long count);

    z_stream_s* zStream;
    uint32_t outputBufferSize;
    unsigned char* outputBuffer;
};

#endif
