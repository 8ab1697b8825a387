// zorImgTIFF: the TIFF encoder's page container: the page's record, its
// colour map in TIFF form, its JPEG tables and its encoded data as a list
// of strips, each in its own stream (in memory, or in a temporary file when
// the library spills TIFF data to disk). The encoded data is the strips'
// bytes in order.
//
// zorImgTIFFStream: a read-only stream over two borrowed buffers read one
// after the other, a TIFF header and the image data behind it.
#ifndef ZORIMGTIFF_H
#define ZORIMGTIFF_H

#include <cstdint>

#include "zorImgIOStream.h"
#include "zorImgImage.h"
#include "zorImgLList.h"

struct _zorImgTIFFStrip {
    _zorImgTIFFStrip() : StripNumber(0), Stream(nullptr) {}
    // Closes the stream, removes its temporary file and deletes it.
    ~_zorImgTIFFStrip();
    _zorImgTIFFStrip(const _zorImgTIFFStrip&) = delete;
    _zorImgTIFFStrip& operator=(const _zorImgTIFFStrip&) = delete;

    int32_t StripNumber;
    zorImgIOStream* Stream;
};

class zorImgTIFF : public zorImgImage {
public:
    explicit zorImgTIFF(const char* name);
    ~zorImgTIFF() override;

    void setRowsPerStrip(int rows) { rowsPerStrip = rows; }
    int getRowsPerStrip() const { return rowsPerStrip; }
    void setPlanarConfig(unsigned short config) { planarConfig = config; }
    unsigned short getPlanarConfig() const { return planarConfig; }
    void setTIFFPredictor(int predictor) { tiffPredictor = predictor; }
    int getTIFFPredictor() const { return tiffPredictor; }
    void setScanLineSize(int size) { scanLineSize = size; }
    int getScanLineSize() const { return scanLineSize; }

    // Copies ColorTableSize values (set it first); null or no size stores
    // nothing.
    void setRed(const unsigned short* values);
    void setGreen(const unsigned short* values);
    void setBlue(const unsigned short* values);
    unsigned short* getRed() const { return red; }
    unsigned short* getGreen() const { return green; }
    unsigned short* getBlue() const { return blue; }

    void setJPEGTableData(const void* tables, unsigned int length);
    // -1 for a null output; else the stored tables (still owned here) and 1.
    int getJPEGTableData(void** tables, unsigned int* length);

    // 1, or -1 for no data (nothing added).
    int addStripData(const unsigned char* data, unsigned long length);
    int getStripCount() const;
    void* getFirstStrip() { return nullptr; }
    void* getNextStrip() { return nullptr; }
    uint64_t getEncodedDataLength() const;
    // A new[] buffer of all strips' bytes in order; -1 without data
    // (outputs untouched).
    int getEncodedData(unsigned char** data, unsigned long* length);

private:
    void setColor(unsigned short*& color, const unsigned short* values);

    int rowsPerStrip;
    unsigned short planarConfig;
    int scanLineSize;
    int tiffPredictor;
    unsigned short* red;
    unsigned short* green;
    unsigned short* blue;
    unsigned char* jpegTables;
    unsigned int jpegTablesLength;
    zorImgLList<_zorImgTIFFStrip>* strips;
};

class zorImgTIFFStream : public zorImgIOStream {
public:
    zorImgTIFFStream(const char* name, ZORIMG_SRM_OPRN_TYPE type, const unsigned char* header, int headerLength,
                     const unsigned char* body, uint64_t bodyLength);

    void setOffset(unsigned long position) override { Position = position; }
    long getOffset() override { return static_cast<long>(Position); }
    int open() override { return 0; }
    int close() override { return 0; }
    int readByte() override { return 0; }
    // Header bytes, then body bytes; fewer (0 at the end) past the data.
    long readBytes(unsigned char* dst, unsigned long count) override;
    int skipBytes(unsigned long) override { return 0; }
    long writeBytes(const unsigned char*, unsigned long) override { return 0; }
    int writeByte(unsigned char) override { return 0; }
    int getType() override { return 3; }
    void getData(unsigned char**, unsigned long*, bool) override {}

private:
    const unsigned char* Header;
    int HeaderLength;
    const unsigned char* Body;
    uint64_t BodyLength;
    uint64_t Position;
};

#endif
