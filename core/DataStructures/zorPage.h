// zorPage: a page of a document: its ids, scope, name, rotation, medium and
// medium map, NOP records, bookmarks, content blocks and output. Every page
// class derives from zorPage first and from its content container second
// (zorMedia or zorPtocaMedia); convert between the two with C++ casts.
#ifndef ZORPAGE_H
#define ZORPAGE_H

#include <cstdint>

#include "zorCommentList.h"
#include "zorLinkedList.h"
#include "zorModelRecords.h"

class zorAttributeElement;
class zorNOP;
class zorPagePageGroupIndex;
class zorPDFBookMark;
class zorContentBlock;
class zorGraphicObject;
class zorRes;
class zorMedia;
class zorMediumModifications;
class zorVisitor;

class zorPage {
public:
    enum Type { PAGE_AFP = 1, PAGE_TIFF = 3, PAGE_IPS = 11 };
    // 1: made by the script in phase initialize (kept by the resource
    // pool); 2: every other page.
    enum Scope { SCOPE_GLOBAL = 1, SCOPE_DOCUMENT = 2 };

    explicit zorPage(int type = PAGE_IPS);
    virtual ~zorPage();
    zorPage(const zorPage&) = delete;
    zorPage& operator=(const zorPage&) = delete;

    virtual int getType() { return type; }
    void setType(int t) { type = t; }

    // ---- Identity -------------------------------------------------------
    // Texts: copies; null clears.
    void setName(const char* n);
    char* getName() const { return name; }
    void setPageGroupName(const char* n);
    char* getPageGroupName() const { return pageGroupName; }
    void setId(long i) { id = i; }
    long getId() const { return id; }
    void setParseId(unsigned int i) { parseId = i; }
    unsigned int getParseId() const { return parseId; }
    void setScope(int s) { scope = s; }
    int getScope() const { return scope; }

    // ---- Output ---------------------------------------------------------
    void setOutputFilename(const char* n);
    char* getOutputFilename() const { return outputFilename; }
    void setSimpleFilename(const char* n);
    char* getSimpleFilename() const { return simpleFilename; }
    void setOutputFileSize(uint64_t s) { outputFileSize = s; }
    uint64_t getOutputFileSize() const { return outputFileSize; }
    // Taken over (new[]); the previous buffer is freed.
    void setOutputBuffer(unsigned char* buffer, int64_t length);
    unsigned char* getOutputBuffer() const { return outputBuffer; }
    int64_t getOutputBufferLength() const { return outputBufferLength; }
    void setWritten(bool b) { written = b; }
    bool isWritten() const { return written; }

    // ---- Rotation and medium --------------------------------------------
    // 90, 180 and 270 are kept; any other value becomes 0. -1 until set.
    void setRotation(int r);
    int getRotation() const { return rotation; }
    void setRotationFromSF(int r);
    int getRotationFromSF() const { return rotationFromSF; }
    // The page's rotation when valid, else the configured one when valid, else 0.
    int getRotation2() const;
    // Only RGB (1) and CMYK (2) are taken: 0; any other space: -1.
    int setBackgroundColor(unsigned char space, uint32_t value);
    unsigned char getBackgroundColorSpace() const { return bgColorSpace; }
    uint32_t getBackgroundColor() const { return bgColor; }
    // At most 8 characters are kept; null leaves the name empty.
    void setActiveMediumMapName(const char* n);
    const char* getActiveMediumMapName() const { return activeMediumMapName[0] != '\0' ? activeMediumMapName : nullptr; }
    void setThreshold(bool b) { threshold = b; }
    bool getThreshold() const { return threshold; }
    void setConstantBack(bool b) { constantBack = b; }
    bool isConstantBack() const { return constantBack; }
    void setMediumMapInvoked(bool b) { mediumMapInvoked = b; }
    bool isMediumMapInvoked() const { return mediumMapInvoked; }
    // Not owned (the resource pool's).
    void setAppliedMediumMap(zorRes* m) { appliedMediumMap = m; }
    zorRes* getAppliedMediumMap() const { return appliedMediumMap; }
    void setAppliedMedMod(zorMediumModifications* m) { appliedMedMod = m; }
    zorMediumModifications* getAppliedMedMod() const { return appliedMedMod; }
    void setMediumWidth(float w) { mediumWidth = w; }
    float getMediumWidth() const { return mediumWidth; }
    void setMediumHeight(float h) { mediumHeight = h; }
    float getMediumHeight() const { return mediumHeight; }
    void setPageOffset(int64_t o) { pageOffset = o; }
    int64_t getPageOffset() const { return pageOffset; }
    void setPageGroupOffset(int64_t o) { pageGroupOffset = o; }
    int64_t getPageGroupOffset() const { return pageGroupOffset; }

