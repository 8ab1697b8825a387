// zorIni: the option model of a run. One record holds every setting with its
// default and typed accessors, plus the bookkeeping of which settings the user
// gave and which INI sections were read. The registry creates exactly one per
// exported API call (constructor, then initialize()) and deletes it at the end,
// so every call starts from the defaults.
//
// Texts handed out by getters stay owned by the record: read them, never free
// them, and do not keep them beyond the next change of the same setting.
// Setters copy what they keep and never modify the caller's text.
//
// Source files:
//   zorIni.cpp            life cycle, plain accessors, values given as text,
//                         feature switches, locations and lists, PDF values
//   zorIniPaths.cpp       folder and file settings, path lists, resolution
//   zorIniFilename.cpp    the output file-name pattern
//   zorIniAttributes.cpp  the option-name table (setAttribute/getAttribute)
//   (output values: see the section at the end of the class)
#ifndef ZORINI_H
#define ZORINI_H

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "zorIniValues.h"

template <class T> class zorLinkedList;
class zorLogicalLocation;
class zorSpoolFileType;
class zorColor;
class zorPDFOutConfig;

// Page rotation codes (option PageRotation).
enum _eRotation {
    ZOR_ROTATION_0 = 0,
    ZOR_ROTATION_90 = 90,
    ZOR_ROTATION_180 = 180,
    ZOR_ROTATION_270 = 270,
    ZOR_ROTATION_PORTRAIT = 362,
    ZOR_ROTATION_LANDSCAPE = 363
};

// PDF/A and PDF/UA identification: conformance letter, part, amendment and
// corrigendum (number and year each).
struct _zorPDFAIdentifier {
    char conformance;
    int part;
    int amendmentNumber;
    int amendmentYear;
    int corrigendumNumber;
    int corrigendumYear;

    // The five numbers back to 1, 0, 0, 0, 0; the conformance letter stays.
    void resetNumbers()
    {
        part = 1;
        amendmentNumber = amendmentYear = corrigendumNumber = corrigendumYear = 0;
    }
    // Number i (0 to 4) in the order the options give them: part, amendment
    // number and year, corrigendum number and year.
    int& number(int i)
    {
        int* numbers[5] = {&part, &amendmentNumber, &amendmentYear, &corrigendumNumber, &corrigendumYear};
        return *numbers[i];
    }
};

// PDF document limits of the option PDFDocLimits. With `format1` set only the
// page limit was given and the PDF output derives the others from it.
struct _zorPDFDocLimits {
    uint64_t maxPages;
    uint64_t maxFonts;
    uint64_t maxImages;
    uint64_t maxAnnotations;
    uint64_t maxObjects;
    uint64_t maxPatterns;
    bool format1;
    char* limitsText;  // list form as given; owned by the option model
};

class zorIni {
public:
    // Developer test level: MUST stay the first member. Callers (AFP font
    // blocks, resources) read it directly; bit 0 switches trace lines on.
    unsigned short devTestLevel;

    // Input format codes (option InputFormat).
    enum { IN_AFP = 1, IN_ASCII = 2, IN_LPD = 4, IN_TIFF = 8, IN_PDF = 16, IN_JPEG = 32,
           IN_GIF = 64, IN_BMP = 128, IN_PCX = 256, IN_MMD = 512, IN_PNG = 1024,
           IN_HTML = 2048, IN_XML = 4096 };
    // Output format codes (option OutputFormat).
    enum { OUT_AFP = 1, OUT_ASCII = 2, OUT_GIF = 4, OUT_HTML = 8, OUT_JPEG = 16, OUT_PDF = 32,
           OUT_PNG = 64, OUT_TIFF = 128, OUT_XML = 256, OUT_PDFA = 512, OUT_PCX = 2048,
           OUT_PDFUA = 4096 };
    // File creation modes (option FileCreationMode).
    enum { FCM_ALL = 0, FCM_DOC = 1, FCM_PAGE = 2, FCM_DOC_INDEX = 3, FCM_DOC_COLD = 4,
           FCM_DOC_MERGE = 5 };
    // Size of the read-back buffer of getAttribute.
    enum { ATTRIBUTE_BUFFER_SIZE = 1024 };
    // Format types only the options know (the TIFF Huffman sub-format and
    // AFP black and white); every other format type is an image encode type.
    enum { ZORIMG_ENC_HUFFMAN = 1, ZORIMG_ENC_BW = 33 };

    zorIni();
    ~zorIni();
    zorIni(const zorIni&) = delete;
    zorIni& operator=(const zorIni&) = delete;

    void initialize();

    // Common text setter: frees the old text; null gives null; otherwise a new
    // copy of the value without one leading and one trailing double quote,
    // with `extra` spare bytes (2 for paths, room for an appended '/').
    static char* setMutator(char* old, const char* value, int extra);

    // ---- bookkeeping ----
    unsigned short getDevTestLevel() const { return devTestLevel; }
    void setDevTestLevel(unsigned short level) { devTestLevel = level; }
    void setDevTestLevel(const char* text);
    void setUserDefinedIniAttributeFlag(unsigned bits) { userDefinedBits |= bits; }
    void resetUserDefinedIniAttributeFlag(unsigned bits) { userDefinedBits &= ~bits; }
    bool isDefault(unsigned bits) const { return (userDefinedBits & bits) == 0; }
    void addSectionLoaded(unsigned bits) { sectionLoadedBits |= bits; }
    bool isSectionLoaded(unsigned bits) const { return (sectionLoadedBits & bits) != 0; }
    unsigned short getPathValidityVerification() const { return pathValidityVerification; }
    void setPathValidityVerification(unsigned short bits) { pathValidityVerification = bits; }
    bool isPathsVerified() const { return pathsVerified; }
    void setPathsVerified(bool b) { pathsVerified = b; }
    uint64_t getPathsUpdatedFlag() const { return pathsUpdatedFlag; }
    void setPathsUpdatedFlag(uint64_t bits) { pathsUpdatedFlag = bits; }

    // ---- identity and document information ----
    char* getVelmoraVersion() const { return velmoraVersion; }
    void setVelmoraVersion(const char* v) { velmoraVersion = setMutator(velmoraVersion, v, 1); }
    char* getLibafpVersion() const { return libafpVersion; }
    void setLibafpVersion(const char* v) { libafpVersion = setMutator(libafpVersion, v, 1); }
    char* getTitle() const { return title; }
    void setTitle(const char* v) { title = setMutator(title, v, 1); }
    char* getSubject() const { return subject; }
    void setSubject(const char* v) { subject = setMutator(subject, v, 1); }
    char* getKeywords() const { return keywords; }
    void setKeywords(const char* v) { keywords = setMutator(keywords, v, 1); }
    char* getCreator() const { return creator; }
    void setCreator(const char* v) { creator = setMutator(creator, v, 1); }
    char* getAlias() const { return alias; }
    void setAlias(const char* v) { alias = setMutator(alias, v, 1); }
    char* getCommandLineArguments() const { return commandLineArguments; }
    void setCommandLineArguments(const char* v);

