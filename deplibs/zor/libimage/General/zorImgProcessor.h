// zorImgProcessor: the one class through which the rest of the system reaches
// images. A processor stands for one image source (a file, a memory buffer,
// raw pixel data described by an image record), read and decoded through its
// decoder, or for one output stream that takes encoded pages. The library's
// shared state (logger, temporary folder, document information texts, input
// resolutions, flags, library-wide parameters) lives in static members.
#ifndef ZORIMGPROCESSOR_H
#define ZORIMGPROCESSOR_H

#include "zorImgException.h"
#include "zorImgRecords.h"

class zorImgDecoder;
class zorImgEncoder;
class zorImgIOStream;
class zorImgLogger;
class zorString;
struct _zorImgBandData;

// 0 keeps TIFF strip data in memory, 1 spills it into temporary files.
enum ZORIMG_MEM_USAGE : int { ZORIMG_MEM_USAGE_MEMORY = 0, ZORIMG_MEM_USAGE_FILE = 1 };
// Angles in degrees.
typedef int ZORIMG_ROTATION;
// Accepted by best match and not used: the smallest output wins.
typedef int ZORIMG_BEST_COMP_ALG_FACTOR;

class zorImgProcessor {
public:
    enum { INFO_TEXT_COUNT = 7 };

    zorImgProcessor();
    // Detects the type from the file's first bytes: message 8 for no name.
    explicit zorImgProcessor(const char* fileName);
    zorImgProcessor(ZORIMG_IMGTYPE type, const char* fileName);
    // Message 12 for no data; the buffer must outlive the processor.
    zorImgProcessor(unsigned char* data, unsigned long length);
    zorImgProcessor(ZORIMG_IMGTYPE type, unsigned char* data, unsigned long length);
    // Raw pixel data (Type 9) or another type described by info.
    zorImgProcessor(_zorImgInfo* info, unsigned char* data, unsigned long length, _zorRGBQuad* colorTable);
    // An output processor: pages are encoded into stream (kept by the caller).
    zorImgProcessor(zorImgIOStream* stream, ZORIMG_ENCODETYPE encodeType);
    // Not offered: message 26.
    explicit zorImgProcessor(int fileDescriptor);
    explicit zorImgProcessor(zorImgProcessor* other);
    ~zorImgProcessor();
    zorImgProcessor(const zorImgProcessor&) = delete;
    zorImgProcessor& operator=(const zorImgProcessor&) = delete;

    // --- library lifecycle and shared settings
    static void initializeLibrary();
    static void finalizeLibrary();
    static void resetStaticVariables();
    static void setLogger(zorImgLogger* logger);
    static zorImgLogger* getLogger();
    // Keeps the folder when it exists and is writable, else the system's.
    static void setTempPath(const char* path);
    static char* getTempPath() { return pcTempPath; }
    static void setCopyright(const char* text);
    static void setProducer(const char* text);
    static void setCreator(const char* text);
    static void setKeywords(const char* text);
    static void setTitle(const char* text);
    static void setSubject(const char* text);
    static void setAuthor(const char* text);
    static const char* getCopyright();
    static const char* getProducer();
    static const char* getCreator();
    static const char* getKeywords();
    static const char* getTitle();
    static const char* getSubject();
    static const char* getAuthor();
    static void setDefaultInputImageResolution(float dpi) { fDefaultInputImgRes = dpi; }
    static float getDefaultInputImageResolution() { return fDefaultInputImgRes; }
    // The list stays the caller's until finalizeLibrary.
    static void setInputResolutionsRef(int* list) { piInputResolutionsRef = list; }
    static void setInputResolutionsCount(int count) { iInputResolutionsCount = count; }
    static int* getInputResolutionsRef() { return piInputResolutionsRef; }
    static int getInputResolutionsCount() { return iInputResolutionsCount; }
    static void setGetWidthFromData(bool on) { bGetWidthFromData = on; }
    static bool isGetWidthFromData() { return bGetWidthFromData; }
    static void setMemUsage(ZORIMG_MEM_USAGE usage) { memUsage = usage; }
    static ZORIMG_MEM_USAGE getMemUsage() { return memUsage; }
    static void setExceptionLogLevel(zorImgException::ZORIMG_EXCEP_LOGLEVEL level);
    static zorImgException::ZORIMG_EXCEP_LOGLEVEL getExceptionLogLevel();
    static const char* getCompressionName(ZORIMG_COMPRESSION compression);
    static const char* getImageTypeName(ZORIMG_IMGTYPE type);
    static const char* getVersionNr();
    static const char* getVersion();
    // A new text (delete[]) with one line per component.
    static char* getSubComponentList();

