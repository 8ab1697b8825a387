// zorImgIOCADecoder: IOCA image data (Begin Segment to End Segment) read
// through the IOCA Library. Each tile is one segment of the decoder: its
// description, its band and mask data and its bitmap are handed out one
// tile at a time.
#ifndef ZORIMGIOCADECODER_H
#define ZORIMGIOCADECODER_H

#include <memory>

#include <cstdint>

#include "zorImgDecoder.h"

struct _zorIOCA;
struct _zorTile;
struct _zorImageProps;
struct _zorImageContent;

class zorImgIOCADecoder : public zorImgDecoder {
public:
    // Message 8 for no name; the whole file is read into memory.
    explicit zorImgIOCADecoder(char* fileName);
    // Message 12 for no data; the data stays the caller's and must outlive
    // the decoder.
    zorImgIOCADecoder(unsigned char* data, unsigned long length);
    // An empty decoder: keeps none of its arguments and opens nothing.
    zorImgIOCADecoder(_zorImgInfo* info, unsigned char* data, unsigned long length);
    // Not offered: message 26 from the base.
    explicit zorImgIOCADecoder(int fileDescriptor);
    ~zorImgIOCADecoder() override;

    static bool isIOCA(const unsigned char* data, unsigned long length);
    static ZORIMG_COMPRESSION getImgLibCompression(unsigned char compression);
    static void setValuesToImageInfo(_zorImgInfo* info, const _zorImageProps* props, int relativeResolution);

    void setPageNumber(int page) override;
    zorImgDecoder* initialize() override;
    void finalize() override;
    void readHeader() override;
    bool doesPageExist(int page) override { return page == 0; }
    int getPageCount() override { return 1; }
    void decode(zorImgParamValue* parameters) override;
    void getEncodedData(unsigned char** data, unsigned long* length) override;
    void getEncodedBandData(_zorImgBandData* bands) override;
    int readNextLine(unsigned char* line) override;
    int getDecodeBPS() override;
    int getType() override { return KIND_IOCA; }
    const char* getTypeString() override { return "IOCA Decoder"; }
    int getScanLineSize() override { return -1; }
    bool hasMoreSegments() override;
    void readNextSegment() override;
    bool hasMask() override { return maskInfo != nullptr; }
    void getEncodedMaskData(unsigned char** data, unsigned long* length) override;
    void decodeMask(zorImgParamValue* parameters) override;
    int getWidthFromData() override;
    void getEncodedTileData(unsigned char** data, unsigned long* length, int tile) override;
    void decodeTileImage(zorImgParamValue* parameters, int tile) override;
    void chkDecodable() override;

    int getWidthFromDataForG3G4(_zorImgInfo* info, unsigned char* data, unsigned long length);
    int getWidthFromDataForJPEG(_zorImgInfo* info, unsigned char* data, unsigned long length);
    // Decodes G3 or G4 data of the description row by row; rows decoded
    // before a failure are kept when the caller ignores decoding errors.
    _zorImgDIB* decodeG3G4(_zorImgInfo* description, unsigned char* data, unsigned long length,
                           zorImgParamValue* params);
    bool isDataPadded();

private:
    // The tile's encoded data as an owned copy (null when there is none) and
    // its length; with required, none is message MSG_IMAGE_DATA_NULL.
    std::unique_ptr<unsigned char[]> takeEncodedData(unsigned long* length, bool required);
    void open(unsigned char* data, unsigned long length, ZORIMG_SRCDEST_TYPE type);
    void describeTile();
    // Message 15 with the library's code and text, after the handle is
    // finalised; returns when rc is 0.
    void check(int rc);
    void requireTile();
    bool tracing() const;
    // Frees the IOCA handle and forgets the tile pointers into it.
    void releaseHandle();
    void logIOCATrace();
    void logIOCATileInfo();
    void decompressWithLibrary(bool mask, bool ignoreErrors);
    void buildDIB(zorImgParamValue* params);
    void rawCopy();
    void decodeLZW(zorImgParamValue* params);
    // Joins the bands of a CMYK or RGB tile into the bitmap.
    void decodeBands(zorImgParamValue* params, bool cmyk);
    void decodeJPEG(zorImgParamValue* params);
    // A synthetic TIFF of the G3 or G4 data of the description (new[]).
    static unsigned char* joinTIFF(const _zorImgInfo* description, const unsigned char* data, unsigned long length,
                                   unsigned long* joinedLength);

    _zorIOCA* iocaHandle = nullptr;
    _zorTile* tile = nullptr;
    _zorImageProps* tileProps = nullptr;
    _zorImageProps* tileMaskProps = nullptr;
    unsigned char* fileData = nullptr;
    uint64_t fileLength = 0;
    bool headerRead = false;
    _zorImageContent* imageContent = nullptr;
};

#endif
