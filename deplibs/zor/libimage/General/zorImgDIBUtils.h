// zorImgDIBUtils: static operations on the library's bitmap _zorImgDIB and
// on single pixel rows: sizes, creation, adoption and copies, colour tables,
// pixel access, colour conversions of rows, the alpha bitmap of a TIFF image
// and writing a bitmap to a file. Rows are stored top row first and padded
// only to a whole byte. Tables and buffers returned are new arrays.
#ifndef ZORIMGDIBUTILS_H
#define ZORIMGDIBUTILS_H

#include <cstdint>

#include "zorImgRecords.h"

class zorImgDIBUtils {
public:
    enum : unsigned long {
        DEFAULT_MAX_DIB_SIZE = 2147483648UL // 2 GiB
    };

    // The largest bitmap block (header, colour table and rows) the library
    // allocates; a larger one fails with message 21 before any allocation.
    static void setMaxDIBSize(unsigned long size) { maxDIBSize = size; }
    static unsigned long getMaxDIBSize() { return maxDIBSize; }
    // Message 21 (after a debug line naming where) when a block of size
    // bytes exceeds the size cap: a buffer sized by the image is checked
    // with this before it is allocated.
    static void requireDIBSize(uint64_t size, const char* where);

    // 2, 16 or 256 for 1, 4 or 8 bits, else 0.
    static int getDIBNumColors(int bpp);
    // Depths 1 and 4: the width rounded up to whole bytes of pixels.
    static int getByteAlignedWidth(int width, int bpp);
    static int getScanlineSize(int width, int bpp);
    // height x row size + 4 x colours + 40.
    static unsigned long getDIBDataLength(int bpp, int width, int height);
    // 4 x colours + biSize + biSizeImage; 0 for null.
    static unsigned long getDIBDataLength(const _zorImgDIB* dib);

    static _zorRGBQuad* getGrayColorTable(int count, bool ascending);
    static _zorRGBQuad* getGrayColorTable(int count, const _zorRGBQuad* table);
    static _zorRGBQuad* getGradientColorTable(unsigned long color, int count, bool ascending);
    // Entry i holds C, M, Y, K (bits 3, 2, 1, 0 of i) as 255 or 0.
    static _zorRGBQuad* getCMYKColorTableFor4BPP();
    static _zorRGBQuad* getRGBColorTableFor4BPPCMYK();
    static _zorRGBQuad* getGSColorTableFor4BPPCMYK();

    static unsigned char getPixelIndex(const _zorImgDIB* dib, int x, int y);
    static unsigned char getPixelIndex(const unsigned char* row, int x, int bpp);
    static void setPixelIndex(_zorImgDIB* dib, int x, int y, unsigned char index);
    static void setPixelIndex(unsigned char* row, int x, int bpp, unsigned char index);

    // A new record that takes over a complete bitmap block.
    static _zorImgDIB* copyDIB(_zorImgDIB** out, unsigned char* block);
    // A new record with a copy of dib's block; null for an empty dib.
    static _zorImgDIB* copyDIB(_zorImgDIB** out, const _zorImgDIB* dib);

    // A new header (caller deletes). A depth above 24 becomes 4, with a
    // warning. Throws message 21 when the image does not fit the header's
    // 32-bit sizes or the size cap.
    static tagBITMAPINFOHEADER* createDIBHeader(unsigned long width, unsigned long height, int bpp,
                                                int xResolution, int yResolution, tagBITMAPINFOHEADER** out);
    // The same with the depths 1, 4, 8, 24, 32 and 48 up to maxDepth; the
    // warning names owner.
    static tagBITMAPINFOHEADER* createDIBHeader(unsigned long width, unsigned long height, int bpp,
                                                int xResolution, int yResolution, tagBITMAPINFOHEADER** out,
                                                int maxDepth, const char* owner);
    // A new bitmap: 1-bit white on black table by photometric, rows 0 at
    // depth 1 and 255 otherwise; with filled false the rows are left as
    // allocated, for a caller that writes every byte of them. Throws
    // message 21 when the block exceeds the size cap or cannot be
    // allocated.
    static _zorImgDIB* createDIB(const tagBITMAPINFOHEADER* header, int colorCount, const _zorRGBQuad* colorTable,
                                 int photometric, bool filled = true);
    static _zorImgDIB* createDIB(unsigned long width, unsigned long height, int bpp, int xResolution,
                                 int yResolution, int colorCount, const _zorRGBQuad* colorTable, int photometric,
                                 bool filled = true);

    // First index with the colour's red, green and blue; 0 when none, -1
    // for a bitmap without a colour table.
    static int getColorTableIndex(const _zorImgDIB* dib, unsigned long color);
    static bool isColorTableGray(const _zorRGBQuad* table, int count);
    static void swapRedAndBlue(_zorRGBTRIPLE* pixels, long count);
    static void swapRedAndBlue(_zorRGBQuad* entries, long count);
    // count pixels of 4 bytes C, M, Y, K into 3 bytes red, green, blue.
    static void convertCMYKtoRGB(const unsigned char* cmyk, unsigned char* rgb, int count);
    // Each of count bytes of in as its entry of table (256 values) into out,
    // which may be in itself.
    static void mapBytes(const unsigned char* in, unsigned char* out, int count, const unsigned char* table);
    // count pixels of a 1-, 4- or 8-bit row as red, green, blue; pixels
    // beyond rowSize, and indices beyond the colorCount entries of the
    // table, read as index 0.
    static int changeDataAsRGB(const unsigned char* row, long rowSize, int bpp, int count,
                               const _zorRGBQuad* colorTable, int colorCount, unsigned char* rgb);
    // The empty bitmap for the extra samples of info: 0, -1 for missing
    // input, -2 for an extra-sample depth above 64.
    static int createAlphaData(const _zorImgInfo* info, _zorImgDIB* dib);

    // Writes header, table and rows without a file header: 1, or -1 for a
    // null argument or a failed write.
    static int writeDIB(const char* path, const _zorImgDIB* dib);

private:
    static unsigned long maxDIBSize;
};

#endif
