// zorIndexImplementor: the index writer of one output file. It gathers the
// index entries of the documents written into that file (addIndexes, once
// per document) and then writes them in one go (writeIndex, given the
// output file's name). The file writers (CSV and XML, each with a variant
// for single-page output) are declared here; the in-memory and RDF writers
// are in zorMemoryIndexImplementors.h.
//
// The entries stay owned by their documents, pages and the global AFP
// index; the writer refers to them for its short life.
#ifndef ZORINDEXIMPLEMENTOR_H
#define ZORINDEXIMPLEMENTOR_H

#include <cstdio>
#include <string>
#include <vector>

#include "zorIndexEntries.h"
#include "zorLinkedList.h"

class zorDocument;

// The result of an index writer that produces no file.
class zorDocumentIndex {
public:
    enum { TYPE_CLIST = 3, TYPE_RDF_DESCRIPTION = 5 };
    virtual ~zorDocumentIndex() {}
    virtual int getType() = 0;
};

class zorIndexImplementor {
public:
    zorIndexImplementor();
    virtual ~zorIndexImplementor();
    zorIndexImplementor(const zorIndexImplementor&) = delete;
    zorIndexImplementor& operator=(const zorIndexImplementor&) = delete;

    // Writes the gathered entries: nothing (no file) without entries; else
    // opens the index file, writes head, every entry with attributes (or
    // the form of a document without index data when none has any) and the
    // tail, and closes the file.
    virtual void writeIndex(const char* outputFileName);
    // Null for the file writers.
    virtual zorDocumentIndex* getIndex() = 0;
    virtual void writeDocInfo(const char* outputFileName) = 0;
    virtual void writeObjectIndex(const char* name, ObjectType type, zorLinkedList<zorAttributeElement>* attributes,
                                  const char* pageFileName) = 0;
    virtual void writeDocCloseInfo() = 0;
    virtual void writeAttrs(zorLinkedList<zorAttributeElement>* attributes) = 0;

    // The document-level entries of one written document, then its pages'
    // entries in page order; in single-page output each page entry's file.
    void addIndexes(zorDocument* doc);
    // Takes the store's entry (by offset, else by name and kind) for this
    // writer when it has attributes.
    void addIndexToList(long offset, const char* name, ObjectType type);
    // IndexPath + output name without folder and last extension + "." +
    // IndexFormat, opened for writing under a hidden name in its folder
    // (closeIndexFile gives it its name). A file that cannot be opened
    // leaves the writer without one (with the usual warning naming it):
    // nothing is written.
    void openIndexFile(const char* outputFileName);
    // Writes the tail, closes an open file and gives it its name; E075 with
    // the file's name (and no file) when a line or the close could not be
    // written whole.
    void closeIndexFile();
    void setIndexFileName(const char* name);
    const char* getIndexFileName() const { return indexFileName.empty() ? nullptr : indexFileName.c_str(); }
    int getTotalPageCount() const { return totalPageCount; }
    zorLinkedList<zorPagePageGroupIndex>* getEntryList() const { return entryList; }

protected:
    // One line with CR LF into the open file; nothing without one.
    void writeLine(const std::string& line);
    static const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }
    // The OutputFormat setting as text.
    static const char* outputFormatName();
    // Bytes of a regular readable file, else 0.
    static long fileSize(const char* path);

    int totalPageCount;
    FILE* indexFile;
    std::string indexFileName;
    // The system's error number of the first line that could not be
    // written, 0 while every one was.
    int writeError = 0;
    zorLinkedList<zorPagePageGroupIndex>* entryList;
    // The output file of each page entry in entry order. Kept as a list: a
    // name may hold any character.
    std::vector<std::string> pageFileNames;
};

// Replaces the first occurrence of token (case counts); true when found.
bool zorReplaceFirst(std::string& text, const char* token, const std::string& value);

// CSV: one line per attribute, from the IndexRecord template, whose tokens
// PAGE_GROUP_NAME, PAGE_NAME, PAGE_COUNT, FILE_NAME, FILE_TYPE, FILE_SIZE
// and INDEX are replaced in that order (first occurrence each).
class zorCSVIndexImplementor : public zorIndexImplementor {
public:
    zorCSVIndexImplementor();
    zorDocumentIndex* getIndex() override { return nullptr; }
    void writeDocInfo(const char* outputFileName) override;
    void writeObjectIndex(const char* name, ObjectType type, zorLinkedList<zorAttributeElement>* attributes,
                          const char* pageFileName) override;
    void writeDocCloseInfo() override {}
    void writeAttrs(zorLinkedList<zorAttributeElement>* attributes) override;

    void setIndexRecordStructure(const char* text) { recordTemplate = orEmpty(text); }
    const char* getIndexRecordStructure() const { return recordTemplate.c_str(); }
    // The working line; null leaves it.
    void setIndexRecordStructureDup(const char* text)
    {
        if (text != nullptr)
            lineTemplate = text;
    }

protected:
    std::string recordTemplate;
    std::string lineTemplate;
};

// CSV for single-page output: page lines name their page file.
class zorSPCSVIndexImplementor : public zorCSVIndexImplementor {
public:
    void writeDocInfo(const char* outputFileName) override;
    void writeObjectIndex(const char* name, ObjectType type, zorLinkedList<zorAttributeElement>* attributes,
                          const char* pageFileName) override;
};

// XML after Index.dtd: Index, PageIndex and PageGroupIndex with Data items.
class zorXMLIndexImplementor : public zorIndexImplementor {
public:
    zorDocumentIndex* getIndex() override { return nullptr; }
    void writeDocInfo(const char* outputFileName) override;
    void writeObjectIndex(const char* name, ObjectType type, zorLinkedList<zorAttributeElement>* attributes,
                          const char* pageFileName) override;
    void writeDocCloseInfo() override;
    void writeAttrs(zorLinkedList<zorAttributeElement>* attributes) override;

    // The five markup characters as entities, every other byte unchanged.
    static std::string escape(const char* text);
    // A UTF-8 text as the file holds it: Latin-1 letters escaped as by
    // escape, the others as character references.
    static std::string escapeLetters(const char* utf8);

protected:
    void writeHeadStart();
    void writeGroupEntry(const char* name, zorLinkedList<zorAttributeElement>* attributes);
};

// XML for single-page output: PageIndex names its page file and size.
class zorSPXMLIndexImplementor : public zorXMLIndexImplementor {
public:
    void writeDocInfo(const char* outputFileName) override;
    void writeObjectIndex(const char* name, ObjectType type, zorLinkedList<zorAttributeElement>* attributes,
                          const char* pageFileName) override;
};

#endif
