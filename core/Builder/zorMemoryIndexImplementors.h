// The index writers that write no file: the in-memory chain of name/value
// records (check-in and memory-stream runs hand it on) and the XMP RDF
// description of the index attributes (PDF/A output adds it to the
// document's metadata). Both are fed like the file writers: addIndexes per
// document, writeIndex, then getIndex for the result.
#ifndef ZORMEMORYINDEXIMPLEMENTORS_H
#define ZORMEMORYINDEXIMPLEMENTORS_H

#include <cstdint>
#include <vector>

#include "zorIndexImplementor.h"

class zorUserData;

// One record of the in-memory chain: zero-filled, texts zero-terminated and
// cut at 255 characters. Made with calloc, released with free.
struct _zorIndexList {
    char name[256];
    char value[256];
    _zorIndexList* next;
};

// The in-memory result: the chain head, not owned (the kernel releases the
// chain with releaseIndexList when it is done with the result).
class zorCListIndex : public zorDocumentIndex {
public:
    explicit zorCListIndex(_zorIndexList* head = nullptr) : head(head) {}
    int getType() override { return TYPE_CLIST; }
    _zorIndexList* getIndexList() const { return head; }
    void setIndexList(_zorIndexList* list) { head = list; }
    // Frees every record of a chain.
    static void releaseIndexList(_zorIndexList* list);

private:
    _zorIndexList* head;
};

// The RDF result: an owned copy of the description text (not terminated).
class zorRDFDescriptionIndex : public zorDocumentIndex {
public:
    int getType() override { return TYPE_RDF_DESCRIPTION; }
    const unsigned char* getData() const { return data.empty() ? nullptr : data.data(); }
    long getDataLength() const { return static_cast<long>(data.size()); }
    // Replaces the data by a copy; null or a length below 1 leaves none.
    void setData(const unsigned char* bytes, long length);

private:
    std::vector<unsigned char> data;
};

class zorCListIndexImplementor : public zorIndexImplementor {
public:
    zorCListIndexImplementor() : head(nullptr), tail(nullptr) {}
    // The chain is the result's holder's: forgotten, not freed.
    ~zorCListIndexImplementor() override {}

    // The name is not used; a record per attribute of every entry in order.
    void writeIndex(const char* outputFileName) override;
    // A new result holding the chain (the same records), or null.
    zorDocumentIndex* getIndex() override;
    void writeDocInfo(const char*) override {}
    void writeObjectIndex(const char*, ObjectType, zorLinkedList<zorAttributeElement>*, const char*) override {}
    void writeDocCloseInfo() override {}
    void writeAttrs(zorLinkedList<zorAttributeElement>* attributes) override;

    // Appends a record of name and value (absent ones empty); null when no
    // memory is left.
    _zorIndexList* buildIndex(const char* name, const char* value);
    _zorIndexList* addIndex(const char* name, const char* value) { return buildIndex(name, value); }

private:
    _zorIndexList* head;
    _zorIndexList* tail;
};

class zorRDFDescriptionIndexImplementor : public zorIndexImplementor {
public:
    // The XMP namespace of the index list, bound to the prefix vmr.
    static const char NAMESPACE_URI[];

    // Builds the description of every attribute of the gathered entries; the
    // name is not used. A libxml2 failure leaves no data.
    void writeIndex(const char* outputFileName) override;
    // A new result with a copy of the data, or null.
    zorDocumentIndex* getIndex() override;
    void writeDocInfo(const char*) override {}
    void writeObjectIndex(const char*, ObjectType, zorLinkedList<zorAttributeElement>*, const char*) override {}
    void writeDocCloseInfo() override {}
    void writeAttrs(zorLinkedList<zorAttributeElement>*) override {}

    const unsigned char* getData() const { return data.empty() ? nullptr : data.data(); }
    long getDataLength() const { return static_cast<long>(data.size()); }

private:
    std::vector<unsigned char> data;
};

// The user data items of a document as a chain of records that point at the
// items' identifiers and data (not copied).
struct _zorUserDataList {
    char* identifier;
    unsigned char* data;
    int64_t length;
    _zorUserDataList* next;
};

class zorCListUserData {
public:
    zorCListUserData() : head(nullptr), tail(nullptr) {}
    ~zorCListUserData() { cleanUp(); }
    zorCListUserData(const zorCListUserData&) = delete;
    zorCListUserData& operator=(const zorCListUserData&) = delete;

    void initInstance() { cleanUp(); }
    // Frees the records (not what they point at).
    void cleanUp();
    void add(zorUserData* item);
    // Frees the current records and takes the chain.
    void setUserDataList(_zorUserDataList* list);
    _zorUserDataList* getUserDataList() const { return head; }

private:
    _zorUserDataList* head;
    _zorUserDataList* tail;
};

#endif
