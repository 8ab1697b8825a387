#include "zorASCIIVisitor.h"

#include "zorAFPTextMetrics.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <new>

#include "velmora.h"
#include "zorBufferStream.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIPSLPDPage.h"
#include "zorIPSPage.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorMappedRes.h"
#include "zorPDFGlyphProgram.h"
#include "zorPDFVisitor.h"
#include "zpdflib.h"
#include "zorCodePage.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorPage.h"
#include "zorRightToLeft.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {
// Top left, y downward: rows grow down the page.
const int ASCII_AXIS_ORIGIN_TOP_LEFT = 2;
// Log mask bit of the text trace lines.
const uint32_t LOG_TEXT_TRACE = 0x10;
// No smallest font was met on the page.
const int NO_FONT_SIZE = 9999;
const int DEFAULT_RESOLUTION = 240;
// Blank rows kept before an empty line is written, without MaxRows.
const int BLANK_ROW_LIMIT = 5;
// The most cells a page's grid holds: 4 Mi, some 30 times an A3 page at
// the finest cells.
const double MAX_GRID_CELLS = 4.0 * 1024 * 1024;
// The most cells a run of one glyph moves to join the glyph beside it: a
// join spans less than four tenths of the font size, cells are three tenths
// of the page's smallest font, and the glyph beside it may itself have
// moved a cell or two to join the one before.
const int64_t JOIN_CELLS = 5;
// Rows below its own that a run moves to when its cells hold other text.
const int64_t MOVE_ROWS = 3;
// A cell is three tenths of its font's size; a character is at most the
// whole size, ten thirds of a cell.
const double WIDEST_CHAR_CELLS = 10.0 / 3.0;
// Font width of a font that names none, as the smallest font's default.
const int DEFAULT_FONT_WIDTH = 100;

int atLeastOne(int64_t v) { return v < 1 ? 1 : static_cast<int>(v > INT32_MAX ? INT32_MAX : v); }

bool isWhite(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The orientation in which the page's own text runs, counted in characters:
// a landscape page, or a page that holds a turned block alone, is read as if
// it were turned that way. A page is turned only when its turned text
// outweighs its upright text three to one: an upright page with a turned
// block or a note along its margin stays upright, each run in its own
// direction.
int mainTextOrientation(zorPage* page)
{
    zorMedia* content = page != nullptr ? dynamic_cast<zorMedia*>(page) : nullptr;
    zorLinkedList<zorGraphicObject>* objects = content != nullptr ? content->getObjectList() : nullptr;
    if (objects == nullptr)
        return 0;
    size_t counts[4] = {0, 0, 0, 0};
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorGraphicObject* o = n->getInfo();
        if (o == nullptr || o->getType() != GOT_TEXT)
            continue;
        auto* text = static_cast<zorTextObject*>(o);
        int r = text->getIAxisRot();
        if (text->isSuppressed() || text->isRemoved() || text->getText() == nullptr ||
            (r != 0 && r != 90 && r != 180 && r != 270))
            continue;
        counts[r / 90] += std::strlen(reinterpret_cast<const char*>(text->getText()));
    }
    int best = 1;
    for (int i = 2; i < 4; ++i)
        if (counts[i] > counts[best])
            best = i;
    return counts[best] > 3 * counts[0] ? best * 90 : 0;
}

// The Windows-1252 byte of a Unicode value, -1 for none.
int windows1252Of(int u)
{
    if ((u >= 0 && u < 0x80) || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int b = 0x80; b < 0xA0; ++b)
        if (zorUtils::windows1252ToUnicode(static_cast<unsigned char>(b)) == u)
            return b;
    return -1;
}

// The letters of a run's reading text (Windows-1252: its words as a reader
// parts them, ligatures spelled out), each letter the run's own character
// where the reading text had to put a stand-in byte for it. A reading text
// that does not pair with the characters is taken as it stands.
std::vector<int> readingLetters(const char* reading, const std::vector<int>& own)
{
    std::vector<int> out;
    const size_t n = std::strlen(reading);
    size_t i = 0, r = 0;
    while (r < n) {
        const unsigned char b = static_cast<unsigned char>(reading[r]);
        if (i < own.size()) {
            const int u = own[i];
            const std::vector<int> spelled = zorTextObject::readingCharacters(nullptr, {u});
            bool same = spelled.size() > 1 && r + spelled.size() <= n;
            for (size_t k = 0; same && k < spelled.size(); ++k)
                same = static_cast<unsigned char>(reading[r + k]) == spelled[k];
            if (same) {
                out.insert(out.end(), spelled.begin(), spelled.end());
                r += spelled.size();
                ++i;
                continue;
            }
            const int code = windows1252Of(u);
            if (code == b || (code < 0 && b != ' ')) {
                out.push_back(u);
                ++r;
                ++i;
                continue;
            }
            if (u == ' ') { // a blank the reader does not see
                ++i;
                continue;
            }
            if (b == ' ') { // a gap the reader sees as a blank
                out.push_back(' ');
                ++r;
                continue;
            }
        }
        out.clear();
        for (const char* p = reading; *p != '\0'; ++p) {
            const int v = zorUtils::windows1252ToUnicode(static_cast<unsigned char>(*p));
            out.push_back(v < 0 ? static_cast<unsigned char>(*p) : v);
        }
        return out;
    }
    return out;
}

} // namespace

zorASCIIVisitor::zorASCIIVisitor()
    : stream(nullptr), lastCell(U'\0'), hasGrid(false), columns(0), rows(0), charWidth(0), charHeight(0),
      pageRotation(0), currentColumn(0), currentRow(0), lastBaseline(0), lineTolerance(0),
      widestLine(0), mostLines(0), suggestedColumns(0), suggestedRows(0), columnRatio(0),
      rowRatio(0), textOverlap(false), asciiInfo(false), document(nullptr), inAsciiInfo(false),
      hasMemoryText(false), initialised(false), standardOutput(false)
{
    setCoordinateSystemAxisOrigin();
    setVisitorType("txt");
    if (settings != nullptr) {
        asciiInfo = settings->isAsciiInfo();
        standardOutput = settings->isStdout();
    }
}

zorASCIIVisitor::~zorASCIIVisitor() { closeStream(); }

void zorASCIIVisitor::closeStream()
{
    if (stream != nullptr && stream != stdout)
        std::fclose(stream);
    stream = nullptr;
}

void zorASCIIVisitor::finishStream()
{
    if (stream == nullptr)
        return;
    // Buffered output meets a full disk only when it is flushed.
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream))
        failOutput(errno != 0 ? errno : EIO);
    if (stream == stdout) {
        stream = nullptr;
        return;
    }
    FILE* file = stream;
    stream = nullptr;
    if (std::fclose(file) != 0)
        failOutput(errno);
    if (!standardOutput && getOutputFileName() != nullptr)
        commitOutputFile(getOutputFileName());
}

void zorASCIIVisitor::failOutput(int err)
{
    bool memory = settings != nullptr && settings->isMemoryOutputStream();
    bool console = stream == stdout || standardOutput;
    closeStream();
    const char* name = memory ? "memory output" : console ? "standard output" : getOutputFileName();
    std::string shown = name != nullptr ? name : "null";
    if (!console && !memory && name != nullptr)
        dropOutputFile(name);
    initialised = false;
    hasGrid = false;
    memoryText.reset();
    hasMemoryText = false;
    throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR, true,
                           shown.c_str(), std::strerror(err));
}

void zorASCIIVisitor::setCoordinateSystemAxisOrigin()
{
    if (coordinateSystem != nullptr)
        coordinateSystem->setNativeAxisOrgin(ASCII_AXIS_ORIGIN_TOP_LEFT);
}

int zorASCIIVisitor::initializeDoc(zorDocument* doc)
{
    pageNoInDocument = 0;
    unmeasuredFonts.clear();
    if (zorVisitor::initializeDoc(doc) < 0)
        return -1;
    currentPageNo = 0;
    bool memory = settings != nullptr && settings->isMemoryOutputStream();
    if (!memory && stream == nullptr && !asciiInfo) {
        if (standardOutput) {
            stream = stdout;
        } else {
            const char* name = getOutputFileName();
            stream = name != nullptr ? zorUtils::openASCII(stageOutputFile(name).c_str(), "w") : nullptr;
            // Without a file there is nowhere to write: a run that ended
            // well with no output would hide the fault.
            if (stream == nullptr)
                throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED,
                                       zorException::SEVERITY_ERROR, true, name != nullptr ? name : "null",
                                       name != nullptr ? std::strerror(errno) : "no output file name");
        }
    }
    if (asciiInfo) {
        if (columnRatio == 0 && rowRatio == 0) {
            int width = doc->getDocumentMFWidth();
            columnRatio = static_cast<unsigned int>(
                atLeastOne(static_cast<int64_t>(zorUtils::round((width == NO_FONT_SIZE ? 100 : width) / 10.0))));
            rowRatio = 12;
        }
        document = doc;
    }
    initialised = stream != nullptr || asciiInfo || memory;
    return 1;
}

