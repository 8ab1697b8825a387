// zorPDFDocumentParser: the document parser of PDF input. It opens the
// input (a file, standard input, a memory buffer or a caller's stream)
// through the PDF engine, has the page parser draw one page at a time into
// a zorPDFPage, and hands the pages to the kernel in documents as the file
// creation mode groups them: with immediate page write every call gives a
// one-page document, else one document of all pages; PAGE makes a document
// per page and DOC_COLD lets the user script end documents.
#ifndef ZORPDFDOCUMENTPARSER_H
#define ZORPDFDOCUMENTPARSER_H

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zorCommentList.h"

#include "zorDocumentParser.h"
#include "zorPDFParser.h"

class LinkAction;
class OutlineItem;
class PDFDoc;
class UnicodeMap;
class zorString;
namespace de::tovi::ips::metainfo {
class ContentTag;
}
class zorDocument;
class zorIPSOutputDev;
class zorPDFDoc;
class zorPDFPage;
class zorPDFPageParser;

class zorPDFDocumentParser : public zorPDFParser, public zorDocumentParser {
public:
    zorPDFDocumentParser();
    ~zorPDFDocumentParser() override;

    int getType() override { return 31; }
    void* open() override { return nullptr; }
    zorDocument* parseFirst(zorVelmora* kernel) override;
    zorDocument* parseNext(zorVelmora* kernel) override;

    // Opens the input and prepares the engine, the page device and the page
    // parser once; throws E231 (or a text) on failure.
    void initialize();
    // Releases everything; a later parseFirst starts again.
    void finalize();

    // ---- The engine's messages (class-wide: the engine has one callback)
    // I/O, permission and internal errors are recorded (the first one
    // only) and become E231 after the step that met them; the other
    // categories are warnings.
    static void pdfparserErrorHandler(void* data, int category, int code, char* message);
    static void pdfparserWarningHandler(void* data, int category, int code, char* message);
    // A warning the engine repeats (in a loop of its own, or once an
    // object on a long page) is written the first time only; this writes
    // how often each was repeated since the last call, one line each, and
    // starts counting again. Called after each page and at the end.
    static void flushRepeatedWarnings();
    // The engine's abort check while a page is drawn: true once an error
    // was recorded.
    static bool checkAndAbortProcessingPage(void* data);
    static bool isErrorTriggered() { return bErrorTriggered; }

    // A dynamic XFA form: an AcroForm with an XFA entry whose catalogue says
    // NeedsRendering true.
    static bool hasDynamicXFAForm(PDFDoc* document);
    // True when the catalogue's page tree is a dictionary whose kids are an
    // empty array: a PDF that has no pages, as opposed to one whose page
    // tree cannot be read.
    static bool hasEmptyPageTree(PDFDoc* document);

    long getCurrentPageNumber() const { return currentPageNumber; }
    long getDocumentCount() const { return documentCount; }
    PDFDoc* getEngineDocument() const;

    // The engine's document of a file (the caller's, closed with
    // closeEngineDocument); null when the file does not open as PDF.
    static PDFDoc* openEngineDocument(const char* path);
    static void closeEngineDocument(PDFDoc* document);
    static int getEnginePageCount(PDFDoc* document);

    // ---- Outlines and actions
    // The room an action's description may take in the log.
    static const size_t ACTION_TEXT_SIZE = 512;
    // The action's description for the log ("A=URI Load, URI=..."), cut to
    // the buffer; empty for actions that are not described.
    static void buildActionLogInfo(PDFDoc* doc, const LinkAction* action, char* buffer, size_t size);
    // The outline as the run's bookmark tags: an item jumping to a page of
    // this PDF (explicitly or through a named destination) gives a tag; an
    // item without one hands its children to its parent.
    void processOutlines();
    // "%d" of the item's page into buffer and 1; -1 without one.
    int getOutlineItemDestination(OutlineItem* item, char* buffer, size_t size);
    // The title in Latin-1 (new, the caller's); characters outside it go.
    static zorString* getOutlineTitle(OutlineItem* item, const UnicodeMap* map);
    // Writes a tag tree to the log, one blank of indent a level.
    void printOutlines(zorTagList* list);

protected:
    zorDocument* parse();
    zorDocument* parseAsOneDocument();
    zorDocument* parseSinglePageDocument();
    zorDocument* parseSFDocument();
    // Page n after the page-range checks; null for a page skipped before
    // StartingPage. I001 past the last page, I022 past the page limits.
    zorPDFPage* parsePage(long pageNumber);
    // The script's decision on the page: 0 go on, 2 the page opens the
    // next document (kept as the pending page), 4 the document ends after
    // it, -1 no page.
    int addSFPage(zorDocument* document, zorPDFPage* page);

private:
    // Raises E231 with the recorded error and the step's name.
    static void checkEngineError(const char* step);
    static void clearErrorState();
    // The engine document of the input by its kind; null when none can
    // be made.
    zorPDFDoc* openInput();
    // A new document named after the input, with the run's tags and the
    // PDF's properties.
    zorDocument* newDocument();
    // The next page (none for a skipped one), prepared and added.
    void addNextPage(zorDocument* document);
    // Drops the page's objects when the raster output renders it whole.
    void preparePage(zorPDFPage* page);
    void processDocOpenAction();
    // The references (number, generation) of the outline items from the
    // top to the one read.
    using OutlinePath = std::set<std::pair<int, int>>;
    void processOutlineItems(const std::vector<OutlineItem*>* items, const UnicodeMap* map,
                             de::tovi::ips::metainfo::ContentTag* parent, zorTagList* topLevel, OutlinePath* path);
    de::tovi::ips::metainfo::ContentTag* createAndFillTag(OutlineItem* item, const UnicodeMap* map);
    void checkActionSupported(OutlineItem* item);
    void logOutlineItem(OutlineItem* item, const UnicodeMap* map);
    void processDocumentProperties(zorDocument* document);
    void logDocumentProperties();
    void initializeScriptDocument();
    void writeKeptPage(zorDocument* document, zorPDFPage* page);
    // Under immediate page write every page is written before the next is
    // read: the engine lets go of the pages before the last one, so a long
    // input reads in flat memory.
    void releaseWrittenPages(long pageNumber);

    bool initialized;
    long currentPageNumber;
    long documentCount;
    // Pages the page tree gave; a tree that gives none fails the run.
    long readablePages;
    zorPDFDoc* pdfDocument;
    // Version, page count, tagged, encrypted and optimised of pdfDocument.
    std::vector<std::string> derivedValues;
    const std::vector<std::string>& documentDerivedProperties();
    zorIPSOutputDev* outputDevice;
    zorPDFPageParser* pageParser;
    zorDocument* currentDocument;
    zorPDFPage* pendingPage;
    bool moreToParse;
    // The bytes of standard input or a caller's stream, which the engine
    // reads from memory.
    std::vector<char> inputBytes;

    static bool bErrorTriggered;
    static int iErrorCode;
    static char sErrorMessage[1024];
};

#endif
