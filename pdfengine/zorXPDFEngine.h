// zorXPDFEngine: the PDF engine's process-wide error callback with room for
// user data, the engine's global parameters made on demand, and the page
// display with per-annotation hooks for our output devices.
#ifndef ZORXPDFENGINE_H
#define ZORXPDFENGINE_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <poppler/Error.h>
#include <poppler/Object.h>

#include "zorXPDF.h"

class Annot;
class OutputDev;
class PDFDoc;
class Stream;

// An error or warning of the engine: category (0 syntax warning to 7
// internal error), a code (the file offset it was found at, -1 when none)
// and its text.
typedef void (*zorXPDFErrorHandler)(void* data, ErrorCategory category, int code, char* message);

// Installs handler with data for every later engine message (null: the
// engine's own printing) and returns the handler it replaces; the replaced
// data go to previousData when given. The engine keeps one callback for the
// process, so every user restores the one it replaced.
zorXPDFErrorHandler xpdf_setErrorHandler(zorXPDFErrorHandler handler, void* data,
                                         zorXPDFErrorHandler* previous = nullptr, void** previousData = nullptr);
zorXPDFErrorHandler xpdf_getErrorHandler();
void* xpdf_getErrorHandlerData();

// The engine's global parameters with their defaults, made when none
// exist (a document parser's run makes its own, read from its file).
void xpdf_initialize();

// What an output device of ours decides per annotation: startAnnot answers
// whether the annotation is drawn; endAnnot follows every annotation
// asked about, drawn or not. The defaults draw every annotation.
class zorAnnotHooks {
public:
    virtual ~zorAnnotHooks() = default;
    virtual bool startAnnot(Annot*) { return true; }
    virtual void endAnnot(Annot*) {}
};

// PDFDoc::displayPages with the device's annotation hooks (null: every
// annotation drawn).
void xpdf_displayPages(PDFDoc* document, OutputDev* device, zorAnnotHooks* hooks, int firstPage, int lastPage,
                       double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop, bool printing,
                       bool (*abortCheck)(void*), void* abortCheckData);

// While it lives, the content streams of a page that name one filter,
// FlateDecode, are read through our own inflater over their data, which
// says through the engine's message callback where data stop inflating
// before their end: the engine's own inflater reads on through damage it
// does not check for (a distance too far back), and the page would lose
// its words without a word said. The streams are the engine's own again
// after; nothing is inflated twice.
class zorOwnContentInflater {
public:
    zorOwnContentInflater(PDFDoc* document, int pageNumber);
    ~zorOwnContentInflater();
    zorOwnContentInflater(const zorOwnContentInflater&) = delete;
    zorOwnContentInflater& operator=(const zorOwnContentInflater&) = delete;

private:
    XRef* xref = nullptr;
    // Each replaced stream's object and the engine's own object of it,
    // which owns the data our inflater reads.
    std::vector<std::pair<Ref, Object>> originals;
};

// What of a page could not be decoded while it was drawn, by kind: its
// content streams (forms and glyph procedures with them) and its pictures.
// The engine and our own decoders report a filter of no known name and data
// that end early or are damaged through the engine's message callback; the
// page being drawn on this thread collects them here (Drawing), one reason
// a kind, the first. Nothing is decoded to find them.
struct jpeg_decompress_struct;

class zorUndecodableData {
public:
    enum Kind { CONTENT_STREAM, PICTURE, KINDS };

    // The collector of the page being drawn on this thread, or null.
    static zorUndecodableData* current();

    // Collects for data while it lives, the thread's former collector
    // coming back after it.
    class Drawing {
    public:
        explicit Drawing(zorUndecodableData* data);
        ~Drawing();
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;

    private:
        zorUndecodableData* previous;
    };
    // While it lives, what the engine reports is of a picture being read.
    class Picture {
    public:
        Picture();
        ~Picture();
        Picture(const Picture&) = delete;
        Picture& operator=(const Picture&) = delete;

    private:
        zorUndecodableData* data;
    };