    // --- this processor
    ZORIMG_IMGTYPE getType() const { return imageType; }
    int getPageNumber() const { return pageNumber; }
    zorImgDecoder* getDecoder() const { return decoder; }
    void setDecoder(zorImgDecoder* newDecoder);
    void setName(const char* text);
    const char* getName() const { return name; }
    const char* toString() const { return ""; }

    // --- parameters: message 13 for an id outside 0 to 50
    unsigned char getParameterAsByte(ZORIMG_PARAM id);
    int getParameterAsInt(ZORIMG_PARAM id);
    // The cell itself, at most 1,023 characters.
    char* getParameterAsString(ZORIMG_PARAM id);
    unsigned long getParameterAsLong(ZORIMG_PARAM id);
    float getParameterAsFloat(ZORIMG_PARAM id);
    void* getParameterAsVoidPointer(ZORIMG_PARAM id);
    void setParameter(ZORIMG_PARAM id, const char* value);
    void setParameter(ZORIMG_PARAM id, unsigned char value);
    void setParameter(ZORIMG_PARAM id, int value);
    void setParameter(ZORIMG_PARAM id, float value);
    void setParameter(ZORIMG_PARAM id, unsigned long value);
    void setParameter(ZORIMG_PARAM id, void* value);
    zorImgParamValue* getParameters() { return parameters; }
    static unsigned char getGlobalParameterAsByte(ZORIMG_PARAM id);
    static int getGlobalParameterAsInt(ZORIMG_PARAM id);
    static char* getGlobalParameterAsString(ZORIMG_PARAM id);
    static unsigned long getGlobalParameterAsLong(ZORIMG_PARAM id);
    static float getGlobalParameterAsFloat(ZORIMG_PARAM id);
    static void* getGlobalParameterAsVoidPointer(ZORIMG_PARAM id);
    static void setGlobalParameter(ZORIMG_PARAM id, unsigned char value);
    static void setGlobalParameter(ZORIMG_PARAM id, const char* value);
    static void setGlobalParameter(ZORIMG_PARAM id, int value);
    static void setGlobalParameter(ZORIMG_PARAM id, float value);
    static void setGlobalParameter(ZORIMG_PARAM id, unsigned long value);
    static void setGlobalParameter(ZORIMG_PARAM id, void* value);

    // --- decoding
    void createDecoder(ZORIMG_IMGTYPE type, const char* fileName);
    void createDecoder(ZORIMG_IMGTYPE type, unsigned char* data, unsigned long length);
    void createDecoder(_zorImgInfo* info, unsigned char* data, unsigned long length, _zorRGBQuad* colorTable);
    static ZORIMG_IMGTYPE getFormat(const char* fileName);
    _zorImgInfo* getInfo();
    int getPageCount();
    void setPageNumber(int page);
    bool hasMorePages();
    _zorImgInfo* readPageInfo();
    _zorImgInfo* readPageInfo(int page);
    int readPage(_zorImgInfo* info, unsigned char** data, unsigned long* length);
    int readPage(_zorImgInfo* info, _zorImgDIB** dib);
    // A new band record for the caller; -1 when it cannot be allocated.
    int readPage(_zorImgInfo* info, _zorImgBandData** bands);
    int skipPage(int count);
    int readFirst();
    int readNext();
    int readTilePage(unsigned char** data, unsigned long* length, int tile, long page);
    int readTilePage(_zorImgDIB** dib, int tile, long page);
    void getEncodedTileData(unsigned char** data, unsigned long* length, int tile);
    _zorImgDIB* getDIBDataForTileImage(int tile);
    void decodeTileImage(int tile);
    int getSegmentCount();
    bool hasMoreSegments();
    void readNextSegment();
    void decode();
    void getEncodedData(unsigned char** data, unsigned long* length);
    void getEncodedBandData(_zorImgBandData* bands);
    _zorImgDIB* getDIBData();
    unsigned long getDIBDataLength();
    // A bitmap block of 24-bit pixels not yet decoded is read from here on
    // as its grey, a byte a pixel (the description says so): every encode
    // then takes its grey rows from the block, with no bitmap of the image
    // made. False (nothing changed) for other sources.
    bool readRowsAsGrey();
    bool readsRowsAsGrey() const;
    int readNextLine(unsigned char* line);
    void getColorTable(_zorRGBQuad** table, int* size);
    bool hasMask();
    _zorImgInfo* getMaskInfo();
    void getEncodedMaskData(unsigned char** data, unsigned long* length);
    _zorImgDIB* getMaskDIBData();
    int getWidthFromData();

