// zorImgTIFFProcessor: in-memory TIFF access and synthetic TIFF headers.
//
// Raw compressed data (Group 3 and Group 4 strips, IOCA planes, strips
// described by an image record) reaches the TIFF library behind a small
// little-endian TIFF header with one directory and one strip, built here.
// Memory handles let the TIFF library read from a buffer, from a header and
// a separate data buffer, or write into a growing buffer. Each open handle
// holds one slot of a process-wide table of 256 contexts; the handle's file
// number is the complement of its slot.
#ifndef ZORIMGTIFFPROCESSOR_H
#define ZORIMGTIFFPROCESSOR_H

#include <cstdint>
#include <tiffio.h>

#include "zorImgRecords.h"

struct _zorTIFFContext {
    uint8_t initialized; // every callback refuses a context where it is 0
    uint8_t mode;        // 1 read, 2 write
    unsigned char* buffer; // write mode: the output, owned
    int64_t size;          // write mode: bytes in buffer (the end of the file)
    int64_t capacity;      // write mode: bytes allocated
    uint64_t position;     // shared by read and write
    unsigned char* header; // read mode with a separate header: owned copy
    unsigned char* data;   // read mode: the caller's bytes, borrowed
    int64_t dataSize;
    int32_t index; // slot in the context table
};

enum {
    ZORIMG_TIFF_CONTEXTS = 256,
    ZORIMG_TIFF_HEADER_SIZE = 194,     // layouts 1 and 3 without a colour map
    ZORIMG_TIFF_G3_HEADER_SIZE = 206,  // layout 2
    ZORIMG_TIFF_HDR_SEP_SIZE = 194     // the header of the header-separate mode
};

// Synthetic headers. Each returns 0 and hands back a new[] buffer (the
// caller frees it with delete[]) and its length. Widths and heights above
// 65,535 are written as LONG entries in the same layout.
int zorImg_getTIFFHeader(int width, int height, int bitsPerSample, int compression, int photometric, int fillOrder,
                         unsigned long samplesPerPixel, unsigned long xResolution, unsigned long yResolution,
                         unsigned long dataLength, unsigned char** header, unsigned long* headerLength,
                         const _zorRGBQuad* colorTable);
int zorImg_getTIFFG3Header(int width, int height, int bitsPerSample, unsigned char twoD, unsigned char fillBits,
                           int photometric, int fillOrder, unsigned long samplesPerPixel, unsigned long xResolution,
                           unsigned long yResolution, unsigned long dataLength, unsigned char** header,
                           unsigned long* headerLength);
// A malloc copy of the fixed 194-byte Group 4 header.
unsigned char* zorImg_getG4Header_notused();

// Contexts. createTIFFContext throws message 63 ("TIFF Buffer") when all
// 256 slots are taken.
_zorTIFFContext* createTIFFContext();
void initTIFFReadContext(_zorTIFFContext* context, unsigned char* header, unsigned char* data, int64_t dataSize);
void initTIFFWriteContext(_zorTIFFContext* context);
void deleteTIFFContext(_zorTIFFContext* context);
// Reports every slot still in use on the SDK's error stream and empties the
// table (the contexts are not freed).
void resetTIFFContextArray();
// Slots in use (for checks after a run).
int getTIFFContextCount();

// Openers: a handle, or null.
TIFF* zorImg_openTIFFMemoryToRead(unsigned char* data, int64_t length);
TIFF* zorImg_openTIFFMemoryToWrite();
TIFF* zorImg_openTIFFHdrSepMemoryToRead(const unsigned char* headerTemplate, const tagBITMAPINFOHEADER* bitmapInfo,
                                        unsigned char* data, int64_t length);

// The callbacks of the three modes.
tmsize_t zorImg_TIFF_MEM_R_Read(thandle_t context, void* buffer, tmsize_t count);
tmsize_t zorImg_TIFF_MEM_R_Write(thandle_t context, void* buffer, tmsize_t count);
toff_t zorImg_TIFF_MEM_R_Seek(thandle_t context, toff_t offset, int whence);
int zorImg_TIFF_MEM_R_Close(thandle_t context);
toff_t zorImg_TIFF_MEM_R_Size(thandle_t context);
tmsize_t zorImg_TIFF_MEM_W_Read(thandle_t context, void* buffer, tmsize_t count);
tmsize_t zorImg_TIFF_MEM_W_Write(thandle_t context, void* buffer, tmsize_t count);
toff_t zorImg_TIFF_MEM_W_Seek(thandle_t context, toff_t offset, int whence);
toff_t zorImg_TIFF_MEM_W_Size(thandle_t context);
tmsize_t zorImg_TIFF_MEM_R_HDR_SEP_Read(thandle_t context, void* buffer, tmsize_t count);
toff_t zorImg_TIFF_MEM_R_HDR_SEP_Seek(thandle_t context, toff_t offset, int whence);
toff_t zorImg_TIFF_MEM_R_HDR_SEP_Size(thandle_t context);
int zorImg_TIFF_MEM_MapFile(thandle_t context, void** base, toff_t* size);
void zorImg_TIFF_MEM_UnmapFile(thandle_t context, void* base, toff_t size);

#endif