    // ---- folders and files (zorIniPaths.cpp) ----
    char* getINIFilePath() const { return iniFilePath; }
    void setINIFilePath(const char* path);
    void setDefaultINIFilePath(const char* path);
    char* getINIFileName() const { return iniFileName; }
    void setINIFileName(const char* name);
    char* getLogPath() const { return logPath; }
    void setLogPath(const char* path);
    void setDefaultLogPath(const char* path);
    char* getResourcePath();  // verifies once (falls back with a warning)
    void setResourcePath(const char* path);
    void setDefaultResourcePath(const char* path);
    char* getCodePagePath() const { return codePagePath; }
    void setCodePagePath(const char* path);
    void setDefaultCodePagePath(const char* path);
    char* getOutputFilePath() const { return outputFilePath; }
    void setOutputFilePath(const char* path);
    void setDefaultOutputFilePath(const char* path);
    char* getIndexFilePath() const { return indexFilePath; }
    void setIndexFilePath(const char* path);
    void setDefaultIndexFilePath(const char* path);
    char* getTempPath() const { return tempPath; }
    void setTempPath(const char* path);
    void setDefaultTempPath();
    char* getExtFontDir();    // verifies once
    void setExtFontDir(const char* path);
    void setDefaultExtFontDir(const char* path);
    char* getZFMFontPath();   // verifies once
    void setZFMFontPath(const char* path);
    void setDefaultZFMFontPath(const char* path);
    char* getPDFParseConfFile() const { return pdfParseConfFile; }
    void setPDFParseConfFile(const char* file);

    zorLinkedList<char>* getOverlayPathList() const { return overlayPathList; }
    void setOverlayPathList(const char* text);
    zorLinkedList<char>* getFormDefPathList() const { return formDefPathList; }
    void setFormDefPathList(const char* text);
    zorLinkedList<char>* getPageSegmentPathList() const { return pageSegmentPathList; }
    void setPageSegmentPathList(const char* text);
    zorLinkedList<char>* getAFPFontPathList() const { return afpFontPathList; }
    void setAFPFontPathList(const char* text);
    zorLinkedList<char>* getObjectContainerPathList() const { return objectContainerPathList; }
    void setObjectContainerPathList(const char* text);
    zorLinkedList<char>* getPageDefPathList() const { return pageDefPathList; }
    void setPageDefPathList(const char* text);
    // The path-list texts as given (what reading the option returns).
    char* getOverlayPathText() const { return overlayPathText; }
    char* getFormDefPathText() const { return formDefPathText; }
    char* getPageSegmentPathText() const { return pageSegmentPathText; }
    char* getAFPFontPathText() const { return afpFontPathText; }
    char* getObjectContainerPathText() const { return objectContainerPathText; }
    char* getPageDefPathText() const { return pageDefPathText; }

    // Builds an owning list of folders from a comma list ('/' appended to each
    // entry that is not a logical location); frees the old list.
    static zorLinkedList<char>* setPathListMutator(zorLinkedList<char>* old, const char* text);
    // Every entry followed by ", "; null for no list or no entry. Caller frees.
    static char* getListPathAsString(zorLinkedList<char>* list);
    // Resolves a folder against the relative-path base (the INI folder unless
    // a front end names another); '@' locations are kept as they are. Frees
    // `old`; returns a new text ending in '/'.
    char* setPathMutator(char* old, const char* path, const char* label, bool check);
    void createPathList(zorLinkedList<char>* list, const char* kindName);
    void updatePathsWithIniBasePath(uint64_t bits);
    // The folder relative paths are taken from: the INI file's folder, unless
    // a front end names another (the command-line program names the current
    // directory, where its user works). Null or empty gives the INI file's
    // folder back.
    void setRelativePathBase(const char* folder);
    const char* getRelativePathBase() const;
    void verifyPaths();

    // ---- resource files and names ----
    char* getDefaultAFPCodePage() const { return defaultAFPCodePage; }
    void setDefaultAFPCodePage(const char* v) { defaultAFPCodePage = setMutator(defaultAFPCodePage, v, 1); }
    bool isAFPCodePageIniDefault() const;
    char* getCharSetExtension() const { return charSetExtension; }
    void setCharSetExtension(const char* v) { charSetExtension = setMutator(charSetExtension, v, 1); }
    char* getCodePageExtension() const { return codePageExtension; }
    void setCodePageExtension(const char* v) { codePageExtension = setMutator(codePageExtension, v, 1); }
    char* getCodedFontExtension() const { return codedFontExtension; }
    void setCodedFontExtension(const char* v) { codedFontExtension = setMutator(codedFontExtension, v, 1); }
    char* getFormDefExtension() const { return formDefExtension; }
    void setFormDefExtension(const char* v) { formDefExtension = setMutator(formDefExtension, v, 1); }
    char* getOverLayExtension() const { return overlayExtension; }
    void setOverLayExtension(const char* v) { overlayExtension = setMutator(overlayExtension, v, 1); }
    char* getPageSegExtension() const { return pageSegExtension; }
    void setPageSegExtension(const char* v) { pageSegExtension = setMutator(pageSegExtension, v, 1); }
    char* getPageDefExtension() const { return pageDefExtension; }
    void setPageDefExtension(const char* v) { pageDefExtension = setMutator(pageDefExtension, v, 1); }
    char* getFormDef() const { return formDef; }
    void setFormDef(const char* v) { formDef = setMutator(formDef, v, 1); }
    char* getResourceFile() const { return resourceFile; }
    void setResourceFile(const char* v) { resourceFile = setMutator(resourceFile, v, 1); }
    char* getPageDefFile() const { return pageDefFile; }
    void setPageDefFile(const char* v) { pageDefFile = setMutator(pageDefFile, v, 1); }
    char* getDocumentIndexFile() const { return documentIndexFile; }
    void setDocumentIndexFile(const char* v) { documentIndexFile = setMutator(documentIndexFile, v, 1); }
    char* getMappingDefFileName() const { return mappingDefFileName; }
    void setMappingDefFileName(const char* v) { mappingDefFileName = setMutator(mappingDefFileName, v, 1); }
    char* getGCGID2UnicodeDef() const { return gcgid2UnicodeDef; }
    void setGCGID2UnicodeDef(const char* v) { gcgid2UnicodeDef = setMutator(gcgid2UnicodeDef, v, 1); }
    char getCodePageDefaultCharacter() const { return codePageDefaultCharacter; }
    void setCodePageDefaultCharacter(char c) { codePageDefaultCharacter = c; }
    void setCodePageDefaultCharacter(const char* text);
    char* getSpaceGlyphNames() const { return spaceGlyphNames; }
    void setSpaceGlyphNames(const char* v) { spaceGlyphNames = setMutator(spaceGlyphNames, v, 1); }
    // Font-metric files stay off: the option FontMetric is accepted only.
    bool isZFM() const { return zfm; }
    void setZFM(const char*) {}
    // The switch itself, for the library's own callers; no option reaches it.
    void setZFM(bool on) { zfm = on; }

