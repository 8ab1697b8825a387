// zorImageObject: an image on a page or in a resource (kind 2): its input data
// as read, its cells, trims, masks and transparency, and the output image the
// outputs fill. Decoding and conversion go through the image library.
#ifndef ZORIMAGEOBJECT_H
#define ZORIMAGEOBJECT_H

#include <cstdint>

#include "zorGraphicObject.h"
#include "zorImageConversion.h"
#include "zorLinkedList.h"
#include "zorModelRecords.h"
#include "zorSize.h"

class zorCell;
class zorImageSegment;
class zorImgProcessor;
class zorSpillFile;
struct _zorImgInfo;
struct _zorImgBandData;

class zorImageObject : public zorGraphicObject {
public:
    // Image data kinds.
    enum ImageType {
        IMG_IM = 0,
        IMG_GOCA = 1,
        IMG_JPEG = 2,
        IMG_TIFF = 3,
        IMG_IOCA = 4,
        IMG_DIB = 5,
        IMG_BMP = 6,
        IMG_RAW = 9,
        IMG_PNG = 10,
        IMG_PCX = 12,
        IMG_GIF = 13
    };
    // How a transparent image is see-through: 1 binary, 2 alpha, 3 mask.
    enum TransparencyType { TRANSPARENCY_NONE = 0, TRANSPARENCY_BINARY = 1, TRANSPARENCY_ALPHA = 2, TRANSPARENCY_MASK = 3 };

    zorImageObject();
    ~zorImageObject() override;
    zorImageObject(const zorImageObject&) = delete;
    zorImageObject& operator=(const zorImageObject&) = delete;

    int getType() override { return GOT_IMAGE; }
    void write(zorVisitor* visitor) override;

    // ---- Files and colours through the image library ---------------------
    // Writes the image into fileName (relative names go into OutputFilePath)
    // in format: "png", "jpeg"/"jpg", "tiff"/"tif" with an option after a
    // colon ("uncompressed", "g3", "lzw", "jpeg"; else Group 4), "gif",
    // "pcx", "bmp", "dib", "afp"; null, empty or unknown formats write PNG.
    // params (may be null) gives the JPEG quality and a new size. 0 when
    // written, -1 for no file name, -2 when the image has no processor, -3
    // when the image library fails (logged).
    int saveAs(const char* fileName, const char* format, _FormatParameters* params) override;
    // Distinct pixel values of the input image, counted up to limit (-1:
    // 16,777,215): -3 for another limit below 1, -4 for an image without
    // data; a decoding failure throws exception 13.
    int getUniqueColorsCount(int limit);
    // A new processor over the input data (the caller deletes it): IM and
    // GOCA images as their 1-bit pels. Null for an image without data; the
    // image library's failures are thrown as they come.
    zorImgProcessor* getImgProcessor();

    // ---- Kind -----------------------------------------------------------
    void setImageType(int t) { imageType = t; }
    int getImageType() const { return imageType; }
    bool isIocaImage() const { return imageType == IMG_IOCA; }
    bool isGocaImage() const { return imageType == IMG_GOCA; }
    bool isTIFFImage() const { return imageType == IMG_TIFF; }
    bool isJPEGImage() const { return imageType == IMG_JPEG; }
    bool isDIBImage() const { return imageType == IMG_DIB; }
    void setCelled(bool b) { celled = b; }
    bool isCelled() const { return celled; }
    void setSimpleImage(bool b) { simple = b; }
    bool isSimpleImage() const { return simple; }
    // Defined in the page itself rather than in a resource.
    void setInline(bool b) { inlineImage = b; }
    bool isInline() const { return inlineImage; }
    // An image made from presentation text (a rasterised text block).
    void setPtocaImage(bool b) { ptocaImage = b; }
    bool isPtocaImage() const { return ptocaImage; }
    // A block the raster engine drew from other page objects.
    void setRasterizedBlock(bool b) { rasterizedBlock = b; }
    bool isRasterizedBlock() const { return rasterizedBlock; }
    void setObjectId(int64_t id) { objectId = id; }
    int64_t getObjectId() const { return objectId; }

    // ---- Names (copies; null clears) ------------------------------------
    void setImgName(const char* n);
    char* getImgName() const { return imgName; }
    void setUniqueImgName(const char* n);
    char* getUniqueImgName() const { return uniqueImgName; }
    void setActualImgName(const char* n);
    char* getActualImgName() const { return actualImgName; }
    void setInputCompression(const char* n);
    char* getInputCompression() const { return inputCompression; }

