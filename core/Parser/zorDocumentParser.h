// zorDocumentParser: base of the parsers that the kernel drives to turn a
// whole input into documents (MO:DCA, line data, mixed mode, PDF, raster,
// TIFF), returned one at a time by parseFirst and parseNext. It holds what
// names the input, the per-input log, the status word the kernel reads after
// every pull, the page counter with the user's page limits, and the shared
// input stream, which it creates and deletes.
#ifndef ZORDOCUMENTPARSER_H
#define ZORDOCUMENTPARSER_H

#include "zorParser.h"

class zorDocument;
class zorVelmora;
class zorString;
class zorStream;
class zorSFMethodsFactory;
class zorLogicalLocation;

class zorDocumentParser : public virtual zorParser {
public:
    // The word a pull leaves; one value at a time.
    enum ParserStatus : unsigned int {
        STATUS_PARSING = 1,
        STATUS_PAGE_READY = 2,
        STATUS_DOC_CUT = 4,
        STATUS_DOC_END = 8,
        STATUS_PAGE_LIMIT = 16,
        STATUS_END_OF_INPUT = 32,
        STATUS_ERROR = 64,
        STATUS_DOC_LIMIT = 128
    };

    zorDocumentParser();
    ~zorDocumentParser() override;

    virtual zorDocument* parseFirst(zorVelmora* kernel);
    virtual zorDocument* parseNext(zorVelmora* kernel);

    // Copies; a null name leaves it unset and warns.
    void setFileName(const char* name);
    char* getFileName() const;
    void setFilePath(const char* path);
    char* getFilePath() const;
    void setParmList(const char* list);
    char* getParmList() const;
    void setLogicalLocation(zorLogicalLocation* l) { logicalLocation = l; }
    zorLogicalLocation* getLogicalLocation() const { return logicalLocation; }
    void setPageCount(long n) { pageCount = n; }
    long getPageCount() const { return pageCount; }
    void setSFMethodsFactory(zorSFMethodsFactory* f) { sfMethodsFactory = f; }
    zorSFMethodsFactory* getSFMethodsFactory() const { return sfMethodsFactory; }
    void setException(bool on) { exceptionFlag = on; }
    bool isException() const { return exceptionFlag; }
    void setParserStatus(unsigned int s) { parserStatus = s; }
    unsigned int getParserStatus() const { return parserStatus; }
    // A null buffer clears buffer and length.
    void setParseBuffer(unsigned char* buffer, long length);
    unsigned char* getParseBuffer() const { return parseBuffer; }
    long getParseBufferLength() const { return parseBufferLength; }
    void setUnsupportedObjectCount(int n) { unsupportedObjectCount = (unsigned int)n; }
    void incUnsupportedObjectCount() { ++unsupportedObjectCount; }
    unsigned int getUnsupportedObjectCount() const { return unsupportedObjectCount; }
    // A null stream keeps the old one.
    void setStream(zorStream* s)
    {
        if (s != nullptr)
            stream = s;
    }
    zorStream* getStream() const { return stream; }
    void setSpoolType(unsigned int t) { spoolType = t; }
    unsigned int getSpoolType() const { return spoolType; }
    void setStreamType(unsigned int t) { streamType = t; }
    unsigned int getStreamType() const { return streamType; }
    void setMediumMapInvoked(bool on) { mediumMapInvoked = on; }
    bool isMediumMapInvoked() const { return mediumMapInvoked; }

    // The log named after the input ("<name>.log" in the log folder).
    void openLogFile();
    // Log folder and level from the settings, the log, and its header.
    void initializeLog();
    // Information I022 once the page count passes PageParse or EndingPage.
    void checkUserReqPages();
    // Moves the AFP index's page-group entry named like the document into
    // the document index list; nothing without one.
    void retrieveCurrentDocIndex(zorDocument* doc);

protected:
    zorString* parmList;
    long pageCount;
    zorSFMethodsFactory* sfMethodsFactory; // not owned
    zorVelmora* kernel;                   // not owned
    unsigned int unsupportedObjectCount;
    bool mediumMapInvoked;
    zorString* fileName;
    zorString* filePath;
    unsigned int parserStatus;
    unsigned char* parseBuffer; // not owned
    long parseBufferLength;
    zorStream* stream;          // not owned
    unsigned int spoolType;
    unsigned int streamType;
    zorLogicalLocation* logicalLocation; // not owned
    bool exceptionFlag;
};

#endif
