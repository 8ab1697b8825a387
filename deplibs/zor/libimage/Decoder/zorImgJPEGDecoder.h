// zorImgJPEGDecoder: baseline and progressive JPEG images from a file or a
// memory buffer. The header is read at construction; rows come one at a
// time (readNextLine) or as a whole bitmap (decode), and the data can be
// handed out unchanged for pass-through. A missing resolution is taken from
// EXIF data, the library's input resolution list or the page size.
//
// This file also holds the JPEG library glue the JPEG encoder shares: the
// error manager with the library's add-on messages and the memory source.
#ifndef ZORIMGJPEGDECODER_H
#define ZORIMGJPEGDECODER_H

#include <cstdio>

#include "zorImgDecoder.h"
#include "zorImgErrorHandler.h"

// Add-on message codes of the library's JPEG glue.
enum {
    ZORIMG_JPEG_NO_DEST_BUFFER = 1001,
    ZORIMG_JPEG_NO_MEMORY = 1002,
    ZORIMG_JPEG_OPEN_FAILED = 1003,
    ZORIMG_JPEG_WRITE_FAILED = 1004,
    ZORIMG_JPEG_UNKNOWN_UNIT = 1005,
    ZORIMG_JPEG_READ_FAILED = 1006,
    ZORIMG_JPEG_BEYOND_BOUNDS = 1007,
    ZORIMG_JPEG_NO_STREAM = 1008
};

// Prepares manager: the library's defaults, the image library's error exit,
// warnings turned into errors (unless the handle's client data points to a
// true flag) and the add-on messages.
jpeg_error_mgr* zorImg_jpeg_error(zorImgJPEGErrorMgr* manager);
void zorImg_jpeg_emit_message(j_common_ptr handle, int level);
// Installs (or reuses) the memory source of handle over the caller's buffer.
void zorImg_jpeg_buff_srcmgr(j_decompress_ptr handle, unsigned char* data, unsigned long length);

// Runs call with manager's error exit jumping back here: true when the call
// returned, false when the JPEG library gave up (the exception is then
// pending). call must hold no object with a destructor.
template <class F> bool zorImgJPEGGuard(zorImgJPEGErrorMgr& manager, F call)
{
    if (setjmp(manager.jump) != 0)
        return false;
    call();
    return true;
}

// Raises an add-on code through handle's error exit (left pending).
void zorImgJPEGRaise(zorImgJPEGErrorMgr& manager, j_common_ptr handle, int code);

class zorImgJPEGDecoder : public zorImgDecoder {
public:
    // The JPEG library's memory is capped per image: a declared frame whose
    // buffers would exceed it fails with the library's message.
    enum { MAX_LIBRARY_MEMORY = 512 * 1024 * 1024, MAX_SCANS = 1000 };

    explicit zorImgJPEGDecoder(const char* fileName);
    zorImgJPEGDecoder(unsigned char* data, unsigned long length);
    zorImgJPEGDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length);
    explicit zorImgJPEGDecoder(int fileDescriptor);
    ~zorImgJPEGDecoder() override;

    static bool isJPEG(const unsigned char* data, unsigned long length);
    // The cap on the JPEG library's memory per image (MAX_LIBRARY_MEMORY
    // unless set).
    static void setMaxLibraryMemory(long bytes) { maxLibraryMemory = bytes; }
    static long getMaxLibraryMemory() { return maxLibraryMemory; }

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
    int getType() override { return KIND_JPEG; }
    const char* getTypeString() override { return "JPEG Decoder"; }
    int getScanLineSize() override;
    // The frame's width. Asks a second decoder over the same source, so no
    // row of this one is consumed.
    int getWidthFromData() override;
    void getEncodedTileData(unsigned char** data, unsigned long* length, int tile) override;
    void decodeTileImage(zorImgParamValue* parameters, int tile) override;
    void chkDecodable() override;

    bool hasAdobeMarker() const;

private:
    // form 1 file, 2 memory, 3 memory with a record.
    void open(int form);
    void openMemory(int form);
    void check(const char* text, int rc = -1);
    void requireHandle();
    void destroyHandle();
    void resolveResolution();

    static long maxLibraryMemory;

    jpeg_decompress_struct* jpegHandle;
    zorImgJPEGErrorMgr errorManager;
    FILE* inputFile;
    bool ignoreDecompressionError;
    bool truncated; // the data ended early: no rows follow
    char* fileName;
    unsigned char* sourceData;
    unsigned long sourceLength;
};

#endif
