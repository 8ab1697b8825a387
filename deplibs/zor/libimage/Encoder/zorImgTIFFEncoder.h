// zorImgTIFFEncoder: single- and multi-page TIFF output (uncompressed, CCITT
// Group 3 1D and 2D, Group 4, JPEG, LZW, PackBits). Each page is compressed
// at once by the TIFF library into a TIFF in memory and kept as its single
// compressed strip (in memory, or in a temporary file when the library
// spills TIFF data to disk); finalize writes every kept page as one
// directory of the output TIFF, with the document tags before the page's.
// Grey pages bound for a CCITT compression are dithered to 1 bit.
#ifndef ZORIMGTIFFENCODER_H
#define ZORIMGTIFFENCODER_H

#include <tiffio.h>

#include "zorImgEncoder.h"
#include "zorImgLList.h"

class zorImgTIFF;

class zorImgTIFFEncoder : public zorImgEncoder {
public:
    zorImgTIFFEncoder();
    explicit zorImgTIFFEncoder(zorImgIOStream* stream);
    ~zorImgTIFFEncoder() override;

    int getType() override { return KIND_TIFF; }
    void initialize(zorImgParamValue* parameters, _zorImgInfo* info) override;
    void finalize() override;
    int writeLine(unsigned char* line, unsigned long length) override;
    int writeColorTable(_zorRGBQuad*, int) override { return 0; }
    void encode(zorImgDecoder* decoder) override;
    void encode(_zorImgDIB* dib) override;
    void addEncodedPageData(_zorImgInfo* info, unsigned char* data, unsigned int length) override;

    void cleanup();
    // A new DIB decoder over dib's block (the caller deletes it); null for
    // a null bitmap.
    zorImgDecoder* getDIBDecoder(_zorImgDIB* dib);
    zorImgTIFF* createNewTIFF(zorImgDecoder* decoder);
    zorImgTIFF* createNewTIFF(_zorImgInfo* info, _zorRGBQuad* colors, int count);
    void ditherAndEncode(zorImgDecoder* decoder);
    void setDocProperties(TIFF* tif);
    void setProperties(TIFF* tif, int width, int height, int samplesPerPixel, int bitsPerSample, float xResolution,
                       float yResolution, int photometric, int fillOrder, unsigned short* red, unsigned short* green,
                       unsigned short* blue, ZORIMG_ENCODETYPE type);
    static void chkEncodable(int bitsPerPixel);
    static void chkEncodable(const tagBITMAPINFOHEADER* header);
    static void chkEncodable(const _zorImgInfo* info);

    // Number of pages kept for the output.
    int getPageCount() const;

private:
    void writeRows(zorImgDecoder* decoder, int width, int height, int bitsPerPixel, int photometric);
    void addPage(zorImgTIFF* page);
    // Whether a JPEG page of palette indices is stored complemented.
    bool jpegIndicesInverted(const zorImgTIFF* page) const;

    zorImgLList<zorImgTIFF>* pages;
    TIFF* pageHandle;
    int rowNumber;
    bool invertRows;
    int pageRowBytes; // bytes of one row as the page declares it
};

#endif
