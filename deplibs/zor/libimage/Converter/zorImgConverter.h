// The colour-depth converters: zorImgConverter is the base of the 1-bit
// (dithering) and 24-bit converters; zorImgGrayscaleConverter makes 8-bit
// grey bitmaps. Converters read rows through a decoder and write them
// through an encoder, so a bitmap is converted one row at a time.
#ifndef ZORIMGCONVERTER_H
#define ZORIMGCONVERTER_H

#include "zorImgRecords.h"

class zorImgDecoder;
class zorImgEncoder;

// Dither methods (parameter 24); every other value works as clustered dot.
enum ZORIMG_DITHER : int {
    ZORIMG_DITHER_CLUSTERED_DOT = 1,
    ZORIMG_DITHER_FLOYD_STEINBERG = 2,
    ZORIMG_DITHER_BAYER = 3
};

class zorImgConverter {
public:
    zorImgConverter() : parameters(nullptr) {}
    virtual void initialize(zorImgParamValue* params) { parameters = params; }
    virtual void finalize() {}
    // A new bitmap of the target depth; the caller owns it.
    virtual _zorImgDIB* convert(_zorImgDIB* dib, zorImgParamValue* params) = 0;
    // Reads the decoder's rows and writes the converted rows to the encoder.
    virtual int convert(zorImgDecoder* decoder, zorImgEncoder* encoder, zorImgParamValue* params) = 0;

protected:
    // Converters are deleted through their own type.
    ~zorImgConverter() { parameters = nullptr; }
    // Wraps dib in a decoder, writes a bitmap of depth through a DIB encoder
    // into memory with convert(decoder, encoder, params) and returns it.
    // Rows the source could not deliver stay 0.
    _zorImgDIB* convertThroughBlock(_zorImgDIB* dib, zorImgParamValue* params, int depth, bool writeTable,
                                    const char* debugName);

    zorImgParamValue* parameters;
};

// 8-bit rows to 1 bit by dithering; a set bit is the brighter pixel.
class zorImg1BPPConverter final : public zorImgConverter {
public:
    _zorImgDIB* convert(_zorImgDIB* dib, zorImgParamValue* params) override;
    int convert(zorImgDecoder* decoder, zorImgEncoder* encoder, zorImgParamValue* params) override;
    // Each gives 0 when every row was written, -1 when a row read failed.
    int fsDither(zorImgDecoder* decoder, zorImgEncoder* encoder);
    int bayerOrderedDither(zorImgDecoder* decoder, zorImgEncoder* encoder);
    // -1 for a cell size without a matrix (only 4 has one).
    int OrderedClusteredDot(zorImgDecoder* decoder, zorImgEncoder* encoder, int cellSize);

private:
    template <class Threshold> int orderedDither(zorImgDecoder* decoder, zorImgEncoder* encoder, Threshold above);
};

// 24-bit rows unchanged, 32-bit CMYK and 48-bit colour to 24 bits.
class zorImg24BPPConverter final : public zorImgConverter {
public:
    _zorImgDIB* convert(_zorImgDIB* dib, zorImgParamValue* params) override;
    int convert(zorImgDecoder* decoder, zorImgEncoder* encoder, zorImgParamValue* params) override;
};

class zorImgGrayscaleConverter {
public:
    explicit zorImgGrayscaleConverter(zorImgParamValue* params) : parameters(params) {}
    void initialize() {}
    void finalize() {}
    // A new 8-bit grey bitmap: message 6 for a null bitmap, 33 for a depth
    // other than 1, 4, 8 and 24.
    _zorImgDIB* convert(_zorImgDIB* dib);
    // The value each index of an 8-bit dib has in convert()'s bitmap: its
    // colour's grey, or the index itself when indices are copied unchanged.
    void greyOfIndices(const _zorImgDIB* dib, unsigned char grey[256]) const;

private:
    // Whether convert() copies 8-bit indices unchanged.
    bool copiesIndices() const;

    zorImgParamValue* parameters;
};

#endif