void zorASCIIVisitor::initializePage(zorPage* page)
{
    zorVisitor::initializePage(page);
    ++currentPageNo;
    ++pageNoInDocument;
    resetPageOffset();

    int64_t width = 0, height = 0, resolution = 0, longestRecord = 0, records = 0;
    lineDataRow = -1;
    int fontWidth = 0, fontHeight = 0;
    if (getPageGeometry(page, &width, &height, &resolution)) {
        zorMedia* content = dynamic_cast<zorMedia*>(page);
        fontWidth = content->getMinFontWidth();
        fontHeight = content->getMinFontHeight();
        if (zorIPSLPDPage* lpd = dynamic_cast<zorIPSLPDPage*>(page))
            if (page->getType() == zorPage::PAGE_IPS && lpd->getSubType() == zorIPSPage::SUB_LINEDATA) {
                longestRecord = lpd->getMaxRecordLength();
                records = lpd->getObjectList() != nullptr ? lpd->getObjectList()->getCount() : 0;
                lineDataRow = 0;
            }
    }
    pageWidth = static_cast<long>(width);
    pageHeight = static_cast<long>(height);

    // Character cells of the smallest font, at least one unit each so that
    // no page divides by zero.
    int cw = static_cast<int>(zorUtils::round((fontWidth == NO_FONT_SIZE ? 100 : fontWidth) / 10.0));
    int ch = static_cast<int>(zorUtils::round((fontHeight == NO_FONT_SIZE ? 120 : fontHeight) / 10.0));
    if (resolution <= 0)
        resolution = DEFAULT_RESOLUTION;
    pageResolution = static_cast<long>(resolution);
    // Positions are placed in page units: the shared coordinate system
    // works at the page's resolution and extent.
    if (coordinateSystem != nullptr) {
        coordinateSystem->setResolution(static_cast<unsigned short>(resolution > 65535 ? 65535 : resolution));
        coordinateSystem->setIExtent(static_cast<float>(width < 0 ? 0 : width));
        coordinateSystem->setBExtent(static_cast<float>(height < 0 ? 0 : height));
    }
    int scale = atLeastOne(static_cast<int64_t>(zorUtils::round(static_cast<double>(resolution) / 240.0)));
    gridScale = scale;
    lineTolerance = static_cast<int>((width / 100) / scale);
    cw = atLeastOne(static_cast<int64_t>(cw) * scale);
    ch = atLeastOne(static_cast<int64_t>(ch) * scale);

    int own = page != nullptr ? page->getRotation() : 0;
    if (own == 0 || own == 90 || own == 180 || own == 270) {
        pageRotation = static_cast<unsigned short>(own);
    } else {
        int option = settings != nullptr ? settings->getPageRotation() : 0;
        pageRotation = static_cast<unsigned short>(option == 90 || option == 180 || option == 270 ? option : 0);
    }
    if (pageRotation == 0)
        pageRotation = static_cast<unsigned short>(mainTextOrientation(page));
    bool sideways = pageRotation == 90 || pageRotation == 270;

    int64_t cols, rws;
    if (inAsciiInfo) {
        cols = width / (static_cast<int64_t>(atLeastOne(columnRatio)) * scale);
        rws = height / (static_cast<int64_t>(atLeastOne(rowRatio)) * scale);
    } else {
        int64_t limit = longestRecord > 0 ? longestRecord : (settings != nullptr ? settings->getMaxColumn() : 0);
        if (limit > 0) {
            cols = limit;
            cw = atLeastOne(width / cols);
        } else {
            cols = sideways ? height / ch : width / cw;
        }
        int maxRows = settings != nullptr ? settings->getMaxRow() : 0;
        if (maxRows > 0) {
            rws = maxRows;
            ch = atLeastOne(height / rws);
        } else {
            rws = sideways ? width / cw : height / ch;
        }
    }
    // A page far beyond any paper (a damaged or hostile extent) would ask
    // for a grid of millions of cells: its cells grow instead, so that its
    // text still finds its place, only coarser.
    if (records == 0 && cols > 0 && rws > 0 && static_cast<double>(cols) * static_cast<double>(rws) > MAX_GRID_CELLS) {
        const double factor = std::sqrt(static_cast<double>(cols) * static_cast<double>(rws) / MAX_GRID_CELLS);
        cols = static_cast<int64_t>(static_cast<double>(cols) / factor);
        rws = static_cast<int64_t>(static_cast<double>(rws) / factor);
        cw = static_cast<int>(std::min<double>(std::ceil(cw * factor), INT_MAX / 2));
        ch = static_cast<int>(std::min<double>(std::ceil(ch * factor), INT_MAX / 2));
    }
    // Line data has a row for every record.
    if (rws < records)
        rws = records;
    // A page without size still gets a grid of one cell.
    columns = atLeastOne(cols);
    rows = atLeastOne(rws);
    charWidth = cw;
    charHeight = ch;
    clearGrid();
    if (rowSlot.size() < static_cast<size_t>(rows))
        rowSlot.resize(static_cast<size_t>(rows), -1);
    hasGrid = true;
    flow = Flow();
    turnedRuns.clear();
    pageMetrics.clear();
    pageStandIns.clear();
}

int zorASCIIVisitor::getTextOrientation(zorTextObject* text)
{
    int r = static_cast<int>(text->getRotation());
    return r == 90 || r == 180 || r == 270 ? r : 0;
}

void zorASCIIVisitor::writeTextObject(zorTextObject* text)
{
    if (text == nullptr)
        return;
    moveAbsolutePosition(text);
    float vs = 0;
    if (zorTextObject::isIncrementSet(text->getVariableSpaceIncrement()) && coordinateSystem != nullptr) {
        float scale = text->getUnitsPerInch() != 0
                          ? static_cast<float>(coordinateSystem->getResolution()) / text->getUnitsPerInch()
                          : 1.0f;
        vs = static_cast<float>(static_cast<int64_t>(scale * text->getVariableSpaceIncrement()));
    }
    text->setRotation(text->getIAxisRot(), 1);
    // On a turned page a run keeps its direction relative to the page:
    // upright text on a page turned by 90 degrees runs up the grid.
    int o = (getTextOrientation(text) - pageRotation + 360) % 360;
    const char* shown = text->getText() != nullptr ? reinterpret_cast<const char*>(text->getText()) : "";
    if (text->isSuppressed() || text->isRemoved()) {
        if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_TEXT_TRACE))
            l->log(text->isSuppressed() ? "\n\tText: %s: Suppressed" : "\n\tText: %s: Removed", shown);
        return;
    }
    if (!hasGrid || coordinateSystem == nullptr)
        return;
    if (text->getText() == nullptr && text->getUnicodeTextLen() <= 0)
        return;
    takeLetters(text);
    const char32_t* chars = runLetters.data();
    const int length = static_cast<int>(runLetters.size());
    if (lineDataRow >= 0) {
        // Line-data records carry no position: each takes the next row, in
        // record order, from the first column.
        currentRow = lineDataRow++;
        currentColumn = 0;
        // A record whose letters outnumber its characters (its ligatures
        // spelled out) widens the rows rather than run into the next.
        if (length > columns)
            widenRows(length);
        writeTextToBuffer(chars, length, 0);
        return;
    }
    flow.sameRun = false;
    runRow = -1;
    runStartX = alongRows(coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos());
    runBlankSpace = vs;
    seam = text->getSeamBefore();
    if (o != 0 && !inAsciiInfo) {
        keepTurnedRun(text, chars, length, o);
        return;
    }
    if (vs == 0) {
        placeSegment(text, chars, length, o);
        return;
    }
    const char32_t* rest = chars;
    const char32_t* end = chars + length;
    const char32_t* last = chars + (length > 0 ? length - 1 : 0);
    for (;;) {
        const char32_t* blank = std::find(rest, end, U' ');
        if (blank == end || rest == last)
            break;
        if (blank > rest)
            placeSegment(text, rest, static_cast<int>(blank - rest), o);
        coordinateSystem->incrementIValue(vs);
        passBlank(vs);
        rest = blank + 1;
    }
    int restLength = static_cast<int>(chars + length - rest);
    if (restLength == 0 || (restLength == 1 && *rest == ' ')) {
        coordinateSystem->incrementIValue(vs);
        if (restLength == 1)
            passBlank(vs);
    } else
        placeSegment(text, rest, restLength, o);
}

void zorASCIIVisitor::takeLetters(zorTextObject* text)
{
    // The letters as a reader extracts them. Control characters (and the
    // bytes Windows-1252 leaves undefined, which stand for themselves) are
    // blanks: a text file holds no controls that its lines do not make.
    // Every run of every page comes here: its code points are taken once
    // into storage kept from run to run, and turned into letters in one
    // pass.
    text->getCodePoints(runCodePoints);
    runMetrics = nullptr;
    runSpaceWidth = -1;
    runStandIn = nullptr;
    runStandInJudged = false;
    runOwnless = false;
    runCell = -1;
    runSpelledOn.clear();
    const std::vector<int>& own = runCodePoints;
    const char* reading = text->getReadingText();
    auto cell = [](int u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F) ? U' ' : static_cast<char32_t>(u); };
    size_t letterCount = 0;
    int highest = 0;
    for (int u : own)
        highest = std::max(highest, u);
    if (reading != nullptr) {
        const std::vector<int> letters = readingLetters(reading, own);
        runLetters.clear();
        runLetters.reserve(letters.size());
        for (int u : letters)
            runLetters += cell(u);
        letterCount = letters.size();
    } else if (highest < 0x0590) {
        // Most runs: neither ligatures nor right-to-left letters, each code
        // point a cell as it stands.
        runLetters.assign(own.begin(), own.end());
        for (char32_t& u : runLetters)
            u = cell(static_cast<int>(u));
        letterCount = runLetters.size();
    } else {
        // Ligatures (U+FB00 to U+FB06) are spelled out in their letters.
        // Each is one character of the run: its glyph covers the cells of
        // all its letters.
        static const char* const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
        runLetters.clear();
        for (int u : own) {
            if (u >= 0xFB00 && u <= 0xFB06) {
                runSpelledOn.resize(runLetters.size());
                for (const char* l = ligatures[u - 0xFB00]; *l != '\0'; ++l) {
                    runSpelledOn.push_back(l != ligatures[u - 0xFB00] ? 1 : 0);
                    runLetters += static_cast<char32_t>(*l);
                }
                continue;
            }
            runLetters += cell(u);
        }
        letterCount = runLetters.size();
    }
    const unsigned char* converted = text->getText();
    runAligned = reading == nullptr && letterCount == own.size() && converted != nullptr &&
                 std::strlen(reinterpret_cast<const char*>(converted)) == own.size();
    // Text a page places holds right-to-left words (Hebrew, Arabic) as they
    // are drawn, from left to right, often a run a letter: the page's lines
    // are turned into reading order when they are written.
}

