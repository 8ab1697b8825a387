// zorDataParser: base of the line-data and mixed-mode parsers. It cuts the
// input into records by the record format of the spool file type, groups
// the records into pages by the new-page decision of its carriage-control
// kind, makes every record one text object of a line-data page, and collects
// the pages into documents; with a user script, the script decides per page
// whether it is kept and where documents end.
//
// The kinds (zorASADataParser and the others in zorCarriageControlKinds.h)
// supply isNewPage and the carriage-control value table; the mixed-mode
// parser overrides the page and line reading and keeps the rest.
//
// Records keep their carriage-control byte first (and the table reference
// character second); nothing is stripped. Without a page definition line
// data has no layout of its own, so each record is given its place on a
// default page, as a printer without a page definition sets lines on the
// classic report form of 66 lines: from the left margin, the carriage
// controls moving down the page, a record below the last line opening the
// next page on its first line. A page whose records fit in 90 columns is
// A4 portrait in 10-point Courier, one line every 1/6 inch; a wider one is
// A4 landscape in Courier of 8 points (smaller still past 164 columns),
// 8.5 points a line. Its text is marked with the number of control bytes
// the outputs do not print and the size it prints at.
#ifndef ZORDATAPARSER_H
#define ZORDATAPARSER_H

#include <string>
#include <vector>

#include "zorCodePage.h"
#include "zorDataLine.h"
#include "zorDocumentParser.h"
#include "zorSpoolFileType.h"

class zorDocument;
class zorException;
class zorIni;
class zorIPSLPDPage;
class zorIPSPage;
class zorPage;
class zorTextObject;

class zorDataParser : public zorDocumentParser {
public:
    // Log mask bits of the page and line messages.
    static const uint32_t LINE_LOG_BITS = 0x10F;
    // Page media of line data: A4 at 72 units per inch.
    static const int PAGE_WIDTH = 595;
    static const int PAGE_HEIGHT = 842;
    static const int PAGE_RESOLUTION = 72;
    // The default page, in points: the left margin, the top margin above
    // the first line, the distance of two lines (6 per inch), the lines a
    // page holds and the columns that fit its width in 10-point Courier.
    static const int LAYOUT_LEFT = 36;
    static const int LAYOUT_TOP = 24;
    static const int LAYOUT_LINE_PITCH = 12;
    static const int LAYOUT_LINES = 66;
    static const int LAYOUT_COLUMNS = 90;

    zorDataParser();
    ~zorDataParser() override;

    zorDocument* parseFirst(zorVelmora* kernel) override;
    zorDocument* parseNext(zorVelmora* kernel) override;
    int getType() override;

    // True when the record opens a new page (the page is only ended when it
    // already holds a line).
    virtual bool isNewPage(_zorDataLine* line) = 0;
    // Fills the carriage-control value table of the kind.
    virtual void initCarriageControlValueArray() = 0;
    virtual zorIPSLPDPage* parsePage();
    // The next record in the one line holder, or null at the end of the
    // input (and for an RDW length of 0).
    virtual _zorDataLine* readLine();
    virtual void addLineToPage(_zorDataLine* line, zorPage* page);
    // Opens the shared input stream by the stream kind.
    void* open() override;
    virtual void parseDocument();

    // Takes the settings and opens the input; once per input.
    int initialize();
    void close();
    void createNewDocument();
    void addPageToDocument(zorPage* page);
    // The page processing value of the script: 0 next page, 2 the document
    // ends and the held page opens the next one, 4 the document ends.
    int addSFPage(zorDocument* document, zorIPSPage* page);
    // True when the page range leaves the page out (it is read all the same).
    bool skipPage(long pageNumber) const;
    zorCodePage* getCodePage() { return &codePage; }
    // The code of a command in the kind's table.
    unsigned char getCarriageControlValue(int command) const;
    const _zorCarriageControlValue* getCarriageControlValueArray() const { return ccValues; }