    // ---- NOPs -----------------------------------------------------------
    // Takes the list over; the old one is deleted.
    void setBeforePageNopList(zorLinkedList<zorNOP>* list);
    zorLinkedList<zorNOP>* getBeforePageNopList() const { return beforeNops; }
    zorLinkedList<zorNOP>* getNOPList() const { return nops; }
    // Appends to the page's own NOPs (parent kind 2). -1 for null, else 0.
    int addNOP(zorNOP* nop);
    // The NOPs before the page, then the page's own.
    zorNOP* getFirstNOP();
    zorNOP* getNextNOP();
    // Removes node (after prev) from the page's own NOPs; a walk standing on
    // it steps back, so the next call gives the NOP that followed.
    void removeNOP(zorNode<zorNOP>* prev, zorNode<zorNOP>* node);

    // ---- Comments (owned; parent kind 2) ----------------------------------
    // 0, or -1 for a null comment.
    int addComment(de::tovi::ips::metainfo::Comment* comment);
    de::tovi::ips::metainfo::Comment* getFirstComment() { return comments.getFirst(); }
    // Without a current comment the walk starts from the first.
    de::tovi::ips::metainfo::Comment* getNextComment() { return comments.getNext(); }
    // Deletes the node's comment; a walk standing on it steps back.
    void removeComment(zorCommentList::Node* node) { comments.remove(node); }
    de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Comment>* getCommentList() const { return comments.getList(); }

    // ---- Bookmarks ------------------------------------------------------
    // The top-level entry of that name (case counts), made when missing,
    // and a child for the value unless it repeats the last child. 0.
    int addBookmark(const char* name, const char* value);
    zorLinkedList<zorPDFBookMark>* getBookmarkList() const { return bookmarks; }
    // Forgets the list (the caller took it over).
    void setBookmarkListToNULL() { bookmarks = nullptr; }

    // ---- Content blocks and custom lists -----------------------------------
    // Owned; records the block's objects in the tag map. -1 for null, else 0.
    int addContentBlock(zorContentBlock* block);
    zorLinkedList<zorContentBlock>* getContentBlockList() const { return contentBlocks; }
    TaggedObjectMap& getTaggedObjectMap() { return taggedObjects; }
    // Objects of the page's own user texts (owned; the old list is deleted).
    void setCustomObjectsList(zorLinkedList<zorGraphicObject>* list);
    zorLinkedList<zorGraphicObject>* getCustomObjectsList() const { return customObjects; }
    // Objects shared by many pages (not owned).
    void setCustomMediaObjectsList(zorLinkedList<zorGraphicObject>* list) { customMediaObjects = list; }
    zorLinkedList<zorGraphicObject>* getCustomMediaObjectsList() const { return customMediaObjects; }
    // Blocks the raster engine drew (owned; the old list is deleted).
    void setRasterBlocks(zorLinkedList<_RBBox>* list);
    zorLinkedList<_RBBox>* getRasterBlocks() const { return rasterBlocks; }