    // ---- Geometry -------------------------------------------------------
    void setUnitBase(unsigned char b) { unitBase = b; }
    unsigned char getUnitBase() const { return unitBase; }
    // Units per 10 inches (or 10 centimetres).
    void setXResol(unsigned short r) { xResol = r; }
    unsigned short getXResol() const { return xResol; }
    void setYResol(unsigned short r) { yResol = r; }
    unsigned short getYResol() const { return yResol; }
    // Pels.
    void setXSize(unsigned short s) { xSize = s; }
    unsigned short getXSize() const { return xSize; }
    void setYSize(unsigned short s) { ySize = s; }
    unsigned short getYSize() const { return ySize; }
    void setSizeType(int t) { sizeType = t; }
    int getSizeType() const { return sizeType; }
    // The whole image in pels (of all cells).
    void setFullImageSize(tagSIZE s) { fullSize = s; }
    tagSIZE getFullImageSize() const { return fullSize; }
    int64_t getFullImageWidth() const { return fullSize.cx; }
    int64_t getFullImageHeight() const { return fullSize.cy; }
    // Object-area size in object units.
    void setSize(tagSIZE s) { size = s; }
    void setSize(int64_t w, int64_t h) { size = tagSIZE{w, h}; }
    tagSIZE getSize() const { return size; }
    void setRefCoordinateSystem(unsigned char r) { refCoordinateSystem = r; }
    unsigned char getRefCoordinateSystem() const { return refCoordinateSystem; }
    void setMappingOption(unsigned char m) { mappingOption = m; }
    unsigned char getMappingOption() const { return mappingOption; }
    void setScale(float s) { scale = s; }
    float getScale() const { return scale; }
    // 0 none, 1 vertical, 2 horizontal.
    void setFlip(int f) { flip = f; }
    int getFlip() const { return flip; }
    void setPhotometric(int p) { photometric = p; }
    int getPhotometric() const { return photometric; }
    // A PDF page's CMYK picture: a bitmap of four 8-bit samples a pel
    // whose header keeps the plane count; its inks are stored turned round
    // (1 less the ink) where the photometric value is 0.
    bool isPageCMYK() const
    {
        return imageType == IMG_DIB && data != nullptr && dataLength > 15 && (data[14] | data[15] << 8) == 32 &&
               (data[12] | data[13] << 8) == 4;
    }
    bool hasInvertedInks() const { return photometric == 0; }
    void setLeftTrim(int t) { leftTrim = t; }
    int getLeftTrim() const { return leftTrim; }
    void setTopTrim(int t) { topTrim = t; }
    int getTopTrim() const { return topTrim; }
    // The part of the image inside its area, pels; (0, 0) means no trim.
    void setTrimSize(tagSIZE s) { trimSize = s; }
    tagSIZE getTrimSize() const { return trimSize; }

    // ---- IOCA and object area fields ---------------------------------------
    void setIOCA_FCNSET(unsigned char f) { functionSet = f; }
    // The image descriptor set the image's colour (Set Bilevel Image Color).
    void setIDDFunctinSet(bool b) { iddFunctionSet = b; }
    bool isIDDFunctinSet() const { return iddFunctionSet; }
    unsigned char getIOCA_FCNSET() const { return functionSet; }
    void setXocaOset(short o) { xocaOset = o; }
    short getXocaOset() const { return xocaOset; }
    void setYocaOset(short o) { yocaOset = o; }
    short getYocaOset() const { return yocaOset; }
    void setXocaOrent(unsigned short o) { xocaOrent = o; }
    unsigned short getXocaOrent() const { return xocaOrent; }
    void setYocaOrent(unsigned short o) { yocaOrent = o; }
    unsigned short getYocaOrent() const { return yocaOrent; }
    void setOAPosID(unsigned char id) { oaPosId = id; }
    unsigned char getOAPosID() const { return oaPosId; }
    void setXmap(int m) { xMap = m; }
    int getXmap() const { return xMap; }
    void setYmap(int m) { yMap = m; }
    int getYmap() const { return yMap; }
    void setXCSizeD(int s) { xCSizeD = s; }
    int getXCSizeD() const { return xCSizeD; }
    void setYCSizeD(int s) { yCSizeD = s; }
    int getYCSizeD() const { return yCSizeD; }
    void setDescriptorPosition(int p) { descriptorPosition = p; }
    int getDescriptorPosition() const { return descriptorPosition; }
    void setIOCABitsPerPixel(unsigned char b) { iocaBitsPerPixel = b; }
    // Bits per pixel as the input describes them (0 when unknown).
    int getColorDepth() const { return iocaBitsPerPixel; }
    void setTileCount(int n) { tileCount = n; }
    int getTileCount() const { return tileCount; }
    bool isTiled() const { return tileCount > 1; }

