// zorImgTIFFDecoder: TIFF images from a file, from a complete TIFF in
// memory, or raw compressed data described by an image record (read behind
// a synthetic one-strip TIFF header). It works one page (directory) at a
// time: it builds the page's record, colour table and mask record, decodes
// the page into a bitmap or row by row, decodes single tiles and rows, and
// hands out the page's compressed data unchanged (JPEG strips joined into
// one JPEG stream).
#ifndef ZORIMGTIFFDECODER_H
#define ZORIMGTIFFDECODER_H

#include <cstdint>

#include <tiffio.h>

#include "zorImgDecoder.h"
#include "zorImgException.h"
#include "zorImgLogger.h"

class zorImgTIFFStream;

class zorImgTIFFDecoder : public zorImgDecoder {
public:
    // The name the decoder's trace and error records give.
    static constexpr const char* CLASS_NAME = "zorImgTIFFDecoder";

    explicit zorImgTIFFDecoder(const char* path);
    zorImgTIFFDecoder(unsigned char* data, unsigned long length);
    zorImgTIFFDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length, _zorRGBQuad* colorTable);
    // Not offered: message 26 from the base.
    explicit zorImgTIFFDecoder(int fileDescriptor);
    ~zorImgTIFFDecoder() override;

    void setPageNumber(int page) override;
    zorImgDecoder* initialize() override;
    void finalize() override;
    void readHeader() override;
    bool doesPageExist(int page) override;
    int getPageCount() override { return pageCount; }
    void decode(zorImgParamValue* parameters) override;
    void getEncodedData(unsigned char** data, unsigned long* length) override;
    void getEncodedBandData(_zorImgBandData* bands) override;
    int readNextLine(unsigned char* line) override;
    int getDecodeBPS() override;
    int getType() override { return KIND_TIFF; }
    const char* getTypeString() override { return "TIFF Decoder"; }
    int getScanLineSize() override;
    bool hasMask() override { return maskInfo != nullptr; }
    int getWidthFromData() override;
    void getEncodedTileData(unsigned char** data, unsigned long* length, int tile) override;
    void decodeTileImage(zorImgParamValue* parameters, int tile) override;
    void chkDecodable() override;

    static bool isTIFF(const unsigned char* data, unsigned long length);
    static ZORIMG_COMPRESSION getImgLibCompression(unsigned short tiffCompression);
    static unsigned short getLibtiffCompression(unsigned short compression);

    // Decodes one row with the TIFF library: its result, -1 without a
    // handle or buffer, 0 past the last row.
    int decodeLine(unsigned long row, unsigned char* data);
    void resetErrorHandlersAndCleanup();

    // The JPEG stream of a JPEG page and of an old-JPEG page.
    void getRawJPEG(unsigned char** data, unsigned long* length);
    void getRawOldJPEG(unsigned char** data, unsigned long* length);
    // Appends one strip's share of a JPEG stream at out + *outLength (room
    // for *stripLength more bytes and a restart segment is there): 1 when
    // the strip's scan was reached, 0 for a strip that is not a JPEG strip.
    static int processJPEGStrip(const unsigned char* strip, int* stripLength, unsigned char* out,
                                unsigned int* outLength, unsigned int stripIndex, unsigned int imageHeight,
                                int stripCount);
    // The JPEG header of an old-JPEG page from its table tags into *out
    // (room for outCapacity bytes): 1 or a negative code.
    int processOJPEGTables(unsigned char** out, unsigned long* outLength, unsigned long outCapacity);
    tmsize_t readRawStrip(TIFF* tif, unsigned int strip, void* buffer, tmsize_t size);
    tmsize_t readRawTile(TIFF* tif, unsigned int tile, void* buffer, tmsize_t size);

    // A numbered message of the decoder, thrown as an error.
    template <class... Args> [[noreturn]] static void fail(int id, Args... args)
    {
        throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
    }
    static zorImgLogger* logger() { return zorImgLogger::getLibraryLogger(); }

private:
    void openHandle(TIFF* handle, const char* description, const char* what);
    // Closes the handle and throws message 20 with text.
    [[noreturn]] void failLibrary(const char* text);
    // Closes the handle and throws message id (16 or 52) with value for a
    // page whose samples the decoder cannot take.
    [[noreturn]] void refusePage(int id, int value);
    void check(const char* description, int rc);
    // Loads directory n of the handle: 1 when it is loaded, as
    // TIFFSetDirectory answers.
    int selectDirectory(int n);
    void readColorTable();
    void readMaskRecord(uint16_t count, const uint16_t* samples);
    void decodeJPEG();
    // One strip's rows in the decoded layout (new[]), and alpha bytes when
    // the page has extra samples; returns the rows in the strip.
    uint32_t decodeStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows, uint64_t* rowsLength,
                         unsigned char** alpha, uint64_t* alphaLength, unsigned long* rowBytes);
    uint32_t decodePaletteGrayStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows, uint64_t* length,
                                    unsigned long* rowBytes);
    uint32_t decodePaletteStripAsRGB(uint32_t strip, uint32_t firstRow, unsigned char** rows, uint64_t* length,
                                     unsigned long* rowBytes);
    uint32_t decodeRGBStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows, uint64_t* length,
                            unsigned char** alpha, uint64_t* alphaLength, unsigned long* rowBytes);
    uint32_t decodeCMYKContigStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows, uint64_t* length,
                                   unsigned long* rowBytes);
    // The strip read in full into a buffer of TIFFStripSize bytes.
    unsigned char* readStrip(uint32_t strip, const char* sizeText, const char* readText, const char* failText,
                             tmsize_t* stride);
    uint32_t rowsInStrip(uint32_t firstRow) const;
    bool paletteAsRGB() const;
    void writeDebugJPEG(const unsigned char* data, unsigned long length);

    TIFF* tiffHandle;
    unsigned long rowsPerStrip;
    unsigned long lineLength;
    zorImgTIFFStream* memoryStream;
    int lastLineRead;
    int currentStrip;
    unsigned short planarConfig;
    unsigned char* stripBuffer;
    unsigned long stripBufferSize;
    unsigned char* tiffHeader;
    uint16_t tiffCompression; // the page's TIFF Compression code
    bool hasExtraSamplesTag;
    // The directory the handle holds (-1 when unknown) and whether none of
    // its data has been read since it was loaded.
    int loadedDirectory;
    bool directoryUnread;
};

#endif