    // ---- Writing --------------------------------------------------------
    // Writes the page through the visitor and marks it written. A page the
    // visitor is not ready for (isInitialized false) is left unwritten,
    // without initializePage or finalizePage.
    virtual void write(zorVisitor* visitor);

    // ---- Index entries (owned) ---------------------------------------------
    // Keeps an entry that has attributes; deletes one without. -1 for null,
    // else 0.
    int addIndex(zorPagePageGroupIndex* entry);
    // Adds the attribute to the page's first page entry, made under the
    // page's name when missing. -1 for null, else 0.
    int addIndex(zorAttributeElement* attribute);
    int addIndex(const char* name, const char* value);
    // Takes the list over; the old one is deleted.
    void setIndexList(zorLinkedList<zorPagePageGroupIndex>* list);
    zorLinkedList<zorPagePageGroupIndex>* getIndexList() const { return indexList; }
    zorPagePageGroupIndex* getFirstIndex();
    zorPagePageGroupIndex* getNextIndex();
    // The attributes of the page's index entries, entry after entry. Next
    // before a first call, or after the end, starts again from the first.
    // The walk counts positions, so an attribute removed meanwhile costs no
    // dangling cursor.
    zorAttributeElement* getFirstIndexAttribute();
    zorAttributeElement* getNextIndexAttribute();

protected:
    // The frame every page kind keeps: the NOPs before the page, the page
    // start and its own NOPs, watermark and origin, the scripts' includes,
    // the objects below, the medium overlays, the includes under the medium
    // offset, the objects, the objects above, the custom lists, the content
    // blocks and the page end, with a font reset wherever a run of objects
    // may have selected one. content may be null.
    void writeFrame(zorVisitor* visitor, zorMedia* content);
    // A copy of another page's fields for a page that shares its lists:
    // texts are copied, lists are left to the original.
    void copyFieldsFrom(const zorPage& other);

private:
    int type;
    char* name;
    char* pageGroupName;
    long id;
    unsigned int parseId;
    int scope;
    char* outputFilename;
    char* simpleFilename;
    uint64_t outputFileSize;
    unsigned char* outputBuffer;
    int64_t outputBufferLength;
    bool written;
    int rotation;
    int rotationFromSF;
    unsigned char bgColorSpace;
    uint32_t bgColor;
    char activeMediumMapName[9];
    bool threshold;
    bool constantBack;
    bool mediumMapInvoked;
    zorRes* appliedMediumMap;
    zorMediumModifications* appliedMedMod;
    float mediumWidth;
    float mediumHeight;
    int64_t pageOffset;
    int64_t pageGroupOffset;

    zorLinkedList<zorNOP>* beforeNops;
    zorLinkedList<zorNOP>* nops;
    // The NOP walk: idle, in the before-page list, or in the page's own list
    // (where a null cursor stands before the first NOP).
    enum NopWalk { NOP_IDLE, NOP_BEFORE, NOP_OWN };
    zorNode<zorNOP>* nopCursor;
    NopWalk nopWalk;
    zorCommentList comments;
    zorLinkedList<zorPDFBookMark>* bookmarks;
    zorLinkedList<zorContentBlock>* contentBlocks;
    TaggedObjectMap taggedObjects;
    zorLinkedList<zorGraphicObject>* customObjects;
    zorLinkedList<zorGraphicObject>* customMediaObjects;
    zorLinkedList<_RBBox>* rasterBlocks;
    zorLinkedList<zorPagePageGroupIndex>* indexList;
    zorNode<zorPagePageGroupIndex>* indexCursor;
    int indexAttributeWalk = 0; // attributes the walk has given
};

// Shared by documents and pages: the top-level entry of that name (case
// counts) in the list (made on first use, owning), made when missing, and a
// child for the value unless the last child has that title (case ignored)
// for the page. The entry, or null for a null name.
zorPDFBookMark* zorAddBookmark(zorLinkedList<zorPDFBookMark>*& list, const char* name,
                               const char* value, int page);

#endif
