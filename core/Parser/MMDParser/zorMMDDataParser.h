// zorMMDDataParser: the mixed-mode data parser. Its records are print lines,
// each starting with a carriage-control byte, or MO:DCA structured fields
// carried one per record (0x5A, length, X'D3', id). The fields steer the
// layout: IDM selects the data map that places the following lines, IMM the
// medium map of the following pages, IPO and IPS include overlays and page
// segments, NOP carries comments for the script. Print lines go to the
// formatter of the carriage-control kind, which places them by the line
// descriptors of the active data map of the page definition.
//
// The kinds (ASA, machine code, Siemens machine code) fill the
// carriage-control table and decide where pages end; the registry builds
// the kind by the spool file type's carriage-control type.
#ifndef ZORMMDDATAPARSER_H
#define ZORMMDDATAPARSER_H

#include "zorDataParser.h"
#include "zorLinkedList.h"

class zorMMDFormatter;
class zorMMDPage;
class zorRes;
class zorResPageDef;
class zorStructuredField;

namespace zor {
namespace afp {
class CCPRepeatingGroup;
class DataMap;
class LineDescriptor;
}
}

class zorMMDDataParser : public zorDataParser {
public:
    // Results of readNextObject.
    enum { OBJECT_NONE = -1, OBJECT_LINE = 1, OBJECT_FIELD = 2 };

    zorMMDDataParser();
    ~zorMMDDataParser() override;

    int getType() override;
    // Each input takes the page definition in force when it starts.
    zorDocument* parseFirst(zorVelmora* kernel) override;
    // The mixed-mode kinds decide page breaks through the page definition;
    // until a kind says otherwise no record opens a page.
    bool isNewPage(_zorDataLine*) override { return false; }
    void initCarriageControlValueArray() override { clearCarriageControlValues(); }
    void parseDocument() override;
    zorMMDPage* parseMMDPage();

    // How a skip or space from the LND ends the page: 0 not at all, 1 the
    // record opens the next page, 2 it stays on this one (-1 without a line
    // or LND). The kinds decide.
    virtual int isEndPage(_zorDataLine* line, zor::afp::LineDescriptor* lnd);
    // 0 ASA, 1 machine code; nothing reads it.
    virtual int getCarriageControlType() { return 0; }
    // A new formatter of the kind.
    virtual zorMMDFormatter* createFormatter();

    // The next record: OBJECT_LINE with *line (null when none could be
    // read), OBJECT_FIELD with *field (null when the record does not hold a
    // valid whole field), OBJECT_NONE without out-pointers or input.
    int readNextObject(_zorDataLine** line, zorStructuredField** field);
    zorStructuredField* readStructuredField(_zorDataLine* line);
    void addLineToPage(_zorDataLine* line, zorMMDPage* page);
    using zorDataParser::addLineToPage;

    // 1 for a field that may end the page (IDM, IMM), 0 for the others, -1
    // for none.
    int processStructuredFields(zorStructuredField* field, zorMMDPage* page);
    int processInvokeDataMap(zorStructuredField* field, zorMMDPage* page);
    int processInvokeMediumMap(zorStructuredField* field, zorMMDPage* page);
    int processIncludePageOverlay(zorStructuredField* field, zorMMDPage* page);
    int processIncludePageSegment(zorStructuredField* field, zorMMDPage* page);
    int processNoOperation(zorStructuredField* field, zorMMDPage* page);
    void unknownSFIId(zorStructuredField* field);

    void setPageSizeAndResolution(zorMMDPage* page, zor::afp::DataMap* dataMap);
    // Where the page's size came from, as the warning of texts outside it
    // says.
    std::string pageSizeSource(zorMMDPage* page) const;

