// zorGlobalDSPool: the one registry through which the library reaches the
// objects a run shares (option model, log, process-wide stores, font mappers,
// one instance of every parser, bar code encoders, the AFP writer library's
// spool and loggers, the OpenSSL handler) plus two named collections: input
// streams over logical locations and parsed font representations.
//
// Each object is built by its getter on first use (or handed in through its
// setter) and belongs to the registry until it is deleted by kind, replaced
// through its setter or deleted with the registry. Callers never delete what
// the registry hands out. The exported API deletes the registry at the end of
// every call, so each call starts from a fresh one.
//
// The registry serves one thread and takes no locks: a held object costs one
// pointer test, which matters for the option model and the log.
#ifndef ZORGLOBALDSPOOL_H
#define ZORGLOBALDSPOOL_H

#include <cstdint>
#include <string>
#include <vector>

template <class T> class zorLinkedList;
class zorIni;
class zorLogStream;
class zorCoordinateSystem;
class zorIndexFile;
class zorPageDefParser;
class zorTiffParser;
class zorGlobalRes;
class zorGlobalNOP;
class zorGlobalAFPIndex;
class zorGlobalZFM;
class zorResourceNameMapper;
class zorPageOffset;
class zorMappingDef;
class zorGCGID2UnicodeDef;
class zorArrayFontMapper;
class zorFileFontMapper;
class zorAEGParser;
class zorCharSetParser;
class zorCodePageParser;
class zorCodedFontParser;
class zorFormDefParser;
class zorImImageParser;
class zorIocaParser;
class zorModcaParser;
class zorGocaParser;
class zorObjectContainerParser;
class zorOverlayParser;
class zorPSEGParser;
class zorPageParser;
class zorPresentationTextParser;
class zorResGroupParser;
class zorAFPDocumentIndexParser;
class zorTripletParser;
class zorBarcodeParser;
class zorPageTextList;
class zorCODE128BarcodeImplementor;
class zorCODE39BarcodeImplementor;
class zor2DDataMatrixBarcodeImplementor;
class zorPDFDocumentParser;
class zorMMDDataParser;
class zorRASTERDocumentParser;
class zorOpensslHandler;
class zorIOStream;
class zorFontRepresentation;
namespace zor {
class FileLogger;
class ConsoleLogger;
namespace afp {
class Spool;
}
}

class zorException;
class zorGlobalDSPool {
public:
    // Kind of a registry slot, for isInstanceCreated and deleteInstance. The
    // values are fixed: callers across the library pass them. Every other
    // value names no object, so the type holds any int.
    enum zorDSType : int {
        DS_INI = 1,
        DS_LOGSTREAM = 3,
        DS_GLOBALRES = 4,
        DS_GLOBALAFPINDEX = 5,
        DS_GLOBALNOP = 6,
        DS_GLOBALZFM = 7,
        DS_RESOURCENAMEMAPPER = 8,
        DS_INDEXFILE = 9,
        DS_PAGEOFFSET = 10,
        DS_COORDINATESYSTEM = 11,
        DS_MAPPINGDEF = 12,
        DS_GCGID2UNICODEDEF = 13,
        DS_ARRAYFONTMAPPER = 14,
        DS_FILEFONTMAPPER = 15,
        DS_AFPLIBRESOURCESPOOL = 16,
        DS_AEGPARSER = 17,
        DS_CHARSETPARSER = 18,
        DS_CODEPAGEPARSER = 19,
        DS_CODEDFONTPARSER = 20,
        DS_FORMDEFPARSER = 21,
        DS_IMIMAGEPARSER = 22,
        DS_IOCAPARSER = 23,
        DS_MODCAPARSER = 24,
        DS_GOCAPARSER = 25,
        DS_OBJECTCONTAINERPARSER = 26,
        DS_OVERLAYPARSER = 27,
        DS_PSEGPARSER = 28,
        DS_PAGEPARSER = 29,
        DS_PRESENTATIONTEXTPARSER = 30,
        DS_RESGROUPPARSER = 31,
        DS_DOCUMENTINDEXPARSER = 32,
        DS_TIFFPARSER = 33,
        DS_TRIPLETPARSER = 34,
        DS_BARCODEPARSER = 36,
        DS_PAGETEXTLIST = 37,
        DS_CODE128BARCODEIMPLEMENTOR = 39,
        DS_2DDATAMATRIXBARCODEIMPLEMENTOR = 40,
        DS_CODE39BARCODEIMPLEMENTOR = 41,
        DS_PDFDOCUMENTPARSER = 42,
        DS_RASTERDOCUMENTPARSER = 43,
        DS_PAGEDEFPARSER = 44,
        DS_MMDDOCUMENTPARSER = 45,
        DS_OPENSSLHANDLER = 48,
    };

