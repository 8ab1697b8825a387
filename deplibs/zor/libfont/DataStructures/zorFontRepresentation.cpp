/*
 * Holds the state that fonts share and builds two things from it: a display name with style words,
 * and one tall monochrome image holding all raster glyphs. Texts are stored through a copying
 * helper, while metrics, widths, font program and image handle are held as owned pointers that the
 * destructor frees. The image step reads the font metrics, so these need their characters, glyphs
 * and maximum boundaries before it runs; it in turn writes each character's cell number back into
 * them. Width lookups need the used range and the width array to be set to match each other.
 */
#include "zorFontRepresentation.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zorFontMetrics.h"
#include "zorImageHandle.h"
#include "zorLogStream.h"
#include "zorPlainName.h"
#include "zorUtils.h"

// The owned pointers must start out null, because setters such as setData delete the old value
// before storing a new one, and the destructor deletes whatever is there.
zorFontRepresentation::zorFontRepresentation()
    : fontMetrics(nullptr), uniqueId(nullptr), name(nullptr), firstUsedChar(-1), lastUsedChar(-1),
      usedCharIdArray(nullptr), usedCharCount(0), usedCharWidthArray(nullptr),
      spaceCharCodePoint(-1), spaceCharGCGID(nullptr), defCharGCGID(nullptr),
      uniformCharIncrement(false), uniform8CharGlyphName(false), fontTypeFaceName(nullptr),
      italic(false), bold(false), light(false), fixedPitch(false), data(nullptr), dataLen(0),
      underLine(false), hollow(false), strikeOver(false), fontResolution(0), metricResolution(0),
      shapeResolution(0), height(-1), width(-1), imageHandle(nullptr)
{
}

// usedCharIdArray is left alone, since it is only borrowed.
zorFontRepresentation::~zorFontRepresentation()
{
    delete fontMetrics;
    delete[] uniqueId;
    delete[] name;
    delete[] usedCharWidthArray;
    delete[] spaceCharGCGID;
    delete[] defCharGCGID;
    delete[] data;
    delete[] fontTypeFaceName;
    delete imageHandle;
}

void zorFontRepresentation::setFontMetrics(zorFontMetrics* metrics)
{
    zorUtils::takeOver(fontMetrics, metrics);
}

void zorFontRepresentation::setUniqueId(const char* id)
{
    uniqueId = zorUtils::copyText(uniqueId, id);
}

void zorFontRepresentation::setName(const char* text)
{
    name = zorUtils::copyText(name, text);
}

char* zorFontRepresentation::getName()
{
    return name;
}

void zorFontRepresentation::setSpaceCharGCGID(const char* text)
{
    spaceCharGCGID = zorUtils::copyText(spaceCharGCGID, text);
}

void zorFontRepresentation::setDefCharGCGID(const char* text)
{
    defCharGCGID = zorUtils::copyText(defCharGCGID, text);
}

void zorFontRepresentation::setFontTypeFaceName(const char* text)
{
    fontTypeFaceName = zorUtils::copyText(fontTypeFaceName, text);
}

void zorFontRepresentation::setUsedCharWidthArray(int16_t* widths)
{
    // Setting the array already held must change nothing: without this test it would be freed and
    // the dangling pointer kept.
    if (widths == usedCharWidthArray)
        return;
    delete[] usedCharWidthArray;
    usedCharWidthArray = widths;
}

int16_t* zorFontRepresentation::getWidthArray(int32_t first, int32_t last)
{
    // Counted in 64 bits so that extreme bounds cannot overflow. With a used range of 32 to 126, a
    // request for 65 to 70 gives n = 6 and copies from offset 33.
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    if (n <= 0 || !usedCharWidthArray || first < firstUsedChar || last > lastUsedChar)
        return nullptr;
    int16_t* widths = new int16_t[n];
    memcpy(widths, usedCharWidthArray + (static_cast<int64_t>(first) - firstUsedChar),
           n * sizeof(int16_t));
    return widths;
}

