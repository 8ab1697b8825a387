// zorImgCxDecoder: reads BMP, GIF, PNG and PCX images (and, when no type is
// given, whatever the imaging kit recognises) through the kit, one frame at
// a time, with binary transparency and alpha masks. The kit image stays
// open between calls.
#ifndef ZORIMGCXDECODER_H
#define ZORIMGCXDECODER_H

#include "zorImgDecoder.h"

class CxFile;
class CxImage;

class zorImgCxDecoder : public zorImgDecoder {
public:
    // Message 8 for no name, 18 when it cannot be opened, 17 when the kit
    // cannot read it.
    zorImgCxDecoder(char* fileName, ZORIMG_IMGTYPE type);
    // The buffer stays the caller's and must outlive the decoder.
    zorImgCxDecoder(unsigned char* data, unsigned long length, ZORIMG_IMGTYPE type);
    // Not offered: message 26.
    zorImgCxDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length);
    explicit zorImgCxDecoder(int fileDescriptor);
    ~zorImgCxDecoder() override;

    void setPageNumber(int page) override;
    zorImgDecoder* initialize() override { return this; }
    void finalize() override;
    void readHeader() override;
    bool doesPageExist(int page) override;
    int getPageCount() override { return 1; }
    void decode(zorImgParamValue* params) override;
    void getEncodedData(unsigned char** data, unsigned long* length) override;
    void getEncodedBandData(_zorImgBandData* bands) override;
    int readNextLine(unsigned char* line) override;
    int getDecodeBPS() override;
    int getType() override { return KIND_DIB; }
    const char* getTypeString() override { return "DIB Image Decoder"; }
    int getScanLineSize() override;
    bool hasMask() override { return maskInfo != nullptr; }
    void getEncodedTileData(unsigned char** data, unsigned long* length, int tile) override;
    void decodeTileImage(zorImgParamValue* params, int tile) override;
    void chkDecodable() override;

    _zorImgInfo* getImgInfo() const { return info; }
    void readColorTable() {}
    ZORIMG_IMGTYPE getImgType(unsigned char*, unsigned long) { return ZORIMG_IMGTYPE_UNKNOWN; }
    int getPhotometric();
    void fetchTransparentMaskImageDetails();
    static ZORIMG_IMGTYPE getImgLibType(unsigned int kitType);
    static ZORIMG_COMPRESSION getImgLibCompression(ZORIMG_IMGTYPE type, unsigned long codecOption);
    // The kit id of an image type: 0 (detect) for types it has no reader for.
    static unsigned int getKitType(ZORIMG_IMGTYPE type);

    // The type the kit detects in a file; 14 when it detects none.
    static ZORIMG_IMGTYPE getFormat(char* fileName);
    static void getVersion(char* buffer);
    static bool isGIF(const unsigned char* data, unsigned long length);
    static bool isPCX(const unsigned char* data, unsigned long length);
    static bool isBMP(const unsigned char* data, unsigned long length);
    static bool isPNG(const unsigned char* data, unsigned long length);

private:
    void open(unsigned int kitType);
    // Re-reads frame pageNumber when the kit holds another; false on failure.
    bool selectFrame();

    CxImage* cxImage;
    CxFile* cxFile;
    int lineNr;
    CxImage* cxMaskImage;
};

#endif