    // ---- input, output and run selection ----
    uint64_t getInputFormat() const { return inputFormat; }
    void setInputFormat(uint64_t code) { inputFormat = code; }
    void setInputFormat(const char* name);
    const char* getInputFormatAsText() const;
    uint64_t getOutputFormat() const { return outputFormat; }
    void setOutputFormat(uint64_t code) { outputFormat = code; }
    void setOutputFormat(const char* name);
    const char* getOutputFormatAsText() const;
    const char* getDefaultOutputFormatExt() const;
    int getFormatType() const { return formatType; }
    // Black-and-white G3 or G4 TIFF output, which holds one bit a pel.
    bool isFaxOutput() const;
    void setFormatType(int code) { formatType = code; }
    void setFormatType(const char* name);
    // "TIFF HUFFMAN" and "BW" for the option-only format types, else the
    // image library's encode type name.
    static const char* getFormatTypeName(int code);
    int getOPFileCreationMode() const { return fileCreationMode; }
    void setOPFileCreationMode(int mode) { fileCreationMode = mode; }
    void setOPFileCreationMode(const char* name);
    // "ALL" ... "DOC_MERGE" for the codes 0 to 5; null for another code.
    static const char* getOPFileCreationModeName(int mode);
    unsigned getCOLDFormat() const { return coldFormat; }
    void setCOLDFormat(unsigned code) { coldFormat = code; }
    void setCOLDFormat(const char* name);
    int getPageParseCount() const { return pageParseCount; }
    void setPageParseCount(int n) { pageParseCount = n; }
    int getPageResolution() const { return pageResolution; }
    void setPageResolution(int dpi) { if (dpi > 0) pageResolution = dpi; }
    int getPageLength() const { return pageLength; }
    void setPageLength(int n) { pageLength = n; }
    int getPageXOffset() const { return pageXOffset; }
    void setPageXOffset(int n) { pageXOffset = n; }
    int getPageYOffset() const { return pageYOffset; }
    void setPageYOffset(int n) { pageYOffset = n; }
    int getWidthAdjustment() const { return widthAdjustment; }
    void setWidthAdjustment(int n) { widthAdjustment = n; }
    int getHeightAdjustment() const { return heightAdjustment; }
    void setHeightAdjustment(int n) { heightAdjustment = n; }
    int getMaxColumn() const { return maxColumn; }
    void setMaxColumn(int n) { maxColumn = n; }
    int getMaxRow() const { return maxRow; }
    void setMaxRow(int n) { maxRow = n; }
    int getDocumentCount() const { return documentCount; }
    void setDocumentCount(int n) { documentCount = n; }
    int getStartDocumentID() const { return startDocumentID; }
    void setStartDocumentID(int n) { startDocumentID = n; }
    int getEndDocumentID() const { return endDocumentID; }
    void setEndDocumentID(int n) { endDocumentID = n; }
    int getStartPageId() const { return startPageId; }
    void setStartPageId(int n) { startPageId = n; pageList.clear(); }
    int getEndPageId() const { return endPageId; }
    void setEndPageId(int n) { endPageId = n; pageList.clear(); }
    // The pages a run writes, decided here for every input: from
    // StartingPage to EndingPage, or the list of pages and stretches a page
    // range such as "2-3,5" gives (StartingPage and EndingPage then hold its
    // first and last page). False when the text is no such list; nothing
    // changes then.
    bool setPageList(const char* text);
    // True when page n (counted from 1 in the input) is read but not
    // written: below the first page, or between two stretches of the list.
    bool isPageLeftOut(long n) const;
    // True when no page from n on is written: the range ended before it.
    bool isPastPageRange(long n) const { return endPageId >= 1 && n > endPageId; }
    int getJPEGQuality() const { return jpegQuality; }
    void setJPEGQuality(int q) { jpegQuality = q; userDefinedBits |= 16; }
    _eRotation getPageRotation() const { return pageRotation; }
    void setPageRotation(_eRotation r) { pageRotation = r; }
    void setPageRotation(const char* text);
    bool isPageRotation(int code) const { return pageRotation == code; }
    uint64_t getImageMaxCacheSize() const { return imageMaxCacheSize; }
    void setImageMaxCacheSize(uint64_t megabytes) { imageMaxCacheSize = megabytes * 1048576ULL; }
    void setImageMaxCacheSize(float megabytes);
    float getMarkerCellWd() const { return markerCellWd; }
    void setMarkerCellWd(float v) { markerCellWd = v; }
    float getMarkerCellHt() const { return markerCellHt; }
    void setMarkerCellHt(float v) { markerCellHt = v; }
    float getBarcodeWidth() const { return barcodeWidth; }
    void setBarcodeWidth(const char* text);
    float getBarcodeHeight() const { return barcodeHeight; }
    void setBarcodeHeight(const char* text);
    float getPDFFontHeightFactor() const { return pdfFontHeightFactor; }
    void setPDFFontHeightFactor(float v) { pdfFontHeightFactor = v; }
    unsigned short getExceptionLogLevel() const { return exceptionLogLevel; }
    void setExceptionLogLevel(int level);
    char* getLogLevel() const { return logLevel; }
    void setLogLevel(const char* v) { logLevel = setMutator(logLevel, v, 1); }
    void setLogging(const char* text);
    void setLoggingFonts(const char* text);
    char* getIndexFormat() const { return indexFormat; }
    void setIndexFormat(const char* text);
    char* getIndexRecordStructure() const { return indexRecordStructure; }
    void setIndexRecordStructure(const char* v) { indexRecordStructure = setMutator(indexRecordStructure, v, 1); }
    char* getScriptArgs() const { return scriptArgs; }
    void setScriptArgs(const char* v) { scriptArgs = setMutator(scriptArgs, v, 1); }
    char* getScriptFilename() const { return scriptFilename; }
    void setScriptFilename(const char* v);
    // Whether the run named its input script (an option, the INI file or an
    // attribute); else the script is the installation's velmora.pm. An empty
    // name names none: the run has no script.
    bool isScriptNamed() const { return !isDefault(1024) && scriptFilename != nullptr && scriptFilename[0] != '\0'; }
    char* getScriptWriterArgs() const { return scriptWriterArgs; }
    void setScriptWriterArgs(const char* v) { scriptWriterArgs = setMutator(scriptWriterArgs, v, 1); }
    char* getScriptWriter() const { return scriptWriter; }
    void setScriptWriter(const char* v);
    char* getScriptUnitBase() const { return scriptUnitBase; }
    void setScriptUnitBase(const char* v);
    char* getSFTSectionName() const { return sftSectionName; }
    void setSFTSectionName(const char* v) { sftSectionName = setMutator(sftSectionName, v, 1); }
    zorSpoolFileType* getSpoolFileType() const { return spoolFileType; }
    void setSpoolFileType(zorSpoolFileType* type);
    char* getCustomFileExtension() const { return customFileExtension; }
    void setCustomFileExtension(const char* v) { customFileExtension = setMutator(customFileExtension, v, 1); }
    unsigned getSkipObjSize() const { return skipObjSize; }
    void setSkipObjSize(unsigned n) { skipObjSize = n; }
    int getDSTBias() const { return dstBias; }
    void setDSTBias(int minutes) { dstBias = minutes; }
    char* getTransformationProfile() const { return transformationProfile; }
    void setTransformationProfile(const char* v) { transformationProfile = setMutator(transformationProfile, v, 1); }