    static zorGlobalDSPool* getSingleton();
    // True while a registry exists; lets destructors that run after the end
    // of a call tidy up without building a fresh registry.
    static bool hasSingleton();
    // True when the option QuietMode of the run's option model is on: the
    // console warnings that code prints directly are then left out.
    static bool isQuietMode();
    // The run's log when its level mask has any of the given bits, else null:
    // callers test it before they build a message.
    static zorLogStream* logWith(uint32_t levelBits);
    // Formats and logs the text when the run's log has any of the bits
    // (nothing is formatted otherwise); texts are cut at 1,023 characters.
    static void logIf(uint32_t levelBits, const char* format, ...) __attribute__((format(printf, 2, 3)));
    ~zorGlobalDSPool();

    zorGlobalDSPool(const zorGlobalDSPool&) = delete;
    zorGlobalDSPool& operator=(const zorGlobalDSPool&) = delete;

    bool isInstanceCreated(zorDSType kind);
    void deleteInstance(zorDSType kind);

    // Getters build the object on first use (the AFP writer library's spool
    // and loggers excepted: those are only handed in). While the registry is
    // being destroyed nothing is built any more: a getter then returns what
    // its slot still holds, possibly null.
    // Setters delete the held object (unless it is the very object handed in)
    // and take the new one over; null just empties the slot.
    zorIni* getIni();
    void setIni(zorIni* object);
    zorLogStream* getLogStream();
    void setLogStream(zorLogStream* object);
    zorCoordinateSystem* getCoordinateSystem();
    void setCoordinateSystem(zorCoordinateSystem* object);
    zorIndexFile* getIndexFile();
    void setIndexFile(zorIndexFile* object);
    zorPageDefParser* getPageDefParser();
    void setPageDefParser(zorPageDefParser* object);
    zorTiffParser* getTiffParser();
    void setTiffParser(zorTiffParser* object);
    zorGlobalRes* getGlobalRes();
    void setGlobalRes(zorGlobalRes* object);
    zorGlobalNOP* getGlobalNOP();
    void setGlobalNOP(zorGlobalNOP* object);
    zorGlobalAFPIndex* getGlobalAFPIndex();
    void setGlobalAFPIndex(zorGlobalAFPIndex* object);
    zorGlobalZFM* getGlobalZFM();
    void setGlobalZFM(zorGlobalZFM* object);
    zorResourceNameMapper* getResourceNameMapper();
    void setResourceNameMapper(zorResourceNameMapper* object);
    zorPageOffset* getPageOffset();
    void setPageOffset(zorPageOffset* object);
    zorMappingDef* getMappingDef();
    void setMappingDef(zorMappingDef* object);
    zorGCGID2UnicodeDef* getGCGID2UnicodeDef();
    void setGCGID2UnicodeDef(zorGCGID2UnicodeDef* object);
    zorArrayFontMapper* getArrayFontMapper();
    void setArrayFontMapper(zorArrayFontMapper* object);
    zorFileFontMapper* getFileFontMapper();
    void setFileFontMapper(zorFileFontMapper* object);
    zorAEGParser* getAEGParser();
    void setAEGParser(zorAEGParser* object);
    zorCharSetParser* getCharSetParser();
    void setCharSetParser(zorCharSetParser* object);
    zorCodePageParser* getCodePageParser();
    void setCodePageParser(zorCodePageParser* object);
    zorCodedFontParser* getCodedFontParser();
    void setCodedFontParser(zorCodedFontParser* object);
    zorFormDefParser* getFormDefParser();
    void setFormDefParser(zorFormDefParser* object);
    zorImImageParser* getImImageParser();
    void setImImageParser(zorImImageParser* object);
    zorIocaParser* getIocaParser();
    void setIocaParser(zorIocaParser* object);
    zorModcaParser* getModcaParser();
    void setModcaParser(zorModcaParser* object);
    zorGocaParser* getGOCAParser();
    void setGOCAParser(zorGocaParser* object);
    zorObjectContainerParser* getObjectContainerParser();
    void setObjectContainerParser(zorObjectContainerParser* object);
    zorOverlayParser* getOverlayParser();
    void setOverlayParser(zorOverlayParser* object);
    zorPSEGParser* getPSEGParser();
    void setPSEGParser(zorPSEGParser* object);
    zorPageParser* getPageParser();
    void setPageParser(zorPageParser* object);
    zorPresentationTextParser* getPresentationTextParser();
    void setPresentationTextParser(zorPresentationTextParser* object);
    zorResGroupParser* getResGroupParser();
    void setResGroupParser(zorResGroupParser* object);
    zorAFPDocumentIndexParser* getDocumentIndexParser();
    void setDocumentIndexParser(zorAFPDocumentIndexParser* object);
    zorTripletParser* getTripletParser();
    void setTripletParser(zorTripletParser* object);
    zorBarcodeParser* getBarcodeParser();
    void setBarcodeParser(zorBarcodeParser* object);
    zorPageTextList* getPageTextList();
    void setPageTextList(zorPageTextList* object);
    zorCODE128BarcodeImplementor* getCODE128BarcodeImplementor();
    void setCODE128BarcodeImplementor(zorCODE128BarcodeImplementor* object);
    zorCODE39BarcodeImplementor* getCODE39BarcodeImplementor();
    void setCODE39BarcodeImplementor(zorCODE39BarcodeImplementor* object);
    zor2DDataMatrixBarcodeImplementor* get2DDataMatrixBarcodeImplementor();
    void set2DDataMatrixBarcodeImplementor(zor2DDataMatrixBarcodeImplementor* object);
    zorPDFDocumentParser* getPDFDocumentParser();
    void setPDFDocumentParser(zorPDFDocumentParser* object);
    zorMMDDataParser* getMMDDocumentParser();
    void setMMDDocumentParser(zorMMDDataParser* object);
    zorRASTERDocumentParser* getRASTERDocumentParser();
    void setRASTERDocumentParser(zorRASTERDocumentParser* object);
    zor::afp::Spool* getAFPLibResourceSpool();
    void setAFPLibResourceSpool(zor::afp::Spool* object);
    zor::FileLogger* getAFPLibFileLogger();
    void setAFPLibFileLogger(zor::FileLogger* object);
    zor::ConsoleLogger* getAFPLibConsoleLogger();
    void setAFPLibConsoleLogger(zor::ConsoleLogger* object);
    zorOpensslHandler* getOpensslHandler();
    void setOpensslHandler(zorOpensslHandler* object);