    // ---- Transparency and masks ---------------------------------------------
    void setTransparent(bool b) { transparent = b; }
    bool isTransparent() const { return transparent; }
    void setTransparencyType(int t) { transparencyType = t; }
    int getTransparencyType() const { return transparencyType; }
    void setTransparentIndex(int i) { transparentIndex = i; }
    int getTransparentIndex() const { return transparentIndex; }
    // 0xRRGGBB.
    void setTransparentColor(long c) { transparentColor = c; }
    long getTransparentColor() const { return transparentColor; }
    void setMask(bool b) { mask = b; }
    bool isMask() const { return mask; }
    void setMaskType(MaskType t) { maskType = t; }
    MaskType getMaskType() const { return maskType; }
    // Copied.
    void setMaskBuffer(const unsigned char* data, uint64_t length);
    unsigned char* getMaskBuffer() const { return maskBuffer; }
    uint64_t getMaskLength() const { return maskLength; }
    // The mask's description (copied; null clears). A mask that takes part
    // in trims and trim cells is plain: 1 bit or whole bytes a pel, rows
    // padded to whole bytes. A decoder's mask of an untiled image is kept
    // here by createOPImageForPDF.
    void setMaskInfo(const _zorImgInfo* info);
    _zorImgInfo* getMaskInfo() const { return maskInfo; }

    // ---- Data ---------------------------------------------------------------
    // Input data taken over (new[]), freeing the earlier data.
    void setData(unsigned char* data, uint64_t length);
    // Keeps the pointer as the input data (taken over); set its length apart.
    void setImageBuffer(unsigned char* data);
    void setImageDataLength(uint64_t n) { dataLength = n; }
    // A copy; null or 0 leaves none.
    void setImageBuffer(const unsigned char* data, uint64_t length);
    unsigned char* getImageBuffer() const { return data; }
    uint64_t getImageDataLength() const { return dataLength; }
    // The compressed data as read, taken over.
    void setCompressedData(unsigned char* data, uint64_t length);
    unsigned char* getCompressedData() const { return compressed; }
    uint64_t getCompressedDataLen() const { return compressedLength; }
    // The description of the compressed data: a copy; null clears it.
    void setCompressedDataInfo(const _zorImgInfo* info);
    _zorImgInfo* getCompressedDataInfo() const { return compressedInfo; }
    // The output image the outputs build: copied.
    void setOPImageBuffer(const unsigned char* data, uint64_t length);
    void setOPImageLength(uint64_t n) { outputLength = n; }
    unsigned char* getOPImageBuffer() const { return output; }
    uint64_t getOPImageLength() const { return outputLength; }
    // Hands the output image over (a new[] array the caller owns), its
    // description kept: a writer that holds it to the end keeps the one copy.
    unsigned char* takeOPImageBuffer()
    {
        unsigned char* taken = output;
        output = nullptr;
        outputLength = 0;
        return taken;
    }
    // Output description: a 1-bit image is always one sample of one bit.
    void setOPImageDescription(int bitsPerPixel, int samples, int bitsPerSample);
    int getOPSamplesPerPixel() const { return outSamples; }
    int getOPBitsPerSample() const { return outBitsPerSample; }
    // Colour table entries (4 bytes each: blue, green, red, reserved), copied;
    // null or a size below 1 leaves none.
    void setColorTable(const unsigned char* entries, int size);
    unsigned char* getColorTable() const { return colorTable; }
    int getColorTableSize() const { return colorTableSize; }
    // The image handle of the raster back end (not owned).
    void setHandle(void* h) { handle = h; }
    void* getHandle() const { return handle; }

    // MD5 id: 32 upper-case hexadecimal digits of the data as read (the
    // compressed data when there is some, else the input data); null when
    // the image has neither.
    void generateMD5Id();
    char* getMD5Id() const { return md5Id; }