    // The input made the stream whose data start at start: the engine makes
    // its filters next and names a filter it does not know by that place.
    void streamMade(Goffset start, bool picture);
    // An engine message at position (-1: none); true when it says that data
    // cannot be decoded, which is then noted.
    bool engineMessage(Goffset position, const char* message);
    void note(Kind kind, const std::string& reason);
    // A picture about to be drawn at width x height whose one filter is
    // DCTDecode over data read from the file or memory: its data are run
    // through a JPEG decoder of its own (no colour work, an eighth of the
    // size), and the first complaint about damaged or missing data, or
    // JPEG data of another size than the dictionary's, is noted for the
    // page on this thread. The engine's own JPEG decoder gives no message
    // of its own for these.
    static void judgePicture(Stream* str, int width, int height);
    // Whether a JPEG decoder's warning (its message code) tells of damaged
    // or missing data; others (an unknown JFIF revision, an unknown colour
    // transform) are not about the data.
    static bool isJpegDamage(int messageCode);
    // Why JPEG data whose header is read cannot be decoded within the
    // memory a picture of width x height may take (its pels eight times
    // over, and 64 MB; any size where either is 0); empty where they can.
    // Data of several scans (progressive) hold every coefficient of their
    // frame at once: a few hundred bytes declaring a frame of 30000 x 30000
    // pels ask for gigabytes.
    static std::string jpegBeyondPicture(const jpeg_decompress_struct* info, int width, int height);
    // The page's /Contents as the page object names them: an object that
    // does not exist or is not a stream is noted as a content stream that
    // cannot be decoded. Called before the page is drawn (drawn false), it
    // finds the objects the cross-reference table does not hold and those
    // it places in the file that are not streams (read up to the word
    // after their first value: no stream's data are read). The engine draws
    // nothing of an array with such a member, so a missing member is given
    // empty data in the document (emptied keeps those, so that later pages
    // naming them are told too), one that is not a stream leaves the page's
    // array, and the rest of the array is drawn.
    // Called after (drawn true), it names what the engine would not draw.
    void judgeContents(PDFDoc* document, int pageNumber, std::set<std::pair<int, int>>* emptied, bool drawn);
    // The first reason noted of a kind; empty when none.
    const std::string& reason(Kind kind) const { return reasons[kind]; }
    void clear();

private:
    std::string reasons[KINDS];
    int pictures = 0;
    // The engine found page contents that are not all streams.
    bool weirdContents = false;
    Goffset madeStart = -1;
    bool madePicture = false;
};

// What drawing one page of PDF input may cost: drawing operations (text
// runs, path points, images, saved states) and seconds; a limit of 0 or less
// sets none. The output device spends an operation per call, the engine's
// abort check (abortCheck with the budget) looks at the clock too; once a
// limit is met the device draws nothing more, the engine stops the page and
// the caller ends it with error 233 (raise).
class zorPageBudget {
public:
    // also: the abort check the budget adds to (null: none), with its data.
    // The watchdog times the page from outside too (its time limit holds
    // while the engine is busy where it never asks the abort check), counts
    // its operations into the document's, and stops it once the run is to
    // end.
    zorPageBudget(long pageNumber, long maxOperations, long maxSeconds, bool (*also)(void*) = nullptr,
                  void* alsoData = nullptr);
    ~zorPageBudget();
    zorPageBudget(const zorPageBudget&) = delete;
    zorPageBudget& operator=(const zorPageBudget&) = delete;
    // False once a limit is met (this call's operations included).
    bool spend(long operations = 1);
    bool isExceeded() const { return exceeded != 0; }
    // The bytes of an operand (a string shown, an array) that weigh one
    // operation: the engine and the device hold and walk every byte.
    enum : long { OPERAND_BYTES = 16 };
    // Measures the page's largest operand before the engine reads it
    // (xpdf_largestOperand) and spends its weight: false when it alone
    // meets the limit of operations.
    // measured: as for xpdf_largestOperand.
    bool spendLargestOperand(PDFDoc* document, int pageNumber, std::set<int>* measured = nullptr);
    // For the engine's display calls: true stops the page.
    static bool abortCheck(void* budget);
    // The watchdog's error when the run is to end, else error 233 for the
    // page, naming the limit met and its setting.
    [[noreturn]] void raise(long pageNumber) const;

private:
    bool timeUp();
    long maxOperations;
    long maxSeconds;
    long operations = 0;
    long sinceClock = 0;
    double startSeconds;
    int exceeded = 0;  // 1 operations, 2 seconds, 3 the watchdog's
    bool (*also)(void*);
    void* alsoData;
};

// The size in bytes of the largest operand (a string, an array, a
// dictionary, an inline image's data) in the content a page draws: its own
// streams, its forms', patterns', Type 3 glyphs' and annotations'
// appearances. The engine holds each operand whole while it reads it, so a
// page is measured before it is drawn; the walk stops at the first operand
// past limit (its size so far is returned) without reading further. A
// content whose bytes are known without decoding and are no more than limit
// is not read (it counts 0): none of its operands can be past limit.
// measured (null: none) holds the objects of the document found within the
// limit on earlier pages, which are not read again; a page within the limit
// adds its own.
Goffset xpdf_largestOperand(PDFDoc* document, int pageNumber, Goffset limit, std::set<int>* measured = nullptr);

// Whether the engine may draw an annotation without losing its way: a form
// field (in the form's field list or not) whose appearance the engine has to
// make, that has no room for its text (its box, less border and padding, has
// no width or height), a text size below 0, or a value that is UTF-16 text
// with an odd number of bytes, is not drawn; the engine's text layout does
// not end for some of those, and such a box shows nothing whole anyway.
// xpdf_annotLeftOutReason says why (null: the annotation may be drawn).
const char* xpdf_annotLeftOutReason(Annot* annot);
bool xpdf_isAnnotDrawable(Annot* annot);
// An annotation decision for the engine's display calls: xpdf_isAnnotDrawable.
bool xpdf_decideAnnot(Annot* annot, void* unused);

// Throws error 231 of the engine with its code, text (null: the empty
// text) and the place it was found at.
[[noreturn]] void xpdf_raiseEngineError(int code, const char* text, const char* place);
// Inside a catch block: error 231 and texts thrown as char* pass on; any
// other failure becomes error 231 with code -1, the text and the place.
[[noreturn]] void xpdf_rethrowAsEngineError(const char* text, const char* place);

#endif