    void setRDW(bool b) { rdw = b; }
    bool isRDW() const { return rdw; }
    void setASCII(bool b) { ascii = b; }
    bool isASCII() const { return ascii; }
    void setRecordLength(int n) { recordLength = n; }
    int getRecordLength() const { return recordLength; }
    void setRecordFormat(zorSpoolFileType::RecordFormat f) { recordFormat = f; }
    zorSpoolFileType::RecordFormat getRecordFormat() const { return recordFormat; }
    void setTRC(bool b) { trc = b; }
    bool hasTRC() const { return trc; }
    void setCC(bool b) { cc = b; }
    bool hasCC() const { return cc; }
    // Stores a copy; null clears.
    void setCodePageName(const char* name);
    const char* getCodePageName() const;

protected:
    // Once the last document asked for is written: drops the held pages and
    // the open document, and ends the input with the info exception.
    void stopAtEndDocument();
    // Drops the pages held for the next document.
    virtual void discardHeldPages();
    // Sets the code of a command (kind constructors).
    void setCarriageControlValue(int command, unsigned char code);
    // Every entry 0.
    void clearCarriageControlValues();
    // True when the record holds at least one byte.
    static bool holdsBytes(const _zorDataLine* line);
    // The tables of the ASA, machine-code and Siemens machine-code kinds,
    // shared by line data and mixed-mode data.
    void setASACarriageControlValues();
    void setMachineCodeCarriageControlValues();
    void setSiemensCarriageControlValues();
    // ASA: a skip to channel 1 before printing opens the record's page.
    bool asaNewPage(const _zorDataLine* line);
    // The machine-code kinds: a skip to channel 1 after printing opens the
    // page of the record after it, one before printing opens the record's
    // own page.
    bool machineCodeNewPage(const _zorDataLine* line);
    // The default layout: a new page starts above its first line.
    void startLayoutPage();
    // Where a record goes on the default page, from the line printed last.
    struct Placement {
        int line = 1;         // the line it prints on
        int carry = 1;        // lines the next record moves when it says nothing
        bool printed = true;  // false: an immediate control, it only moves
        bool known = true;    // its control byte is one of the kind's
    };
    Placement placementOf(const _zorDataLine* line);
    // addLineToPage, then the record's text placed on its line (the first
    // line when the record opens the page).
    void placeRecord(_zorDataLine* line, zorPage* page, bool opensPage);
    // Sizes the page by its widest record and places every record's text.
    void finishLayoutPage(zorPage* page);
    // The numbered warning of records whose first byte was no control of
    // the kind, once at the end of the input.
    void reportUnknownControls();
    // Turns the record's bytes into the text it prints, column for column
    // (translated, control bytes blank, tabs expanded): the line's data and
    // length are replaced, the bytes as read go to asRead (with a zero byte
    // after them). True when tabs were expanded (printedAsRead then holds
    // the printed columns in the bytes as read).
    bool printRecord(_zorDataLine* line, std::vector<unsigned char>& asRead);
    static const size_t TAB_STOP = 8;
    // True when the text's bytes above X'7F' are all UTF-8 sequences, and
    // there is one at least.
    static bool isUtf8Text(const unsigned char* text, int64_t n);
    // The page text's character of the UTF-8 sequence at text; used gets
    // the bytes it took. A character the page text cannot hold gives the
    // substitute and is counted.
    // letter gets the sequence's own character (the substitute's for bytes
    // that are no sequence).
    unsigned char fromUtf8(const unsigned char* text, int64_t n, int64_t* used, unsigned char substitute, int* letter);
    // True for the names of code page 1208: "1208", "cp1208", "1208.cp",
    // "IBM-1208", "UTF-8".
    static bool isUtf8CodePage(const char* name);
    bool utf8;                // the spool file type's code page is 1208 (UTF-8)
    // The spool file type names an ASCII-based code page by number (1252,
    // 850, 437, 819): the records are ASCII, their letters above X'7F' are
    // that code page's, as codePage has them.
    bool asciiCodePage;
    // True when the loaded code page keeps ASCII where EBCDIC keeps its
    // blank and letters.
    static bool isAsciiBased(zorCodePage& page);
    // The Unicode letter of each column the last record prints: the text
    // keeps them, as the page's converted text holds Windows-1252 only.
    std::vector<int> printedLetters;
    void* utf8Converter;      // iconv from UTF-8 to the page text's code page; owned
    long unprintable;         // characters printed as the substitute
    long firstUnprintable;    // the record of the first of them
    std::vector<unsigned char> printed;       // the last record's printed columns
    std::vector<unsigned char> printedAsRead; // the same columns in the bytes as read
    std::vector<size_t> turnOrder;            // the columns of a record with right-to-left letters, as drawn
    // Bytes at the start of a record that are not printed.
    int controlBytes() const { return (cc ? 1 : 0) + (trc ? 1 : 0); }
    int layoutPosition; // line printed last on the page, 0 before the first
    int layoutCarry;    // lines the next record moves down when it says nothing
    // The kind's controls that space or skip before printing act at once
    // and print nothing (IBM machine code).
    bool immediateControls;
    struct LaidOutRecord {
        zorTextObject* text;
        int line;
        int columns; // printed columns, trailing blanks not counted
    };
    std::vector<LaidOutRecord> layoutRecords; // the current page's
    long textsOffPage = 0;     // texts set outside their page (mixed-mode data)
    long firstTextOffPage = 0; // the page of the first of them
    std::string textOffPageSize; // where that page's size came from, as W030 says it
    long recordsRead;         // records of the input read so far
    long unknownControls;     // records whose first byte was no control
    long firstUnknownControl; // the number of the first of them
    // The held record: its bytes are gone, nothing of it is placed.
    static void dropLine(_zorDataLine* line);
    // True when the page holds a line already.
    static bool hasObjects(zorPage* page);
    // Writes the page at once and frees its objects, when pages are written
    // as they come.
    void writeImmediately(zorPage* page);
    bool immediatePageWrite() const;
    // True when a COLD document is written page by page as its pages end.
    bool writesColdPagesAtOnce(zorIni* ini) const;
    // The name of the input for messages.
    const char* inputName();
    // The spool file type's name for messages.
    static const char* spoolFileTypeName();
    zorDocument* takeDocument();
    zorDocument* handleException(zorException* e, bool first);
    void devTrace(const char* text);

