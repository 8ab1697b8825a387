// zorDocument: a document of the input: its names and ids, its pages by page
// id, its NOP records, bookmarks, properties and attachments. Parsers fill
// it; outputs walk it in page-id order.
#ifndef ZORDOCUMENT_H
#define ZORDOCUMENT_H

#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "zorCommentList.h"
#include "zorLinkedList.h"

class zorAttributeElement;
class zorPage;
class zorUserData;
class zorPagePageGroupIndex;
class zorNOP;
class zorPDFBookMark;
class zorImgProcessor;
class zorVisitor;
struct _conf_pdfout_attachment_list;

// A page as the document recorded it.
struct zorPageInfo {
    zorPage* page; // not owned (the page list or the resource pool owns it)
    long id;
    char* name;    // owned copy

    zorPageInfo(zorPage* p, long i, const char* n);
    // Not virtual: owning lists run it and release the storage.
    ~zorPageInfo();
    zorPageInfo(const zorPageInfo&) = delete;
    zorPageInfo& operator=(const zorPageInfo&) = delete;
};

class zorDocument {
public:
    enum DocType { DOC_AFP = 1, DOC_PAGEWISE = 2, DOC_TIFF = 3 };
    // Slots of the information properties.
    enum InfoProperty {
        PROP_TITLE = 0,
        PROP_AUTHOR,
        PROP_SUBJECT,
        PROP_KEYWORDS,
        PROP_CREATOR,
        PROP_PRODUCER,
        PROP_CREATIONDATE,
        PROP_MODDATE,
        PROP_TRAPPED,
        PROP_DOCUMENTVERSION,
        PROP_PAGECOUNT,
        PROP_TAGGED,
        PROP_ENCRYPTED,
        PROP_OPTIMIZED,
        PROP_COUNT
    };

    zorDocument();
    zorDocument(const char* name, unsigned char type);
    // Not virtual: nothing derives from a document.
    ~zorDocument();
    zorDocument(const zorDocument&) = delete;
    zorDocument& operator=(const zorDocument&) = delete;

    // ---- Names and ids --------------------------------------------------
    // Copy; null leaves none and prints "Error! NULL Document Name!".
    void setDocName(const char* name);
    char* getDocName() const { return name; }
    void setDocType(unsigned char t) { type = t; }
    unsigned char getDocType() const { return type; }
    void setId(uint32_t i) { id = i; }
    uint32_t getId() const { return id; }
    // Texts: copies; null leaves none.
    void setInputFilename(const char* n);
    char* getInputFilename() const { return inputFilename; }
    void setOutputFilename(const char* n);
    char* getOutputFilename() const { return outputFilename; }
    void setSimpleFilename(const char* n);
    char* getSimpleFilename() const { return simpleFilename; }
    void setSimpleResourceGroupName(const char* n);
    char* getSimpleResourceGroupName() const { return simpleResourceGroupName; }
    void setGCSGID(unsigned short v) { gcsgid = v; }
    unsigned short getGCSGID() const { return gcsgid; }
    void setCPGID(unsigned short v) { cpgid = v; }
    unsigned short getCPGID() const { return cpgid; }
    void setCCSID(unsigned short v) { ccsid = v; }
    unsigned short getCCSID() const { return ccsid; }
    void setInitialize(bool b) { initialized = b; }
    bool isInitialized() const { return initialized; }
    // The process id text.
    const char* getPID() const;

    // ---- Output ---------------------------------------------------------
    // The kernel's buffer (not owned).
    void setOutputBuffer(unsigned char* b, int64_t length) { outputBuffer = b; outputBufferLength = b != nullptr ? length : 0; }
    void setOutputBufferLength(int64_t length) { outputBufferLength = length; }
    unsigned char* getOutputBuffer() const { return outputBuffer; }
    int64_t getOutputBufferLength() const { return outputBufferLength; }
    void setOutputFileSize(uint64_t s) { outputFileSize = s; }
    uint64_t getOutputFileSize() const { return outputFileSize; }
    // Not owned.
    void setImgProcessor(zorImgProcessor* p) { imgProcessor = p; }
    zorImgProcessor* getImgProcessor() const { return imgProcessor; }

