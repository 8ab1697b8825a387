// zorVelmora: the transformation kernel, one object per run. The run frame
// of the exported API creates it and drives it in a fixed order:
//
//   initialize                      once
//   per input: one set-up           initializeFileProcess, initializeStdinProcess,
//                                   initializeBufferProcess, initializeStreamProcess
//                                   or initializeCheckoutProcess (0: go on)
//              process              only after a set-up that returned 0
//              finalizeFileProcess  (or its aliases) also after a failure
//   finalize                        once
//
// A set-up detects the input format, opens the protocol and chooses and
// prepares the document parser; process pulls the documents one at a time
// and writes each through the composite visitor; the finished output goes to
// a file (the engine writes it), to documentBuffer (memory output, taken by
// the memory front end with resetDocumentBufferAndLength) or to the document
// writer callback (check-in mode).
//
// Ordinary refusals (no input, no parser, no visitor) are -1; errors are
// thrown as zorException pointers or texts for the run frame to turn into
// API results. Everything the kernel reaches lives in the registry
// (zorGlobalDSPool); the kernel is not derived from.
#ifndef ZORVELMORA_H
#define ZORVELMORA_H

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "zorStream.h"
#include "zorUtils.h"

class zorString;
class zorProtocol;
class zorIndexImplementor;
class zorDocumentParser;
class zorSpoolFileType;
class zorVisitor;
class zorSFExecutor;
class zorSFMethodsFactory;
class zorVisitorExecutor;
class zorVisitorMethodsFactory;
class zorImgLogStream;
class zorIni;
class zorStream;
class zorDocument;
class zorPage;
struct _vmr_NameElement;
struct _vmr_AttributeKeyValue;

// The properties of a finished output document, handed with it to the
// document writer as a name/value list.
struct _vmrDocProperties {
    const char* name;
    int id;
    const char* format;
    uint64_t size;
    int pageCount;
    int64_t pageId;
    const char* pageGroup;
};

class zorVelmora {
public:
    // File creation modes, as the FileCreationMode setting gives them.
    enum OPFileMode : int32_t { ALL = 0, DOC = 1, PAGE = 2, DOC_INDEX = 3, DOC_COLD = 4, DOC_MERGE = 5 };
    // Kinds of the external AFP files a set-up reads.
    enum ExternalFileKind : unsigned char { EXT_RESOURCE = 0, EXT_DOCUMENT_INDEX = 1, EXT_FORMDEF = 2,
                                            EXT_PAGEDEF = 3 };
    // The section kind of the spool file type in the option model's
    // loaded-section bits.
    static const unsigned SECTION_SPOOL_FILE_TYPE = 4;

    zorVelmora();
    ~zorVelmora();
    zorVelmora(const zorVelmora&) = delete;
    zorVelmora& operator=(const zorVelmora&) = delete;

    // ---- start of the run and per-input set-up ----
    int initialize();
    int initializeStdinProcess();
    // -1 for a null name or a file that does not exist.
    int initializeFileProcess(const char* inputName);
    int initializeProcess();
    // -1 for a null buffer or length 0. The buffer stays the caller's.
    int initializeBufferProcess(unsigned char* buffer, uint64_t length, const char* inputName);
    // -1 for a null input stream; the others are optional. Streams stay the
    // caller's.
    int initializeStreamProcess(zorStream* input, zorStream* resource, zorStream* index, zorStream* formdef,
                                const char* inputName);
    // -1 for a null list. The list stays the caller's.
    int initializeCheckoutProcess(_vmr_NameElement* names, const char* inputName);

    // The InputFormat setting when it is one of the eleven input codes, else 0.
    uint64_t getUserInputFormat();
    // The format code to use for what was detected (0: nothing); throws
    // error 46 naming the source when there is none.
    uint64_t verifyAndGetInputFormat(uint64_t detected, const char* source);
    void loadSpoolFileType(zorIni* settings);
    // The line-data parser of the spool file type's carriage-control kind
    // (the caller owns it); null for the kinds without a reader (ASCII, SCS,
    // IBM1403, IBMPrinter).
    static zorDocumentParser* createLineDataParser(const zorSpoolFileType* sft);
    void parseExternalFile(unsigned char kind, zorDocumentParser* parser);
    void parseExternalFile(unsigned char kind, zorDocumentParser* parser, zorStream* stream);
    int createSFExecutor(zorIni* settings);
    int createVisitorExecutor(zorIni* settings);
    // At the end of each input: both scripts' finalize, then their executors
    // are deleted; the first script failure is thrown after both.
    void finishScripts();
    void resetProcessStaticVariables();