    // Conditional processing. processCCP runs the chain of conditional
    // processing LNDs that starts at the descriptor's next one and gives 1
    // with the group of the first condition that holds, 0 when none holds,
    // -1 without descriptor or data map or for a missing LND, -2 when the
    // line gives no text to compare, -3 for a missing CCP.
    int processCCP(_zorDataLine* line, zor::afp::LineDescriptor* descriptor, zor::afp::CCPRepeatingGroup*& group);
    // The field the descriptor selects, as a new[] buffer the caller frees
    // (a zero byte after it); null and 0 when there is none.
    void extractText(zor::afp::DataMap* dataMap, zor::afp::LineDescriptor* descriptor, _zorDataLine* line,
                     unsigned char** text, int* length);
    // Carries out the group's medium map and data map actions when its
    // timing falls in this pass (before or after the line is placed): -1
    // without a group, else 0.
    int doCCPAction(zor::afp::CCPRepeatingGroup* group, bool afterLine, zorMMDPage* page);
    // The legend of the conditional processing trace is still to be logged
    // on this page.
    void setLogCCPShortFormDetails(bool b) { shortForm = b; }
    bool isLogCCPShortFormDetails() const { return shortForm; }

    // The medium map in force for the page being read (not owned); the
    // text reader takes its text suppressions from it.
    void setActiveMediumMap(zorRes* map) { activeMediumMap = map; }
    zorRes* getActiveMediumMap() const { return activeMediumMap; }
    zor::afp::DataMap* getActiveDataMap() const { return activeDataMap; }
    zorMMDFormatter* getFormatter() const { return formatter; }
    const char* getMediumMapName() const { return mediumMapName; }

protected:
    void discardHeldPages() override;

private:
    // Deletes the carried pages with the list.
    void dropCarriedPages();
    int includeResource(zorStructuredField* field, zorMMDPage* page, bool overlay);
    // The first 8 data bytes as a name, translated and stripped; "" when
    // the field has fewer.
    static void fieldName(zorStructuredField* field, char name[9]);
    void logStructuredField(const char* abbreviation, const char* name, const char* text, zorStructuredField* field);
    void logData(const unsigned char* data, unsigned long length);
    zorMMDPage* newPage();
    // Without a page definition: reads the structured fields ahead of the
    // first print line that carry resources, a page definition or a form
    // definition, so that the data's own page definition lays it out.
    void readLeadingResources();
    int addPageList(zorLinkedList<zorPage>* list);
    int addSFPageList(zorLinkedList<zorPage>* list);
    void bindPage(zorPage* page);
    void addToDocument(zorPage* page);
    // Conditional processing of a print line whose descriptor asks for it,
    // and the action due before the line.
    void conditionBeforeLine(_zorDataLine* line, zor::afp::LineDescriptor* lnd, zorMMDPage* page);
    // The action due after a line, of the group found last on the page.
    void conditionAfterLine(zorMMDPage* page);
    // The LND the formatter places the next line at, in the active data map.
    zor::afp::LineDescriptor* nextDescriptor() const;
    // The compared text in the code of the comparison strings.
    void comparable(unsigned char* text, int length) const;

    zorResPageDef* pageDef;       // not owned
    zorMMDFormatter* formatter;   // owned
    zor::afp::DataMap* activeDataMap; // not owned
    zorRes* activeMediumMap;      // not owned
    zor::afp::DataMap* pendingDataMap; // target of a conditional action; not owned
    zorRes* pendingMediumMap;          // target of a conditional action; not owned
    bool shortForm;
    // The conditional processing result and group found last on the page.
    int ccpResult;
    zor::afp::CCPRepeatingGroup* ccpGroup; // not owned
    char mediumMapName[9];
    zorStructuredField* ownField; // used when the stream has no field record
    zorLinkedList<zorPage>* carriedPages; // pages that open the next document
    // A composed page (BPG ... EPG) among the records, read whole: it ends
    // the line-data page before it and is delivered after it.
    int readComposedPage(zorStructuredField* bpg);
    // A text data field among the records: its text on the page.
    int readPresentationText(zorStructuredField* ptx, zorMMDPage* page);
    // Adds the composed page to the document (counted: as a page of its
    // own); true when the script ended the document with it.
    bool deliverComposedPage(bool counted);
    zorPage* composedPage; // owned until delivered
    unsigned char pageSubPageId;
    long fieldOffset;             // input offset of the record being read
};

#endif