bool zorASCIIVisitor::toReadingOrder(std::u32string& letters)
{
    std::vector<size_t> order;
    if (!zorRightToLeft::turnedOrder(letters.data(), letters.size(), order))
        return false;
    zorRightToLeft::putInOrder(letters, order);
    return true;
}

void zorASCIIVisitor::appendCells(const char32_t* cells, size_t n)
{
    // A row of ASCII letters (most rows) is its bytes, written straight
    // into room made for the whole row; a row with other letters is
    // encoded letter by letter.
    char32_t any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= cells[i];
    if (any < 0x80) {
        const size_t at = pageText.size();
        pageText.resize(at + n);
        char* out = &pageText[at];
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<char>(cells[i]);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        if (cells[i] < 0x80)
            pageText += static_cast<char>(cells[i]);
        else
            zorUtils::appendUTF8(pageText, static_cast<int>(cells[i]));
    }
}

void zorASCIIVisitor::keepTurnedRun(zorTextObject* text, const char32_t* chars, int n, int orientation)
{
    TurnedRun run;
    run.orientation = orientation;
    run.seam = text->getSeamBefore();
    run.text.assign(chars, static_cast<size_t>(n));
    // The run's direction on the page: the page's reading direction turned
    // by the run's own orientation.
    const int direction = (orientation + pageRotation) % 360;
    const double x = coordinateSystem->getNativeXPos(), y = coordinateSystem->getNativeYPos();
    const bool vertical = direction == 90 || direction == 270;
    run.across = vertical ? x : y;
    run.along = vertical ? y : x;
    // A run judged to go on the line of the run before (a raised or
    // lowered letter of a word) shares that line.
    if (run.seam != zorTextObject::SEAM_UNJUDGED && !turnedRuns.empty() &&
        turnedRuns.back().orientation == orientation)
        run.across = turnedRuns.back().across;
    double spaceWidth = 0;
    const double width = measureShownRun(text, chars, static_cast<int>(run.text.size()), &spaceWidth);
    if (width >= 0) {
        // The box's extent along the direction; measureShownRun gives its
        // width across the page, which for a vertical run is its height.
        const _BBox* box = text->getBBox();
        const double scale = static_cast<double>(coordinateSystem->getResolution()) / text->getUnitsPerInch();
        const double from = (vertical ? box->topLeft.y : box->topLeft.x) * scale;
        const double to = (vertical ? box->bottomRight.y : box->bottomRight.x) * scale;
        const bool backwards = direction == 270 || direction == 180;
        run.along = backwards ? to : from;
        run.end = backwards ? from : to;
        run.blank = spaceWidth / 2;
    } else {
        measureTurnedRun(text, &run, direction);
    }
    turnedRuns.push_back(std::move(run));
}

void zorASCIIVisitor::measureTurnedRun(zorTextObject* text, TurnedRun* run, int direction)
{
    const int n = static_cast<int>(run->text.size());
    if (n <= 0 || runLetters.size() != static_cast<size_t>(n))
        return;
    double spaceWidth = 0;
    double width = measureSegment(text, runLetters.data(), n, &spaceWidth);
    if (width < 0)
        width = measureStandIn(text, runLetters.data(), n, &spaceWidth);
    if (width < 0)
        return;
    coordinateSystem->incrementIValue(static_cast<float>(width));
    const bool backwards = direction == 270 || direction == 180;
    run->end = backwards ? run->along - width : run->along + width;
    run->blank = spaceWidth / 2;
    // As along the page's rows: a run moved on from the run before by a
    // relative inline move is a word apart from a tenth of an em on, and
    // a run set back by more than half an em stands over it.
    const double halfEm = halfEmOf(text);
    if (halfEm > 0) {
        if (text->isIRelative() && !text->isIAbsolute())
            run->blank = std::min(run->blank, halfEm / 5);
        run->setBack = halfEm * (1 + 1e-6) + 0.5;
    }
}

void zorASCIIVisitor::writeTurnedRuns()
{
    if (turnedRuns.empty())
        return;
    // Lines: runs of one orientation on one baseline; a turned block's lines
    // follow each other as its own direction orders them, and each line's
    // runs in reading order.
    auto direction = [&](const TurnedRun& r) { return (r.orientation + pageRotation) % 360; };
    std::stable_sort(turnedRuns.begin(), turnedRuns.end(), [&](const TurnedRun& a, const TurnedRun& b) {
        const int da = direction(a), db = direction(b);
        if (da != db)
            return da < db;
        if (std::fabs(a.across - b.across) > lineTolerance) {
            // Text that runs down the page has its next line to the left,
            // text that runs up to the right, upside-down text above.
            return da == 90 ? a.across > b.across : da == 270 ? a.across < b.across : a.across > b.across;
        }
        return da == 270 || da == 180 ? a.along > b.along : a.along < b.along;
    });
    std::u32string line;
    const TurnedRun* last = nullptr;
    auto endLine = [&]() {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        toReadingOrder(line);
        if (!line.empty()) {
            appendCells(line.data(), line.size());
            pageText += '\n';
        }
        line.clear();
    };
    for (const TurnedRun& r : turnedRuns) {
        if (last != nullptr && (direction(*last) != direction(r) || std::fabs(last->across - r.across) > lineTolerance))
            endLine();
        else if (last != nullptr && !line.empty() && line.back() != ' ' && !r.text.empty() && r.text[0] != ' ') {
            // Runs whose boxes are known join where they touch; others are
            // words apart.
            bool joined = r.seam == zorTextObject::SEAM_JOINED;
            if (r.seam == zorTextObject::SEAM_UNJUDGED && last->end >= 0 && r.end >= 0) {
                const double gap = direction(r) == 270 || direction(r) == 180 ? last->end - r.along : r.along - last->end;
                joined = gap < r.blank && (r.setBack < 0 || gap >= -r.setBack);
            }
            if (!joined)
                line += ' ';
        }
        line += r.text;
        last = &r;
    }
    endLine();
    turnedRuns.clear();
}