    // Feature switches (PKEY) and parameters (PKEYParam).
    char* getPrivateKey() const { return privateKey; }
    void setPrivateKey(const char* text);
    void addPrivateKey(const char* name);
    bool isCustomer(const char* name) const;
    char* getPKEYParam() const { return pkeyParam; }
    void setPKEYParam(const char* v) { pkeyParam = setMutator(pkeyParam, v, 1); }
    bool isInPKEYParam(const char* name) const;

    // [FORMDEF] lines, logical locations and input file names.
    void addFormdef(char* line);  // takes over a malloc'ed line
    char* getFormDefName(const char* mediumMapName);  // new text; caller frees
    zorLinkedList<zorLogicalLocation>* getLogicalLocationList() const { return logicalLocations; }
    void addLogicalLocation(zorLogicalLocation* location);
    zorLogicalLocation* getLogicalLocation(const char* name) const;
    char* getLogicalLocationAsString(const char* name) const;
    char* getFilenameList() const { return filenameList; }
    void setFilenameList(const char* v) { filenameList = setMutator(filenameList, v, 1); }
    zorLinkedList<char>* getInputFilenameList() const { return inputFilenameList; }
    // Refers to the caller's list without taking it over.
    void setInputFilenameList(zorLinkedList<char>* list);
    void addInputFilename(const char* name);

    // Output file-name pattern (zorIniFilename.cpp).
    char* getFilenamePattern() const { return filenamePattern; }
    void setFilenamePattern(const char* pattern);
    int getFilenameFormatListCount() const { return filenameFormatListCount; }
    int getFilenameWordListCount() const { return filenameWordListCount; }
    int parseFilenamePattern();
    char* buildFilename(int64_t pageId, int64_t docId, const char* pid, const char* spoolName);
    static void deleteLists(char** list, int count);
    // Checks that a pattern's format only uses the documented conversions
    // (no %n, no width or precision taken from the arguments). On failure
    // writes a short reason into `why` and returns false.
    static bool isFilenamePatternSafe(const char* pattern, char* why, int whySize);

    // ---- flags ----
    bool isSaveOCDataOnDisk() const { return saveOCDataOnDisk; }
    void setSaveOCDataOnDisk(bool b) { saveOCDataOnDisk = b; }
    void setSaveOCDataOnDisk(const char* t);
    bool isColor() const { return color; }
    void setColor(bool b) { color = b; }
    void setColor(const char* t);
    bool isStdin() const { return stdinMode; }
    void setStdin(bool b) { stdinMode = b; }
    bool isStdout() const { return stdoutMode; }
    void setStdout(bool b) { stdoutMode = b; }
    void setIOMode(const char* t);
    bool isUniqueFileName() const { return uniqueFileName; }
    // True when the user asked for unique names (-u, GenerateUniqueFile),
    // not only a file creation mode: each name is then claimed so that no
    // other run takes it.
    bool isUniqueFileNameAsked() const { return uniqueFileNameAsked; }
    void setUniqueFileName(bool b) { uniqueFileName = b; }
    void setUniqueFileName(const char* t);
    bool isQuiet() const { return quiet; }
    void setQuiet(bool b) { quiet = b; }
    void setQuiet(const char* t);
    bool isQuiet2() const { return quiet2; }
    void setQuiet2(bool b) { quiet2 = b; }
    void setQuiet2(const char* t);
    bool isPreviewOn() const { return preview; }
    void setPreview(bool b) { preview = b; }
    void setPreview(const char* t);
    bool isStatisticOn() const { return statistic; }
    void setStatistic(bool b) { statistic = b; }
    void setStatistic(const char* t);
    bool isPDFBookMarkOn() const { return pdfBookMark; }
    void setPDFBookMark(bool b) { pdfBookMark = b; }
    void setPDFBookMark(const char* t);
    bool isAsciiInfo() const { return asciiInfo; }
    void setAsciiInfo(bool b) { asciiInfo = b; }
    bool isImmediatePageWrite() const { return immediatePageWrite; }
    void setImmediatePageWrite(bool b) { immediatePageWrite = b; }
    void setImmediatePageWrite(const char* t);
    bool isStrict() const { return strict; }
    void setStrict(bool b) { strict = b; }
    void setStrict(const char* t);
    bool isProtocol() const { return protocol; }
    void setProtocol(bool b) { protocol = b; }
    void setProtocol(const char* t);
    bool isCodedOutput() const { return codedOutput; }
    void setCodedOutput(bool b) { codedOutput = b; }
    void setCodedOutput(const char* t);
    bool isVMRServer() const { return vmrServer; }
    void setVMRServer(bool b) { vmrServer = b; memoryOutputStream = b; }
    bool isMemoryOutputStream() const { return memoryOutputStream; }
    void setMemoryOutputStream(bool b) { memoryOutputStream = b; }
    void setMemoryOutputStream(const char* t);
    bool isAutoSplit() const { return autoSplit; }
    void setAutoSplit(bool b) { autoSplit = b; }
    void setAutoSplit(const char* t);
    bool isZORNOP() const { return zornop; }
    void setZORNOP(bool b) { zornop = b; }
    void setZORNOP(const char* t);
    bool isPDFCompression() const { return pdfCompression; }
    void setPDFCompression(bool b) { pdfCompression = b; }
    void setPDFCompression(const char* t);
    bool isSkipPage() const { return skipPage; }
    void setSkipPage(bool b) { skipPage = b; }
    void setSkipPage(const char* t);
    bool isSinglePageOutput() const { return singlePageOutput; }
    void setSinglePageOutput(bool b) { singlePageOutput = b; }
    void setSinglePageOutput(const char* t);
    bool isCMYKTORGB() const { return cmykToRgb; }
    void setCMYKTORGB(bool b) { cmykToRgb = b; }
    void setCMYKTORGB(const char* t);
    bool isApplyDither() const { return applyDither; }
    void setApplyDither(bool b) { applyDither = b; }
    bool isDevTest() const { return devTest; }
    void setDevTest(bool b) { devTest = b; }
    void setDevTest(const char* t);
    bool isFlush() const { return flush; }
    void setFlush(bool b) { flush = b; }
    void setFlush(const char* t);
    bool isAutoRotateImage() const { return autoRotateImage; }
    void setAutoRotateImage(bool b) { autoRotateImage = b; }
    void setAutoRotateImage(const char* t);
    uint64_t getImageProcessFlags() const { return imageProcessFlags; }
    void setImageProcessFlags(uint64_t bits) { imageProcessFlags = bits; }
    void setImageProcessFlags(const char* text);
    bool isIPFBestMatchAlgorithmEnabled() const { return (imageProcessFlags & 1) != 0; }
    bool isIgnoreImageDecompErrorEnabled() const { return (imageProcessFlags & 2) != 0; }
    bool isGetWidthFromDataEnabled() const { return (imageProcessFlags & 4) != 0; }