    bool rdw;
    int lineCounter;
    unsigned char* recordCache; // owned, record-length bytes
    int recordCacheSize;
    int recordLength;
    zorSpoolFileType::RecordFormat recordFormat;
    _zorCarriageControlValue ccValues[CC_END + 1];
    zorCodePage codePage;
    int documentCount;
    zorDocument* currentDocument; // handed to the caller when returned
    _zorDataLine* currentLine;    // the one record holder; owned
    int64_t lineCapacity;         // bytes the holder's data can take
    _zorDataLine* pendingLine;    // the holder itself, or null
    zorPage* currentPage;
    zorIPSPage* heldPage;          // opens the next document; owned
    zorException* pendingEnd;      // rethrown at the next page; owned
    // Throws the end kept for the next page, if any, handing it over.
    void throwPendingEnd();
    // Counts the next page, checks the requested range and says
    // "Parsing Page %ld" on the console and the log; false when the page
    // is skipped.
    bool beginPage();
    // Records without carriage control: a leading form feed opens a page
    // and is taken off the record; true when it did (pageFeedOnly: the
    // record was nothing else).
    bool formFeedOpensPage(_zorDataLine* line);
    static const unsigned char FORM_FEED = 0x0C; // ASCII and EBCDIC alike
    // The longest form a report's own skips set: 2 x 66 lines.
    static const int MAX_FORM_LINES = 132;
    // True when the current record, below the form's last line, belongs to
    // a longer form that the report's next skip ends (the form then grows).
    bool longerForm(const Placement& at);
    // True when the record prints a character: it is no control that acts
    // at once, and a byte after its control bytes is no blank.
    bool recordPrints(const _zorDataLine* line);
    // The kinds with carriage controls drop a last page that prints
    // nothing; the others (one page, hexadecimal id, script) one that holds
    // nothing.
    bool blankAtEnd() const { return getCarriageControlValue(CC_SKIP_BEFORE) != 0; }
    // True when the page being read holds only records that print nothing.
    bool printsNothing(zorPage* page) const;
    // True when neither the current record nor any after it up to the end
    // of the input prints (the input's position is kept).
    bool restPrintsNothing();
    bool ascii;
    bool trc;
    bool cc;
    long startPage;
    long endPage;
    bool quiet;
    bool nextLineNewPage;
    bool firstEndMessage;
    bool pageFeedOnly; // the record read last was a form feed alone
    int formLines;     // lines of the form: 66, or more when the report's skips say so
    bool skipsSeen;    // a skip (or form feed) came since the last look ahead found none
    bool reportSkips;  // the input has skipped to channel 1 (or fed a form) at all
    long inkAhead;     // where a record that prints ends, found by a look ahead; -1 none
    long keptPages;    // pages added to documents (the rest were dropped)

private:
    // The holder's data sized for n bytes and a zero byte.
    unsigned char* lineBuffer(int64_t n);
    // Returns the input to offset after a look ahead. The input's end is
    // no position to seek to (the stream takes it for a read past its
    // end), so a look ahead that read nothing leaves the input untouched.
    void returnTo(long offset);
    _zorDataLine* readFixed();
    // The next n bytes (fewer where the input ends first) as the record.
    _zorDataLine* readRecordBytes(int64_t n);
    // A record of RDW input, its segments joined when it is spanned.
    _zorDataLine* readRDW();
    // One record descriptor word and its bytes; flags gets the word's
    // segment flag (SEGMENT_...).
    _zorDataLine* readSegment(unsigned char* flags);
    enum : unsigned char { SEGMENT_WHOLE = 0, SEGMENT_FIRST = 1, SEGMENT_LAST = 2, SEGMENT_MIDDLE = 3 };
    // The longest record joined from segments: far beyond the columns a
    // printed line holds, short of what a broken file could claim.
    static const int64_t MAX_SPANNED_RECORD = 1 << 20;
    _zorDataLine* readDelimited();
    bool crRecords;  // the delimited records end with CR alone
    bool sawLineEnd; // a record ended with LF (or CR LF)
    // True when the RDW input starts with a block descriptor word.
    bool startsWithBlocks();
    bool blockedRecords; // RDW records in blocks, each after its block descriptor word
    long blockLeft;      // bytes of the current block not read yet

    zorString* codePageName;
};

#endif
