// zorImgRawDataDecoder: pixel rows without any header, described by the
// caller's image description and optional colour table. The buffer stays
// the caller's and must outlive the decoder.
#ifndef ZORIMGRAWDATADECODER_H
#define ZORIMGRAWDATADECODER_H

#include <cstdint>

#include "zorImgDecoder.h"

class zorImgBufferStream;

class zorImgRawDataDecoder : public zorImgDecoder {
public:
    // Message 12 for no data, 5 for no description.
    zorImgRawDataDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length, _zorRGBQuad* colorTable);
    // The caller describes the rows with setImgInfo before reading them.
    zorImgRawDataDecoder(unsigned char* data, unsigned long length);
    // Not offered: message 26.
    explicit zorImgRawDataDecoder(const char* fileName);
    // Not offered either: the base's message 26.
    explicit zorImgRawDataDecoder(int fileDescriptor) : zorImgDecoder(fileDescriptor), stream(nullptr), lineNumber(-1) {}
    ~zorImgRawDataDecoder() override;

    // Takes a copy of the size, depth, resolution and layout fields.
    void setImgInfo(const _zorImgInfo* info);
    _zorImgInfo* getImgInfo() const { return info; }

    void setPageNumber(int page) override;
    zorImgDecoder* initialize() override { return this; }
    void finalize() override {}
    void readHeader() override {}
    bool doesPageExist(int page) override { return page == 0; }
    int getPageCount() override { return 1; }
    void decode(zorImgParamValue* params) override;
    void getEncodedData(unsigned char** data, unsigned long* length) override;
    void getEncodedBandData(_zorImgBandData* bands) override;
    int readNextLine(unsigned char* row) override;
    int getDecodeBPS() override;
    int getType() override { return KIND_RAW; }
    const char* getTypeString() override { return "Raw Image Decoder"; }
    int getScanLineSize() override;
    void getEncodedTileData(unsigned char** data, unsigned long* length, int tile) override;
    void decodeTileImage(zorImgParamValue* params, int tile) override;
    void chkDecodable() override {}

private:
    bool expandsPalette() const;
    int64_t storedRowSize() const;

    zorImgBufferStream* stream;
    int lineNumber;
};

#endif