    // ---- front end and product ----
    void setCheckIn(bool b) { if (b) frontEnd = 1; }
    void setCheckOut(bool b) { if (b) frontEnd = 2; }
    void setVelmora(bool b) { if (b) frontEnd = 4; }
    void setTIFF2PDF(bool b) { if (b) frontEnd = 8; }
    void setVelmora_f(bool b) { if (b) frontEnd = 16; }
    void setVelmora_s(bool b) { if (b) frontEnd = 32; }
    bool isCheckIn() const { return (frontEnd & 1) != 0; }
    bool isCheckOut() const { return (frontEnd & 2) != 0; }
    bool isVelmora() const { return (frontEnd & 4) != 0; }
    bool isTIFF2PDF() const { return (frontEnd & 8) != 0; }
    bool isVelmora_f() const { return (frontEnd & 16) != 0; }
    bool isVelmora_s() const { return (frontEnd & 32) != 0; }
    bool isSDKProcess() const { return frontEnd != 0; }
    void setProductType(unsigned short type) { productType = type; }
    bool isProductType(unsigned short type) const { return productType == type; }

    // ---- PDF options ----
    int getPDFDocLimits() const { return pdfDocLimitNumber; }
    void setPDFDocLimits(int number);
    void setPDFDocLimits(const char* text);
    const _zorPDFDocLimits& getPDFDocumentLimits() const { return pdfDocumentLimits; }
    void setPDFDocumentLimits(const _zorPDFDocLimits& limits);
    void setMaxPages(uint64_t n) { pdfDocumentLimits.maxPages = n; pdfDocLimitsGiven = true; }
    void setMaxFonts(uint64_t n) { pdfDocumentLimits.maxFonts = n; pdfDocLimitsGiven = true; }
    void setMaxImages(uint64_t n) { pdfDocumentLimits.maxImages = n; pdfDocLimitsGiven = true; }
    void setMaxAnnotations(uint64_t n) { pdfDocumentLimits.maxAnnotations = n; pdfDocLimitsGiven = true; }
    void setMaxObjects(uint64_t n) { pdfDocumentLimits.maxObjects = n; pdfDocLimitsGiven = true; }
    void setMaxPatterns(uint64_t n) { pdfDocumentLimits.maxPatterns = n; pdfDocLimitsGiven = true; }
    // The limits were set (PDFDocLimits or a setter), not only defaulted.
    bool isPDFDocLimitsGiven() const { return pdfDocLimitsGiven; }
    bool getFormat1() const { return pdfDocumentLimits.format1; }
    void setFormat1(bool b) { pdfDocumentLimits.format1 = b; }
    void setFormatValue(char* text);  // takes over a malloc'ed text
    unsigned short getPDFUIOptions() const { return pdfUIOptions; }
    void setPDFUIOptions(unsigned short bits) { pdfUIOptions = bits; }
    void setPDFUIOptions(const char* text);
    unsigned short getPDFWinOptions() const { return pdfWinOptions; }
    void setPDFWinOptions(unsigned short bits) { pdfWinOptions = bits; }
    void setPDFWinOptions(const char* text);
    void loadPDFSecurityOptions(const char* text);
    char* getPDFSecurityText() const { return pdfSecurityText; }
    const char* getPDFSecurityOwnerPwd() const { return pdfOwnerPassword; }
    void setPDFSecurityOwnerPwd(const char* text);
    const char* getPDFSecurityUserPwd() const { return pdfUserPassword; }
    void setPDFSecurityUserPwd(const char* text);
    int getPDFSecurityKeyLength() const { return pdfKeyLength; }
    void setPDFSecurityKeyLength(int bits) { pdfKeyLength = bits; }
    int getPDFSecurityFlags() const { return pdfPermissionFlags; }
    void setPDFSecurityFlags(int flags) { pdfPermissionFlags = flags; }
    const _zorPDFAIdentifier& getPDFAIdentifier() const { return pdfaIdentifier; }
    char getPDFAConformanceLevel() const { return pdfaIdentifier.conformance; }
    void setPDFAConformanceLevel(char letter);
    void setPDFAIdentifier(const char* text);

    // Watermark (option Watermark).
    void loadWaterMarkDetails(const char* text);
    void setWaterMarkDetailsToDefault();
    char* getWaterMarkText() const { return waterMarkText; }
    void setWaterMarkText(const char* v) { waterMarkText = setMutator(waterMarkText, v, 1); }
    char* getWaterMarkFont() const { return waterMarkFont; }
    void setWaterMarkFont(const char* v) { waterMarkFont = setMutator(waterMarkFont, v, 1); }
    int getWaterMarkFontSize() const { return waterMarkFontSize; }
    void setWaterMarkFontSize(int v) { waterMarkFontSize = v; }
    int getWaterMarkAngle() const { return waterMarkAngle; }
    void setWaterMarkAngle(int v) { waterMarkAngle = v; }
    int getWaterMarkClrRed() const { return waterMarkRed; }
    void setWaterMarkClrRed(int v) { waterMarkRed = v; }
    int getWaterMarkClrGreen() const { return waterMarkGreen; }
    void setWaterMarkClrGreen(int v) { waterMarkGreen = v; }
    int getWaterMarkClrBlue() const { return waterMarkBlue; }
    void setWaterMarkClrBlue(int v) { waterMarkBlue = v; }