    // Named input streams over logical locations, found by name ignoring case.
    zorIOStream* getIOStream(const char* name);
    zorIOStream* createIOStream(const char* name);
    void addIOStream(zorIOStream* stream);
    void deleteIOStream(const char* name);

    // Parsed font representations, found by unique id ignoring case.
    zorFontRepresentation* getFontRep(const char* uniqueId);
    void addFontRep(zorFontRepresentation* rep);

    // Calendar times in seconds of the start and end of the run (0 until the
    // kernel sets them).
    void setStartTime(int64_t t) { startTime = t; }
    void setEndTime(int64_t t) { endTime = t; }
    int64_t getStartTime() { return startTime; }
    int64_t getEndTime() { return endTime; }

    // The output files of the run, in the order their writers opened them.
    // A writer writes each into a file of its own in the output's folder
    // that has no name yet (O_TMPFILE, reached as "/proc/self/fd/<n>"); the
    // file is linked under its name when its writer has finished it or the
    // run has ended well. A reader never sees a file under an output's name
    // that is not whole, and a run killed outright leaves nothing at all.
    // Where the file system has no unnamed files (or too many are open at
    // once), the file is written under a hidden name that only this
    // program makes (".~vmr.<name>.<boot>-<namespace>-<process>-<n>.tmp")
    // and renamed. Staging a name twice while its file is written gives the
    // same file.
    std::string stageOutputFile(const char* path);
    // Unique file names: takes this name for the run when no file has it
    // and no other run holds it, through a hidden claim
    // (".~vmr.<name>.claim", holding the process, the machine's boot id and
    // the process namespace) that is created exclusively and goes when the
    // file has its name or the run has failed. True also for a name the run
    // holds already while its file is being written.
    bool claimOutputFile(const char* path);
    // Whether this run has already given a file this name (a second file
    // of the name would take the first one's place).
    bool isWrittenName(const char* path) const;
    // The name a staged output is still written under, empty when the name
    // is not staged (or its file has its name already).
    std::string stagedName(const char* path) const;
    // The output's name for a staged name (messages name the file the user
    // asked for); any other name as it is.
    std::string shownName(const char* name) const;
    // Notes a file a writer wrote under its own name (a script's file): a
    // failed run removes it while it is still the one the run wrote.
    void addOutputFile(const char* path);
    std::vector<std::string> getOutputFiles() const;
    // Gives the file of this name its name as soon as its writer has
    // finished it; false with errno when it could not: a staged file that
    // is gone (ENOENT), a name this run gave a file before (EEXIST, and
    // isNameRepeated() true), a name another file holds where names are
    // exclusive (EEXIST), or the link or rename refused.
    bool commitOutputFile(const char* path);
    // Whether the last failed commit was refused for a name the run had
    // given a file before.
    bool isNameRepeated() const { return nameRepeated; }
    // The numbered error of an output that could not take its name (the
    // last failed commit, with its errno): a name given twice, or the link
    // or rename refused.
    zorException* commitFailure(const char* path, int error) const;
    // The staged file of this name is given up (an engine that made nothing
    // worth keeping): it is removed, and the name is free for the run.
    void dropOutputFile(const char* path);
    // Output names that never replace a file the run did not write: a
    // caller that runs conversions for many clients in one folder (the web
    // service) turns this on, so that one client's name cannot take the
    // place of another's file. A file takes its name only where no file has
    // it (the name is taken in one step: a file put there in between is
    // seen). A name another file holds fails the file's commit with EEXIST
    // and removes its staged file. Off by default: a second run of the
    // program on one name replaces the whole file.
    static void setExclusiveNames(bool on);
    static bool isExclusiveNames();
    // The same for this run only (unique names asked for with -u).
    void setExclusiveRun(bool on) { exclusiveRun = on; }
    // Where staged files are made: in files without a name where the
    // file system allows them (true, the default) or always under hidden
    // names.
    void setUnnamedStaging(bool on) { unnamedStaging = on; }
    // Renames every staged file to its name. False, with errno and *failed
    // naming the first output that could not take its name, when one could
    // not; the other files are renamed all the same.
    bool commitOutputFiles(std::string* failed);
    // Removes the staged files, and the files the run wrote under their
    // names while they are still the run's own (another run may have put
    // its file there since), and forgets them.
    void removeOutputFiles();
    // A file that takes its name before the others when the run ends (a
    // print file's resource file: a print file never stands without it).
    void commitFirst(const char* path);
    // Removes the hidden files and claims in this folder ("" the current
    // one) that a run killed outright left: only names this program makes,
    // of a process of this machine's boot and of this process namespace
    // that no longer runs (a process of another namespace cannot be seen:
    // its files stay). Each folder is looked at once a run.
    void sweepLeftovers(const std::string& folder);
    // The same from another thread (the watchdog's), while the pool exists
    // and is not being deleted; nothing otherwise.
    static void removeOutputFilesAnyThread();

private:
    zorGlobalDSPool();

