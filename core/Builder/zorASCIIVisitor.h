// zorASCIIVisitor: plain-text output (visitor type "txt"). Each page is laid
// out on a character grid made from the page size and the page's smallest
// font; every text run lands in the cell nearest its position, runs on nearly
// the same baseline share a row, vertical text runs up or down the grid. At
// page end the grid is trimmed into lines, long runs of blank rows thinned
// out, and "- Page n - " closes the page. A cell holds one letter, and the
// text is written in UTF-8, so every letter of every input keeps itself.
// Output goes to a file, standard output or memory.
//
// The ascii-info mode writes no text: it marks the cells text would take and
// repeats the document on coarser grids until text collides, then prints
// the MaxCols and MaxRows it suggests.
#ifndef ZORASCIIVISITOR_H
#define ZORASCIIVISITOR_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "zorTextObject.h"
#include "zorVisitor.h"

class zorAFPTextMetrics;
class zorBufferStream;
class zorPDFGlyphProgram;

class zorASCIIVisitor : public zorVisitor {
public:
    zorASCIIVisitor();
    ~zorASCIIVisitor() override;

    // ---- Set-up and state
    void writePageUsedResource(zorRes*) override {}
    bool isInitialized() override { return initialised; }
    bool writesStandardOutput() const override { return standardOutput; }

    // ---- Document and page
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override;
    void writeWatermark() override {}

    // ---- Resources: drawn in place, object by object
    int writeObjectReference(zorIncludedRes*, bool) override { return 2; }
    int writeIndirectObjectReference(zorIncludedRes*) override { return 0; }
    int writeIndirectObjectReference(zorMappedRes*) override { return 0; }

    // ---- Page objects: only text gives characters
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject*) override {}
    void addCurvePoint(float, float, bool) override {}
    void beginGOCAObject(zorGOCAObject*) override {}
    void endGOCAObject(zorGOCAObject*) override {}
    void beginAreaObject(zorAreaObject*) override { areaFlag = true; }
    void endAreaObject(zorAreaObject*) override { areaFlag = false; }
    void writeTextObject(zorTextObject* text) override;
    void writeLineObject(zorLineObject* line) override;
    void writeImageObject(zorImageObject* image) override;
    void writeCellObject(zorCell*) override {}
    void writeAFPObject(zorAFPObject*) override {}
    void writeBarcodeObject(zorBarcodeObject* barcode) override;
    void writeBoxObject(zorBoxObject*) override {}
    void writeFilletObject(zorFilletObject*) override {}
    void writeFullArcObject(zorFullArcObject*) override {}
    void writeMarkerObject(zorMarkerObject*) override {}
    void writePartialArcObject(zorPartialArcObject*) override {}
    void writeNOP(zorNOP*, bool) override {}
    void writeTiffObject(zorTiffObject*) override {}
    void writeIntContainerObject(zorContainerObject*) override {}
    void writeExtContainerObject(zorContainerObject*) override {}
    void writeAnnotationObject(zorAnnotationObject*) override {}

    // ---- Page and document end
    void finalizePage() override;
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument*) override {}
    void finalizeDoc() override;
    void cleanup() override;
    bool isProcessable(_zorImgInfo*) override { return true; }

    // ---- Font log and image display
    void logFontDetails(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                        bool record) override;
    void displayIOCAImage(zorImageObject*) override {}
    void displayRasterImage(zorImageObject*) override {}
    void displayDIBImage(zorImageObject*) override {}

    // ---- The text grid
    // The run's orientation: its rotation when 90, 180 or 270, else 0.
    static int getTextOrientation(zorTextObject* text);
    // Finds the cell of a segment at (x, y) in output units.
    void calculateXYLoc(int64_t x, int64_t y);
    // Writes n letters at the current cell in orientation o, one cell each;
    // text that does not fit only sets the overlap flag.
    void writeTextToBuffer(const char32_t* text, int n, int orientation);
    // The width of n characters along the run's inline axis.
    int64_t calculateStringWidth(zorTextObject* text, int n) const;
    // Turns the grid into the page's lines.
    void optimizePageBuffer();

    bool isTextOverlaps() const { return textOverlap; }
    void setTextOverlap(bool on) { textOverlap = on; }
    bool isInAsciiInfo() const { return inAsciiInfo; }
    void setInAsciiInfo(bool on) { inAsciiInfo = on; }
    unsigned int getDocMXRatio() const { return columnRatio; }
    unsigned int getDocMYRatio() const { return rowRatio; }
    // The next ascii-info repetition uses a coarser grid.
    void incrementRatioValues()
    {
        columnRatio += 4;
        rowRatio += 4;
    }
    void setPageRotation(unsigned short rotation) { pageRotation = rotation; }
    unsigned short getPageRotation() const { return pageRotation; }
    void resetPageNo() { currentPageNo = 0; }
    void setCurrentPageNo(int n) { currentPageNo = n; }

    // The grid of the current page, for callers that inspect it.
    int getColumnCount() const { return columns; }
    int getRowCount() const { return rows; }
    int getCharWidth() const { return charWidth; }
    int getCharHeight() const { return charHeight; }
    int getLineTolerance() const { return lineTolerance; }
    int getSuggestedColumns() const { return suggestedColumns; }
    int getSuggestedRows() const { return suggestedRows; }

    // Repetitions of the ascii-info pass before it stops as if text had
    // collided (a document without text never collides).
    enum { MAX_ASCII_INFO_ROUNDS = 64 };

