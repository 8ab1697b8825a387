// Record files of a run: the statistics file, the protocol file and the error
// file. zorProcessInfo holds what the three share and writes the header block
// of the statistics and error files; zorError writes the error file and
// zorProtocol the protocol file. The statistics record (zorStatistic) belongs
// to the kernel and derives from zorProcessInfo with kind 1.
//
// Record files are named <prefix_>kind_YYYYMMDD_HHMMSS<_suffix>.txt after the
// run's start time in local time. A second record of the same kind started in
// the same second (two web-service processes, for instance) gets "_1", "_2",
// ... before ".txt" instead of overwriting the first one.
//
// The parameter list is stored with its secrets masked (PDF security
// passwords, signing and encryption passwords): see zorUtils::maskPasswords.
#ifndef ZORPROCESSINFO_H
#define ZORPROCESSINFO_H

#include <cstdio>
#include <ctime>
#include <string>

class zorString;

class zorProcessInfo {
public:
    enum ProcessInfoType {
        PROCESS_INFO_NONE = 0,
        PROCESS_INFO_STATISTIC = 1,
        PROCESS_INFO_PROTOCOL = 2,
        PROCESS_INFO_ERROR = 3
    };

    zorProcessInfo();
    virtual ~zorProcessInfo();
    zorProcessInfo(const zorProcessInfo&) = delete;
    zorProcessInfo& operator=(const zorProcessInfo&) = delete;

    void setProcessInfoType(ProcessInfoType t) { kind = t; }
    ProcessInfoType getProcessInfoType() const { return kind; }

    void setStartTime(time_t t) { startTime = t; }
    void setEndTime(time_t t) { endTime = t; }
    time_t getStartTime() const { return startTime; }
    time_t getEndTime() const { return endTime; }
    // Stores both times; elapsed = end - start in whole seconds.
    void setTimeStamp(time_t start, time_t end);
    long long getElapsedTime() const { return elapsed; }

    // Text members: the setter stores a copy (null clears); the getter returns
    // the record's own text or null.
    void setVersion(const char* text);
    char* getVersion() const;
    // The stored copy has its passwords masked.
    void setParmList(const char* text);
    char* getParmList() const;
    void setInputFileName(const char* text);
    char* getInputFileName() const;
    void setCopyRight(const char* text);
    char* getCopyRight() const;
    void setSupport(const char* text);
    char* getSupport() const;
    void setAdditionalProcessInfo(const char* text);
    char* getAdditionalProcessInfo() const;
    void setFileNamePrefix(const char* text);
    char* getFileNamePrefix() const;
    void setFileNameSuffix(const char* text);
    char* getFileNameSuffix() const;
    void setFileName(const char* text);
    char* getFileName() const;
    void setOutputFilename(const char* text);
    char* getOutputFilename() const { return outputFileName; }

    // Opens the record file <directory>/<name>.txt for writing. Null arguments
    // do nothing. Kind 1 raises error 102 when the file cannot be opened; kind
    // 3 falls back to the current directory; kind 2 stays without file.
    void open(const char* kindName, const char* directory);
    // Writes the header block (statistics and error records only). Not
    // virtual: the destructor is the record's only virtual operation, and
    // each kind's write calls this one for its header.
    void write();

    FILE* getFile() const { return file; }

    // Creates <stem>.txt for writing, or <stem>_1.txt, <stem>_2.txt, ...
    // when the name is taken: a file of another run is never truncated.
    // chosen gets the last name tried; null (errno set) on failure.
    static FILE* createRecordFile(const std::string& stem, std::string& chosen);

    // "%H:%M:%S" of a span of seconds. Hours are not wrapped at 24: a run of
    // 25 hours shows 25:00:00.
    static void formatElapsed(long long seconds, char* buf, size_t size);

protected:
    // printf-style write into the open record file; nothing without file.
    void print(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void closeRecordFile();
    static char* textOf(const zorString* member);

    time_t startTime;
    time_t endTime;
    long long elapsed;
    FILE* file;
    ProcessInfoType kind;
    zorString* version;
    zorString* parmList;
    zorString* inputFileName;
    zorString* copyRight;
    zorString* support;
    zorString* additionalProcessInfo;
    zorString* fileNamePrefix;
    zorString* fileNameSuffix;
    zorString* fileName;
    char* outputFileName;
};

// The error file, written when a run ends in an error.
class zorError : public zorProcessInfo {
public:
    zorError();
    ~zorError() override;

    void setErrorString(const char* text);
    char* getErrorString() const;
    void setErrorFilePath(const char* text);
    char* getErrorFilePath() const;

    // Opens "error" in the error file path, writes the header block, the
    // input line and the error text, then closes the file.
    void write();

private:
    zorString* errorString;
    zorString* errorFilePath;
};

// The protocol file: one line per document with its outcome.
class zorProtocol : public zorProcessInfo {
public:
    enum DocumentStatus { DOC_STATUS_NONE = 0, DOC_STATUS_OK = 1, DOC_STATUS_ERROR = 2 };

    zorProtocol();
    ~zorProtocol() override;

    void setDocumentId(unsigned id) { documentId = id; }
    unsigned getDocumentId() const { return documentId; }
    unsigned incrementDocumentId(unsigned n) { documentId += n; return documentId; }
    void setCurrentDocumentStatus(DocumentStatus s) { status = s; }
    DocumentStatus getCurrentDocumentStatus() const { return status; }

    void setFQOPFileName(const char* text);
    char* getFQOPFileName() const;
    void setRequestId(const char* text);
    char* getRequestId() const;

    // Opens "protocol" in OutputFilePath and writes the "Running" line.
    void writeHeader();
    void writeFileHeader();
    // "[time] Processing Document Id : n" without line end.
    void write();
    // Finishes the document line with the output file and the status.
    void writeProcessStatus();
    void writeVMRSProcessStatus(int id, time_t time, const char* fileName, DocumentStatus s);
    // Writes the closing line and closes the file.
    void writeFooter();

private:
    static const char* statusWord(DocumentStatus s);

    unsigned documentId;
    DocumentStatus status;
    zorString* fqOutputFileName;
    zorString* requestId;
};

#endif