    // ---- AFP output and rendering numbers set by option name ----
    unsigned char getColorTolerance() const { return colorTolerance; }
    void setColorTolerance(int v) { colorTolerance = static_cast<unsigned char>(v); }
    unsigned char getMaxValueForSOCAResolve() const { return maxValueForSOCAResolve; }
    void setMaxValueForSOCAResolve(int v) { maxValueForSOCAResolve = static_cast<unsigned char>(v); }
    int getRasterFontResolution() const { return rasterFontResolution; }
    void setRasterFontResolution(int v) { rasterFontResolution = v; }
    int getCurveSamplingFactor() const { return curveSamplingFactor; }
    void setCurveSamplingFactor(int v) { curveSamplingFactor = v; }
    int getPrintableLineWidth() const { return printableLineWidth; }
    void setPrintableLineWidth(int v) { printableLineWidth = v; }
    int getGOCALineWidth() const { return gocaLineWidth; }
    void setGOCALineWidth(int v) { gocaLineWidth = v; }
    float getGOCALineWidthFactor() const { return gocaLineWidthFactor; }
    void setGOCALineWidthFactor(float v) { gocaLineWidthFactor = v; }
    // What one page of PDF input may cost: drawing operations and seconds
    // (0 or less: no limit); a page that meets one ends with E233.
    long getPDFInputPageOperations() const { return pdfInputPageOperations; }
    void setPDFInputPageOperations(long v) { pdfInputPageOperations = v; }
    long getPDFInputPageSeconds() const { return pdfInputPageSeconds; }
    void setPDFInputPageSeconds(long v) { pdfInputPageSeconds = v; }
    // What one document of PDF input may cost in all: drawing operations
    // and seconds (0 or less: no limit), so that many pages under the page
    // limits cannot add up to hours; meeting one ends with E234.
    long getPDFInputDocumentOperations() const { return pdfInputDocumentOperations; }
    void setPDFInputDocumentOperations(long v) { pdfInputDocumentOperations = v; }
    long getPDFInputDocumentSeconds() const { return pdfInputDocumentSeconds; }
    void setPDFInputDocumentSeconds(long v) { pdfInputDocumentSeconds = v; }
    // The resident size one conversion may reach, in megabytes (0 or less:
    // no limit); reaching it ends with E235.
    long getConversionMemoryMB() const { return conversionMemoryMB; }
    void setConversionMemoryMB(long v) { conversionMemoryMB = v; }
    int getMaxGraphicPrimitives() const { return maxGraphicPrimitives; }
    void setMaxGraphicPrimitives(int v) { maxGraphicPrimitives = v; }
    int getMaxVectorObjects() const { return maxVectorObjects; }
    void setMaxVectorObjects(int v) { maxVectorObjects = v; }
    int getROGTolerance() const { return rogTolerance; }
    void setROGTolerance(int v) { rogTolerance = v; }
    float getRectMinSize() const { return rectMinSize; }
    void setRectMinSize(float v) { rectMinSize = v; }
    int getClipTolerance() const { return clipTolerance; }
    void setClipTolerance(int v) { clipTolerance = v; }
    int getIPSPageResolution() const { return ipsPageResolution; }
    void setIPSPageResolution(int v) { ipsPageResolution = v; }
    char* getAFPComplianceLevel() const { return afpComplianceLevel; }
    void setAFPComplianceLevel(const char* v) { afpComplianceLevel = setMutator(afpComplianceLevel, v, 1); }
    char* getResourceGroup() const { return resourceGroup; }
    void setResourceGroup(const char* v);

