// zorImgAFPSFI: writes the MO:DCA structured fields and IOCA self-defining
// fields of the image library's own AFP objects (an IOCA image, optionally
// wrapped in an image object, and an overlay carrying one) byte by byte to an
// image stream. Stateless: every operation writes fixed templates with a few
// fields filled from its arguments.
#ifndef ZORIMGAFPSFI_H
#define ZORIMGAFPSFI_H

#include <cstdint>

class zorImgIOStream;

class zorImgAFPSFI {
public:
    zorImgAFPSFI() {}
    ~zorImgAFPSFI() {}

    // Every operation answers 1 when all its bytes were written, else -1; a
    // composite stops at its first failing step. X'5A' goes before each
    // structured field only when with5A is exactly 1. Resolutions (units)
    // are per ten inches.
    static int writeBeginDoc(zorImgIOStream* stream, int with5A);
    static int writeEndDoc(zorImgIOStream* stream, int with5A);
    static int writeBeginAEG(zorImgIOStream* stream, int with5A);
    static int writeEndAEG(zorImgIOStream* stream, int with5A);
    static int writePageDescriptor(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                   uint16_t xUnits, uint16_t yUnits);
    static int writeBIM(zorImgIOStream* stream, int with5A);
    static int writeEIM(zorImgIOStream* stream, int with5A);
    static int writeBeginOEG(zorImgIOStream* stream, int with5A);
    static int writeEndOEG(zorImgIOStream* stream, int with5A);
    static int writeObjectAreaDescriptor(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                         uint16_t xUnits, uint16_t yUnits);
    static int writeObjectAreaPosition(zorImgIOStream* stream, int with5A);
    static int writeBeginIDD(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height, uint16_t xUnits,
                             uint16_t yUnits, unsigned char functionSet);
    // Only the 8-byte frame of an Image Picture Data field of this length;
    // the content follows in separate writes.
    static int writePictureData(zorImgIOStream* stream, int with5A, uint16_t length);
    // name: already EBCDIC; at most 8 bytes are kept, the rest of the name
    // field is X'00'.
    static int writeBeginOly(zorImgIOStream* stream, int with5A, const unsigned char* name, int nameLength);
    static int writeEndOly(zorImgIOStream* stream, int with5A);
    static int writeNOP(zorImgIOStream* stream, int with5A, const unsigned char* text, int textLength);

    // BAG, PGD, EAG.
    static int writeAEG(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height, uint16_t xUnits,
                        uint16_t yUnits);
    // BIM, BOG, OBD, OBP, IDD, EOG.
    static int writeBeginImage(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height, uint16_t xUnits,
                               uint16_t yUnits, unsigned char functionSet);
    static int writeAEGIMG(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height, uint16_t xUnits,
                           uint16_t yUnits, unsigned char functionSet);
    static int writeBeginPage(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height, uint16_t xUnits,
                              uint16_t yUnits, unsigned char functionSet);
    static int writeEndPage(zorImgIOStream* stream, int with5A);

    // IOCA self-defining fields: no X'5A' and no structured-field frame.
    // Begin Segment, Begin Image Content, Image Size, Image Encoding, IDE Size
    // and, for JPEG (X'83'), the External Algorithm Specification.
    static int writeBeginSegment(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                 uint16_t xUnits, uint16_t yUnits, unsigned char compression, unsigned char recording,
                                 unsigned char bitOrder, unsigned char ideSize);
    // colorSpace 1 RGB, 2 CMYK, 3 YCbCr, 4 YCrCb; any other: RGB with zero sizes.
    static int writeIDEStructure(zorImgIOStream* stream, int with5A, unsigned char flags, int colorSpace,
                                 int bitsPerPixel);
    static int writeImageData(zorImgIOStream* stream, int with5A, const unsigned char* data, uint16_t length,
                              int fillOrder);
    static int writeEndSegment(zorImgIOStream* stream, int with5A);
    static int writeBeginSegmentFS45(zorImgIOStream* stream, int with5A, uint32_t tileWidth, uint32_t tileHeight,
                                     uint16_t xUnits, uint16_t yUnits);
    static int writeBandImageData(zorImgIOStream* stream, int with5A, unsigned char band, const unsigned char* data,
                                  uint16_t length);
    static int writeEndTile(zorImgIOStream* stream, int with5A);

    static unsigned char reverseByte(unsigned char b);
};

#endif
