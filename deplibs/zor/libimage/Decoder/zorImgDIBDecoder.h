// zorImgDIBDecoder: reads the library's bare bitmap blocks (the 40-byte
// bitmap information header, the colour table, the rows, no file header)
// from a caller's buffer, which must outlive the decoder.
#ifndef ZORIMGDIBDECODER_H
#define ZORIMGDIBDECODER_H

#include <cstdint>
#include <vector>

#include "zorImgDecoder.h"

class zorImgBufferStream;

class zorImgDIBDecoder : public zorImgDecoder {
public:
    // Reads the header and colour table: message 6 for no data, 55 for a
    // block shorter than them.
    zorImgDIBDecoder(unsigned char* data, unsigned long length);
    // Not offered: message 26.
    explicit zorImgDIBDecoder(const char* fileName);
    // Not offered either: the base's message 26.
    explicit zorImgDIBDecoder(int fileDescriptor) : zorImgDecoder(fileDescriptor), stream(nullptr), lineNumber(-1) {}
    // Reads the block of data as the memory form does; info is not used.
    zorImgDIBDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length);
    ~zorImgDIBDecoder() override;

    static bool isDIB(const unsigned char* data, unsigned long length);

    void setPageNumber(int page) override;
    zorImgDecoder* initialize() override { return this; }
    void finalize() override {}
    void readHeader() override;
    bool doesPageExist(int page) override { return page == 0; }
    int getPageCount() override { return 1; }
    void decode(zorImgParamValue* params) override;
    void getEncodedData(unsigned char** data, unsigned long* length) override;
    void getEncodedBandData(_zorImgBandData* bands) override;
    int readNextLine(unsigned char* row) override;
    int getDecodeBPS() override;
    int getType() override { return KIND_DIB; }
    const char* getTypeString() override { return "DIB Image Decoder"; }
    int getScanLineSize() override;
    void getEncodedTileData(unsigned char** data, unsigned long* length, int tile) override;
    void decodeTileImage(zorImgParamValue* params, int tile) override;
    void chkDecodable() override {}

    // Makes the next readNextLine give the first row, after checking that
    // the block holds every declared row (message 55 otherwise), as decode
    // checks before it allocates: rows can then be read straight from the
    // block by an encoder, without a bitmap of the whole image.
    void rewindRows();

    // Rows of 8-bit pixels read from here on give each pixel its entry of
    // table (256 values) in place of its index: a palette bitmap read as
    // grey without a grey copy of it.
    void mapRows(const unsigned char table[256]);

    // Rows of 24-bit pixels read from here on give each pixel's grey (as
    // the grey converter weighs red, green and blue), a byte a pixel, and
    // the description says 8-bit grey, black at 0: a colour bitmap read as
    // grey without a grey copy of it. False (nothing changed) for other
    // depths.
    bool greyRows();
    bool readsGrey() const { return greyed; }

    _zorImgInfo* getImgInfo() const { return info; }
    void readColorTable();
    int getPhotometric();

private:
    void open(unsigned char* data, unsigned long length);
    bool expandsPalette() const;
    bool convertsCMYK() const;
    // Bytes of one row as stored.
    int64_t storedRowSize() const;
    int64_t pixelOffset() const;

    zorImgBufferStream* stream;
    int lineNumber;
    bool mapped = false;
    bool greyed = false;
    std::vector<unsigned char> colourRow; // a stored row of a greyed bitmap
    unsigned char rowMap[256] = {};
};

#endif