    // ---- Properties -----------------------------------------------------
    // Stores a copy in slot kind (0-13); other kinds are ignored.
    void addProperty(int kind, const char* value);
    // By key, case ignored ("title" ... "optimized"); null for an unknown key or empty slot.
    const char* getProperty(const char* key) const;
    const char* getProperty(int kind) const;
    void setMetaDataStream(const char* text);
    char* getMetaDataStream() const { return metaDataStream; }
    // The smallest font width and height of the pages (9999 before any font).
    int getDocumentMFWidth() const { return minFontWidth; }
    int getDocumentMFHeight() const { return minFontHeight; }

    // ---- Pages ----------------------------------------------------------
    // Takes the page under an id (0: the next free one). Refuses a used id
    // or a scope other than 1 and 2 with a warning; a refused page stays
    // the caller's. Scope 1 pages are recorded but not listed or counted.
    // True when the document took the page.
    bool addPage(zorPage* page, unsigned int id);
    // The listed pages and the written pages the document let go of.
    int getPageCount() const { return (pages != nullptr ? pages->getCount() : 0) + releasedPages; }
    zorLinkedList<zorPage>* getPageList() const { return pages; }
    zorLinkedList<zorPageInfo>* getPageInfoList() const { return pageInfos; }
    void deleteAllPages();
    // Deletes a listed page that has been written: the document only counts
    // it from now on, and its id is never given again. False (the page
    // stays) for a page not written or not listed here.
    bool releaseWrittenPage(zorPage* page);
    // True when the document's pages are written as they are read, so that
    // its page count grows while it is written (a writer cannot size the
    // document by it when it starts).
    void setPagesWrittenAsRead(bool b) { pagesWrittenAsRead = b; }
    bool arePagesWrittenAsRead() const { return pagesWrittenAsRead; }
    // byId: the page recorded under id n; otherwise the n-th listed page
    // (from 0). Null when there is none.
    zorPage* getPage(long n, bool byId = false) const;
    long getHighestPageId() const { return highestId; }
    bool isPageIdUsed(long pageId) const;
    // The page table (one slot per id from 1 to the highest): the walks
    // below need it; writing the document builds it.
    void buildPageTable();
    // Null until the table is built; next is also null at a gap in the ids
    // and after the highest id.
    zorPage* getFirstPage();
    zorPage* getNextPage();

    void setSpoolFromPageId(long v) { spoolFrom = v; }
    long getSpoolFromPageId() const { return spoolFrom; }
    void setSpoolToPageId(long v) { spoolTo = v; }
    long getSpoolToPageId() const { return spoolTo; }
    int getCurrentPageNr() const { return currentPageNo; }
    void incrementCurrentPageNr() { ++currentPageNo; }
    void resetCurrentPageNr() { currentPageNo = 0; }
    // Running page number of the run.
    static int iCurPageNo;

    // ---- Writing --------------------------------------------------------
    // Builds the page table, gives the visitor the page count, then writes
    // each unwritten page in id order up to the highest id, passing over
    // gaps; the document's NOPs go before page 1 as comments. Nothing for a
    // document without pages.
    void write(zorVisitor* visitor);
    // Binds the page's content when it is not bound yet, writes the page
    // and so marks it written.
    void writePage(zorVisitor* visitor, zorPage* page);
    void writeIndex(zorVisitor* visitor);
    void writeAttachments(zorVisitor* visitor);

    // ---- Comments (owned; parent kind 1) ----------------------------------
    // -1 for null, else 0.
    int addComment(de::tovi::ips::metainfo::Comment* comment);
    de::tovi::ips::metainfo::Comment* getFirstComment() { return comments.getFirst(); }
    // Without a current comment the walk starts from the first.
    de::tovi::ips::metainfo::Comment* getNextComment() { return comments.getNext(); }
    // Deletes the node's comment; a walk standing on it steps back.
    void removeComment(zorCommentList::Node* node) { comments.remove(node); }
    de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Comment>* getCommentList() const { return comments.getList(); }

    // ---- Meta-information tags (the list belongs to the resource pool) ----
    void addTag(de::tovi::ips::metainfo::Tag* tag);
    // Null without tags; next without a current tag starts from the first.
    de::tovi::ips::metainfo::Tag* getFirstTag();
    de::tovi::ips::metainfo::Tag* getNextTag();
    // Deletes the tag the last first or next call gave.
    void removeTag() { zorRemoveTag(tags, tagCursor); }
    // Deletes that tag when it is one of the list's; a walk standing on it
    // steps back.
    void removeTag(de::tovi::ips::metainfo::Tag* tag);
    // Refers to the list (neither deleted nor kept when replaced).
    void setMetainfoTagList(zorTagList* list) { tags = list; tagCursor = nullptr; }
    zorTagList* getMetainfoTagList() const { return tags; }