// The old bytes go first, so bytes must not point into the buffer already held. When len is 0
// nothing is taken over, even with copy false, and the buffer stays with the caller.
void zorFontRepresentation::setData(unsigned char* bytes, uint64_t len, bool copy)
{
    delete[] data;
    data = nullptr;
    dataLen = 0;
    if (!bytes || len == 0)
        return;
    if (copy) {
        data = new unsigned char[len];
        memcpy(data, bytes, len);
    } else {
        data = bytes;
    }
    dataLen = len;
}

// The old buffer is freed only after both copies, so bytes may point into it. Every call copies
// all earlier data again, and dataLen must match the real size of the buffer, as the first copy
// relies on it.
void zorFontRepresentation::addData(const unsigned char* bytes, uint64_t len)
{
    if (!bytes || len == 0)
        return;
    unsigned char* joined = new unsigned char[dataLen + len];
    if (data && dataLen > 0)
        memcpy(joined, data, dataLen);
    memcpy(joined + dataLen, bytes, len);
    delete[] data;
    data = joined;
    dataLen += len;
}

char* zorFontRepresentation::getNameWithStyle(char* out, size_t outSize)
{
    // A non-empty typeface name wins; otherwise the virtual getName supplies the base, so a
    // derived class can provide its own.
    const char* base = fontTypeFaceName;
    if (!base || !*base)
        base = getName();
    return styledName(base, out, outSize);
}

// Bold and italic turn "Arial" into "Arial-BoldItalic", but "Arial Bold" into "Arial-Bold-Italic",
// as "Bold" is already there. The search is case-sensitive, so "bold" in the base does not stop
// "Bold" from being added. The light flag adds no word.
char* zorFontRepresentation::styledName(const char* base, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return out;
    // The base name and the suffix have fixed rooms; longer names are cut.
    char baseName[512];
    snprintf(baseName, sizeof baseName, "%s", base ? base : "");
    zorUtils::replace(baseName, ' ', '-');

    char suffix[256] = "";
    const struct {
        bool set;
        const char* word;
    } styles[] = {{bold, "Bold"}, {italic, "Italic"}, {underLine, "Underline"},
                  {strikeOver, "StrikeOver"}, {hollow, "Hollow"}};
    for (const auto& s : styles) {
        if (s.set && !strstr(baseName, s.word)) {
            const size_t used = strlen(suffix);
            snprintf(suffix + used, sizeof suffix - used, "%s", s.word);
        }
    }
    snprintf(out, outSize, "%s%s%s", baseName, *suffix ? "-" : "", suffix);
    return out;
}

int zorFontRepresentation::writeToFile(const char*)
{
    return -1;
}

namespace {

// The font name as a plain file name: letters, digits, '.', '_' and '-' stay,
// everything else (path separators above all) becomes '_', and no ".." is
// left, so a name taken from a print file cannot lead out of the folder.
std::string plainFileName(const char* text) { return zorPlainName(text, "._-"); }

// Least significant byte first, as the bitmap header requires whatever the byte order of the
// machine.
void put16(unsigned char* p, uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}

void put32(unsigned char* p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

} // namespace

// Cells are stacked from top to bottom: the strip is one cell wide and count cells high. An
// existing image handle ends the call at once; after a failed attempt the handle is still null, so
// a later call tries again.
void zorFontRepresentation::createBMP(zorImageMaker* drawing, zorLogStream* log, bool devTest,
                                      const char* tempPath)
{
    if (imageHandle || !fontMetrics || fontMetrics->getCharMetricsCount() <= 0 ||
        !fontMetrics->getCharMetricsArr() || !drawing)
        return;

    // Sizes in 64 bits: a font of many tall characters exceeds 32-bit pel
    // counts long before it exceeds memory.
    const int64_t cellWidth = (static_cast<int64_t>(fontMetrics->getMaximumXBoundary()) + 31) / 32 * 32;
    // A maximum X boundary of 33 gives a cell 64 pels wide and rows of 8 bytes; rounding to 32
    // pels keeps rows on the 4-byte boundary that device-independent bitmaps need. With 256
    // characters 100 pels high, the strip has 25600 rows and 204800 bytes.
    const int64_t cellHeight = fontMetrics->getMaximumYBoundary();
    const int64_t count = fontMetrics->getCharMetricsCount();
    const int64_t rowBytes = cellWidth / 8;
    const int64_t stripHeight = count * cellHeight;
    // The drawing library keeps one byte per pel of a palette image and
    // counts pels in an int.
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth * stripHeight > INT_MAX) {
        if (log && (log->logLevel & 0x2))
            log->logInfo("Warning! Glyph strip of font %s not built: %lld x %lld pels",
                         getName() ? getName() : "(null)", static_cast<long long>(cellWidth),
                         static_cast<long long>(stripHeight));
        return;
    }
    const int64_t imageSize = rowBytes * stripHeight;