void zorASCIIVisitor::placeSegment(zorTextObject* text, const char32_t* chars, int n, int orientation)
{
    if (n <= 0)
        return;
    const double nativeX = coordinateSystem->getNativeXPos(), nativeY = coordinateSystem->getNativeYPos();
    const double x = alongRows(nativeX, nativeY);
    // A position far off any page (a MediaBox of 1e20 points) is held to a
    // range the grid's arithmetic can count; it lands off the grid.
    auto units = [](double v) {
        const double limit = 1e15;
        return std::isnan(v) ? int64_t{0} : static_cast<int64_t>(v < -limit ? -limit : v > limit ? limit : v);
    };
    const int64_t baselineBefore = lastBaseline;
    calculateXYLoc(units(nativeX), units(nativeY));
    // Only text along the grid's rows follows the segment before it: on a
    // page read turned, the text of the page's own direction.
    bool alongRow = orientation == 0 && !inAsciiInfo;
    if (alongRow && flow.valid) {
        // A run the input judged to go on the line of the run before (a
        // letter raised or lowered inside a word: a superscript, the E of
        // the LaTeX logo, an asterisk set above its line) stays on that
        // line's row, and the line keeps its own baseline for the runs
        // that follow. The rest of such a run follows it there.
        if (!flow.sameRun && seam != zorTextObject::SEAM_UNJUDGED)
            runRow = currentRow != flow.row ? flow.row : -1;
        else if (!flow.sameRun && currentRow != flow.row && raisedInWord(x, lastBaseline - baselineBefore))
            runRow = flow.row;
        if (runRow >= 0) {
            currentRow = runRow;
            lastBaseline = baselineBefore;
        }
    }
    if (alongRow) {
        // A run moved on from the end of the run before by a relative
        // inline move: the move is the gap between the two, whatever the
        // grid's cells make of the run before's width.
        const double perInch = text->getUnitsPerInch();
        const double movedOn = text->isIRelative() && !text->isIAbsolute() && perInch > 0
                                   ? text->getRelativeXPos() * coordinateSystem->getResolution() / perInch
                                   : NAN;
        followFlow(x, chars, n, halfEmOf(text), movedOn);
    }
    if (alongRow && n == 1 && seam == zorTextObject::SEAM_UNJUDGED && text->getJoinsAside() != 0)
        joinAside(text->getJoinsAside());
    writeTextToBuffer(chars, n, orientation);
    if (!alongRow) {
        coordinateSystem->incrementIValue(static_cast<float>(calculateStringWidth(text, n)));
        flow.valid = false;
        return;
    }
    // The pen moves on by the run's width in its font (its own metrics or
    // the font that stands in for it), as the page sets the run: a run
    // moved on from it by a relative move then stands where the page has
    // it, not where the grid's cells would end.
    // A run that neither its own metrics nor a standard font measures
    // (most runs of a font whose character set is not at hand and that
    // gives no size) is known as one after its first segment.
    double spaceWidth = 0;
    double width = -1;
    if (!runOwnless || !runStandInJudged || runStandIn != nullptr) {
        width = measureSegment(text, chars, n, &spaceWidth);
        if (width < 0)
            width = measureStandIn(text, chars, n, &spaceWidth);
    }
    coordinateSystem->incrementIValue(
        static_cast<float>(width >= 0 ? width : static_cast<double>(calculateStringWidth(text, n))));
    flow.valid = true;
    flow.row = currentRow;
    flow.endColumn = currentColumn + n;
    flow.startX = x;
    if (runCell < 0)
        runCell = runCellWidth(text);
    flow.cellWidth = runCell;
    flow.chars = n;
    flow.characters = charactersOf(chars, n);
    flow.endsWithBlank = chars[n - 1] == ' ';
    flow.mark = n == 1 && zorRightToLeft::isMark(chars[0]);
    flow.first = chars[0];
    flow.blanks = 0;
    flow.blankAdvance = 0;
    flow.sameRun = true;
    flow.fontWidth = width;
    flow.spaceWidth = spaceWidth;
    flow.halfEm = halfEmOf(text);
    if (flow.fontWidth < 0)
        flow.fontWidth = measureShownRun(text, chars, n, &flow.spaceWidth);
    if (flow.fontWidth < 0)
        flow.fontWidth = measureRunTail(text, chars, n, x, &flow.spaceWidth);
}

int zorASCIIVisitor::charactersOf(const char32_t* chars, int n) const
{
    const ptrdiff_t at = chars - runLetters.data();
    if (runSpelledOn.empty() || at < 0 || at >= static_cast<ptrdiff_t>(runSpelledOn.size()))
        return n;
    const auto from = runSpelledOn.begin() + at;
    const auto to = runSpelledOn.begin() + std::min<ptrdiff_t>(at + n, static_cast<ptrdiff_t>(runSpelledOn.size()));
    return n - static_cast<int>(std::count(from, to, 1));
}

double zorASCIIVisitor::measureSegment(zorTextObject* text, const char32_t* chars, int n, double* spaceWidth)
{
    *spaceWidth = 0;
    if (runOwnless)
        return -1;
    const unsigned char* read = reinterpret_cast<const unsigned char*>(text->getOrgText());
    // Bytes as read stand beside the letters only for single-byte text
    // whose letters are its characters one by one.
    if (!runAligned || read == nullptr || text->getCodePointLength() != 1) {
        runOwnless = true;
        return -1;
    }
    const ptrdiff_t at = chars - runLetters.data();
    if (at < 0 || at + n > static_cast<ptrdiff_t>(std::min<size_t>(runLetters.size(), text->getTextLen())))
        return -1;
    // Every segment of a run is measured in the run's font: its metrics
    // are found once a run.
    if (runMetrics == nullptr)
        runMetrics = &metricsOf(text);
    zorAFPTextMetrics& metrics = *runMetrics;
    if (!metrics.isValid()) {
        runOwnless = true;
        return -1;
    }
    const double resolution = coordinateSystem->getResolution() > 0 ? coordinateSystem->getResolution() : 240;
    int missing = 0;
    const double width = metrics.getTextWidth(read + at, n, resolution, 0, &missing);
    if (missing > 0) {
        // Characters the font cannot measure: the grid's own cells place
        // the run; the font is named once a document.
        auto key = std::make_pair(static_cast<const void*>(metrics.getCharacterSet()),
                                  static_cast<const void*>(metrics.getCodePage()));
        if (unmeasuredFonts.insert(key).second) {
            const char* cs = metrics.getCharacterSet()->getCharacterSetName();
            const char* cp = metrics.getCodePage()->getName();
            char line[256];
            std::snprintf(line, sizeof line,
                          "Warning! CS=%s, CP=%s: characters without metrics; their text is placed by the grid.",
                          cs != nullptr ? cs : "(null)", cp != nullptr ? cp : "(null)");
            if (!zorGlobalDSPool::isQuietMode())
                std::fprintf(pSTDERR != nullptr ? pSTDERR : stderr, "%s\n", line);
            if (zorLogStream* l = zorGlobalDSPool::logWith(LOG_TEXT_TRACE))
                l->log("\n%s", line);
        }
        return -1;
    }
    if (runSpaceWidth < 0) {
        const unsigned char space = static_cast<unsigned char>(metrics.getSpaceCodePoint());
        runSpaceWidth = metrics.getTextWidth(&space, 1, resolution, 0);
    }
    *spaceWidth = runSpaceWidth;
    return width;
}

double zorASCIIVisitor::measureStandIn(zorTextObject* text, const char32_t* chars, int n, double* spaceWidth)
{
    *spaceWidth = 0;
    const double resolution = coordinateSystem->getResolution();
    if (n <= 0 || resolution <= 0)
        return -1;
    // Whether a standard font stands in is a matter of the run's font,
    // judged at its first segment: every other segment of a run it does not
    // measure leaves here.
    if (!runStandInJudged) {
        runStandIn = standInOf(text);
        runStandInJudged = true;
    }
    if (runStandIn == nullptr)
        return -1;
    const double em = text->getCurrentFontHeight() / 10.0 * resolution / 72.0 * text->mappedFontScale();
    if (runStandIn->program) {
        // A carried program measures its letters by its own advances; a
        // letter it has no glyph for leaves the run to the grid.
        double units = 0;
        for (int i = 0; i < n; ++i) {
            const uint16_t glyph = runStandIn->program->glyphOf(static_cast<uint32_t>(chars[i]));
            if (glyph == 0)
                return -1;
            units += runStandIn->program->getFineAdvance(glyph);
        }
        *spaceWidth = runStandIn->spaceEms * em;
        return units / 1000.0 * em;
    }
    // Its widths are those of its Windows-1252 bytes; a letter it has no
    // byte for leaves the run to the grid.
    std::string bytes(static_cast<size_t>(n), ' ');
    for (int i = 0; i < n; ++i) {
        const int b = windows1252Of(static_cast<int>(chars[i]));
        if (b < 0)
            return -1;
        bytes[static_cast<size_t>(i)] = static_cast<char>(b);
    }
    const double ems = zpdf_stringEMWidth(nullptr, runStandIn->name, bytes.data(), n);
    if (!(ems > 0))
        return -1;
    *spaceWidth = runStandIn->spaceEms * em;
    return ems * em;
}

const zorASCIIVisitor::StandIn* zorASCIIVisitor::standInOf(zorTextObject* text)
{
    // Text of PDF input knows its box; text in a font of metrics at hand is
    // measured by them.
    const _BBox* box = text->getBBox();
    if (box != nullptr && (box->bottomRight.x != box->topLeft.x || box->bottomRight.y != box->topLeft.y))
        return nullptr;
    const int height = text->getCurrentFontHeight();
    if (height <= 0 || height == NO_FONT_SIZE)
        return nullptr;
    zorAFPFont* font = text->getAfpFont();
    zorMappedRes* mapped = text->getMappedFont();
    if (font == nullptr && mapped != nullptr)
        font = dynamic_cast<zorAFPFont*>(mapped->getMappedRes());
    if (font == nullptr)
        return nullptr;
    // The font standing in is a matter of the font alone: it is chosen
    // once a page for each font.
    for (const StandIn& s : pageStandIns)
        if (s.font == font)
            return s.program || s.name[0] != '\0' ? &s : nullptr;
    // A font the print file carries as a data object (a TrueType font) is
    // drawn by its own program, of widths no standard font shares: its
    // program measures it.
    if (font->isDataObject()) {
        StandIn carried;
        carried.font = font;
        carried.program = carriedProgram(font->getDataFontFile());
        if (carried.program) {
            const uint16_t blank = carried.program->glyphOf(' ');
            carried.spaceEms = blank != 0 ? carried.program->getFineAdvance(blank) / 1000.0 : 0;
        }
        pageStandIns.push_back(carried);
        return carried.program ? &pageStandIns.back() : nullptr;
    }
    if (runMetrics == nullptr)
        runMetrics = &metricsOf(text);
    if (runMetrics->isValid())
        return nullptr;
    // The font that draws the text where the font's own character set is
    // not at hand, as PDF output chooses it: the standard font of its
    // typeface (by name or alias), else the Helvetica face of its weight
    // and posture.
    StandIn standIn;
    standIn.font = font;
    char* name = standIn.name;
    const size_t size = sizeof standIn.name;
    const char* weight = font->isBold() ? "BOLD" : "MEDIUM";
    zorPDFVisitor::getFontNameFromArray(name, font->getAfpFontName(), weight, font->isItalic());
    if (zorLinkedList<zorAliasFont>* aliases = font->getAliasNamesList())
        for (zorNode<zorAliasFont>* a = aliases->getFirst(); a != nullptr && name[0] == '\0'; a = a->getNextNodePtr())
            if (a->getInfo() != nullptr)
                zorPDFVisitor::getFontNameFromArray(name, a->getInfo()->getName(), weight, font->isItalic());
    if (name[0] == '\0')
        std::snprintf(name, size, "Helvetica%s%s%s", font->isBold() || font->isItalic() ? "-" : "",
                      font->isBold() ? "Bold" : "", font->isItalic() ? "Oblique" : "");
    standIn.spaceEms = zpdf_stringEMWidth(nullptr, name, " ", 1);
    pageStandIns.push_back(standIn);
    return &pageStandIns.back();
}