    // Whether this build reads the input format code, and writes the output
    // format code: the run frame refuses the others with error 12 before
    // any work is done.
    static bool isInputFormatBuilt(uint64_t code);
    // TIFF, JPEG, GIF, BMP, PCX and PNG: read by the raster input.
    static bool isRasterInput(uint64_t code);
    static bool isOutputFormatBuilt(uint64_t code);
    // Error 48 naming the setting the consistency check refused (it returns
    // false after printing "Aborting...").
    [[noreturn]] static void throwSettingsRefused(zorIni* settings);

    // ---- document loop and writing ----
    int process();
    void checkAndCreateVisitor();
    zorVisitor* createOutputEngine(uint64_t outputFormat, bool simpleRaster);
    zorVisitor* createRasterEngine(uint64_t inputFormat, uint64_t outputFormat);
    // Coded output of this format carries raster blocks rendered from PDF
    // input: AFP and the raster image formats.
    static bool takesRasterBlocks(uint64_t outputFormat);
    void doDocStartup(zorDocument* doc);
    int writeDocument(zorDocument* doc, unsigned int status);
    // Lets a page-wise parser write a page as soon as it is complete.
    int writePage(zorDocument* doc, zorPage* page);
    void cleanupAndPreview(zorDocument* doc);
    // Page-per-file output to memory: the run's first written page becomes
    // the output the caller gets, whatever the file creation mode.
    void keepFirstPageOutput(zorPage* page);
    zorIndexImplementor* createIndexImplementor();
    // Whether the index path makes a writer in this file creation mode.
    static bool wantsIndex(int mode, bool checkIn);
    // Writes the index of the finished output file and ends its writer.
    void writeIndexFile(const char* outputName);
    void writeAFPResourceSpool();
    void finalizeFileProcess();
    void finalizeBufferProcess() { finalizeFileProcess(); }
    void finalizeStreamProcess() { finalizeFileProcess(); }
    void finalizeCheckoutProcess() { finalizeFileProcess(); }
    void finalize();
    void clear();

    // A malloc'd name/value list of the record's set fields, in the fixed
    // key order; null when nothing is set or an allocation fails.
    static _vmr_AttributeKeyValue* createCPropertiesList(const _vmrDocProperties* properties);
    static void deleteCPropertiesList(_vmr_AttributeKeyValue* list);

    // ---- accessors ----
    void setInitialized(bool b) { initialized = b; }
    bool isInitialized() const { return initialized; }
    void setProcessInitialized(bool b) { processInitialized = b; }
    bool isProcessInitialized() const { return processInitialized; }
    void setAbortProcess(bool b) { abortProcess = b; }
    bool isAbortProcess() const { return abortProcess; }
    void setAFPDocumentIndexExist(bool b) { afpDocumentIndexExist = b; }
    bool doesAFPDocumentIndexExist() const { return afpDocumentIndexExist; }
    void setFileCreationMode(OPFileMode m) { fileCreationMode = m; }
    OPFileMode getFileCreationMode() const { return fileCreationMode; }
    void setStartTime(time_t t)
    {
        startTime = t;
        startTimeSet = true;
    }
    time_t getStartTime() const { return startTime; }
    void setEndTime(time_t t) { endTime = t; }
    time_t getEndTime() const { return endTime; }
    void setSubDirectoryCount(int n) { subDirectoryCount = n; }
    int getSubDirectoryCount() const { return subDirectoryCount; }
    void setInputFileFormat(_zorFileFormat f) { inputFileFormat = f; }
    _zorFileFormat getInputFileFormat() const { return inputFileFormat; }
    void setInputFilename(const char* text);
    const char* getInputFilename() const;
    void setIndexFilename(const char* text);
    const char* getIndexFilename() const;
    void setResourceFilename(const char* text);
    const char* getResourceFilename() const;
    void setParameterList(const char* text);
    const char* getParameterList() const;
    void setOutputFilePath(const char* text);
    const char* getOutputFilePath() const;
    void setProtocol(zorProtocol* p) { protocol = p; }
    zorProtocol* getProtocol() const { return protocol; }
    void setIndexImplementor(zorIndexImplementor* i) { indexImplementor = i; }
    zorIndexImplementor* getIndexImplementor() const { return indexImplementor; }
    void setDocumentParser(zorDocumentParser* p) { documentParser = p; }
    zorDocumentParser* getDocumentParser() const { return documentParser; }
    void setVisitor(zorVisitor* v) { visitor = v; }
    zorVisitor* getVisitor() const { return visitor; }
    // Frees the previous buffer first (malloc'd).
    void setDocumentBuffer(unsigned char* buffer);
    unsigned char* getDocumentBuffer() const { return documentBuffer; }
    void setDocumentBufferLength(uint64_t n) { documentBufferLength = n; }
    uint64_t getDocumentBufferLength() const { return documentBufferLength; }
    // Forgets buffer and length without freeing: the caller has taken them.
    void resetDocumentBufferAndLength()
    {
        documentBuffer = nullptr;
        documentBufferLength = 0;
    }
    void setPageFrom(int n) { pageFrom = n; }
    int getPageFrom() const { return pageFrom; }
    void setPageTo(int n) { pageTo = n; }
    int getPageTo() const { return pageTo; }
    void setPageCount(int n) { pageCount = n; }
    int getPageCount() const { return pageCount; }
    void setExitStatus(int s) { exitStatus = s; }
    int getExitStatus() const { return exitStatus; }
    void setLastErrorMessage(const char* text);
    const char* getLastErrorMessage() const;
    static const char* getVersion();
    // The product's copyright and support lines of the run records
    // (statistics, errors, the image library).
    static const char* getCopyright();
    static const char* getSupport();