private:
    // Where the last horizontal segment of the page ended, so that the next
    // one on its row keeps the blanks the data holds between them and gains
    // none from rounding or from cells narrower than the font's characters.
    struct Flow {
        bool valid = false;
        int64_t row = 0;
        int64_t endColumn = 0;   // the cell after its last character
        double startX = 0;       // its position, in output units
        double cellWidth = 0;    // the cell its own font would give, in output units
        int chars = 0;           // its letters, a cell each
        int characters = 0;      // its characters: a ligature one, however many letters it spells
        bool endsWithBlank = false;
        int blanks = 0;          // blanks of the data passed over since it ended
        double blankAdvance = 0; // their variable space, in output units
        bool sameRun = false;    // the next segment comes from the same run
        bool mark = false;       // a single mark over a letter (a vowel, a point)
        char32_t first = 0;      // its first character
        // Its width by its font's own character increments, in output
        // units; negative when its font gives none.
        double fontWidth = -1;
        double spaceWidth = 0;   // its font's space, in output units
        double halfEm = 0;       // half its size, in output units
    };
    // How the run being placed meets the run before it, where its input
    // judged that (PDF input does, by the gap the page sets).
    zorTextObject::Seam seam = zorTextObject::SEAM_UNJUDGED;
    // The row of the line that the run being placed goes on, where that is
    // not the row its own position gives (a raised or lowered letter of a
    // word); -1 otherwise.
    int64_t runRow = -1;

    // A run turned against the page's reading direction. The grid cannot
    // show it along its own direction in place, so it is kept and written
    // after the page's rows, its lines read along the run.
    struct TurnedRun {
        int orientation = 0; // relative to the page: 90, 180 or 270
        double across = 0;   // the coordinate its line's runs share, in output units
        double along = 0;    // where it starts along its direction
        double end = -1;     // where it ends along its direction; -1 when unknown
        double blank = 0;    // the gap that makes a blank, when end is known
        double setBack = -1; // a move back beyond it writes over the run before: a word apart; -1 for none
        zorTextObject::Seam seam = zorTextObject::SEAM_UNJUDGED;
        std::u32string text;
    };
    void keepTurnedRun(zorTextObject* text, const char32_t* chars, int n, int orientation);
    // A turned run without a box (text of AFP input) measured by its
    // font's widths, or the standard font's that stands in for it: its end
    // along its direction and the gaps that part it from the run after;
    // the pen moves on by its width as the page sets it. Unmeasured, the
    // run keeps no end.
    void measureTurnedRun(zorTextObject* text, TurnedRun* run, int direction);
    // The kept runs as lines, appended to pageText.
    void writeTurnedRuns();

    // The letters of the run being placed (runLetters), a Unicode value a
    // cell.
    void takeLetters(zorTextObject* text);
    // Turns the right-to-left stretches of a line drawn from left to right
    // (Hebrew, Arabic, with the blanks, signs and numbers between their
    // words) into reading order, numbers inside them kept as they read;
    // false when there is none to turn.
    static bool toReadingOrder(std::u32string& letters);
    // Gives every row of the grid that many columns, its cells kept.
    void widenRows(int wanted);
    // Appends cells to the page's text in UTF-8.
    void appendCells(const char32_t* cells, size_t n);
    void placeSegment(zorTextObject* text, const char32_t* chars, int n, int orientation);
    // Moves the current cell of a horizontal segment at x (its n letters
    // chars) to follow the last
    // segment of its row; halfEm is half the size of its font, in output
    // units (0 where its font gives none).
    // movedOn: the run's own move on from the end of the run before (an
    // inline move relative to it), NAN where the run is placed by its
    // position.
    void followFlow(double x, const char32_t* chars, int n, double halfEm, double movedOn);
    double halfEmOf(zorTextObject* text) const;
    // Whether a run at x, its baseline moved by shift (page units) from the
    // line of the run before, is a raised or lowered part of that run's
    // last word.
    bool raisedInWord(double x, int64_t shift) const;
    // A page point's place along the grid's rows, and a cell's length
    // along them, on a page read turned as on an upright one.
    double alongRows(double x, double y) const;
    double rowCellLength() const;
    // Moves a run of one cell, placed by its position, beside the text
    // just left or right of it on its row (JOINS_LEFT, JOINS_RIGHT of its
    // text) across the blank cells between.
    void joinAside(unsigned char sides);
    // A blank of the data passed over, with the variable space it moved.
    void passBlank(float vs);
    // The cell width that the run's own font gives.
    double runCellWidth(zorTextObject* text) const;
    // The segment's width by its font's character increments, in output
    // units, with the font's space width; -1 when the font gives none. A
    // font that cannot measure some of its bytes is reported once.
    double measureSegment(zorTextObject* text, const char32_t* chars, int n, double* spaceWidth);
    // The segment's width in the standard font that stands in for the
    // run's font where its character set is not at hand (as PDF output
    // draws it), with that font's space; -1 for text of PDF input, a font
    // of metrics at hand, or letters the standard font lacks.
    double measureStandIn(zorTextObject* text, const char32_t* chars, int n, double* spaceWidth);
    // The standard font standing in for the run's font, with the width of
    // its blank in ems, or the TrueType program of a font the print file
    // carries (it draws the text); null for text of PDF input, a font of
    // metrics at hand or of no size, or a carried font whose program does
    // not read.
    struct StandIn {
        zorAFPFont* font = nullptr;
        char name[256] = {};
        double spaceEms = 0;
        std::shared_ptr<const zorPDFGlyphProgram> program;
    };
    // The program of a carried TrueType font file, read once a conversion;
    // null where it does not read.
    std::shared_ptr<const zorPDFGlyphProgram> carriedProgram(const char* file);
    const StandIn* standInOf(zorTextObject* text);
    // The character metrics of the run's font, looked up once a page.
    zorAFPTextMetrics& metricsOf(zorTextObject* text);
    // The width of a whole run from the box its glyphs cover (text of PDF
    // input), with the blank of its font size; -1 without such a box.
    double measureShownRun(zorTextObject* text, const char32_t* chars, int n, double* spaceWidth);
    // The width of a run's last word, starting at x, from that box: the
    // run's width less what its earlier words and blanks took, and the
    // blanks after it; -1 without such a box or for a word that more words
    // of its run follow.
    double measureRunTail(zorTextObject* text, const char32_t* chars, int n, double x, double* spaceWidth);
    // Closes the output without a word (destructor, aborted runs).
    void closeStream();
    // Ends the output, every step checked: flushed, and closed when it is a
    // file. A failure goes to failOutput.
    void finishStream();
    // A write, flush or close that failed: the file is removed (a short file
    // must never pass for a whole one) and the run ends with error 75 naming
    // the output and the system's reason (err).
    [[noreturn]] void failOutput(int err);

    // The cells of grid row r, made blank on first use, of which text
    // reaches the cells before column reach. The pointer holds until the
    // next row is made.
    char32_t* touchRow(int64_t r, int64_t reach);
    // A cell as it stands (blank where nothing went, 0 off the grid).
    char32_t peekCell(int64_t r, int64_t c) const;
    // A run along a row that would land on other text moves to the next
    // free cells of its row or of a row below; false for a run that is the
    // text already there drawn again (an overprint), which is left out.
    bool makeRoomAlongRow(const char32_t* text, int64_t count);
    // Appends blank grid rows to the page's text: rows without text only
    // count towards the blank run that an empty line thins out.
    void passBlankRows(int64_t count, int limit, int& blankRun, unsigned int& lines);
    // Makes every row blank again and forgets the terminating cell.
    void clearGrid();

    FILE* stream;
    // The grid: rows x columns cells, then the terminating cell, which text
    // of orientations 90 and 180 can reach. Only rows that text reaches hold
    // cells (rowCells, columns each, in the order they were reached); every
    // other row is blank. So a page costs the rows its text reaches, not
    // the whole page's cells.
    std::vector<char32_t> rowCells;
    // The slot in rowCells of each grid row, -1 for a blank row; kept all
    // -1 between pages.
    std::vector<int32_t> rowSlot;
    // The rows that hold cells, in the order they were reached.
    std::vector<int64_t> touchedRows;
    // By slot, the column after the last cell text reached: every cell
    // beyond it is blank.
    std::vector<int64_t> rowReach;
    // The terminating cell: a zero until text reaches it.
    char32_t lastCell;
    // Marks (Hebrew points, Arabic vowels) set over a letter whose cell
    // holds it, by row and column: the line reads them with the letter.
    std::map<std::pair<int64_t, int64_t>, std::u32string> cellMarks;
    // The rows whose lines the page end looks at, kept between pages.
    std::vector<int64_t> candidateRows;
    bool hasGrid;
    int columns;
    int rows;
    int charWidth;
    // Cells per grid unit of the page's resolution (one at 240 dpi).
    int gridScale = 1;
    int charHeight;
    unsigned short pageRotation;
    int64_t currentColumn;
    int64_t currentRow;
    // The row of the next record on a line-data page; -1 on other pages.
    int64_t lineDataRow = -1;
    int64_t lastBaseline;
    int lineTolerance;
    unsigned int widestLine;
    unsigned int mostLines;
    int suggestedColumns;
    int suggestedRows;
    unsigned int columnRatio;
    unsigned int rowRatio;
    bool textOverlap;
    bool asciiInfo;
    zorDocument* document;
    bool inAsciiInfo;
    // The text of memory output, built in a malloc'd block that is handed
    // over whole when the document ends.
    std::unique_ptr<zorBufferStream> memoryText;
    bool hasMemoryText;
    bool initialised;
    bool standardOutput;
    Flow flow;
    std::vector<TurnedRun> turnedRuns;
    // Fonts and code pages already reported for bytes they cannot measure.
    std::set<std::pair<const void*, const void*>> unmeasuredFonts;
    // The metrics of the fonts of the current page.
    struct PageMetrics {
        zorAFPFont* font;
        zorMappedRes* mapped;
        int height;
        std::unique_ptr<zorAFPTextMetrics> metrics;
    };
    std::vector<PageMetrics> pageMetrics;
    // The standard fonts standing in for the current page's fonts.
    std::vector<StandIn> pageStandIns;
    // Carried TrueType programs read so far, by their file; at most
    // CARRIED_PROGRAMS_MOST of them, each of CARRIED_PROGRAM_BYTES at most.
    std::vector<std::pair<std::string, std::shared_ptr<const zorPDFGlyphProgram>>> carriedPrograms;
    static const size_t CARRIED_PROGRAMS_MOST = 8;
    static const long CARRIED_PROGRAM_BYTES = 64L << 20;
    // The page's finished text in UTF-8, kept between pages to spare
    // allocations.
    std::string pageText;
    // The run being placed: its letters, and whether they are its converted
    // text's characters one by one (so that its bytes as read measure them).
    std::u32string runLetters;
    // Beside runLetters where a character is spelled in several letters (a
    // ligature): 1 for each letter after a character's first; empty when
    // every letter is a character.
    std::vector<unsigned char> runSpelledOn;
    // The characters of the run that a segment of its letters spells.
    int charactersOf(const char32_t* chars, int n) const;
    // The code points of the run being placed, kept from run to run.
    std::vector<int> runCodePoints;
    // The metrics of the run's font and the width of its blank, found for
    // its first segment (null and negative until then).
    zorAFPTextMetrics* runMetrics = nullptr;
    double runSpaceWidth = -1;
    // The font standing in for the run's font (null where none does),
    // judged at its first segment that asks; kept for that run only, while
    // no other stand-in is added.
    const StandIn* runStandIn = nullptr;
    bool runStandInJudged = false;
    // Whether the run's own metrics cannot measure it (no metrics at hand,
    // or bytes that do not stand beside its letters one by one).
    bool runOwnless = false;
    // The cell width its font gives (runCellWidth), negative until asked.
    double runCell = -1;
    // Where the run being placed starts along its row, and the variable
    // space each of its blanks moves, in output units.
    double runStartX = 0;
    double runBlankSpace = 0;
    bool runAligned = false;
};

#endif
