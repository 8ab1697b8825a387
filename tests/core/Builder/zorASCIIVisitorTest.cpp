// Plain-text output: the character grid, the lines a page gives, the output
// targets and the ascii-info pass.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "velmora.h"
#include "vmrRasterFontText.h"
#include "vmrTestSupport.h"
#include "zorASCIIVisitor.h"
#include "zorAFPFont.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorIPSLPDPage.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zorTextObject.h"

namespace {

zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

zorPtocaPage* makePage(int64_t w, int64_t h, unsigned short r)
{
    auto* page = new zorPtocaPage();
    page->setSize(w, h);
    page->setResolution(r);
    return page;
}

// A run at (i, b) in the units of the page, measured along its own inline and
// baseline axes (for an upright run, x and y).
zorTextObject* makeRun(float x, float y, const char* text, unsigned short iRot = 0, unsigned short upi = 240)
{
    auto* run = new zorTextObject(_zorFloatPoint{x, y}, nullptr, text, reinterpret_cast<const unsigned char*>(text),
                                  static_cast<unsigned short>(std::strlen(text)), iRot,
                                  static_cast<unsigned short>((iRot + 90) % 360), 0, 0);
    run->setIAbsolute(true);
    run->setBAbsolute(true);
    run->setUnitsPerInch(upi);
    return run;
}

// Writes one page of runs through a visitor with memory output and returns
// the text handed over at cleanup. The runs are the page's own objects when
// onPage is set (the page's text orientation counts).
std::string writePage(zorPtocaPage* page, const std::vector<zorTextObject*>& runs, bool onPage = false)
{
    settings()->setMemoryOutputStream(true);
    zorASCIIVisitor visitor;
    zorDocument doc;
    EXPECT_EQ(1, visitor.initializeDoc(&doc));
    if (onPage)
        for (zorTextObject* run : runs)
            page->addObject(run);
    visitor.initializePage(page);
    for (zorTextObject* run : runs) {
        visitor.writeTextObject(run);
        if (!onPage)
            delete run;
    }
    visitor.finalizePage();
    visitor.cleanup();
    long n = visitor.getOutputBufferLength();
    char* data = visitor.getOutputBuffer();
    std::string text = data != nullptr ? std::string(data, static_cast<size_t>(n)) : "";
    delete[] data;
    delete page;
    return text;
}

// The first line a page of runs writes, from its first letter; the whole
// text when it writes no line.
std::string firstLine(const std::vector<zorTextObject*>& runs)
{
    const std::string text = writePage(makePage(2040, 240, 240), runs);
    const size_t start = text.find_first_not_of(' ');
    const size_t end = text.find('\n');
    if (start == std::string::npos || end == std::string::npos || end < start)
        return text;
    return text.substr(start, end - start);
}

class ASCIIVisitorTest : public vmrTempDirTest {
};

TEST_F(ASCIIVisitorTest, GridFollowsPageSizeResolutionAndLimits)
{
    struct Case {
        int64_t w, h;
        unsigned short r;
        int maxCols, maxRows;
        int columns, rows, cw, ch, tolerance;
    } cases[] = {
        {2040, 2640, 240, 0, 0, 204, 220, 10, 12, 20},
        {12240, 15840, 1440, 0, 0, 204, 220, 60, 72, 20},
        {2040, 2640, 240, 80, 66, 80, 66, 25, 40, 20},
        // Pages without a size or resolution still get a grid.
        {0, 0, 0, 0, 0, 1, 1, 10, 12, 0},
        {5, 5, 240, 0, 0, 1, 1, 10, 12, 0},
        // A page of hostile extents keeps a grid of at most 4 Mi cells.
        {2000000, 2000000, 240, 0, 0, 2243, 1869, 892, 1070, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "@" + std::to_string(c.r));
        settings()->setMaxColumn(c.maxCols);
        settings()->setMaxRow(c.maxRows);
        settings()->setMemoryOutputStream(true);
        zorASCIIVisitor visitor;
        zorDocument doc;
        visitor.initializeDoc(&doc);
        zorPtocaPage* page = makePage(c.w, c.h, c.r);
        visitor.initializePage(page);
        EXPECT_EQ(c.columns, visitor.getColumnCount());
        EXPECT_EQ(c.rows, visitor.getRowCount());
        EXPECT_EQ(c.cw, visitor.getCharWidth());
        EXPECT_EQ(c.ch, visitor.getCharHeight());
        EXPECT_EQ(c.tolerance, visitor.getLineTolerance());
        visitor.finalizePage();
        visitor.cleanup();
        delete[] visitor.getOutputBuffer();
        delete page;
    }
}

TEST_F(ASCIIVisitorTest, LineDataRecordLengthSetsTheColumns)
{
    settings()->setMaxColumn(80);
    settings()->setMemoryOutputStream(true);
    zorASCIIVisitor visitor;
    zorDocument doc;
    visitor.initializeDoc(&doc);
    auto* page = new zorIPSLPDPage();
    page->setSize(2040, 2640);
    page->updateMaxRecordLength(132);
    visitor.initializePage(page);
    EXPECT_EQ(132, visitor.getColumnCount());
    visitor.finalizePage();
    visitor.cleanup();
    delete[] visitor.getOutputBuffer();
    delete page;
}

TEST_F(ASCIIVisitorTest, BlankRowsBetweenAndAfterTextAreThinnedOut)
{
    // Rows are 12 units high: a run at y = 12 * r lands in row r; a page
    // 12 * n units high has n rows.
    struct Case {
        std::vector<int> rows;
        int pageRows;
        const char* expected;
    } cases[] = {
        {{1, 5}, 6, " A\n B\n- Page 1 - \n"},         // three blank rows vanish
        {{1, 8}, 9, " A\n\n B\n- Page 1 - \n"},      // six give one empty line
        {{1, 14}, 15, " A\n\n\n B\n- Page 1 - \n"}, // twelve give two
        {{1}, 9, " A\n\n- Page 1 - \n"},              // seven after the last line give one
        {{1}, 8, " A\n- Page 1 - \n"},                 // six give none
        {{7}, 8, " A\n- Page 1 - \n"},                 // none before the first line
    };
    for (const Case& c : cases) {
        std::vector<zorTextObject*> runs;
        const char* names[] = {"A", "B"};
        for (size_t i = 0; i < c.rows.size(); ++i)
            runs.push_back(makeRun(10, static_cast<float>(12 * c.rows[i]), names[i]));
        EXPECT_EQ(c.expected, writePage(makePage(2040, 12 * c.pageRows, 240), runs));
    }
}

TEST_F(ASCIIVisitorTest, RunsShareRowsWithinToleranceAndKeepFirstCharacters)
{
    // The line tolerance of a page 2040 units wide is 20: "Edge", exactly 20
    // below the line's baseline, starts a line of its own.
    std::string text = writePage(makePage(2040, 240, 240),
                                 {makeRun(10, 120, "Hello"), makeRun(70, 130, "World"), makeRun(30, 120, "xyz"),
                                  makeRun(10, 140, "Edge"), makeRun(10, 180, "Next")});
    // Column 1 is the first reachable cell; the third run, which would land
    // on "Hello", moves to the next free cells of its row.
    EXPECT_EQ(" Hello World xyz\n Edge\n Next\n- Page 1 - \n", text);
}

// Runs of proportional fonts on one baseline (y 120, 240 units per inch,
// cells of 10 units): the blanks the data holds between words come out as
// one cell each, whatever the rounding of positions or the true width of
// the characters gives.
TEST_F(ASCIIVisitorTest, BlanksBetweenWordsComeOutSingle)
{
    struct Run {
        float x;
        const char* text;
        float space;      // variable space increment, 0 for none
        int ligature = 0; // the run's one character, a ligature, where set
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
        const char* line;
    } cases[] = {
        // One run whose variable space is more than a cell: rounding gave
        // "page  one.".
        {"wide space", {{189, "Structured fields, page one.", 13}}, "Structured fields, page one."},
        // A variable space under half a cell: rounding swallowed blanks.
        {"narrow space", {{189, "Date of Instruction: your car", 4}}, "Date of Instruction: your car"},
        // Words placed at their true positions, each run ending or starting
        // with a blank: characters wider than the cells left gaps.
        {"runs with blank seams",
         {{1551, "Statement ", 9}, {1712, "1", 9}, {1730, " of ", 9}, {1777, "5", 9}},
         "Statement 1 of 5"},
        {"blank cells in runs without variable space",
         {{1551, "Statement ", 0}, {1712, "1", 0}, {1730, " of ", 0}, {1777, "5", 0}},
         "Statement 1 of 5"},
        // Text placed character by character, blanks as runs of their own.
        {"one run per character",
         {{100, "y", 13}, {123, "o", 13}, {147, "u", 13}, {172, "r", 13}, {188, " ", 13},
          {201, "c", 13}, {223, "a", 13}, {247, "r", 13}},
         "your car"},
        // Two blanks of the data keep two cells.
        {"two blanks", {{189, "one  two", 10}}, "one  two"},
        // A ligature character placed as one glyph of its own: its letters
        // are one word with the letters around it.
        {"a ligature a run of its own",
         {{100, "o", 13}, {123, "?", 13, 0xFB03}, {166, "c", 13}, {187, "e", 13},
          {230, " ", 13}, {243, "?", 13, 0xFB02}, {267, "o", 13}, {290, "w", 13}},
         "office flow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<zorTextObject*> runs;
        for (const Run& r : c.runs) {
            zorTextObject* run = makeRun(r.x, 120, r.text);
            run->setVariableSpaceIncrement(r.space);
            if (r.ligature != 0)
                run->setUnicodeText(&r.ligature, 1);
            runs.push_back(run);
        }
        EXPECT_EQ(c.line, firstLine(runs));
    }
}

// Runs of an AFP font whose character set is not at hand (the print file
// only names it) are measured by the standard font that stands in for it,
// as PDF output draws them: letters kerned back by up to half an em, placed
// one by one or as a run, keep their word; the word after keeps one blank.
// The grid's cells, far narrower than 24-point letters, parted them.
TEST_F(ASCIIVisitorTest, RunsOfAFontWithoutItsCharacterSetAreMeasuredByItsStandIn)
{
    struct Case {
        const char* name;
        const char* typeface;
        std::vector<std::pair<float, const char*>> runs;
        const char* line;
    } cases[] = {
        // Helvetica at 24 points (80 units an em): the "n" set back by
        // 0.45 em past the start of the "r".
        {"letters one by one",
         "Helvetica",
         {{100, "K"}, {153.4f, "e"}, {197.9f, "r"}, {188.5f, "n"}, {233, "e"}, {277.5f, "d"}, {322, " text"}},
         "Kerned text"},
        // Courier: 48 units a letter, "ned" set back by 0.4 em.
        {"a run set back", "Courier", {{100, "Ker"}, {212, "ned"}, {356, " text"}}, "Kerned text"},
        {"words apart", "Courier", {{100, "Ker"}, {268, "ned"}, {412, " text"}}, "Ker ned text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zorAFPFont font;
        font.setAfpFontName(c.typeface);
        std::vector<zorTextObject*> runs;
        for (const auto& r : c.runs) {
            zorTextObject* run = makeRun(r.first, 120, r.second);
            run->setAfpFont(&font);
            run->setCurrentFontHeight(240);
            run->setCurrentFontWidth(240);
            runs.push_back(run);
        }
        EXPECT_EQ(c.line, firstLine(runs));
    }
}

// Turned runs of such a font on a page read upright (a word set up the
// margin of a letter) are measured by the stand-in too, along their own
// direction: letters set back by 0.4 em keep their word, set apart by 0.3
// em (or set back over the run before) they are words apart, and a run
// moved from the run before by a relative move goes on from where the
// font ends it, a word apart past a tenth of an em.
TEST_F(ASCIIVisitorTest, TurnedRunsOfAFontWithoutItsCharacterSetAreMeasuredByItsStandIn)
{
    struct Case {
        const char* name;
        unsigned short turn;
        float ned;      // where "ned" starts along the run's own axis
        bool relative;  // moved by ned from where "Ker" ends instead
        const char* line;
    } cases[] = {
        // Courier at 24 points: 48 units a letter, "Ker" ends at 244.
        {"set back, 90", 90, 212, false, "Kerned text"},
        {"set back, 180", 180, 212, false, "Kerned text"},
        {"set back, 270", 270, 212, false, "Kerned text"},
        {"apart, 90", 90, 268, false, "Ker ned text"},
        {"apart, 270", 270, 268, false, "Ker ned text"},
        {"written over, 90", 90, 150, false, "Ker ned text"},
        {"moved back, 90", 90, -32, true, "Kerned text"},
        {"moved back, 180", 180, -32, true, "Kerned text"},
        {"moved on, 270", 270, 12, true, "Ker ned text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zorAFPFont font;
        font.setAfpFontName("Courier");
        std::vector<zorTextObject*> runs = {makeRun(100, 100, "An upright line of many words, the most of the page")};
        for (const auto& r : std::vector<std::pair<float, const char*>>{{100, "Ker"}, {c.ned, "ned"}, {0, " text"}}) {
            zorTextObject* run = makeRun(r.first, 1000, r.second, c.turn);
            run->setAfpFont(&font);
            run->setCurrentFontHeight(240);
            run->setCurrentFontWidth(240);
            // "ned" as the case places it; " text" right after it.
            if (r.second[0] != 'K' && (c.relative || r.second[0] == ' ')) {
                run->setIAbsolute(false);
                run->setIRelative(true);
                run->setRelativeXPos(r.first);
            }
            runs.push_back(run);
        }
        const std::string text = writePage(makePage(2040, 2040, 240), runs, true);
        const size_t at = text.find("Ker");
        ASSERT_NE(std::string::npos, at) << text;
        EXPECT_EQ(c.line, text.substr(at, text.find('\n', at) - at)) << text;
    }
}

// Runs apart by more than their text could fill keep their positions, and
// text printed over a run stays in its cells.
TEST_F(ASCIIVisitorTest, ColumnsAndOverprintKeepTheirPositions)
{
    std::vector<zorTextObject*> runs = {makeRun(10, 120, "Name: "), makeRun(500, 120, "Smith"),
                                        makeRun(100, 180, "Bold"), makeRun(101, 180, "Bold")};
    for (zorTextObject* run : runs)
        run->setVariableSpaceIncrement(10);
    EXPECT_EQ(" Name:" + std::string(44, ' ') + "Smith\n" + std::string(10, ' ') + "Bold\n- Page 1 - \n",
              writePage(makePage(2040, 240, 240), runs));
}

// Every letter is written as itself in UTF-8 and takes one cell: letters
// beyond Windows-1252 keep their columns (a run ten cells on stays there),
// control characters are blanks, ligatures their letters, and right-to-left
// words that a page draws from left to right are written in reading order.
TEST_F(ASCIIVisitorTest, LettersAreWrittenInUtf8OneCellEach)
{
    struct Case {
        const char* name;
        std::vector<int> letters; // of the first run, at column 1
        const char* line;         // the row, with a run "X" at column 10
    } cases[] = {
        {"Polish", {0x141, 0xF3, 0x64, 0x17A}, " \u0141\u00F3d\u017A     X"},
        {"Greek and Cyrillic", {0x3A9, 0x3BC, 0x20, 0x416}, " \u03A9\u03BC \u0416     X"},
        {"a letter of two UTF-16 units", {0x1D400, 0x41}, " \U0001D400A       X"},
        {"controls", {0x41, 0x1A, 0x42, 0x81, 0x43}, " A B C    X"},
        // Drawn from left to right; read from the right.
        {"Hebrew", {0x5DD, 0x5D5, 0x5DC, 0x5E9, 0x20, 0x5D1}, " \u05D1 \u05E9\u05DC\u05D5\u05DD   X"},
        // A ligature is spelled out in its letters, a cell each.
        {"a ligature", {0x4F, 0xFB03, 0x63, 0x65}, " Office   X"},
        {"a ligature, a control and a Hebrew letter", {0xFB02, 0x7F, 0x5D0}, " fl \u05D0     X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown(c.letters.size(), '?');
        zorTextObject* run = makeRun(10, 120, shown.c_str());
        run->setUnicodeText(c.letters.data(), static_cast<int>(c.letters.size()));
        const std::string text = writePage(makePage(2040, 240, 240), {run, makeRun(100, 120, "X")});
        EXPECT_EQ(std::string(c.line) + "\n\n- Page 1 - \n", text);
    }
}

// A page draws right-to-left words from left to right, often a run a
// letter (AFP output places each glyph), with marks at their letter's
// place: each line is read in reading order, a number between the words
// reads as written, and Latin words keep their place.
TEST_F(ASCIIVisitorTest, RightToLeftLinesAreReadInReadingOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, std::vector<int>>> runs; // at x, 10 units a cell
        const char* line;
    } cases[] = {
        {"a Hebrew word a run a letter", {{10, {0x5DD}}, {20, {0x5D5}}, {30, {0x5DC}}, {40, {0x5E9}}},
         " \u05E9\u05DC\u05D5\u05DD"},
        {"a number between Hebrew words",
         {{10, {0x5DD, 0x5DC, 0x5D5, 0x5E2, 0x20, 0x31, 0x32, 0x33, 0x20, 0x5DD, 0x5D5, 0x5DC, 0x5E9}}},
         " \u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD"},
        {"quotes inside Hebrew words, a number with its point",
         {{10, {0x5D7, 0x22, 0x5E9, 0x20, 0x31, 0x32, 0x2E, 0x35, 0x20, 0x5DC, 0x22, 0x5D4, 0x5E6}}},
         " \u05E6\u05D4\"\u05DC 12.5 \u05E9\"\u05D7"},
        {"a geresh inside a Hebrew word", {{10, {0x5E1, 0x5E4, 0x5D9, 0x27, 0x5E6}}}, " \u05E6'\u05D9\u05E4\u05E1"},
        {"Latin before Arabic", {{10, {0x6F, 0x6B, 0x20}}, {40, {0x628}}, {50, {0x62D}}}, " ok \u062D\u0628"},
        {"a vowel over its letter, after it", {{10, {0x628}}, {20, {0x62D}}, {20, {0x64E}}}, " \u062D\u064E\u0628"},
        {"a vowel over its letter, before it", {{10, {0x628}}, {20, {0x64E}}, {20, {0x62D}}}, " \u062D\u064E\u0628"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<zorTextObject*> runs;
        for (const auto& r : c.runs) {
            const std::string shown(r.second.size(), '?');
            runs.push_back(makeRun(r.first, 120, shown.c_str()));
            runs.back()->setUnicodeText(r.second.data(), static_cast<int>(r.second.size()));
        }
        EXPECT_EQ(std::string(c.line) + "\n\n- Page 1 - \n", writePage(makePage(2040, 240, 240), runs));
    }
}

TEST_F(ASCIIVisitorTest, RunsKeepTheirReadingDirectionAndTurnedPagesReadAsRows)
{
    // Pages of 120 x 120 units: 12 columns and 10 rows upright, 10 columns
    // and 12 rows turned. Runs are placed along their own axes: a 90 run at
    // (i, b) stands at page (120 - b, i), a 180 run at (120 - i, 120 - b), a
    // 270 run at (b, 120 - i).
    struct Case {
        const char* what;
        std::vector<std::tuple<float, float, const char*, unsigned short>> runs;
        const char* expected;
    } cases[] = {
        // Upright text holds most characters: the turned runs follow the
        // page's rows, each read along its own direction.
        {"mixed",
         {{10, 12, "UPRIGHT", 0}, {24, 20, "a-b", 90}, {48, 110, "cd", 270}},
 " UPRIGHT\n\na-b\ncd\n- Page 1 - \n"},
        // Text all turned one way reads as rows, as if the page were turned.
        {"90", {{12, 12, "ONE TWO", 90}, {12, 60, "NEXT", 90}}, " ONE TWO\n NEXT\n- Page 1 - \n"},
        {"180", {{12, 12, "ONE TWO", 180}, {12, 60, "NEXT", 180}}, " ONE TWO\n NEXT\n- Page 1 - \n"},
        {"270", {{12, 12, "ONE TWO", 270}, {12, 60, "NEXT", 270}}, " ONE TWO\n NEXT\n- Page 1 - \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<zorTextObject*> runs;
        for (const auto& r : c.runs)
            runs.push_back(makeRun(std::get<0>(r), std::get<1>(r), std::get<2>(r), std::get<3>(r)));
        EXPECT_EQ(c.expected, writePage(makePage(120, 120, 240), runs, true));
    }
}

TEST_F(ASCIIVisitorTest, TextOffTheGridOnlySetsTheOverlapFlag)
{
    settings()->setMemoryOutputStream(true);
    zorASCIIVisitor visitor;
    zorDocument doc;
    visitor.initializeDoc(&doc);
    zorPtocaPage* page = makePage(240, 240, 240);
    visitor.initializePage(page);
    zorTextObject* run = makeRun(20, 400, "below the page");
    visitor.writeTextObject(run);
    EXPECT_TRUE(visitor.isTextOverlaps());
    visitor.finalizePage();
    visitor.cleanup();
    char* data = visitor.getOutputBuffer();
    EXPECT_EQ("- Page 1 - \n", std::string(data, static_cast<size_t>(visitor.getOutputBufferLength())));
    delete[] data;
    delete run;
    delete page;
}

TEST_F(ASCIIVisitorTest, TextReachingTheLastCellStaysInsideTheGrid)
{
    // A 180 run that ends on the cell past the grid, and a 270 run (up the
    // grid) that starts there: both fit and nothing runs past the page buffer.
    std::string text = writePage(makePage(40, 24, 240),
                                 {makeRun(0, 12, "ab", 180), makeRun(0, 40, "c", 270)});
    EXPECT_NE(std::string::npos, text.find("- Page 1 - \n"));
}

TEST_F(ASCIIVisitorTest, RunsLongerThanTheirRowRunOnIntoTheNext)
{
    // Grids of 4 columns (cells of 10 units): a run from column 1 fills its
    // row and goes on in the next one from its first cell, and a row's line
    // ends with the first cell of the row below it, which that row's own
    // line then shows as a blank: every letter is written once.
    struct Case {
        int pageRows;
        const char* text;
        std::string expected;
    } cases[] = {
        {2, "abcdef", " abcd\n ef\n- Page 1 - \n"},
        {3, "abcdefgh", " abcd\n efgh\n- Page 1 - \n"},
        // Exactly to the last cell of the grid.
        {2, "abcdefg", " abcd\n efg\n- Page 1 - \n"},
        // One more: the letters that fit are kept, the last is past the
        // grid's last cell.
        {2, "abcdefgh", " abcd\n efg\n- Page 1 - \n"},
        // 199 blank rows below the text: an empty line for every six.
        {200, "ab", " ab\n" + std::string(33, '\n') + "- Page 1 - \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, writePage(makePage(40, 12 * c.pageRows, 240), {makeRun(10, 0, c.text)}));
    }
}

// A run of 340 letters from the first column over grids of 50 to 400
// columns: its letters come out once each and in order, every line but the
// last as wide as the grid's row.
TEST_F(ASCIIVisitorTest, AWrappedRunWritesEachLetterOnce)
{
    std::string record;
    for (int i = 0; i < 340; ++i)
        record += static_cast<char>(i % 2 == 0 ? '0' + (i / 2) % 10 : 'A' + (i / 2) % 26);
    for (int columns : {50, 99, 100, 101, 339, 340, 341, 400}) {
        SCOPED_TRACE(columns);
        const std::string text =
            writePage(makePage(10 * columns, 12 * 10, 240), {makeRun(10, 12, record.c_str())});
        std::string letters;
        std::istringstream lines(text);
        std::vector<size_t> widths;
        for (std::string line; std::getline(lines, line) && line.compare(0, 7, "- Page ") != 0;) {
            line.erase(0, line.find_first_not_of(' '));
            letters += line;
            if (!line.empty())
                widths.push_back(line.size());
        }
        EXPECT_EQ(record, letters);
        for (size_t i = 0; i + 1 < widths.size(); ++i)
            EXPECT_EQ(static_cast<size_t>(columns), widths[i]) << "line " << i + 1;
    }
}

// A footline a few points above the page's bottom edge (a slide's), on
// letter and slide pages at 2880 units an inch, with the grid's own rows and
// with MaxRows, upright and on a page turned by 180 degrees (whose bottom
// edge is the top of its content): it has its row.
TEST_F(ASCIIVisitorTest, TextJustAboveThePagesBottomEdgeHasItsRow)
{
    const struct {
        double width, height; // points
        int maxRows;
    } pages[] = {{612, 792, 0}, {364.2, 273.2, 0}, {612, 792, 66}, {364.2, 273.2, 20}};
    const double unitsPerPoint = 2880.0 / 72.0;
    for (const auto& p : pages) {
        for (unsigned short turn : {0, 180}) {
            for (double above : {0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) {
                SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height) + " rows " +
                             std::to_string(p.maxRows) + " turned " + std::to_string(turn) + ", " +
                             std::to_string(above) + " pt above the edge");
                settings()->setMaxRow(p.maxRows);
                zorPtocaPage* page = makePage(static_cast<int64_t>(p.width * unitsPerPoint),
                                              static_cast<int64_t>(p.height * unitsPerPoint), 2880);
                page->setRotation(turn);
                const float x = static_cast<float>(72 * unitsPerPoint);
                const float top = static_cast<float>(36 * unitsPerPoint);
                const float foot = static_cast<float>((turn == 0 ? p.height - above : above) * unitsPerPoint);
                const std::string text = writePage(page, {makeRun(x, turn == 0 ? top : foot, "HEAD", turn, 2880),
                                                          makeRun(x, turn == 0 ? foot : top, "FOOT", turn, 2880)});
                EXPECT_NE(std::string::npos, text.find("HEAD")) << text;
                EXPECT_NE(std::string::npos, text.find("FOOT")) << text;
            }
        }
    }
    settings()->setMaxRow(0);
    // A line in the grid's last row (221 rows of 12 units, the last from
    // 2634 to 2646) and a footline a row and a half below it share the row;
    // neither is lost.
    const std::string shared =
        writePage(makePage(1000, 2659, 240), {makeRun(20, 2640, "LAST"), makeRun(20, 2658, "FOOT")});
    EXPECT_NE(std::string::npos, shared.find("LAST")) << shared;
    EXPECT_NE(std::string::npos, shared.find("FOOT")) << shared;
}

TEST_F(ASCIIVisitorTest, FileOutputNamesPagesAndAnAbortDeletesTheFile)
{
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    settings()->setOutputFormat(2);
    // An aborted file is dropped before it has its name; a whole one takes
    // it when it is finished.
    for (bool abort : {true, false}) {
        zorASCIIVisitor visitor;
        zorDocument doc("report", zorDocument::DOC_AFP);
        ASSERT_EQ(1, visitor.initializeDoc(&doc));
        ASSERT_TRUE(visitor.isInitialized());
        std::string name = visitor.getOutputFileName();
        EXPECT_EQ(path("report.txt"), name);
        for (int i = 0; i < 3; ++i) {
            zorPtocaPage* page = makePage(2040, 48, 240);
            visitor.initializePage(page);
            zorTextObject* run = makeRun(10, 24, "x");
            visitor.writeTextObject(run);
            visitor.finalizePage();
            delete run;
            delete page;
        }
        visitor.setExceptionProcess(abort);
        visitor.cleanup();
        if (abort)
            EXPECT_EQ(nullptr, std::fopen(name.c_str(), "r"));
        else
            EXPECT_EQ(" x\n- Page 1 - \n x\n- Page 2 - \n x\n- Page 3 - \n", vmrReadFile(name));
    }
}

TEST_F(ASCIIVisitorTest, UnopenableOutputFileIsAnError)
{
    settings()->setOutputFilePath((std::string(dir) + "/missing/").c_str());
    zorASCIIVisitor visitor;
    zorDocument doc("report", zorDocument::DOC_AFP);
    zorException* e = vmrThrown([&] { visitor.initializeDoc(&doc); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(zorException::FILE_OPEN_FAILED, e->getErrorCode());
    EXPECT_NE(std::string::npos, vmrMessageOf(e).find("E098: Unable to open file"));
    EXPECT_FALSE(visitor.isInitialized());
}

class ASCIIInfoTest : public ASCIIVisitorTest {
protected:
    // Runs the ascii-info pass over one page holding a run of `width`
    // characters on each of `lines` rows, and returns what it printed.
    std::string suggest(int64_t pageWidth, int lines, int width)
    {
        settings()->setAsciiInfo(true);
        FILE* console = std::tmpfile();
        FILE* saved = pSTDERR;
        pSTDERR = console;
        {
            zorASCIIVisitor visitor;
            zorDocument doc("info", zorDocument::DOC_AFP);
            // Rows 12 units high, a run on every fourth row (apart by more
            // than the line tolerance), few blank rows at the end: the
            // page's lines are the runs alone.
            zorPtocaPage* page = makePage(pageWidth, 48 * lines + 48, 240);
            std::string text(static_cast<size_t>(width), 'w');
            for (int i = 0; i < lines; ++i)
                page->addObject(makeRun(10, static_cast<float>(48 * (i + 1)), text.c_str()));
            doc.addPage(page, 0);
            visitor.initializeDoc(&doc);
            doc.write(&visitor);
            visitor.finalizeDoc();
            visitor.cleanup();
        }
        pSTDERR = saved;
        std::string printed;
        std::rewind(console);
        char buf[256];
        while (std::fgets(buf, sizeof buf, console) != nullptr)
            printed += buf;
        std::fclose(console);
        return printed;
    }
};

TEST_F(ASCIIInfoTest, SuggestsColumnsAndRowsFromTheFirstMeasurement)
{
    EXPECT_EQ("Ascii Info MaxCol : 80 MaxRow : 110 \n", suggest(2040, 30, 39));
    EXPECT_EQ("Ascii Info MaxCol : 198 MaxRow : 135 \n", suggest(2040, 60, 98));
    EXPECT_EQ("Ascii Info MaxCol : 266 MaxRow : 100 \n", suggest(4080, 100, 399));
}

TEST_F(ASCIIInfoTest, ADocumentWithoutTextEnds)
{
    EXPECT_EQ("Ascii Info MaxCol : 0 MaxRow : 180 \n", suggest(2040, 0, 0));
}

} // namespace

namespace {

// Runs in an AFP raster character set of uneven increments, placed as a
// print file places them: each piece where the font's characters before it
// end.
class ASCIIRasterFontTest : public vmrRasterFontText {
protected:
    zorTextObject* run(float x, const std::string& text) { return vmrRasterFontText::run(x, 120, text); }
    // The first line of a page whose smallest font gives cells of 3 units:
    // far narrower than the font's characters.
    std::string line(const std::vector<zorTextObject*>& runs)
    {
        zorPtocaPage* page = makePage(2040, 240, 240);
        page->setMinFontValues(30, 30);
        std::string text = writePage(page, runs);
        size_t start = text.find_first_not_of(' ');
        size_t end = text.find('\n');
        return end == std::string::npos ? text : text.substr(start, end - start);
    }
};

} // namespace

TEST_F(ASCIIRasterFontTest, RunsAreMeasuredByTheirFontsOwnIncrements)
{
    const float x = 100;
    const int space = widthOf(" ");
    struct Case {
        const char* name;
        std::vector<std::pair<float, std::string>> runs;
        const char* line;
    } cases[] = {
        // A word cut where the file adjusts the spacing between characters.
        {"word in two pieces", {{x, "softw"}, {x + widthOf("softw"), "are"}}, "software"},
        {"kerned piece", {{x, "grof"}, {x + widthOf("grof") - 1, "f"}}, "groff"},
        {"one blank between words", {{x, "your"}, {x + widthOf("your") + space, "car"}}, "your car"},
        {"blank in the run", {{x, "Date of "}, {x + widthOf("Date of "), "Instruction"}}, "Date of Instruction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<zorTextObject*> runs;
        for (const auto& r : c.runs)
            runs.push_back(run(r.first, r.second));
        EXPECT_EQ(c.line, line(runs));
    }
    // Runs far apart still keep their columns.
    std::string apart = line({run(x, "Name"), run(x + 600, "Smith")});
    EXPECT_EQ("Name", apart.substr(0, 4));
    EXPECT_GT(apart.find("Smith"), 20u) << apart;
}

TEST_F(ASCIIRasterFontTest, AFontThatCannotMeasureItsBytesIsReportedOnce)
{
    // Digits have no GCGID in the code page.
    line({run(100, "page 12"), run(400, "page 13")});
    const std::string printed = console.text();
    const std::string warning = "Warning! CS=C0BDF000, CP=T1USER01: characters without metrics";
    ASSERT_NE(std::string::npos, printed.find(warning)) << printed;
    EXPECT_EQ(printed.find(warning), printed.rfind(warning)) << printed;
}
