// The IOCA band handlers: images stored as one plane per colour (cyan,
// magenta, yellow, black; or red, green, blue), each plane compressed on its
// own. A handler decodes the planes side by side, joins them row by row in
// the chosen colour space and encodes the rows into an image stream.
#ifndef ZORIMGIOCABANDHANDLER_H
#define ZORIMGIOCABANDHANDLER_H

#include <cstdint>
#include <vector>

#include "zorImgRecords.h"

class zorImgDecoder;
class zorImgEncoder;
class zorImgIOStream;

// What both handlers share: the planes, their decoders and the encoder of
// the joined rows.
class zorImgIOCABandHandler {
public:
    zorImgIOCABandHandler(zorImgIOStream* stream, int planeCount);
    virtual ~zorImgIOCABandHandler();
    zorImgIOCABandHandler(const zorImgIOCABandHandler&) = delete;
    zorImgIOCABandHandler& operator=(const zorImgIOCABandHandler&) = delete;

    // A synthetic TIFF of one plane (new[]): compression 5 for LZW, 4 for
    // G4, none otherwise.
    void prefixTIFFHeader(int xResolution, int yResolution, unsigned char* data, unsigned long length,
                          unsigned char** result, unsigned long* resultLength);
    // A decoder over one IBM MMR plane, decoded into a one-bit bitmap that
    // the handler keeps until cleanup. Rows decoded before an error are
    // kept when the parameters ignore decompression errors; otherwise, or
    // with no row, message 51 after the handler has let go of everything.
    zorImgDecoder* createDecoderForMMR(const char* planeName, unsigned char* data, unsigned long length,
                                       zorImgParamValue* params);

    // "Ignore Decompression Error" of the caller's parameters, or of the
    // library's when the caller gives none.
    static bool ignoresErrors(const zorImgParamValue* params);
    // At log level 3 with a temporary folder, the IOCA decoding's
    // intermediate data land in the run's debug folder under name.
    static bool isDumping();
    static void writeDebugFile(const char* name, const unsigned char* data, unsigned long length);
    static void writeDebugFile(const char* name, const _zorImgDIB* dib);

protected:
    // A decoder per plane by the image's compression; false when the
    // compression has no plane decoder. planeBits is the depth of a plane.
    bool createPlaneDecoders(zorImgParamValue* params, int planeBits);
    // The joined image's size and resolution from a plane's description;
    // one uncompressed band of one sample.
    void describeOutput(const _zorImgInfo* plane, _zorImgInfo* output) const;
    // Reads one row of every plane; false when one gives no row.
    bool readPlaneRows(unsigned char** rows);
    // Joins every row and encodes it; failure is message 51 with kind.
    void joinRows(ZORIMG_ENCODETYPE encodeType, zorImgParamValue* params, _zorImgInfo* output,
                  const _zorRGBQuad* table, int tableSize, unsigned long rowBytes, const char* kind);
    virtual void convertRow(unsigned int width, unsigned char** planes, unsigned char* output) = 0;
    // Bytes of each plane row that convertRow reads for width pixels.
    virtual unsigned long planeRowBytes(unsigned int width) const = 0;
    // Writes every plane, named by its letter and suffix, as a debug file.
    void dumpPlanes(const char* suffix) const;
    void cleanup();

    zorImgIOStream* outputStream;
    _zorImgInfo* imageInfo;
    int planeCount;
    unsigned char* planeData[4];
    unsigned long planeLength[4];
    zorImgDecoder* planeDecoder[4];
    bool ownsPlanes;
    // Debug names: one letter per plane, and the IBM MMR plane names.
    const char* const* planeLetters;
    const char* const* planeNames;
    // The IBM MMR planes' bitmaps, read in place by their decoders.
    std::vector<_zorImgDIB*> mmrBitmaps;
};

class zorImgIOCACMYKHandler : public zorImgIOCABandHandler {
public:
    explicit zorImgIOCACMYKHandler(zorImgIOStream* stream);
    ~zorImgIOCACMYKHandler() override;

    unsigned long setSource(_zorImgInfo* info, unsigned char* cyan, unsigned long cyanLength, unsigned char* magenta,
                            unsigned long magentaLength, unsigned char* yellow, unsigned long yellowLength,
                            unsigned char* black, unsigned long blackLength);
    void convert(ZORIMG_ENCODETYPE encodeType, zorImgParamValue* params);
    // One row of four planes of bitsPerPixel / 4 bits each as the colour
    // space's pixels.
    void convertLine(unsigned int width, int bitsPerPixel, ZORIMG_COLORSPACE colorSpace, unsigned char* cyan,
                     unsigned char* magenta, unsigned char* yellow, unsigned char* black, unsigned char* output);
    // Encodes each 8-bit plane again as a grey JPEG at the parameters'
    // JPEG quality, and reads the planes from those from then on.
    void reduceQuality(zorImgParamValue* params);
    // The rows of decoder as a grey JPEG (new[]); message 51 with
    // "CMYK-1" when a row cannot be read.
    void convertToJPEG(zorImgDecoder* decoder, unsigned char** data, unsigned long* length,
                       zorImgParamValue* params);

private:
    void convertRow(unsigned int width, unsigned char** planes, unsigned char* output) override;
    unsigned long planeRowBytes(unsigned int width) const override;
    ZORIMG_COLORSPACE colorSpace;
};

class zorImgIOCARGBHandler : public zorImgIOCABandHandler {
public:
    explicit zorImgIOCARGBHandler(zorImgIOStream* stream);
    ~zorImgIOCARGBHandler() override;

    unsigned long setSource(_zorImgInfo* info, unsigned char* red, unsigned long redLength, unsigned char* green,
                            unsigned long greenLength, unsigned char* blue, unsigned long blueLength);
    void convert(ZORIMG_ENCODETYPE encodeType, zorImgParamValue* params);
    void convertLine(unsigned int width, ZORIMG_COLORSPACE colorSpace, unsigned char* red, unsigned char* green,
                     unsigned char* blue, unsigned char* output);

private:
    void convertRow(unsigned int width, unsigned char** planes, unsigned char* output) override;
    unsigned long planeRowBytes(unsigned int width) const override { return width; }
    ZORIMG_COLORSPACE colorSpace;
};

#endif
