// zorIndexFile: the delimited index file writer of a run (held by the
// registry). For each document it appends one record per index value to the
// index file of the document's type: the fields of the record template
// (DOC_COUNTER, PAGE_COUNT, PAGE_NR, PDFFILE, INDEX or a quoted literal)
// each followed by the delimiter, and CR LF. An index file stays open from
// its first use to the end of the writer, written under a hidden name in
// its folder until it is closed whole (or, at the writer's end, until the
// run has ended well).
//
// The writer starts disabled; a caller that enables it supplies the index
// file name, the record template, the delimiter and the records.
#ifndef ZORINDEXFILE_H
#define ZORINDEXFILE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class zorIndexFile {
public:
    // One index file opened so far.
    struct FILEHANDLE {
        std::string documentType;
        FILE* file;
        std::string indexFileName;
        std::string path; // the file's name in its folder, as the user knows it
    };
    // One index value; a duplicate record is always written on its own line.
    struct INDEXRECORD {
        bool duplicate;
        std::string value;
    };

    zorIndexFile();
    // Closes every open index file; the run gives them their names when it
    // ends well, and removes them when it fails.
    ~zorIndexFile();
    zorIndexFile(const zorIndexFile&) = delete;
    zorIndexFile& operator=(const zorIndexFile&) = delete;

    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }
    char getRecordDelimiter() const { return delimiter; }
    void setRecordDelimiter(char c) { delimiter = c; }
    unsigned getDocumentCounter() const { return documentCounter; }
    // Counts one more document.
    void setDocumentCounter() { ++documentCounter; }
    int getPageCount() const { return pageCount; }
    void setPageCount(int n) { pageCount = n; }
    int getPageNumber() const { return pageNumber; }
    void setPageNumber(int n) { pageNumber = n; }
    // Texts: copies; null clears. Getters give null when empty.
    const char* getFileType() const { return textOrNull(fileType); }
    void setFileType(const char* t) { fileType = t != nullptr ? t : ""; }
    const char* getDocumentIndexFile() const { return textOrNull(documentIndexFile); }
    void setDocumentIndexFile(const char* t) { documentIndexFile = t != nullptr ? t : ""; }
    const char* getDocumentType() const { return textOrNull(documentType); }
    void setDocumentType(const char* t) { documentType = t != nullptr ? t : ""; }
    const char* getIndexRecordStructure() const { return textOrNull(recordTemplate); }
    void setIndexRecordStructure(const char* t) { recordTemplate = t != nullptr ? t : ""; }
    // Keeps the part after the last "/".
    void setPDFFileName(const char* name);
    const char* getPDFFileName() const { return textOrNull(pdfFileName); }
    // Takes a copy of the IndexPath setting.
    void setIndexFilePath();
    const char* getIndexFilePath() const { return textOrNull(indexFilePath); }

    // A new current record (not duplicate, no value); the next four act on it.
    void newIndexRecord();
    void setIndex(const char* value);
    const char* getIndex() const;
    void setDuplicateRecord(bool on);
    bool getDuplicateRecord() const;
    // Appends the current record to the document's records.
    void setIndexRecordList();
    const std::vector<std::unique_ptr<INDEXRECORD>>& getIndexRecordList() const { return records; }
    const std::vector<FILEHANDLE>& getIndexFileHdlList() const { return handles; }
    void resetIndexRecordList();

    // Writes the document's records: equal values in a row (case ignored)
    // give one line numbered with the last of them. Nothing without index
    // file name or records. Throws error 155 when the file cannot be opened.
    void write();
    void writeIndexRecord(FILE* file, const char* value, int pageNr);
    // Makes the document's index file current, opening it on first use.
    void findFileHandle();
    // Closes every open index file and gives it its name; E075 naming the
    // first that could not be written whole (it is removed, the others take
    // their names).
    void closeIndexFiles();

private:
    static const char* textOrNull(const std::string& t) { return t.empty() ? nullptr : t.c_str(); }

    bool enabled;
    unsigned documentCounter;
    int pageCount;
    int pageNumber;
    std::string pdfFileName;
    std::string fileType;
    FILE* currentFile;
    std::string documentIndexFile;
    std::string indexFilePath;
    char delimiter;
    std::string recordTemplate;
    std::string documentType;
    std::vector<FILEHANDLE> handles;
    INDEXRECORD* currentRecord;
    std::unique_ptr<INDEXRECORD> pendingRecord; // made, not yet listed
    std::vector<std::unique_ptr<INDEXRECORD>> records;
};

#endif