    // ---- Image descriptions (copies; null clears; a 1-bit record is one
    // sample of one bit) ------------------------------------------------------
    // The input description. IOCA images and bitmaps are decoded once on the
    // first call; a failure throws exception 13 with the image library's
    // text. Other kinds give what their reader set, or null.
    _zorImgInfo* getIPImgInfo();
    void setIPImgInfo(const _zorImgInfo* info);
    _zorImgInfo* getOPImgInfo() const { return opInfo; }
    void setOPImgInfo(const _zorImgInfo* info);
    // The part of the output inside the object area (mapping 0x10 with a
    // trim size): description and data (copied).
    _zorImgInfo* getTrimImgInfo() const { return trimInfo; }
    void setTrimImgInfo(const _zorImgInfo* info);
    void setTrimImageBuffer(const unsigned char* data, uint64_t length);
    unsigned char* getTrimImageBuffer() const { return trimBuffer; }
    uint64_t getTrimImageLength() const { return trimLength; }
    // The mask's part inside the object area, with the trimmed image.
    _zorImgInfo* getTrimMaskInfo() const { return trimMaskInfo; }
    unsigned char* getTrimMaskBuffer() const { return trimMask; }
    uint64_t getTrimMaskLen() const { return trimMaskLength; }
    // Mapping 0x50 repeats the output over the object area (the full image
    // size, in the object's units); where the area ends inside a cell, the
    // partial cells come from here: right edge, bottom edge and corner, each
    // null when the area ends on a cell boundary.
    _TrimCelltag* getHTrimCell() const { return hTrimCell; }
    _TrimCelltag* getVTrimCell() const { return vTrimCell; }
    _TrimCelltag* getCTrimCell() const { return cTrimCell; }
    static int getTrimCellWidth(const _TrimCelltag* cell) { return cell != nullptr ? (int)cell->width : 0; }
    static int getTrimCellHeight(const _TrimCelltag* cell) { return cell != nullptr ? (int)cell->height : 0; }
    static unsigned char* getTrimCellData(const _TrimCelltag* cell) { return cell != nullptr ? cell->data : nullptr; }
    static uint64_t getTrimCellDataLen(const _TrimCelltag* cell) { return cell != nullptr ? cell->dataLength : 0; }
    static const char* getTrimCellUniqueName(const _TrimCelltag* cell)
    {
        return cell != nullptr ? cell->uniqueName : nullptr;
    }
    // The output of a tiled or banded image: one segment per tile (owned);
    // null otherwise.
    zorLinkedList<zorImageSegment>* getOPImageSegmentList() const { return segments; }
    // The colour bands of the image as read (owned), or null.
    void setImgBandData(_zorImgBandData* bands);
    _zorImgBandData* getImgBandData() const { return bandData; }

    // ---- Output images, each built once ---------------------------------
    // What PDF output places: IOCA Group 3, Group 4, MMR, RL4 and JPEG data
    // as read, everything else decoded once to plain samples; tiled or
    // banded IOCA images as segments (with their masks); IM and GOCA images
    // as their 1-bit data; with mapping 0x10 and a trim size also the
    // trimmed image and mask, with mapping 0x50 the trim cells (plain
    // samples).
    void createOPImageForPDF();
    // As createOPImageForPDF, but converted data takes the smallest of the
    // image library's encodings for its depth.
    void createOPImageForPDFWithBestCompression();
    // IOCA image data (no structured fields) for AFP output, by the run's
    // options: trimmed for mapping 0x10; at compliance level "modcais2"
    // brought to the object area's shape when the two differ by more than
    // 1 % (not with the switch "NoImageResize"); turned by the I-axis
    // rotation with AutoRotateImage. Bilevel (Group 4, function set 10) for
    // 1-bit images, with "ForceAFPBilevelColor", at "modcais1" and for a
    // fax or black-and-white FormatType; otherwise JPEG in function set 11,
    // grey, or colour with Color on (RGB or YCbCr by IOCAColorSpace; a
    // 32-bit CMYK image with CMYK in function set 45). "FORCEIOCABYTEALIGN"
    // rounds bilevel rows to whole bytes. Nothing for a tiled image or one
    // that has its output.
    // With a folder, an uncompressed segment of more than spillAbove bytes
    // is written to a temporary file there instead (takeOPImageSpill).
    void createOPImageForAFP(const char* spillFolder = nullptr, uint64_t spillAbove = UINT64_MAX);
    // Hands over the temporary file holding the output image, null when it
    // is in memory (getOPImageBuffer); the caller owns it.
    zorSpillFile* takeOPImageSpill()
    {
        zorSpillFile* taken = outputSpill;
        outputSpill = nullptr;
        return taken;
    }
    // The packed bitmap (header, colour table, rows) raster output encodes.
    void createOPImageForTIFF();
    // True when the compressed data as read is already what the raster
    // output of outputFormat (zorIni's OUT_ codes) writes for formatType
    // and colour: the same encoding, depth and orientation.
    bool isPassable(unsigned outputFormat, int formatType, bool color);