std::shared_ptr<const zorPDFGlyphProgram> zorASCIIVisitor::carriedProgram(const char* file)
{
    if (file == nullptr || file[0] == '\0')
        return nullptr;
    for (const auto& known : carriedPrograms)
        if (known.first == file)
            return known.second;
    if (carriedPrograms.size() >= CARRIED_PROGRAMS_MOST)
        return nullptr;
    std::shared_ptr<zorPDFGlyphProgram> program;
    if (FILE* in = std::fopen(file, "rb")) {
        std::vector<unsigned char> bytes;
        if (std::fseek(in, 0, SEEK_END) == 0) {
            const long size = std::ftell(in);
            if (size > 0 && size <= CARRIED_PROGRAM_BYTES && std::fseek(in, 0, SEEK_SET) == 0) {
                bytes.resize(static_cast<size_t>(size));
                if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
                    bytes.clear();
            }
        }
        std::fclose(in);
        program = std::make_shared<zorPDFGlyphProgram>();
        if (bytes.empty() || !program->load(bytes.data(), bytes.size()))
            program.reset();
    }
    carriedPrograms.emplace_back(file, program);
    return program;
}

zorAFPTextMetrics& zorASCIIVisitor::metricsOf(zorTextObject* text)
{
    // A page sets most of its runs in a few fonts: each font's lookups are
    // made once a page.
    zorAFPFont* font = text->getAfpFont();
    zorMappedRes* mapped = text->getMappedFont();
    const int height = text->getCurrentFontHeight();
    for (PageMetrics& m : pageMetrics)
        if (m.font == font && m.mapped == mapped && m.height == height)
            return *m.metrics;
    pageMetrics.push_back(PageMetrics{font, mapped, height, std::make_unique<zorAFPTextMetrics>(text)});
    return *pageMetrics.back().metrics;
}

double zorASCIIVisitor::measureShownRun(zorTextObject* text, const char32_t* chars, int n, double* spaceWidth)
{
    *spaceWidth = 0;
    // A run of PDF input knows the box its glyphs advance over; a whole
    // upright run is as wide as that box.
    const _BBox* box = text->getBBox();
    const double perInch = text->getUnitsPerInch();
    const double resolution = coordinateSystem->getResolution();
    if (box == nullptr || chars != runLetters.data() || runLetters.size() != static_cast<size_t>(n) || perInch <= 0 ||
        resolution <= 0 ||
        text->getCurrentFontHeight() <= 0 || text->getCurrentFontHeight() == NO_FONT_SIZE)
        return -1;
    const double scale = resolution / perInch;
    // Along the grid's rows: on a page read sideways, the box's height.
    const bool sideways = pageRotation == 90 || pageRotation == 270;
    const double width =
        std::fabs(sideways ? box->bottomRight.y - box->topLeft.y : box->bottomRight.x - box->topLeft.x) * scale;
    if (!(width > 0))
        return -1;
    // Glyphs set apart by less than about a sixth of the font's size are
    // kerned letters of one word (TeX and most typesetters kern so); a
    // third of its size is the narrowest blank they set.
    const double em = text->getCurrentFontHeight() / 10.0 * resolution / 72.0;
    *spaceWidth = em / 3;
    return width;
}

double zorASCIIVisitor::measureRunTail(zorTextObject* text, const char32_t* chars, int n, double x,
                                       double* spaceWidth)
{
    *spaceWidth = 0;
    // A run parted at its blanks (word spacing set) places its words one by
    // one; its last word ends where the whole run does, less the blanks
    // after it, so the run after it is judged from there as it is after a
    // run of one word.
    const char32_t* end = runLetters.data() + runLetters.size();
    if (text->getBBox() == nullptr || runLetters.empty() || chars == runLetters.data() || chars + n > end ||
        std::any_of(chars + n, end, [](char32_t c) { return c != U' '; }))
        return -1;
    const double whole = measureShownRun(text, runLetters.data(), static_cast<int>(runLetters.size()), spaceWidth);
    const double width = whole - (x - runStartX) - static_cast<double>(end - (chars + n)) * runBlankSpace;
    if (whole < 0 || !(width > 0)) {
        *spaceWidth = 0;
        return -1;
    }
    return width;
}

void zorASCIIVisitor::passBlank(float vs)
{
    ++flow.blanks;
    flow.blankAdvance += vs;
}

double zorASCIIVisitor::runCellWidth(zorTextObject* text) const
{
    // The run's font as the grid measures the smallest one: a tenth of its
    // width, or of its height where the font gives no width.
    int width = text->getCurrentFontWidth() > 0 ? text->getCurrentFontWidth() : text->getCurrentFontHeight();
    if (width <= 0 || width == NO_FONT_SIZE)
        width = DEFAULT_FONT_WIDTH;
    double cell = zorUtils::round(width / 10.0) * gridScale;
    return cell > rowCellLength() ? cell : rowCellLength();
}

double zorASCIIVisitor::alongRows(double x, double y) const
{
    // As calculateXYLoc lays the page on the grid: by 90 degrees the
    // page's y runs along the rows, by 180 its x backwards, by 270 its y
    // backwards.
    switch (pageRotation) {
    case 90: return y;
    case 180: return -x;
    case 270: return -y;
    default: return x;
    }
}

double zorASCIIVisitor::rowCellLength() const
{
    return pageRotation == 90 || pageRotation == 270 ? charHeight : charWidth;
}

bool zorASCIIVisitor::raisedInWord(double x, int64_t shift) const
{
    // Input that judges no seams (AFP) still sets a superscript or a
    // subscript right where the letter before it ends, its baseline moved
    // by up to half that letter's size: a reader of the page keeps it in
    // its word, on its word's line, whatever rows the move crosses (moved
    // further, it is a line of its own, as readers take it).
    if (!flow.valid || flow.sameRun || flow.fontWidth < 0 || flow.halfEm <= 0 || flow.blanks > 0 ||
        flow.endsWithBlank || shift == 0)
        return false;
    const double em = 2 * flow.halfEm;
    const double gap = x - (flow.startX + flow.fontWidth + flow.blankAdvance);
    return std::fabs(gap) <= em / 10 + 1 && std::fabs(static_cast<double>(shift)) <= em / 2 + 1;
}

double zorASCIIVisitor::halfEmOf(zorTextObject* text) const
{
    const int height = text->getCurrentFontHeight();
    const double resolution = coordinateSystem != nullptr ? coordinateSystem->getResolution() : 0;
    if (height <= 0 || height == NO_FONT_SIZE || resolution <= 0)
        return 0;
    return height / 10.0 * resolution / 72.0 / 2;
}