    // --- encoding the current image or a given bitmap (one shot)
    void encode(const char* fileName, ZORIMG_ENCODETYPE type);
    void encode(unsigned char** data, unsigned long* length, ZORIMG_ENCODETYPE type);
    void encode(unsigned char** data, unsigned long* length, _zorImgInfo** info, ZORIMG_ENCODETYPE type);
    void encode(const char* fileName, _zorImgDIB* dib, ZORIMG_ENCODETYPE type);
    void encode(unsigned char** data, unsigned long* length, _zorImgDIB* dib, ZORIMG_ENCODETYPE type);
    // Best match: the smallest of the candidates' outputs. A repeated
    // candidate is overwritten with 32 in the caller's list; chosen is
    // written only when a candidate wins (callers preset it to 32).
    void encode(unsigned char** data, unsigned long* length, ZORIMG_ENCODETYPE* candidates, int count,
                ZORIMG_ENCODETYPE* chosen, ZORIMG_BEST_COMP_ALG_FACTOR factor, _zorImgInfo** info);

    // --- output processors
    void createEncoder(ZORIMG_ENCODETYPE type, zorImgIOStream* stream);
    void initialize(_zorImgInfo* info);
    void pageInitialize(_zorImgInfo* info);
    void encode(_zorImgDIB* dib);
    void encode(unsigned char* packedDIB);
    void encode(zorImgDecoder* source);
    void addEncodedPageData(_zorImgInfo* info, unsigned char* data, unsigned int length);
    void pageFinalize();
    void finalize();

    // --- AFP and IOCA short cuts, tried before the ordinary encode: each
    // writes straight from the source decoder (1) or leaves the output to
    // the ordinary path (0).
    // An overlay (type 26) of a TIFF or JPEG source into the file fileName;
    // data and length are not used.
    void chkAndProcessAFPOly(ZORIMG_ENCODETYPE type, unsigned char** data, unsigned long* length, char* fileName);
    // Group 3/Group 4 data of the source passed through as an IOCA image.
    int chkAndProcessIOCA(ZORIMG_ENCODETYPE type, zorImgIOStream* stream);
    // IOCA sources held as CMYK or RGB planes, through a band handler.
    int chkAndProcessIOCAPlaneImages(ZORIMG_ENCODETYPE type, zorImgIOStream* stream);
    int chkAndProcessCMYKIOCA(ZORIMG_ENCODETYPE type, zorImgIOStream* stream);
    int chkAndProcessRGBIOCA(ZORIMG_ENCODETYPE type, zorImgIOStream* stream);

    _zorImgDIB* doPreprocess(_zorImgDIB* dib, ZORIMG_ENCODETYPE type);
    // Encodes an 8-bit palette dib for a fax encoding straight from its
    // rows, read as grey; false, with nothing done, where doPreprocess is
    // needed.
    bool encodeGreyRows(_zorImgDIB* dib, ZORIMG_ENCODETYPE type);
    void chkAddParameters(ZORIMG_ENCODETYPE type);
    bool isEncodingCompatible(ZORIMG_ENCODETYPE type, int bitsPerPixel);
    ZORIMG_COMPRESSION getCompression(ZORIMG_ENCODETYPE type);