    // Six characters naming the image in output resources: equal data give
    // equal ids. From the MD5 id, else the object id, else the unique
    // image name.
    const char* getUniqueId();
    void generateUniqueId();
    void setUniqueId(const char* id);

    // ---- Cells (owned); each takes the image's units and scale ----------------
    void addCell(zorCell* cell);
    zorLinkedList<zorCell>* getCellList() const { return cells; }

private:
    // The options every processor of the image takes: decompression errors,
    // the photometric interpretation and a missing resolution.
    void prepareProcessor(zorImgProcessor& processor, bool photometricOfData);
    // The processor's description of the source, kept as the input
    // description unless one is kept already.
    _zorImgInfo* keepInputInfo(zorImgProcessor& processor);

    int imageType;
    bool celled;
    bool simple;
    bool inlineImage;
    bool ptocaImage;
    bool rasterizedBlock;
    int64_t objectId;
    char* imgName;
    char* uniqueImgName;
    char* actualImgName;
    char* inputCompression;
    unsigned char unitBase;
    unsigned short xResol;
    unsigned short yResol;
    unsigned short xSize;
    unsigned short ySize;
    int sizeType;
    tagSIZE fullSize;
    tagSIZE size;
    unsigned char refCoordinateSystem;
    unsigned char mappingOption;
    float scale;
    int flip;
    int photometric;
    int leftTrim;
    int topTrim;
    tagSIZE trimSize;
    unsigned char functionSet;
    bool iddFunctionSet = false;
    short xocaOset;
    short yocaOset;
    unsigned short xocaOrent;
    unsigned short yocaOrent;
    unsigned char oaPosId;
    int xMap;
    int yMap;
    int xCSizeD;
    int yCSizeD;
    int descriptorPosition;
    unsigned char iocaBitsPerPixel;
    int tileCount;
    bool transparent;
    int transparencyType;
    int transparentIndex;
    long transparentColor;
    bool mask;
    MaskType maskType;
    unsigned char* maskBuffer;
    uint64_t maskLength;
    unsigned char* data;
    uint64_t dataLength;
    unsigned char* compressed;
    uint64_t compressedLength;
    _zorImgInfo* compressedInfo;
    unsigned char* output;
    uint64_t outputLength;
    zorSpillFile* outputSpill = nullptr;
    int outSamples;
    int outBitsPerSample;
    unsigned char* colorTable;
    int colorTableSize;
    void* handle;
    char* md5Id;
    zorLinkedList<zorCell>* cells;
    _zorImgInfo* ipInfo = nullptr;
    _zorImgInfo* opInfo = nullptr;
    _zorImgInfo* trimInfo = nullptr;
    unsigned char* trimBuffer = nullptr;
    uint64_t trimLength = 0;
    zorLinkedList<zorImageSegment>* segments = nullptr;
    _zorImgBandData* bandData = nullptr;
    _zorImgInfo* maskInfo = nullptr;
    _zorImgInfo* trimMaskInfo = nullptr;
    unsigned char* trimMask = nullptr;
    uint64_t trimMaskLength = 0;
    _TrimCelltag* hTrimCell = nullptr;
    _TrimCelltag* vTrimCell = nullptr;
    _TrimCelltag* cTrimCell = nullptr;
    char uniqueId[7] = {0};

    // Shared step of the PDF outputs: bestCompression picks the encoding.
    void buildPDFOutput(bool bestCompression);
    bool greyForPDF() const;
    void keepPaletteOf(zorImgProcessor& processor);
    // The trimmed image and mask of mapping 0x10, and the trim cells of
    // mapping 0x50, from the output's plain samples.
    void buildTrims(const zorImageConversion::Output& samples);
};

#endif
