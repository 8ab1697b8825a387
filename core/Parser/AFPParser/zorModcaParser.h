// zorModcaParser: the MO:DCA document parser. The kernel pulls the documents
// of an AFP print file from it one at a time (parseFirst, then parseNext
// until null) and reads its status after every pull. It finds the start of
// each document (BDT, or the first page group, page or overlay of a file
// without one), reads page groups, pages, medium map invocations, Tag
// Logical Elements and document indexes, turns the end of the input and
// the user's limits into statuses, and checks at the end that the last
// structure begun was ended.
#ifndef ZORMODCAPARSER_H
#define ZORMODCAPARSER_H

#include "zorAFPParser.h"
#include "zorDocumentParser.h"

class zorPageParser;
class zorPage;
class zorPtocaPage;
class zorRes;
class zorString;
class zorPagePageGroupIndex;

class zorModcaParser : public zorAFPParser, public zorDocumentParser {
public:
    // Begin and end fields last seen.
    enum : unsigned char {
        FOUND_BDT = 0x01,
        FOUND_EDT = 0x02,
        FOUND_BNG = 0x04,
        FOUND_ENG = 0x08,
        FOUND_BPG = 0x10,
        FOUND_EPG = 0x20,
        FOUND_BMO = 0x40,
        FOUND_EMO = 0x80
    };

    zorModcaParser();
    ~zorModcaParser() override;

    int getLevelToShift() override { return (int)level; }
    int getType() override;
    // A NOP at document level: an alias entry (ZORNOP on and "ZOR,M" in its
    // text) or a record of the global NOP list.
    void noOperation(_NoOperationData** out) override;
    zorDocument* parseFirst(zorVelmora* kernel) override;
    zorDocument* parseNext(zorVelmora* kernel) override;
    void* open() override;

    void initialize();
    void processNoOperationData(_NoOperationData* record);

    uint16_t getGCSGID() const { return gcsgid; }
    void setGCSGID(uint16_t v) { gcsgid = v; }
    uint16_t getCPGID() const { return cpgid; }
    void setCPGID(uint16_t v) { cpgid = v; }
    uint16_t getCCSID() const { return ccsid; }
    void setCCSID(uint16_t v) { ccsid = v; }
    void setFormDefParsed(bool on) { formDefParsed = on; }
    bool isFormDefParsed() const { return formDefParsed; }
    void setAFPDocumentIndexExist(bool on) { documentIndexExists = on; }
    bool doesAFPDocumentIndexExist() const { return documentIndexExists; }
    void setCurrentDocOffset(long o) { currentDocOffset = o; }
    long getCurrentDocOffset() const { return currentDocOffset; }
    long getCurrentPageGroupOffset() const { return currentPageGroupOffset; }
    const char* getCurrentPageGroupName() const;
    void setSFIFound(unsigned char bits) { sfiFound |= bits; }
    void resetSFIFound(unsigned char bits) { sfiFound &= (unsigned char)~bits; }
    bool isSFIFound(unsigned char bits) const { return (sfiFound & bits) != 0; }
    // The error code of the structure left open at the end of the input, 0
    // when all is closed.
    int checkSpoolBegEndSFI();

    // Medium maps: the name is kept even when the resource pool has no map
    // of that name (the previous map stays active).
    void activateMediumMap(const char* name);
    void setActiveMediumMap(zorRes* map);
    zorRes* getActiveMediumMap() const { return activeMediumMap; }
    void setActiveMedMapName(const char* name);
    const char* getActiveMedMapName() const;
    // The first medium map of the run's own form definition (the kernel's,
    // read before the first document): it is the active map when the input
    // begins.
    void setRunMediumMap(zorRes* map) { runMediumMap = map; }
    zorRes* getRunMediumMap() const { return runMediumMap; }

    // Attach entries of an external document index: the page's by byte
    // offset, else by its name; the page group's likewise.
    bool checkPageIndexed(zorPtocaPage* page);
    bool checkPageGroupIndexed();

private:
    void parse();
    zorStructuredField* parseTillBDT();
    // The end of a print file: the inline resources it alone used go.
    void endPrintFile();
    void parseOneDoc(zorStructuredField* first);
    void beginDocument();
    void endDocument();
    void pageGroup();
    void beginPageGroup();
    void endPageGroup();
    zorLinkedList<zorPage>* pageParser();
    zorLinkedList<zorPage>* overlayParser();
    zorLinkedList<zorPage>* getQualifiedPages(zorPtocaPage* page);
    // The medium size of each page of the list, from the medium map or the
    // form definition scaled to the page's resolution.
    void sizePages(zorLinkedList<zorPage>* list, float resolution);
    // Index attributes of a check-out document, from its stream's state.
    void addCheckoutIndex();
    int addPageList(zorLinkedList<zorPage>* list);
    void invokeMediumMap();
    void processTagLogicalElement();
    void docUnknownId(int id);
    void documentIndex();
    // Page-wise hand-over: a pull returns after every page.
    bool pageWise() const;
    // "Parsing Page %ld" and the like; false when the page is skipped.
    bool countPage(const char* what);
    void readTo(unsigned int endId);
    void devTrace(const char* edge, const char* routine);

    // Documents cut by page group (indexed) or by the script's answer per
    // page (script-split).
    zorDocument* parseIndexedDocument(zorStructuredField* first);
    zorDocument* parseSFDocument(zorStructuredField* first);
    bool processIndexedPageGroup();
    bool processIndexedPage();
    bool processIndexedOverlay();
    int addIndexedPageList(zorLinkedList<zorPage>* list);
    int addSFPageList(zorLinkedList<zorPage>* list);
    void skipDocument(zorStructuredField* first);
    void skipPageGroup();
    void skipPage();
    void skipOverlay();
    // The script's document call, once per document.
    void initializeScriptDocument();
    // Moves the index entry named like the document (a page group entry)
    // from the store to the page.
    void attachDocumentEntry(zorPage* page);
    // Drops the pages held back for the next document.
    void deletePendingPages();
    bool scriptLoop() const;

    bool moreDocuments;
    bool inPageGroup;
    bool formDefParsed;
    bool edtInPageGroup;
    uint16_t gcsgid, cpgid, ccsid;
    bool documentIndexExists;
    unsigned char sfiFound;
    int currentFieldId;
    int documentCount;
    // A document began since the last resource group at print file level:
    // the next such group begins the next print file.
    bool documentSinceResourceGroup = false;
    int pageGroupDepth;
    int pageGroupNesting;
    long currentDocOffset;
    long currentPageGroupOffset;
    zorDocument* currentDocument;
    zorPageParser* pageReader; // the registry's
    zorString* activeMedMapName;
    zorRes* activeMediumMap; // not owned
    zorRes* runMediumMap;    // not owned, the resource pool's
    zorString* currentPageGroupName;
    zorPagePageGroupIndex* currentIndexEntry; // not owned
    bool checkOutInput;
    zorLinkedList<zorPage>* pendingPages; // owned, pages included
};

#endif