    // ---- Index -------------------------------------------------------------
    // Adds the attribute to the global AFP index's document entry named like
    // this document (made and appended when missing). -1 for null, for a
    // document without name, or when the run has no AFP index.
    int addIndex(zorAttributeElement* attribute);
    int addIndex(const char* name, const char* value);
    // The document-level entries: the AFP index's document index list.
    zorLinkedList<zorPagePageGroupIndex>* getIndexList() const;
    zorPagePageGroupIndex* getFirstIndex();
    zorPagePageGroupIndex* getNextIndex();
    // The entry the last first or next call gave, or null.
    zorPagePageGroupIndex* getCurrentIndex() const;

    // ---- User data (owned) --------------------------------------------------
    // -1 for null, else 1.
    int addUserData(zorUserData* item);
    zorUserData* getFirstUserData();
    zorUserData* getNextUserData();
    // The first item of that identifier (case ignored), or null.
    zorUserData* getUserData(const char* id) const;
    zorLinkedList<zorUserData>* getUserDataList() const { return userData; }

    // ---- Lists handed to the caller's document writer -------------------
    // The document's index attributes, then each page's in page order, as a
    // malloc'd name/value list pointing into the attributes; the user data
    // items in order as a malloc'd (identifier, data, length) list pointing
    // into the items. Null when there is none. The caller frees the nodes
    // (freeCList), never what they point to.
    struct _vmr_AttributeKeyValue* createCIndexList() const;
    struct _vmr_UserDataElement* createCUserDataList() const;
    template <typename Node> static void freeCList(Node* list)
    {
        while (list != nullptr) {
            Node* next = list->next;
            free(list);
            list = next;
        }
    }

    // ---- NOPs, bookmarks, attachments ------------------------------------
    // Owned; parent kind 1. -1 for null, else 0.
    int addNOP(zorNOP* nop);
    zorLinkedList<zorNOP>* getNOPList() const { return nops; }
    void removeNOP(zorNode<zorNOP>* prev, zorNode<zorNOP>* node);
    // A top-level entry of that name (case counts) and a child for the
    // value. 0, or -1 for a null name.
    int addBookmark(const char* name, const char* value);
    zorLinkedList<zorPDFBookMark>* getBookmarkList() const { return bookmarks; }
    void setBookmarkListToNULL() { bookmarks = nullptr; }
    // Nothing for a null file name.
    void addAttachment(const char* file, const char* description, const char* relationship,
                       const char* mimeType);
    _conf_pdfout_attachment_list* getAttachmentsList() const { return attachments; }

private:
    void init();

    char* name;
    unsigned char type;
    uint32_t id;
    char* inputFilename;
    char* outputFilename;
    char* simpleFilename;
    char* simpleResourceGroupName;
    unsigned short gcsgid;
    unsigned short cpgid;
    unsigned short ccsid;
    bool initialized;
    unsigned char* outputBuffer;
    int64_t outputBufferLength;
    uint64_t outputFileSize;
    zorImgProcessor* imgProcessor;
    char* properties[PROP_COUNT];
    char* metaDataStream;
    int minFontWidth;
    int minFontHeight;

    zorLinkedList<zorPage>* pages;        // owned pages
    zorLinkedList<zorPageInfo>* pageInfos; // owned records
    // Every recorded id, and the pages listed by position.
    std::unordered_map<long, zorPage*> pagesById;
    std::vector<zorPage*> listed;
    long highestId;
    long autoId;
    int releasedPages; // written and deleted; still counted
    bool pagesWrittenAsRead = false;
    std::vector<zorPage*> pageTable;
    bool pageTableBuilt;
    long pageCursor;
    long spoolFrom;
    long spoolTo;
    int currentPageNo;

    zorCommentList comments;
    zorTagList* tags;
    zorTagNode* tagCursor;
    zorLinkedList<zorNOP>* nops;
    zorLinkedList<zorPDFBookMark>* bookmarks;
    _conf_pdfout_attachment_list* attachments;
    zorNode<zorPagePageGroupIndex>* indexCursor;
    zorLinkedList<zorUserData>* userData;
    zorNode<zorUserData>* userDataCursor;
};

#endif
