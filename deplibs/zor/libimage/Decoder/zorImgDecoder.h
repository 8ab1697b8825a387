// zorImgDecoder: the base of every image decoder. It keeps what all decoders
// share (the image description, colour table, decoded bitmap and mask, the
// page, segment and tile position, the caller's parameters, the outcome of
// the last decode), gives the defaults of the optional operations and
// builds the decoded bitmap.
#ifndef ZORIMGDECODER_H
#define ZORIMGDECODER_H

#include <cstdint>

#include "zorImgRecords.h"

class zorImgBufferStream;
class zorString;
struct _zorImgBandData;

// Where a decoder's data comes from.
enum ZORIMG_SRCDEST_TYPE : int { ZORIMG_SRCDEST_FILE = 0, ZORIMG_SRCDEST_MEMORY = 2 };

// Outcome of the last decode.
struct _zorDecodeResults {
    enum { MESSAGE_SIZE = 1024 };
    int32_t Status = -1;      // 0 complete, 1 partly decoded, -1 not decoded
    int64_t RowsDecoded = 0;
    int64_t Width = 0;
    bool DataPadded = false;
    char Message[MESSAGE_SIZE] = {0}; // warning logged for a partly decoded image
};

class zorImgDecoder {
public:
    // Decoder kinds of getType.
    enum { KIND_TIFF = 0, KIND_JPEG = 1, KIND_IOCA = 2, KIND_RAW = 3, KIND_DIB = 4 };

    zorImgDecoder();
    explicit zorImgDecoder(const char* name);
    zorImgDecoder(unsigned char* data, unsigned long length);
    // Not offered: message 26.
    explicit zorImgDecoder(int fileDescriptor);
    zorImgDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length);
    virtual ~zorImgDecoder();
    zorImgDecoder(const zorImgDecoder&) = delete;
    zorImgDecoder& operator=(const zorImgDecoder&) = delete;

    virtual void setPageNumber(int page);
    // The base resets every field; it runs only inside the base constructors.
    virtual zorImgDecoder* initialize();
    virtual void finalize();
    virtual void readHeader() = 0;
    virtual bool doesPageExist(int page) = 0;
    virtual int getPageCount() = 0;
    virtual void decode(zorImgParamValue* parameters) = 0;
    // A new buffer (new[]) with the current page's data as stored.
    virtual void getEncodedData(unsigned char** data, unsigned long* length) = 0;
    virtual void getEncodedBandData(_zorImgBandData* bands) = 0;
    // 1 a row was written, 0 after the last row, -1 no row can be had.
    virtual int readNextLine(unsigned char* line) = 0;
    virtual int getDecodeBPS() = 0;
    virtual int getType() = 0;
    virtual const char* getTypeString() = 0;
    virtual int getScanLineSize() = 0;
    virtual bool hasMoreSegments();
    virtual void readNextSegment();
    virtual bool hasMask();
    virtual void getEncodedMaskData(unsigned char** data, unsigned long* length);
    virtual void decodeMask(zorImgParamValue* parameters);
    virtual int getWidthFromData();
    virtual void getEncodedTileData(unsigned char** data, unsigned long* length, int tile) = 0;
    virtual void decodeTileImage(zorImgParamValue* parameters, int tile) = 0;
    virtual void chkDecodable() = 0;

    void setName(const char* name);
    const char* getName() const;
    void setSrcType(ZORIMG_SRCDEST_TYPE type) { srcType = type; }
    ZORIMG_SRCDEST_TYPE getSrcType() const { return srcType; }
    void setParameters(zorImgParamValue* params) { parameters = params; }
    zorImgParamValue* getParameters() const { return parameters; }
    void setSegmentCount(int count) { segmentCount = count; }
    int getSegmentCount() const { return segmentCount; }
    int getPageNumber() const { return pageNumber; }
    int getCurrentTileNumber() const { return currentTileNumber; }
    void setCurrentTileNumber(int tile) { currentTileNumber = tile; }
    int getColorTableSize() const { return colorTableSize; }
    _zorImgInfo* getMaskInfo() const { return maskInfo; }
    _zorDecodeResults* getDecodeResults() const { return decodeResults; }
    void setDecodeResults(_zorDecodeResults* results);

    // The description, read on first use; message 5 when there is none.
    _zorImgInfo* getInfo();
    void getColorTable(_zorRGBQuad** table, int* size);
    _zorImgDIB* getDIBBuffer();
    _zorImgDIB* getMaskDIBBuffer();
    _zorImgDIB* getDIBBufferForTile(int tile);
    unsigned long getDIBDataLength();

    // A new header (the caller deletes it) of the next bitmap depth of 1,
    // 4, 8, 24, 32 or 48; message 21 when the bitmap could not be held.
    tagBITMAPINFOHEADER* createDIBHeader(unsigned long width, unsigned long height, int bitsPerPixel,
                                         int xResolution, int yResolution, tagBITMAPINFOHEADER** header);
    // Replaces the decoded bitmap with a new one of the header.
    void createDIB(tagBITMAPINFOHEADER* header);
    void logImageInfo();

protected:
    // Builds the bitmap of the description at getDecodeBPS() and fills it
    // with the rows of readNextLine, whose stored rows are storedRowSize
    // bytes each (0: the bitmap has no rows); finalize() runs on every path.
    void decodeByRows(zorImgParamValue* params, int64_t storedRowSize);
    // Bytes of width pixels of depth bits, padded to a whole byte; 0 for
    // no pixels.
    static int64_t rowBytes(int32_t width, int depth);
    // Message 55 unless count bytes lie at offset of the stream.
    static void requireBytes(zorImgBufferStream* stream, int64_t offset, int64_t count);
    // One step of a row reader over stored rows: sets next to the row to read
    // and returns 1, or returns 0 when every row was read or rows hold no
    // bytes (that row then counts as read).
    static int stepRow(const char* reader, const _zorImgInfo* info, int64_t stored, int& lineNumber, int& next);
    // Bytes of height rows of rowSize bytes; a negative height counts as no
    // rows, and a product beyond 64 bits saturates so the size check fails.
    static int64_t rowsBytes(int64_t rowSize, int64_t height);
    // Reads count bytes at offset into dst, or message 55.
    static void readAt(zorImgBufferStream* stream, int64_t offset, int64_t count, unsigned char* dst);
    // Reads a stored row of palette indices at offset and writes it to row
    // as red, green, blue by the colour table.
    void readExpanded(zorImgBufferStream* stream, int64_t offset, int64_t stored, unsigned char* row);
    // Message 26 for an operation the decoder does not offer.
    [[noreturn]] static void notImplemented(const char* operation, const char* className);
    // Message 55: fewer bytes than expected.
    [[noreturn]] static void shortRead(const char* streamName, long expected, long read);

    zorString* name;
    ZORIMG_SRCDEST_TYPE srcType;
    _zorImgInfo* info;
    _zorRGBQuad* colorTable;
    int colorTableSize;
    int pageCount;
    _zorImgInfo* maskInfo;
    _zorImgDIB* maskDIB;
    _zorImgDIB* dib;
    int pageNumber;
    zorImgParamValue* parameters;
    int segmentRead;
    int currentTileNumber;
    int segmentCount;
    _zorDecodeResults* decodeResults;

private:
    void resetFields();
};

#endif