void zorASCIIVisitor::followFlow(double x, const char32_t* chars, int n, double halfEm, double movedOn)
{
    if (!flow.valid || currentRow != flow.row || rowCellLength() <= 0)
        return;
    const double cw = rowCellLength();
    // A mark set over the letter before, or a letter under the mark before,
    // at its place: the two share the cell.
    if (!flow.sameRun && flow.characters == 1 && flow.blanks == 0 && (flow.mark || zorRightToLeft::isMark(chars[0])) &&
        std::fabs(x - flow.startX) < cw / 2) {
        currentColumn = flow.endColumn - 1;
        return;
    }
    // A blank of the data between the two keeps at least one cell.
    const int64_t need = flow.blanks > 0 ? 1 : 0;
    if (flow.sameRun) {
        // Inside a run the next word follows the word before by the blanks
        // the data holds, one cell each: however wide the variable space,
        // a blank of the page is one blank of the text.
        currentColumn = flow.endColumn + flow.blanks;
        return;
    }
    if (seam != zorTextObject::SEAM_UNJUDGED) {
        // The input judged the gap as a reader does: part of the word
        // before, or a word apart, set one blank on unless its position
        // lies further.
        int64_t column = flow.endColumn + flow.blanks;
        if (seam == zorTextObject::SEAM_BLANK) {
            if (flow.blanks == 0 && !flow.endsWithBlank && chars[0] != ' ')
                column += 1;
            // A run set right where the one before ends (its blank its own
            // first character) follows it by that blank: cells narrower
            // than the font's letters would otherwise part the words
            // further than the page does.
            const double space = flow.spaceWidth > 0 ? flow.spaceWidth : cw;
            const bool follows = flow.fontWidth >= 0 && x >= flow.startX &&
                                 std::fabs(x - (flow.startX + flow.fontWidth + flow.blankAdvance)) < space / 2;
            if (currentColumn > column && !follows)
                column = currentColumn;
        }
        currentColumn = column;
        return;
    }
    if (std::isfinite(movedOn) && halfEm > 0 && movedOn >= -halfEm * (1 + 1e-6) - 0.5) {
        // Moved back by up to half an em or on by less than a tenth of one
        // (letters kerned into or apart from each other), the run goes on
        // with the word before, as readers of the page join them; moved on
        // further, it is a word apart. A run moved back further (written
        // over the run before) goes by its position.
        const bool goesOn = movedOn < halfEm / 5;
        int64_t column = flow.endColumn + flow.blanks;
        if (!goesOn && flow.blanks == 0 && !flow.endsWithBlank && chars[0] != ' ')
            column += 1;
        if (!goesOn && currentColumn > column)
            column = currentColumn;
        currentColumn = column;
        return;
    }
    // Between runs, a blank at the seam says the two are words of one line,
    // and a run of a single character followed by another is text placed
    // character by character. Otherwise the position alone decides, as it
    // does for text printed over the run before.
    // A letter kerned back past the start of a narrow letter before it (an
    // "n" set back by half an em after an "r") is judged by the widths as
    // well, and so is a letter placed on its own that lands at the very
    // place of the letter before by whole units of the page; the same text
    // at the very place of the one before is not (drawn again).
    const double endBefore = flow.startX + flow.fontWidth + flow.blankAdvance;
    const bool atItsPlace = x <= flow.startX + 0.5 && (x < flow.startX - 0.5 || (n == 1 && flow.characters == 1 &&
                                                                                  chars[0] != flow.first));
    const bool keptBack = flow.fontWidth > 0 && halfEm > 0 && atItsPlace && x - endBefore >= -halfEm * (1 + 1e-6) - 1;
    if (flow.fontWidth >= 0 && (x > flow.startX || keptBack)) {
        // The font measured the run before: the run follows it where it
        // starts at its end, one blank further where it starts about a
        // blank beyond, and goes by its position when it stands apart.
        const double space = flow.spaceWidth > 0 ? flow.spaceWidth : cw;
        const double gap = x - endBefore;
        if (gap < space * 3) {
            // A run that starts more than a blank and more than half an em
            // before the end of the run before (the other column of an
            // index, which the leaders of this one run into; the letters
            // under a radical's bar) is a word apart too, wherever its
            // position falls; set back by less (a kerned letter), it goes
            // on with the word before, as readers of the page join them.
            const bool setBack = gap < -std::max(space, halfEm * (1 + 1e-6) + 1);
            // Letters placed one by one part words where the gap is wider
            // than a letter-spaced heading sets them (four tenths of an em,
            // as readers of the page judge them); a run's words where it
            // is half a blank.
            const bool oneByOne = n == 1 && flow.characters == 1;
            const double blankGap = oneByOne ? std::max(space / 2, halfEm * 0.8) : space / 2;
            // A blank the data holds at the seam is the words' blank: a
            // wider gap (word spacing) adds none.
            const bool blankThere = flow.blanks > 0 || flow.endsWithBlank || chars[0] == ' ';
            int64_t column = flow.endColumn + flow.blanks + ((gap >= blankGap || setBack) && !blankThere ? 1 : 0);
            if (column > currentColumn)
                column = currentColumn;
            const int64_t least = flow.endColumn + std::max<int64_t>(need, setBack ? 1 : 0);
            if (column < least)
                column = least;
            currentColumn = column;
        }
        return;
    }
    // A letter set back further than half an em from the end of the
    // letters before, yet no further than an em before their start (a
    // kern that sets the rest of a word back over its letters), is a word
    // apart that follows them, as readers of the page read it.
    if (flow.fontWidth > 0 && halfEm > 0 && atItsPlace && !keptBack && x >= flow.startX - 2 * halfEm &&
        chars[0] != ' ') {
        const bool blankThere = flow.blanks > 0 || flow.endsWithBlank;
        currentColumn = std::max(currentColumn, flow.endColumn + flow.blanks + (blankThere ? 0 : 1));
        return;
    }
    // A run set back into the last cell of the run before, after that
    // run's start, or back from the run's end by up to half an em (the
    // rest of a word its letters were kerned into, as readers of the page
    // join it), goes on from its end rather than over its letters.
    const double cellsEnd = flow.startX + flow.chars * cw + flow.blankAdvance;
    if (need == 0 && x > flow.startX && currentColumn < flow.endColumn &&
        (currentColumn == flow.endColumn - 1 || x + halfEm + 0.5 >= cellsEnd)) {
        currentColumn = flow.endColumn;
        return;
    }
    bool seam = need > 0 || flow.endsWithBlank || chars[0] == ' ';
    if ((!seam && flow.characters != 1) || x <= flow.startX)
        return;
    // The font's characters are wider than the cells the grid gives them,
    // so the run's position lies further on than the cells of the run
    // before; a run beyond even the widest characters stands in a column
    // of its own.
    double widestEnd = flow.startX + flow.chars * flow.cellWidth * WIDEST_CHAR_CELLS + flow.blankAdvance + cw;
    if (x > widestEnd)
        return;
    // Every blank of the data one cell, never further than the position
    // and never onto the run before.
    int64_t column = flow.endColumn + flow.blanks;
    if (column > currentColumn)
        column = currentColumn;
    if (column < flow.endColumn + need)
        column = flow.endColumn + need;
    currentColumn = column;
}

void zorASCIIVisitor::joinAside(unsigned char sides)
{
    const int64_t column = currentColumn;
    if (currentRow < 0 || currentRow >= rows || column < 0 || column >= columns)
        return;
    // The cell beside the text it joins on the row r, or -1: never further
    // than the cells a join of a few tenths of a font size spans.
    auto besideOn = [&](int64_t r) -> int64_t {
        if (r < 0 || r >= rows)
            return -1;
        auto written = [&](int64_t c) {
            const char32_t there = peekCell(r, c);
            return there != U' ' && there != U'\0';
        };
        if (peekCell(r, column) != U' ')
            return -1;
        if (sides & zorTextObject::JOINS_LEFT) {
            int64_t c = column - 1;
            while (c >= 0 && c >= column - JOIN_CELLS && peekCell(r, c) == U' ')
                --c;
            if (c >= 0 && c >= column - JOIN_CELLS && written(c))
                return c + 1;
        }
        if (sides & zorTextObject::JOINS_RIGHT) {
            int64_t c = column + 1;
            while (c < columns && c <= column + JOIN_CELLS && peekCell(r, c) == U' ')
                ++c;
            if (c < columns && c <= column + JOIN_CELLS && written(c))
                return c - 1;
        }
        return -1;
    };
    // Its own row first; then the row on the side of the glyph it joins,
    // where that glyph stands when the two baselines fell into neighbouring
    // rows (a bracket's piece set a little lower than the letter beside
    // it).
    const int64_t side = (sides & zorTextObject::JOINS_ABOVE) ? -1 : (sides & zorTextObject::JOINS_BELOW) ? 1 : 0;
    for (const int64_t r : {currentRow, currentRow + side}) {
        const int64_t c = besideOn(r);
        if (c >= 0) {
            currentRow = r;
            currentColumn = c;
            return;
        }
    }
}

int64_t zorASCIIVisitor::calculateStringWidth(zorTextObject* text, int n) const
{
    int r = text != nullptr ? text->getIAxisRot() : 0;
    return static_cast<int64_t>(n) * (r == 90 || r == 270 ? charHeight : charWidth);
}

void zorASCIIVisitor::calculateXYLoc(int64_t x, int64_t y)
{
    // Lines of a page turned by 90 or 270 degrees lie apart in x: that is
    // the coordinate a line's runs share.
    const bool sideways = pageRotation == 90 || pageRotation == 270;
    int64_t& base = sideways ? x : y;
    if (lastBaseline == 0)
        lastBaseline = base;
    int64_t diff = lastBaseline - base;
    if ((diff < 0 ? -diff : diff) < lineTolerance)
        base = lastBaseline;
    else
        lastBaseline = base;
    int64_t across = static_cast<int64_t>(zorUtils::round(static_cast<double>(x) / atLeastOne(charWidth)));
    if (across < 1)
        across = 1;
    int64_t down = static_cast<int64_t>(zorUtils::round(static_cast<double>(y) / atLeastOne(charHeight)));
    int64_t column = across, row = down;
    // The grid shows the page turned so that text of the page's orientation
    // reads left to right: by 90 degrees the page's y runs across and its x
    // down the grid, by 270 both the other way.
    if (pageRotation == 180) {
        column = columns - across;
        row = rows - down;
    } else if (pageRotation == 90) {
        column = down;
        row = rows - across;
    } else if (pageRotation == 270) {
        column = columns - down;
        row = across;
    }
    // A baseline on the page is on the grid. The rows are the page's
    // height over a row's, rounded down, and a baseline goes to the row
    // nearest it: the page's last stretch (up to a row and a half, where a
    // slide's footline sits) belongs to the outer row at its edge. Text
    // beyond the page stays off the grid.
    if (x >= 0 && y >= 0 && x <= pageWidth && y <= pageHeight && rows > 0) {
        if (row > rows - 1)
            row = rows - 1;
        else if (row < 0)
            row = 0;
    }
    currentColumn = column;
    currentRow = row;
}