    // ---- option names (zorIniAttributes.cpp) ----
    // A value as every option takes it: a copy with white space
    // (zorString::isWhiteSpace) trimmed from both ends; empty for null. A
    // caller that judges a value before it hands it over (the web service)
    // judges this.
    static std::string takenValue(const char* value);
    int setAttribute(const char* name, const char* value, bool fromIni);
    int setAttributeExt1(const char* name, const char* value, bool fromIni);
    char* getAttribute(const char* name);
    char* getAttributeExt1(const char* name);
    int setAttribute(const char* section, const char* name, const char* value, bool fromIni);
    char* getAttribute(const char* section, const char* name);

private:
    struct OptionRow;
    static const OptionRow* findOption(const char* name, int half, bool forRead);
    int setByTable(const char* name, const char* value, bool fromIni, int half);
    char* getByTable(const char* name, int half);
    // Formats into the read-back buffer and returns it.
    char* formatAttribute(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void resolveFileSetting(char*& value, const char* label, const char* memoryMessage);
    // Prints a warning on the library's console stream.
    static void console(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Writes a line to the log of the run when its level mask has any of `mask`.
    static void logLine(unsigned mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
    void freeFilenameLists();
    int parsePatternParts();
    // The three fields of one folder list kind (0 overlays, 1 form
    // definitions, 2 page segments, 3 AFP fonts, 4 object containers, 5 page
    // definitions): the resolved list, the entries as given, the text.
    struct PathListFields {
        zorLinkedList<char>** resolved;
        zorLinkedList<char>** given;
        char** text;
    };
    PathListFields pathListFields(int kind);
    void setPathListOfKind(int kind, const char* text);
    char* resolvePath(const char* path, const char* label, bool check);
    void setUpdatedPath(char*& field, const char* path, uint64_t bit);
    static char* folderWithSlash(char* old, const char* path);
    char* maskedPDFSecurityText();
    void releaseLocationsAndSpoolType();
    void addAFPColorEntry(const char* value);

    // Group A, bookkeeping
    unsigned userDefinedBits;
    unsigned sectionLoadedBits;
    unsigned short pathValidityVerification;
    bool pathsVerified;
    char attributeBuffer[ATTRIBUTE_BUFFER_SIZE];
    uint64_t pathsUpdatedFlag;

    // Group B, identity and document information
    char* velmoraVersion;
    char* libafpVersion;
    char* title;
    char* subject;
    char* keywords;
    char* creator;
    char* alias;
    char* commandLineArguments;

    // Group C, folders and files
    char* iniFilePath;
    std::string relativePathBase;
    char* iniFileName;
    char* logPath;
    char* resourcePath;
    char* codePagePath;
    char* outputFilePath;
    char* indexFilePath;
    char* tempPath;
    char* extFontDir;
    char* zfmFontPath;
    char* pdfParseConfFile;
    char* pageDefPathText;
    char* formDefPathText;
    char* overlayPathText;
    char* pageSegmentPathText;
    char* afpFontPathText;
    char* objectContainerPathText;
    zorLinkedList<char>* pageDefPathList;
    zorLinkedList<char>* formDefPathList;
    zorLinkedList<char>* overlayPathList;
    zorLinkedList<char>* pageSegmentPathList;
    zorLinkedList<char>* afpFontPathList;
    zorLinkedList<char>* objectContainerPathList;
    zorLinkedList<char>* pageDefPathsGiven;
    zorLinkedList<char>* formDefPathsGiven;
    zorLinkedList<char>* overlayPathsGiven;
    zorLinkedList<char>* pageSegmentPathsGiven;
    zorLinkedList<char>* afpFontPathsGiven;
    zorLinkedList<char>* objectContainerPathsGiven;

    // Group D, resource files and names
    char* defaultAFPCodePage;
    char* charSetExtension;
    char* codePageExtension;
    char* codedFontExtension;
    char* formDefExtension;
    char* overlayExtension;
    char* pageSegExtension;
    char* pageDefExtension;
    char* formDef;
    char* resourceFile;
    char* pageDefFile;
    char* documentIndexFile;
    char* mappingDefFileName;
    char* gcgid2UnicodeDef;
    char codePageDefaultCharacter;
    char* spaceGlyphNames;
    bool zfm;

    // Group E, input, output and run selection
    uint64_t inputFormat;
    uint64_t outputFormat;
    int formatType;
    int fileCreationMode;
    unsigned coldFormat;
    int pageParseCount;
    int pageResolution;
    int pageLength;
    int pageXOffset;
    int pageYOffset;
    int widthAdjustment;
    int heightAdjustment;
    int maxColumn;
    int maxRow;
    int documentCount;
    int startDocumentID;
    int endDocumentID;
    int startPageId;
    int endPageId;
    // The stretches of a page list, first and last page each, in order;
    // empty when StartingPage and EndingPage say it all.
    std::vector<std::pair<long, long>> pageList;
    int jpegQuality;
    _eRotation pageRotation;
    uint64_t imageMaxCacheSize;
    float markerCellWd;
    float markerCellHt;
    float barcodeWidth;
    float barcodeHeight;
    float pdfFontHeightFactor;
    unsigned short exceptionLogLevel;
    char* logLevel;
    char* indexFormat;
    char* indexRecordStructure;
    char* scriptArgs;
    char* scriptFilename;
    char* scriptWriterArgs;
    char* scriptWriter;
    char* scriptUnitBase;
    char* sftSectionName;
    zorSpoolFileType* spoolFileType;
    char* privateKey;
    char* pkeyParam;
    zorLinkedList<char>* formDefLines;
    zorLinkedList<zorLogicalLocation>* logicalLocations;
    char* filenameList;
    zorLinkedList<char>* inputFilenameList;
    // The list addInputFilename made, released with the record.
    zorLinkedList<char>* ownInputFilenameList;
    char* customFileExtension;
    char* filenamePattern;
    char* filenameFormat;
    char** filenameFormatList;
    int filenameFormatListCount;
    char** filenameWordList;
    int filenameWordListCount;
    unsigned skipObjSize;
    int dstBias;
    char* transformationProfile;

    // Group F, flags
    bool saveOCDataOnDisk;
    bool color;
    bool stdinMode;
    bool stdoutMode;
    bool uniqueFileName;
    bool uniqueFileNameAsked = false;
    bool quiet;
    bool quiet2;
    bool preview;
    bool statistic;
    bool pdfBookMark;
    bool asciiInfo;
    bool immediatePageWrite;
    bool strict;
    bool protocol;
    bool codedOutput;
    bool vmrServer;
    bool memoryOutputStream;
    bool autoSplit;
    bool zornop;
    bool pdfCompression;
    bool skipPage;
    bool singlePageOutput;
    bool cmykToRgb;
    bool applyDither;
    bool devTest;
    bool flush;
    bool autoRotateImage;
    uint64_t imageProcessFlags;

    // Group G, front end
    unsigned short frontEnd;
    unsigned short productType;

    // Group H, PDF options
    int pdfDocLimitNumber;
    unsigned short pdfUIOptions;
    unsigned short pdfWinOptions;
    char* pdfSecurityText;
    char pdfOwnerPassword[256];
    char pdfUserPassword[256];
    int pdfKeyLength;
    int pdfPermissionFlags;
    _zorPDFAIdentifier pdfaIdentifier;
    _zorPDFDocLimits pdfDocumentLimits;
    bool pdfDocLimitsGiven = false;
    char* waterMarkText;
    char* waterMarkFont;
    int waterMarkFontSize;
    int waterMarkAngle;
    int waterMarkRed;
    int waterMarkGreen;
    int waterMarkBlue;

    // Group I (numbers set only by option name)
    unsigned char colorTolerance;
    unsigned char maxValueForSOCAResolve;
    int rasterFontResolution;
    int curveSamplingFactor;
    int printableLineWidth;
    int gocaLineWidth;
    float gocaLineWidthFactor;
    long pdfInputPageOperations = 500000;
    long pdfInputPageSeconds = 60;
    long pdfInputDocumentOperations = 100000000;
    long pdfInputDocumentSeconds = 1800;
    long conversionMemoryMB = 1024;
    int maxGraphicPrimitives;
    int maxVectorObjects;
    int rogTolerance;
    float rectMinSize;
    int clipTolerance;
    int ipsPageResolution;
    char* afpComplianceLevel;
    char* resourceGroup;

    // =====================================================================
    // Output, page-size, colour and image values: page size and scaling,
    // AFP colour table and option validation, image and colour values, AFP
    // and PDF output values, [PDFOutput] settings. Maintained in their own
    // source files (zorIniOutput.cpp ...). Members declared here should carry
    // default member initialisers and own what they hold through RAII types
    // (see zorIniValues.h), so the constructor and destructor above need no
    // changes. The option-name table calls the setters and getters of this
    // section for the names it routes here.
    // =====================================================================
public:
    // ---- page size and scaling (zorIniPage.cpp)
    void setOutputSize(const char* value);
    void setOSMacro(const char* name);
    char* getOSMacro() const { return osMacro.get(); }
    void resolveOSMacro();
    _zorFloatSize getOutputSize() const { return outputSize; }
    void setSkipImageSize(const char* value);
    _zorFloatSize getSkipImageSize() const { return skipImageSize; }
    void setOutputScale(const char* value);
    _ScaleSize* getOutputScale() const { return outputScale.get(); }
    void evaluateOutputSizeFromOutputScaleMacro();
    void setScaleToSize(const char* value);
    _ScaleSize* getScaleToSize() const { return scaleToSize.get(); }
    int validateScaleToSize();
    // Read-back texts of OutputScale and ScaleToSize into buf (empty without
    // a record); return buf.
    char* formatOutputScale(char* buf, size_t size) const;
    char* formatScaleToSize(char* buf, size_t size) const;

    // ---- AFP colour table and validation (zorIniColor.cpp)
    void addAFPColor(const char* name, unsigned char red, unsigned char green, unsigned char blue,
                     unsigned char minimum, unsigned char maximum);
    void addAFPColor(const char* name, const char* red, const char* green, const char* blue,
                     const char* minimum, const char* maximum);
    zorColor* getAFPColor(const char* name) const;
    void setAFPColorList(zorLinkedList<zorColor>* list);
    zorLinkedList<zorColor>* getAFPColorList() const { return afpColorList.get(); }
    void setAFPColorTable(zorColor** table);
    zorColor** getAFPColorTable() const { return afpColorTable.get(); }
    // Replaces the colour list by the 18 standard colours.
    void initAFPColorList();
    void processAFPColors();
    // True when the settings allow the run. A false result (an "Aborting..."
    // error was printed) must end the run with an error code: a run that goes
    // on would report success and write nothing usable.
    [[nodiscard]] bool validateSelf();

    // ---- image and colour values (zorIniImage.cpp)
    void setResizeFilter(const char* value);
    void setRotationFilter(const char* value);
    void setFilter(const char* kind, char* name, int defaultValue, int* target);
    int getStretchResizeFilter() const { return stretchFilter; }
    int getShrinkResizeFilter() const { return shrinkFilter; }
    int getRotationFilter() const { return rotationFilter; }
    void setColorspace(const char* value);
    unsigned getColorspace() const { return colorspace; }
    void setLightColorLimit(const char* value);
    void setLightColorLimit(unsigned char red, unsigned char green, unsigned char blue);
    zorColor* getLightColorLimit() const { return lightColorLimit.get(); }
    void setColorMapPercentage(int percentage);
    void setColorMapPercentage(float fraction) { colorMapFraction = fraction; }
    float getColorMapPercentage() const { return colorMapFraction; }
    void setBWSampler(const char* value, bool fromIni);
    void setBWSamplerThresholdLimit(unsigned char limit) { bwSampler = limit; }
    void setBWSamplerThresholdAdaptive(bool on) { bwSampler = on ? 101 : 0; }
    void setBWSamplerDither(bool on) { bwSampler = on ? 102 : 0; }
    unsigned char getBWSamplerThresholdLimit() const { return bwSampler; }
    bool isBWSamplerThresholdAdaptive() const { return bwSampler == 101; }
    bool isBWSamplerDither() const { return bwSampler == 102; }
    int getDitherMethodId() const;
    enum eTTFFontInterpreter { TTF_NONE = 0, TTF_BYTECODE = 1, TTF_AUTOHINT = 2 };
    void setTTFFontInterpreter(const char* value);
    void setTTFFontInterpreter(eTTFFontInterpreter value) { ttfInterpreter = value; }
    eTTFFontInterpreter getTTFFontInterpreter() const { return ttfInterpreter; }
    void setFontAntiAliasing(const char* value);
    void setFontAntiAliasing(bool on) { fontAntiAliasing = on; }
    bool getFontAntiAliasing() const { return fontAntiAliasing; }
    void setTextPresentationFidelity(const char* value);
    unsigned getTextPresentationFidelity() const { return textPresentationFidelity; }
    void setImageProcessValues(const char* value);
    _ImageProcessValues* getImageProcessValues() const { return imageProcessValues.get(); }
    float getDefaultInputImageResolution() const;
    void setImagePassThrough(const char* value);
    _ImagePassThrough* getImagePassThrough() { return &imagePassThrough; }
    void setInputResolutions(const char* value);
    char* getInputResolutions() const { return inputResolutions.get(); }
    int* getInputResolutionsArray() const { return inputResolutionsArray.get(); }
    int getInputResolutionsArrayCount() const { return inputResolutionsCount; }
    // Splits InputResolutions into the array once (validation does it).
    void parseInputResolutions();

    // ---- [PDFOutput] settings, made on first use (zorIniOutput.cpp)
    zorPDFOutConfig* getPDFOutConfig();

    // ---- AFP and PDF output values (zorIniOutput.cpp)
    void setAFPIS2Flags(const char* value);
    uint64_t getAFPIS2Flags() const { return afpIS2Flags; }
    bool isIS2SOCAColorEnabled() const { return (afpIS2Flags & 1) != 0; }
    bool isIS2ForcePTValueControlEnabled() const { return (afpIS2Flags & 2) != 0; }
    bool isIS2AllowFullRangeOfColorsForPTOCA() const { return (afpIS2Flags & 4) != 0; }
    bool isIS2AllowFullRangeOfColorsForGOCA() const { return (afpIS2Flags & 8) != 0; }
    void setAFPOutputFlags(const char* value);
    uint64_t getAFPOutputFlags() const { return afpOutputFlags; }
    bool isAFPOutput5AEnabled() const { return (afpOutputFlags & 1) != 0; }
    bool isAFPOutputTransformPSEGImages() const { return (afpOutputFlags & 2) != 0; }
    bool isAFPOutputWriteBDTEDT() const { return (afpOutputFlags & 4) != 0; }
    bool isAFPOutputWriteBNGENG() const { return (afpOutputFlags & 8) != 0; }
    bool isAFPOutputForcePDFImageAsPSEG() const { return (afpOutputFlags & 16) != 0; }
    void setIOCAColorSpace(const char* value);
    unsigned getIOCAColorSpace() const { return iocaColorSpace; }
    void setPDFCustomFilterStream(const char* value);
    void setPDFCustomFilterStream(unsigned short flags) { pdfCustomFilterStream = flags; }
    unsigned short getPDFCustomFilterStream() const { return pdfCustomFilterStream; }
    void setFlateParams(const char* value);
    char* getFlateParams() const { return flateParams.get(); }
    void setFlateLevel(int level) { flateLevel = level; }
    int getFlateLevel() const { return flateLevel; }
    void setPDFAExtSchemaDefFile(const char* value);
    char* getPDFAExtSchemaDefFile() const { return pdfaExtSchemaDefFile.get(); }
    void setPDFAExtSchemaDefinition(const char* value);
    void setPDFAExtSchemaDefinition(char* value, bool takeOver);
    void setDefaultPDFAExtSchemaDefinition();
    char* getPDFAExtSchemaDefinition() const { return pdfaExtSchemaDefinition.get(); }
    // Loads the schema file into the definition (before a PDF/A run).
    void loadPDFAExtSchemaDefinition();
    void setPDFUAConformanceLevel(char letter);
    char getPDFUAConformanceLevel() const { return pdfUAIdentifier.conformance; }
    void setPDFUAIdentifier(const char* value);
    // Conformance level ('R' or 0), part, amendment and corrigendum.
    const _zorPDFAIdentifier& getPDFUAIdentifier() const { return pdfUAIdentifier; }
    void setOutputLanguage(const char* value);
    char* getOutputLanguage() const { return outputLanguage.get(); }

private:
    // Console warning (suppressed by QuietMode when quietable) that is also
    // written to the log, without its line end, when the log mask has any of
    // logBits.
    void reportOptionWarning(bool quietable, uint32_t logBits, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    // A malloc'ed copy of the built-in PDF/A extension schema definition.
    static char* newDefaultPDFAExtSchemaDefinition();

    _zorFloatSize outputSize = {0, 0};
    zorIniText osMacro;
    _zorFloatSize skipImageSize = {0, 0};
    std::unique_ptr<_ScaleSize, zorIniRecordDeleter> outputScale;
    std::unique_ptr<_ScaleSize, zorIniRecordDeleter> scaleToSize;

    std::unique_ptr<zorLinkedList<zorColor>, zorIniRecordDeleter> afpColorList;
    std::unique_ptr<zorColor*[]> afpColorTable;

    int stretchFilter = 15;   // Mitchell
    int shrinkFilter = 6;     // Lanczos
    int rotationFilter = 0;   // None
    unsigned colorspace = 1;  // RGB; 3 YCbCr
    std::unique_ptr<zorColor, zorIniRecordDeleter> lightColorLimit;
    float colorMapFraction = 0.4f;
    unsigned char bwSampler = 102;  // 1..100 threshold, 101 adaptive, 102 dither
    eTTFFontInterpreter ttfInterpreter = TTF_AUTOHINT;
    bool fontAntiAliasing = false;
    unsigned textPresentationFidelity = 1;  // 0 Text, 1 Char, 2 OChar
    std::unique_ptr<_ImageProcessValues, zorIniRecordDeleter> imageProcessValues{new _ImageProcessValues{72}};
    _ImagePassThrough imagePassThrough;
    zorIniText inputResolutions;
    std::unique_ptr<int[]> inputResolutionsArray;
    int inputResolutionsCount = -1;

    uint64_t afpIS2Flags = 1;
    uint64_t afpOutputFlags = 13;
    unsigned iocaColorSpace = 6;  // YCbCr
    unsigned short pdfCustomFilterStream = 3;
    zorIniText flateParams{strdup("6")};
    int flateLevel = 6;
    zorIniText pdfaExtSchemaDefFile{strdup("vmrschema.xmp")};
    zorIniText pdfaExtSchemaDefinition{newDefaultPDFAExtSchemaDefinition()};
    _zorPDFAIdentifier pdfUAIdentifier = {0, 1, 0, 0, 0, 0};
    std::unique_ptr<zorPDFOutConfig, zorIniRecordDeleter> pdfOutConfig;
    zorIniText outputLanguage;
};

#endif