    // --- transformations and colour depth
    _zorImgDIB* crop(_zorImgDIB* dib, long x1, long y1, long x2, long y2);
    void transparentMix(_zorImgDIB* image, _zorImgDIB* mask, unsigned long colour);
    int flip(_zorImgDIB* dib);
    _zorImgDIB* rotateDIB(_zorImgDIB* dib, ZORIMG_ROTATION rotation, ZORIMG_IPM filter);
    _zorImgDIB* rotateFile(char* name, ZORIMG_ROTATION rotation, ZORIMG_IPM filter);
    _zorImgDIB* rotate(ZORIMG_ROTATION rotation, ZORIMG_IPM filter);
    _zorImgDIB* resize(char* name, int width, int height);
    _zorImgDIB* resize(char* name, _zorImgDIB* dib, int width, int height, ZORIMG_IPM filter);
    _zorImgDIB* convertToGrayscale();
    _zorImgDIB* convertToGrayscale(_zorImgDIB* dib, zorImgParamValue* params);
    _zorImgDIB* bitDemote(int bitsPerPixel, int method);
    _zorImgDIB* bitPromote(int bitsPerPixel);
    // A new 1-bit bitmap by a fixed level in percent (1 to 100), or by the
    // local mean; null for no bitmap or a refused level.
    _zorImgDIB* threshold(_zorImgDIB* dib, unsigned char percent);
    _zorImgDIB* adaptiveThreshold(_zorImgDIB* dib);
    // Distinct colours of the current image, read row by row from the
    // decoder up to maximum (-1: 2^24 - 1): -3 for a maximum not above 0,
    // -4 without a decoder, -5 without an image record, -6 for a depth
    // without a rule or no memory.
    int getUniqueColorsCount(int maximum);

private:
    static void trace(const char* operation);
    // A numbered message of the processor, thrown as an error.
    template <class... Args> [[noreturn]] static void fail(int id, Args... args)
    {
        throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
    }
    void initAttributes();
    void commonTail();
    zorImgDecoder* requireDecoder();
    // Preprocesses, encodes into stream, fills *record when asked.
    void encodeInto(zorImgIOStream* stream, _zorImgDIB* dib, ZORIMG_ENCODETYPE type, _zorImgInfo** record);
    void encodeCurrent(zorImgIOStream* stream, ZORIMG_ENCODETYPE type, _zorImgInfo** record);
    // A DIB source coded as it stands (1-bit rows to a fax type; colour or
    // grey rows to JPEG, IOCA JPEG or Flate): its rows go from the source
    // block to the encoder, no bitmap of the image made; *record, when
    // asked, describes the bitmap a decode would have made. False (nothing
    // done) when the source or the settings need the bitmap.
    bool encodeRowsOfDIB(zorImgIOStream* stream, ZORIMG_ENCODETYPE type, _zorImgInfo** record);
    // The overlay of the current image into stream (messages 9, 22, 24).
    void writeOverlay(ZORIMG_ENCODETYPE type, zorImgIOStream* stream);
    // The short cuts of the current image: true when one wrote the output.
    bool encodeShortCut(zorImgIOStream* stream, ZORIMG_ENCODETYPE type);
    // Message 13 for an id outside the table.
    static void checkId(ZORIMG_PARAM id);
    static zorImgParamValue& cellOf(zorImgParamValue* table, ZORIMG_PARAM id);
    static void copyOut(zorImgIOStream* stream, unsigned char** data, unsigned long* length);

    int pagesLeft;
    int readIndex;
    zorImgParamValue parameters[ZORIMG_PARAM_COUNT];
    zorImgDecoder* decoder;
    zorImgEncoder* encoder;
    zorImgIOStream* outputStream;
    ZORIMG_IMGTYPE imageType;
    int pageNumber;
    char* name;

    static bool bLibraryInitialized;
    static char* pcTempPath;
    static zorString* pmsCopyright;
    static zorString* pmsProducer;
    static zorString* pmsCreator;
    static zorString* pmsKeywords;
    static zorString* pmsTitle;
    static zorString* pmsSubject;
    static zorString* pmsAuthor;
    static int* piInputResolutionsRef;
    static int iInputResolutionsCount;
    static float fDefaultInputImgRes;
    static bool bGetWidthFromData;
    static zorImgParamValue globalParameters[ZORIMG_PARAM_COUNT];
    static ZORIMG_MEM_USAGE memUsage;
};

#endif