char32_t zorASCIIVisitor::peekCell(int64_t r, int64_t c) const
{
    if (r < 0 || r >= rows || c < 0 || c >= columns)
        return U'\0';
    const int32_t slot = rowSlot[static_cast<size_t>(r)];
    return slot < 0 ? ' ' : rowCells[static_cast<size_t>(slot) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
}

bool zorASCIIVisitor::makeRoomAlongRow(const char32_t* text, int64_t count)
{
    const int64_t row = currentRow, column = currentColumn;
    // Every run of a page asks: the row's cells are found once, not cell by
    // cell. A cell off the grid clashes; a row not yet written is blank.
    auto clashesAt = [&](int64_t r, int64_t c) {
        if (count <= 0)
            return false;
        if (r < 0 || r >= rows || c < 0 || c > columns - count)
            return true;
        const int32_t slot = rowSlot[static_cast<size_t>(r)];
        if (slot < 0)
            return false;
        const char32_t* cells = &rowCells[static_cast<size_t>(slot) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
        for (int64_t j = 0; j < count; ++j) {
            const char32_t there = cells[j];
            if (there != ' ' && text[j] != ' ' && there != text[j])
                return true;
        }
        return false;
    };
    if (!clashesAt(row, column))
        return true;
    // The same text a cell or two aside: drawn again over itself.
    for (int64_t shift = -2; shift <= 2; ++shift) {
        bool same = true;
        for (int64_t j = 0; j < count && same; ++j)
            same = text[j] == ' ' || peekCell(row, column + shift + j) == text[j];
        if (same)
            return false;
    }
    // Free cells that a blank parts from the text before them, found in
    // one pass along each row.
    auto firstFree = [&](int64_t r, int64_t from) -> int64_t {
        int64_t blanks = from > 0 && peekCell(r, from - 1) != ' ' ? 0 : 1;
        for (int64_t c = from; c < columns; ++c) {
            blanks = peekCell(r, c) == ' ' ? blanks + 1 : 0;
            if (blanks >= count + 1)
                return c - count + 1;
        }
        return -1;
    };
    int64_t c = firstFree(row, column + 1);
    if (c >= 0) {
        currentColumn = c;
        return true;
    }
    // A few rows below at most: a page of text set over itself keeps its
    // cost.
    for (int64_t r = row + 1; r < rows && r <= row + MOVE_ROWS; ++r) {
        c = firstFree(r, column);
        if (c >= 0) {
            currentRow = r;
            currentColumn = c;
            return true;
        }
    }
    return true;
}

void zorASCIIVisitor::writeTextToBuffer(const char32_t* text, int n, int orientation)
{
    if (!hasGrid || text == nullptr || n <= 0)
        return;
    const bool alongRow = orientation == 0 && !inAsciiInfo && currentRow >= 0 && currentRow < rows && currentColumn >= 0;
    // A mark set over a letter goes with the letter's cell, and a letter
    // set where a mark was put first takes the cell with the mark.
    if (alongRow && n == 1 && currentColumn < columns) {
        const char32_t there = peekCell(currentRow, currentColumn);
        if (zorRightToLeft::isMark(text[0]) && there != U' ' && there != U'\0') {
            cellMarks[{currentRow, currentColumn}] += text[0];
            return;
        }
        if (zorRightToLeft::isMark(there) && !zorRightToLeft::isMark(text[0]) && text[0] != U' ') {
            cellMarks[{currentRow, currentColumn}] += there;
            touchRow(currentRow, currentColumn + 1)[currentColumn] = text[0];
            return;
        }
    }
    // The common case: a run along a row that fits in it and meets no
    // other text there fills the row's blank cells.
    auto fill = [&]() {
        char32_t* cells = touchRow(currentRow, currentColumn + n) + currentColumn;
        for (int j = 0; j < n; ++j)
            if (cells[j] == U' ')
                cells[j] = text[j];
    };
    if (alongRow && currentColumn <= columns - static_cast<int64_t>(n)) {
        const int32_t slot = rowSlot[static_cast<size_t>(currentRow)];
        bool clash = false;
        if (slot >= 0 && n < columns) {
            const char32_t* cells = &rowCells[static_cast<size_t>(slot) * static_cast<size_t>(columns) +
                                              static_cast<size_t>(currentColumn)];
            for (int j = 0; j < n && !clash; ++j)
                clash = cells[j] != U' ' && text[j] != U' ' && cells[j] != text[j];
        }
        if (!clash) {
            fill();
            return;
        }
    }
    // Text already in a cell stays: a run along a row that would land on
    // it moves on (the other column of an index, a leader run long).
    if (alongRow && n < columns && !makeRoomAlongRow(text, n))
        return;
    if (alongRow && currentColumn <= columns - static_cast<int64_t>(n)) {
        fill();
        return;
    }
    const int64_t cols = columns;
    const int64_t size = static_cast<int64_t>(columns) * rows;
    const int64_t pos = currentRow * cols + currentColumn;
    int64_t count = n;
    // A run along the rows longer than what is left of the grid keeps the
    // letters that fit: the rest is beyond the page's last cell.
    if ((orientation == 0 || orientation == 180) && pos >= 0 && pos < size && pos + count > size) {
        count = size - pos;
        textOverlap = true;
    }
    int64_t start = 0, step = 0;
    bool fits = false;
    bool vertical = false;
    switch (orientation) {
    case 0:
        fits = pos >= 0 && pos + count <= size;
        start = pos;
        step = 1;
        break;
    case 180:
        fits = pos >= 0 && pos + count <= size;
        start = pos + count;
        step = -1;
        break;
    case 90: // clockwise: down the grid
        fits = pos >= 0 && pos + count * cols <= size;
        start = pos;
        step = cols;
        vertical = true;
        break;
    case 270: // up the grid
        fits = pos <= size && pos - count * cols >= 0;
        start = pos;
        step = -cols;
        vertical = true;
        break;
    default:
        break;
    }
    if (!fits) {
        textOverlap = true;
        return;
    }
    // Cell by cell in the order of the text; a horizontal segment takes its
    // cells a row at a time.
    const int64_t cellCount = size;
    const bool info = inAsciiInfo;
    int64_t index = start;
    for (int64_t i = 0; i < count;) {
        char32_t* cells;
        int64_t run = 1;
        if (index == cellCount) {
            cells = &lastCell;
        } else {
            const int64_t column = index % cols;
            if (step == 1)
                run = std::min(count - i, cols - column);
            else if (step == -1)
                run = std::min(count - i, column + 1);
            cells = touchRow(index / cols, step == 1 ? column + run : column + 1) + column;
        }
        const int64_t dir = step == -1 ? -1 : 1;
        if (!info && !vertical && dir == 1) {
            // The common case: a run along a row fills the blank cells.
            for (int64_t j = 0; j < run; ++j)
                if (cells[j] == ' ')
                    cells[j] = text[i + j];
            i += run;
            index += run;
            continue;
        }
        if (!info && !vertical) {
            for (int64_t j = 0; j < run; ++j) {
                char32_t& cell = cells[j * dir];
                if (cell == ' ')
                    cell = text[i + j];
            }
            i += run;
            index += run * step;
            continue;
        }
        for (int64_t j = 0; j < run; ++j) {
            char32_t& cell = cells[j * dir];
            if (info) {
                if (cell == '~') {
                    textOverlap = true;
                    return;
                }
                cell = '~';
                continue;
            }
            const char32_t c = text[i + j];
            if (vertical)
                cell = c == '-' ? '|' : c;
            else if (cell == ' ')
                cell = c;
        }
        i += run;
        index += run * step;
    }
}

void zorASCIIVisitor::widenRows(int wanted)
{
    const size_t from = static_cast<size_t>(columns), to = static_cast<size_t>(wanted);
    const size_t slots = touchedRows.size();
    rowCells.resize(slots * to, U' ');
    // From the last row back, so that no row is written over before it moved.
    for (size_t slot = slots; slot-- > 0;) {
        std::copy_backward(rowCells.begin() + static_cast<ptrdiff_t>(slot * from),
                           rowCells.begin() + static_cast<ptrdiff_t>((slot + 1) * from),
                           rowCells.begin() + static_cast<ptrdiff_t>(slot * to + from));
        std::fill(rowCells.begin() + static_cast<ptrdiff_t>(slot * to + from),
                  rowCells.begin() + static_cast<ptrdiff_t>((slot + 1) * to), U' ');
    }
    columns = wanted;
}

char32_t* zorASCIIVisitor::touchRow(int64_t r, int64_t reach)
{
    int32_t& slot = rowSlot[static_cast<size_t>(r)];
    if (slot < 0) {
        slot = static_cast<int32_t>(touchedRows.size());
        touchedRows.push_back(r);
        rowReach.push_back(0);
        rowCells.resize(rowCells.size() + static_cast<size_t>(columns), U' ');
    }
    int64_t& reached = rowReach[static_cast<size_t>(slot)];
    if (reach > reached)
        reached = reach;
    return &rowCells[static_cast<size_t>(slot) * static_cast<size_t>(columns)];
}

void zorASCIIVisitor::clearGrid()
{
    for (int64_t r : touchedRows)
        rowSlot[static_cast<size_t>(r)] = -1;
    touchedRows.clear();
    rowReach.clear();
    rowCells.clear();
    cellMarks.clear();
    lastCell = U'\0';
}

void zorASCIIVisitor::writeLineObject(zorLineObject* line)
{
    if (line != nullptr)
        moveAbsolutePosition(line);
}

void zorASCIIVisitor::writeImageObject(zorImageObject* image)
{
    if (image == nullptr || coordinateSystem == nullptr)
        return;
    image->setRotation(image->getIAxisRot(), 1);
    coordinateSystem->setIAxisOrientation(image->getIAxisRot());
    coordinateSystem->setBAxisOrientation(image->getBAxisRot());
    if (pageOffset.cx != 0 || pageOffset.cy != 0) {
        coordinateSystem->incrementIValue(static_cast<float>(pageOffset.cx));
        coordinateSystem->incrementBValue(static_cast<float>(pageOffset.cy));
    }
}

void zorASCIIVisitor::writeBarcodeObject(zorBarcodeObject*)
{
    if (zorLogStream* l = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        l->logInfo("writeBarcodeObject not implemented for ASCII Output");
}

void zorASCIIVisitor::passBlankRows(int64_t count, int limit, int& blankRun, unsigned int& lines)
{
    // Row by row: more than limit blank rows before a row give an empty
    // line (once the page's text has begun) and start the count anew.
    // Rows that cannot reach the limit are passed at once.
    while (count > 0) {
        if (blankRun > limit) {
            if (lines > 0) {
                pageText += '\n';
                ++lines;
            }
            blankRun = 0;
        }
        ++blankRun;
        --count;
        const int64_t quiet = static_cast<int64_t>(limit) - blankRun + 1;
        if (quiet > 0) {
            const int64_t passed = std::min(quiet, count);
            blankRun += static_cast<int>(passed);
            count -= passed;
        }
    }
}

void zorASCIIVisitor::optimizePageBuffer()
{
    int limit = BLANK_ROW_LIMIT;
    int maxRows = settings != nullptr ? settings->getMaxRow() : 0;
    if (maxRows > 0)
        limit = static_cast<short>(zorUtils::round(maxRows / 100.0));
    pageText.clear();
    unsigned int lines = 0;
    unsigned int widest = 0;
    int blankRun = 0;
    const size_t cols = static_cast<size_t>(columns);
    // A row's line runs into the first cell of the next row: text that
    // reached the last column ends there. A line-data row is one record
    // and ends at its last column: the next cell is the next record's.
    const bool runsOn = lineDataRow < 0;
    // The rows that can hold text: those text reached, and the row before
    // each of them, whose line ends in its first cell. All others are blank.
    std::vector<int64_t>& candidates = candidateRows;
    candidates.assign(touchedRows.begin(), touchedRows.end());
    if (runsOn) {
        for (int64_t r : touchedRows)
            if (r > 0)
                candidates.push_back(r - 1);
        if (lastCell != U'\0')
            candidates.push_back(rows - 1);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    int64_t next = 0;
    for (int64_t r : candidates) {
        passBlankRows(r - next, limit, blankRun, lines);
        next = r + 1;
        if (blankRun > limit) {
            if (lines > 0) {
                pageText += '\n';
                ++lines;
            }
            blankRun = 0;
        }
        const int32_t slot = rowSlot[static_cast<size_t>(r)];
        const char32_t* cells = slot >= 0 ? rowCells.data() + static_cast<size_t>(slot) * cols : nullptr;
        char32_t following = U'\0';
        if (runsOn) {
            if (r + 1 < rows) {
                const int32_t nextSlot = rowSlot[static_cast<size_t>(r + 1)];
                following = nextSlot >= 0 ? rowCells[static_cast<size_t>(nextSlot) * cols] : ' ';
            } else {
                following = lastCell;
            }
        }
        size_t length;
        if (following != U'\0' && !isWhite(following)) {
            length = cols + 1;
            // The next row's first cell ends this line: the next row's line
            // shows a blank there, so that a run wrapped into the next row
            // writes each of its letters once.
            if (r + 1 < rows) {
                const int32_t nextSlot = rowSlot[static_cast<size_t>(r + 1)];
                if (nextSlot >= 0)
                    rowCells[static_cast<size_t>(nextSlot) * cols] = U' ';
            }
        } else {
            // Cells beyond the last one text reached are blank.
            length = cells != nullptr ? static_cast<size_t>(rowReach[static_cast<size_t>(slot)]) : 0;
            while (length > 0 && isWhite(cells[length - 1]))
                --length;
        }
        if (length == 0) {
            ++blankRun;
            continue;
        }
        const size_t own = std::min(length, cols);
        // A row with right-to-left letters, or with marks over letters,
        // is read as a line: its marks with their letters, turned into
        // reading order.
        bool turn = false;
        for (size_t c = 0; cells != nullptr && c < own && !turn; ++c)
            turn = cells[c] >= 0x0590 && (zorRightToLeft::isLetter(cells[c]) || zorRightToLeft::isMark(cells[c]));
        auto marks = cellMarks.lower_bound({r, 0});
        turn = turn || (marks != cellMarks.end() && marks->first.first == r);
        if (turn && cells != nullptr) {
            std::u32string line;
            for (size_t c = 0; c < own; ++c) {
                // A mark precedes its letter as drawn: turned, it follows.
                if (marks != cellMarks.end() && marks->first.first == r &&
                    marks->first.second == static_cast<int64_t>(c)) {
                    line += marks->second;
                    ++marks;
                }
                line += cells[c];
            }
            toReadingOrder(line);
            appendCells(line.data(), line.size());
        } else if (cells != nullptr) {
            appendCells(cells, own);
        } else {
            pageText.append(own, ' ');
        }
        if (length > cols)
            appendCells(&following, 1);
        pageText += '\n';
        ++lines;
        if (length > widest)
            widest = static_cast<unsigned int>(length);
        blankRun = 0;
    }
    passBlankRows(rows - next, limit, blankRun, lines);
    writeTurnedRuns();
    char end[48];
    std::snprintf(end, sizeof end, "- Page %d - \n", currentPageNo);
    pageText += end;
    if (widest > widestLine)
        widestLine = widest;
    if (lines > mostLines)
        mostLines = lines;
}

void zorASCIIVisitor::finalizePage()
{
    if (!hasGrid)
        return;
    optimizePageBuffer();
    hasGrid = false;
    if (settings != nullptr && settings->isMemoryOutputStream()) {
        try {
            if (memoryText == nullptr)
                memoryText.reset(new zorBufferStream(0L));
            memoryText->write(reinterpret_cast<unsigned char*>(pageText.data()), pageText.size());
        } catch (const std::bad_alloc&) {
            failOutput(ENOMEM);
        } catch (const char*) {
            // The buffer could not grow.
            failOutput(ENOMEM);
        }
        hasMemoryText = true;
    } else if (stream != nullptr) {
        errno = 0;
        if (std::fwrite(pageText.data(), 1, pageText.size(), stream) != pageText.size())
            failOutput(errno != 0 ? errno : EIO);
    }
    clearGrid();
}

void zorASCIIVisitor::finalizeDoc()
{
    zorVisitor::finalizeDoc();
    if (!asciiInfo)
        return;
    suggestedColumns = static_cast<int>(widestLine);
    suggestedRows = static_cast<int>(mostLines);
    widestLine = 0;
    mostLines = 0;
    inAsciiInfo = true;
    // Each repetition writes the document on a coarser grid until text
    // collides; one that places no text never collides, so the rounds are
    // bounded.
    for (int round = 0; !textOverlap; ++round) {
        if (round >= MAX_ASCII_INFO_ROUNDS || !initialised || document == nullptr) {
            textOverlap = true;
            break;
        }
        document->write(this);
        incrementRatioValues();
    }
    if (suggestedColumns == 0 || suggestedRows == 0) {
        suggestedColumns = static_cast<int>(widestLine);
        suggestedRows = static_cast<int>(mostLines);
    }
    if (suggestedRows <= 49)
        suggestedRows += 80;
    if (suggestedRows < 100)
        suggestedRows = static_cast<int>(zorUtils::round(2.25 * suggestedRows));
    if (suggestedColumns < 100)
        suggestedColumns *= 2;
    if (suggestedColumns > 350)
        suggestedColumns = static_cast<int>(suggestedColumns / 1.5);
    if (initialised)
        std::fprintf(pSTDERR != nullptr ? pSTDERR : stderr, "Ascii Info MaxCol : %d MaxRow : %d \n",
                     suggestedColumns, suggestedRows);
    textOverlap = false;
}

void zorASCIIVisitor::cleanup()
{
    bool console = stream == stdout;
    if (isExceptionProcess())
        closeStream();
    else
        finishStream();
    if (isExceptionProcess()) {
        if (!console && getOutputFileName() != nullptr)
            dropOutputFile(getOutputFileName());
    } else if (hasMemoryText && memoryText != nullptr) {
        long length = 0;
        unsigned char* text = nullptr;
        try {
            text = memoryText->takeData(&length);
        } catch (const char*) {
            failOutput(ENOMEM);
        }
        setMallocOutput(text, length);
    }
    memoryText.reset();
    hasMemoryText = false;
    currentPageNo = 0;
    pageNoInDocument = 0;
    initialised = false;
}

void zorASCIIVisitor::logFontDetails(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font, bool record)
{
    if (log != nullptr)
        log->logInputFontDetails(text, mapped, font);
    if (record && font != nullptr)
        getCodePageUsedCharObj(text, font, true);
}