    // A packed device-independent bitmap: header, two colours, top-down rows.
    const size_t headerSize = 40, tableSize = 8;
    // Zero filling does double duty: header fields not written below stay 0, and pels no glyph
    // covers stay background.
    std::vector<unsigned char> dib(headerSize + tableSize + imageSize, 0);
    unsigned char* header = dib.data();
    put32(header, 40);
    put32(header + 4, static_cast<uint32_t>(cellWidth));
    // A negative height marks the rows as running top-down; -100 is stored as 9C FF FF FF.
    put32(header + 8, static_cast<uint32_t>(devTest ? stripHeight : -stripHeight));
    put16(header + 12, 1);
    put16(header + 14, 1);
    put32(header + 20, static_cast<uint32_t>(imageSize));
    put32(header + 32, 2);
    put32(header + 36, 2);
    // Indexed by the pel's bit: entry 0 is the background, entry 1 the ink.
    _zorRGBQuad colours[2] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}};
    memcpy(header + headerSize, colours, tableSize);
    unsigned char* pels = header + headerSize + tableSize;

    zorCharMetrics** chars = fontMetrics->getCharMetricsArr();
    for (int64_t i = 0; i < count; ++i) {
        zorCharMetrics* c = chars[i];
        if (!c)
            continue;
        // Set before the glyph is looked at, so a character without a bitmap still points to its
        // own blank cell. A null element also uses up a cell, which keeps cell number and array
        // position equal.
        c->setBMPIndex(static_cast<int32_t>(i));
        const zorFontGlyph* g = c->getFontGlyph();
        if (!g || !g->getData() || g->getDataLen() <= 0)
            continue;
        // Rows of the glyph as far as its bytes reach, cut to the cell.
        const int64_t glyphRowBytes = (g->getWidth() + 7) / 8;
        const int64_t have = g->getDataLen();
        const int64_t copyBytes = glyphRowBytes < rowBytes ? glyphRowBytes : rowBytes;
        for (int64_t r = 0; r < g->getHeight() && r < cellHeight; ++r) {
            const int64_t from = r * glyphRowBytes;
            if (from >= have)
                break;
            // The last row may be partial: a glyph 12 pels wide has 2-byte rows, so with 5 data
            // bytes row 2 starts at byte 4 and copies just 1.
            const int64_t n = have - from < copyBytes ? have - from : copyBytes;
            // Row 5 of character 3, in cells 20 pels high, lands in strip row 65.
            memcpy(pels + (i * cellHeight + r) * rowBytes, g->getData() + from, n);
        }
    }

    try {
        imageHandle = drawing->createImageHandle(static_cast<int>(cellWidth), static_cast<int>(stripHeight),
                                                 1, 2, colours, pels, static_cast<unsigned long>(imageSize),
                                                 -1, false);
    } catch (const char* reason) {
        if (log && (log->logLevel & 0x2))
            log->logInfo("Warning! Glyph strip of font %s not built: %s",
                         getName() ? getName() : "(null)", reason);
    }

    if (devTest) {
        // The folder and name are joined without a separator, so tempPath must end with one. The
        // file is written even when the drawing call failed.
        const std::string path = std::string(tempPath ? tempPath : "") + plainFileName(getName()) + ".dib";
        zorUtils::writeFile(path.c_str(), dib.data(), dib.size());
    }
}
