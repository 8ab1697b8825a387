// zorImgTIFFEncoder: single- and multi-page TIFF output (uncompressed, CCITT
// Group 3 1D and 2D, Group 4, JPEG, LZW, PackBits). Each page is compressed
// at once by the TIFF library into a TIFF in memory and its single
// compressed strip is written straight away as one directory of the output
// TIFF, with the document tags before the page's: a long run holds one page
// at a time, however many pages the file gets. The output stream is opened
// by the first page; finalize closes it (a file without pages is a bare
// TIFF header), and so does the destructor of an encoder left unfinished,
// so the stream must outlive the encoder. Grey pages bound for a CCITT
// compression are dithered to 1 bit. Group 4 pages of the usual fill order
// are coded by our own coder, row by row as they come, to the bytes the
// library would give.
#ifndef ZORIMGTIFFENCODER_H
#define ZORIMGTIFFENCODER_H

#include <memory>

#include <tiffio.h>

#include "zorImgEncoder.h"
#include "zorImgG4Coder.h"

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

    // Number of pages written to the output.
    int getPageCount() const { return pageCount; }

private:
    void writeRows(zorImgDecoder* decoder, int width, int height, int bitsPerPixel, int photometric);
    // One row of the page: to the Group 4 coder when there is one, else to
    // the library; the library's result.
    int writeRow(unsigned char* row, const char* call);
    // Writes the page as the output's next directory, opening the output
    // first when it is the first page.
    void addPage(zorImgTIFF* page);
    void openOutput();
    // Whether a JPEG page of palette indices is stored complemented.
    bool jpegIndicesInverted(const zorImgTIFF* page) const;

    TIFF* output;     // the output TIFF while pages are being written
    int pageCount;    // pages written to it
    bool started;     // initialized, or a page was given
    TIFF* pageHandle;
    int rowNumber;
    bool invertRows;
    int pageRowBytes; // bytes of one row as the page declares it
    // The page's Group 4 coder, while one codes it.
    std::unique_ptr<zorImgG4Coder> g4Coder;
};

#endif