    // The name of the document last started in check-in mode, held whole:
    // the default writer names its files after it.
    static std::string sCheckInOutputFilename;

private:
    int setUpInput(int variant, unsigned char* buffer, uint64_t length, zorStream* input, zorStream* resource,
                   zorStream* index, zorStream* formdef);
    int chooseParser(uint64_t format, int variant, unsigned char* buffer, uint64_t length, zorStream* input,
                     zorStream* resource, zorStream* index, zorStream* formdef);
    // The registry's parser (not owned) made the run's and prepared for the
    // input; false when the registry has none.
    bool takeRegistryParser(zorDocumentParser* parser, int variant, unsigned char* buffer, uint64_t length,
                            zorStream* input);
    // The parser's input name, parameters and log.
    void nameParser(zorDocumentParser* parser);
    // The parser named, then the form definition of the run.
    void nameParserAndReadFormDef(zorDocumentParser* parser, int variant, zorStream* formdef);
    int chooseLineDataParser(int variant, unsigned char* buffer, uint64_t length, zorStream* input,
                             zorStream* formdef);
    void prepareParser(zorDocumentParser* parser, int variant, unsigned char* buffer, uint64_t length,
                       zorStream* input);
    void loadMapping();
    void releaseParser();
    void writeStatistics(zorIni* ini);
    void handOver(const char* name, _vmr_AttributeKeyValue* properties, const zorDocument* doc = nullptr);
    void fillProperties(_vmrDocProperties& record, const char* name, int pageNo);
    void finishOutputStart(const char* name, int pageNo, bool hand);
    static bool isCheckInMode();

    bool initialized;
    bool processInitialized;
    bool startTimeSet;
    bool abortProcess;
    // Whether the input being processed has handed the output a page yet.
    bool pageHandedOut;
    bool afpDocumentIndexExist;
    OPFileMode fileCreationMode;
    time_t startTime;
    time_t endTime;
    // The last output file the run finished, for its statistics: the engine
    // that named it is gone by then.
    std::string lastOutputFilename;
    unsigned char* documentBuffer;
    uint64_t documentBufferLength;
    int subDirectoryCount;
    int pageFrom;
    int pageTo;
    int pageCount;
    _zorFileFormat inputFileFormat;
    zorString* inputFilename;
    zorString* indexFilename;
    zorString* resourceFilename;
    zorString* parameterList;
    zorString* outputFilePath;
    zorProtocol* protocol;
    zorIndexImplementor* indexImplementor;
    zorDocumentParser* documentParser;
    zorVisitor* visitor;
    zorSFExecutor* sfExecutor;
    zorSFMethodsFactory* sfMethodsFactory;
    zorVisitorExecutor* visitorExecutor;
    zorVisitorMethodsFactory* visitorMethodsFactory;
    zorImgLogStream* imgLogStream;
    int exitStatus;
    zorString* lastErrorMessage;
    // A line-data parser the set-up made belongs to the kernel.
    bool parserOwned;
    // The visitor has begun the current document: a parser that hands a
    // document over page by page gives a new document object with every
    // page, and only the first of them begins the output document.
    bool documentOpen;
    // The stream over the documents of a check-out input, until process
    // hands it to the parser's reader, which then owns it.
    std::unique_ptr<zorStream> checkoutStream;
    // Standard input read whole when no input format is named (it cannot be
    // rewound after its first bytes are looked at); the parser reads it as a
    // buffer until the input's end.
    std::vector<unsigned char> standardInput;
};

#endif