    template <class T> T* buildSlot(T*& slot);
    template <class T> void dropSlot(T*& slot, int kind);
    template <class F> bool forSlot(zorDSType kind, F&& f);
    template <class T> void replaceSlot(T*& slot, T* object, int kind);

    static zorGlobalDSPool* pmGlobalDSPool;

    int64_t startTime;
    int64_t endTime;
    struct OutputFile {
        std::string path;   // the name the caller is given
        std::string staged; // written under this name; empty: under its own
        std::string claim;  // the unique name's claim, while it is held
        uint64_t device = 0; // the file the run wrote, once under its name
        uint64_t inode = 0;
        bool direct = false; // written under its own name by its writer
        bool first = false;  // takes its name before the run's other files
        int fd = -1;         // the staged file without a name
        bool made = false;   // the staged file was made here (so it must be there)
        uint64_t madeInode = 0;
    };
    std::vector<OutputFile> outputFiles;
    std::vector<std::string> sweptFolders;
    static void dropClaim(OutputFile& file);
    bool commit(OutputFile& file);
    void makeStaged(OutputFile& file, const std::string& folder, const std::string& base);
    void closeStaged(OutputFile& file);
    bool unnamedStaging = true;
    bool exclusiveRun = false;
    bool nameRepeated = false;
    int openUnnamed = 0;
    zorLinkedList<zorIOStream>* pmIOStreamList;
    zorLinkedList<zorFontRepresentation>* pmFontRepList;
    zorIni* pmIni;
    zorLogStream* pmLogStream;
    zorCoordinateSystem* pmCoordinateSystem;
    zorIndexFile* pmIndexFile;
    zorPageDefParser* pmPageDefParser;
    zorTiffParser* pmTiffParser;
    zorGlobalRes* pmGlobalRes;
    zorGlobalNOP* pmGlobalNOP;
    zorGlobalAFPIndex* pmGlobalAFPIndex;
    zorGlobalZFM* pmGlobalZFM;
    zorResourceNameMapper* pmResourceNameMapper;
    zorPageOffset* pmPageOffset;
    zorMappingDef* pmMappingDef;
    zorGCGID2UnicodeDef* pmGCGID2UnicodeDef;
    zorArrayFontMapper* pmArrayFontMapper;
    zorFileFontMapper* pmFileFontMapper;
    zorAEGParser* pmAEGParser;
    zorCharSetParser* pmCharSetParser;
    zorCodePageParser* pmCodePageParser;
    zorCodedFontParser* pmCodedFontParser;
    zorFormDefParser* pmFormDefParser;
    zorImImageParser* pmImImageParser;
    zorIocaParser* pmIocaParser;
    zorModcaParser* pmModcaParser;
    zorGocaParser* pmGocaParser;
    zorObjectContainerParser* pmObjectContainerParser;
    zorOverlayParser* pmOverlayParser;
    zorPSEGParser* pmPSEGParser;
    zorPageParser* pmPageParser;
    zorPresentationTextParser* pmPresentationTextParser;
    zorResGroupParser* pmResGroupParser;
    zorAFPDocumentIndexParser* pmDocumentIndexParser;
    zorTripletParser* pmTripletParser;
    zorBarcodeParser* pmBarcodeParser;
    zorPageTextList* pmPageTextList;
    zorCODE128BarcodeImplementor* pmCODE128BarcodeImplementor;
    zorCODE39BarcodeImplementor* pmCODE39BarcodeImplementor;
    zor2DDataMatrixBarcodeImplementor* pm2DDataMatrixBarcodeImplementor;
    zorPDFDocumentParser* pmPDFDocumentParser;
    zorMMDDataParser* pmMMDDataParser;
    zorRASTERDocumentParser* pmRASTERDocumentParser;
    zor::afp::Spool* pmAFPLibResourceSpool;
    zor::FileLogger* pmAFPLibFileLogger;
    zor::ConsoleLogger* pmAFPLibConsoleLogger;
    zorOpensslHandler* pmOpensslHandler;

    // Set while the destructor runs: no getter builds anything then.
    bool destroying;
    // Kinds whose object is being deleted right now; a call-back that asks to
    // delete the same kind again finds it here and does nothing.
    uint64_t deletingKinds;
};

#endif
