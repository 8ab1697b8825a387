/*
 * Reads a TrueType font into a zorTTFRepresentation: style flags, the PostScript and Windows
 * names, the raw table records and, when parseWidth is set, a width for each of the 256 Windows
 * ANSI codes. The three parse() overloads nest: the one taking a path opens a stream, the one
 * taking a stream sets up and cleans up, and the one without arguments does the reading. The table
 * directory has to be read first, because the table readers find their table through it and then
 * consume fields in the order they are stored. The stream sits in zorParser::pmIOStream, while
 * directory and representation are members that last for one parse. Read errors leave as
 * exceptions; a finished representation belongs to the caller.
 */
#include "zorTTFParser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorTTFCMapParser.h"
#include "zorTTFGlyphParser.h"
#include "zorTTFUtils.h"
#include "zorUtils.h"

namespace {

// Counts the terminating zero, so a stored name has at most 255 characters.
const unsigned short NAME_BUFFER_SIZE = 256;
const uint16_t NAME_ID_FAMILY = 1;
const uint16_t NAME_ID_POSTSCRIPT = 6;
// A wildcard for getValueFromNameTable: with it the language of a name record is not compared.
const uint16_t ANY_LANGUAGE = 0xFFFF;

// The probe accepts TrueType outlines (version 1.0) with a plausible number
// of tables.
const unsigned kMinTables = 8;
const unsigned kMaxTables = 64;

// The high half of a "post" version is the major number and the top hex digit of the low half the
// minor one, so 2.5 is 0x00025000 and not the 16.16 fraction 0x00028000.
const uint64_t POST_V1 = 0x00010000;
const uint64_t POST_V2 = 0x00020000;
const uint64_t POST_V25 = 0x00025000;
const uint64_t POST_V3 = 0x00030000;

// Name records of platforms 0 and 3 are UTF-16BE; the names are kept as
// single-byte text, so a character beyond Latin-1 becomes '?'.
std::string decodeUTF16(const std::vector<unsigned char>& bytes)
{
    // Works on byte pairs, so an odd last byte is dropped. The pair 00 E9 gives the single byte
    // E9, while 20 AC is above 0xFF and gives '?'.
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        unsigned u = (unsigned)(bytes[i] << 8) | bytes[i + 1];
        // The bound i + 3 makes sure both bytes of the low surrogate exist before they are looked
        // at. For D8 3D DE 00 the index moves on by four bytes in all and one '?' is added; a high
        // surrogate without its partner also becomes one '?', but only its own two bytes are used
        // up.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size() && bytes[i + 2] >= 0xDC && bytes[i + 2] <= 0xDF)
            i += 2; // a surrogate pair is one character
        text += u <= 0xFF ? (char)u : '?';
    }
    return text;
}

// Lets a unique_ptr give a cmap back to the parser that read it. The parser is held by plain
// pointer, so it must be declared before the unique_ptr and thus outlive it.
struct CMapRelease
{
    zorTTFCMapParser* parser;
    void operator()(tt_cmap* c) const { parser->cmapRelease(c); }
};

// The same arrangement for a glyph list, which has to end in buildFinish() of its parser.
struct GlyphListRelease
{
    zorTTFGlyphParser* parser;
    void operator()(tt_glyphs* g) const { parser->buildFinish(g); }
};

} // namespace

zorTTFParser::zorTTFParser() : directory(nullptr), representation(nullptr) {}

zorTTFParser::~zorTTFParser()
{
    // Only the directory is freed here. The representation is either handed to the caller or
    // deleted by parse(zorIOStream*) when reading fails, so deleting it here too could free it
    // twice.
    delete directory;
}

// The stream is fetched from the base class at each use, because parse(char*) exchanges it. The
// slot is a static member, shared by all parsers, so two parses must not run at the same time.
zorIOStream* zorTTFParser::in() const
{
    return zorParser::pmIOStream;
}

// Keeps a null name from reaching a "%s" in the messages.
const char* zorTTFParser::nameOr(const char* fallback) const
{
    return name != nullptr ? name : fallback;
}

// Formats into a fixed buffer, so a message is cut after 511 characters. Without a log at detail
// level nothing is written and the arguments are never formatted.
void zorTTFParser::warn(const char* format, ...)
{
    zorLogStream* log = logWith(ZOR_LOG_DETAIL);
    if (log == nullptr)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s", since a percent sign in it, from a file name for
    // example, would otherwise be taken as a format.
    log->logInfo("%s", text);
}

// For errors the user should see even without a log: the text also goes to stderr unless quietMode
// is set.
void zorTTFParser::report(const char* text)
{
    warn("%s", text);
    if (!quietMode)
        std::fprintf(stderr, "%s\n", text);
}

// Forgets both pointers without freeing them, so it may only run when nothing is held. That is the
// state clear() leaves at the end of each parse.
void zorTTFParser::initialize()
{
    directory = nullptr;
    representation = nullptr;
}

// Frees the directory but only forgets the representation, which by then is the caller's or has
// already been deleted.
void zorTTFParser::clear()
{
    delete directory;
    directory = nullptr;
    representation = nullptr;
}

// The buffer needs five bytes, four for the tag and one for the zero. The tag 0x68656164 becomes
// "head".
void zorTTFParser::convertTag(char* buffer, unsigned long tag)
{
    zorTTFUtils::putBigEndian(buffer, (long)tag, 4);
    buffer[4] = 0;
}

// Probes the first eight bytes without a full parse. The return value tells only whether the file
// could be read: 0 with ZOR_FONT_UNKNOWN means a readable file that is not an accepted font.
// Otherwise it is an errno value, or -1 when the file ended early without a read error.
int zorTTFParser::getFontType(char* path, ZOR_FONT_TYPE* type)
{
    *type = ZOR_FONT_UNKNOWN;
    struct stat info;
    // A file too short for the eight probe bytes is a valid answer, "unknown type", and not an
    // error. Without this test it would end as a short read and return -1.
    if (path != nullptr && stat(path, &info) == 0 && info.st_size <= 7)
        return 0;
    FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr)
        return errno != 0 ? errno : ENOENT;
    unsigned char head[8];
    size_t got = std::fread(head, 1, sizeof head, f);
    // Taken before fclose(), which may change errno.
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (got < sizeof head)
        return err != 0 ? err : -1;
    // The table count is stored high byte first: 00 0C is 12 tables, within the accepted 8 to 64.
    unsigned tables = (unsigned)(head[4] << 8) | head[5];
    if (head[0] == 0 && head[1] == 1 && head[2] == 0 && head[3] == 0 && tables >= kMinTables &&
        tables <= kMaxTables)
        *type = ZOR_FONT_TRUETYPE;
    return 0;
}

// Returns nullptr only for a null path; a font that can't be read ends in an exception. The
// returned representation is the caller's to delete.
zorTTFRepresentation* zorTTFParser::parse(char* path)
{
    if (path == nullptr)
    {
        report("Error! NULL Filename parameter passed to zorTTFParser::parse()");
        return nullptr;
    }
    setName(path);

    // The shared stream is put back and the file stream freed on every way
    // out, so a failed font leaves the caller's stream in place.
    struct Restore
    {
        zorIOStream* previous;
        ~Restore() { zorParser::pmIOStream = previous; }
    } restore{zorParser::pmIOStream};
    // Declared after restore, so when an exception unwinds this function the file stream is
    // destroyed first and the previous stream is put back afterwards.
    std::unique_ptr<zorIOStream> file(new zorIOStream(path));
    zorParser::pmIOStream = file.get();
    file->open();

    if (zorLogStream* log = dumpLog())
        log->logInfo("\n\tParsing True Type File \"%s\"", nameOr("NULL"));
    zorTTFRepresentation* result = parse(file.get());
    file->close();
    file.reset();
    // Put back by hand because the file stream is already gone here. Restore then writes the same
    // pointer once more at return; after an exception it is the only one to do so.
    zorParser::pmIOStream = restore.previous;

    if (zorLogStream* log = dumpLog())
    {
        const char* ps = result != nullptr ? result->getPSFontName() : nullptr;
        const char* win = result != nullptr ? result->getWinFontName() : nullptr;
        log->logInfo("\n\tPostScript Name: \"%s\"", ps != nullptr ? ps : "(null)");
        log->logInfo("\n\tWindows Font Name: \"%s\"", win != nullptr ? win : "(null)");
    }
    return result;
}

// Parses from a stream the caller has opened and still owns; it is not closed here. pmIOStream
// keeps pointing to it after the return, and only the overload with a path puts the earlier one
// back.
zorTTFRepresentation* zorTTFParser::parse(zorIOStream* stream)
{
    if (stream == nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof text, "Error! NULL IOStream passed to zorTTFParser::parse(). Name:%s", nameOr(""));
        report(text);
        return nullptr;
    }
    zorParser::pmIOStream = stream;
    initialize();
    zorTTFRepresentation* result;
    try
    {
        result = parse();
    }
    catch (...)
    {
        // Must come before clear(), which sets the pointer to null and would lose the half-filled
        // record.
        delete representation;
        clear();
        throw;
    }
    clear();
    return result;
}

// Fills the representation in stages. It needs pmIOStream set and the members fresh from
// initialize(), so it is called through parse(zorIOStream*).
zorTTFRepresentation* zorTTFParser::parse()
{
    // Kept in the member from the start, not in a local, so the handler in parse(zorIOStream*) can
    // delete it if any later read throws.
    representation = new zorTTFRepresentation;
    representation->setName(name);
    readTableDirectory();

    representation->setOS2Table(readOS2Table());
    const tt_os2__table* os2 = representation->getOS2Table();
    // Weights of 400 and 500 set neither flag; 300 is still light and 600 already bold.
    if (os2->usWeightClass >= 100 && os2->usWeightClass <= 300)
        representation->setLight(true);
    if (os2->usWeightClass >= 600 && os2->usWeightClass <= 900)
        representation->setBold(true);
    if (os2->fsSelection & 0x0001)
        representation->setItalic(true);
    // Bit 5 of fsSelection marks a bold face and bit 0 an italic one. Either the weight class or
    // this bit is enough for bold, so a font of weight 400 with the bit set counts as bold.
    if (os2->fsSelection & 0x0020)
        representation->setBold(true);

    representation->setHeadTable(readHeadTable());
    representation->setPostTable(readPostTable());
    // Any nonzero value means fixed pitch, not just 1.
    if (representation->getPostTable()->isFixedPitch != 0)
        representation->setFixedPitch(true);

    char buffer[NAME_BUFFER_SIZE + 1] = {0};
    if (getFontName(buffer, NAME_BUFFER_SIZE, NAME_ID_POSTSCRIPT) == 0)
        zorTTFUtils::failNamed(nameOr("NULL"), "PostScript name is not given");
    representation->setPSFontName(buffer);
    std::memset(buffer, 0, sizeof buffer);
    if (getFontName(buffer, NAME_BUFFER_SIZE, NAME_ID_FAMILY) == 0)
        zorTTFUtils::failNamed(nameOr("NULL"), "Windows font name is not given");
    representation->setWinFontName(buffer);

    // The widths come last because readBuiltinEncoding() takes the head, hhea, maxp, OS/2 and vhea
    // records from the representation. Without parseWidth the last three tables and the widths are
    // not read at all.
    if (parseWidth)
    {
        if (tt_hhea_table* t = readHheaTable())
            representation->setHheaTable(t);
        if (tt_maxp_table* t = readMaxpTable())
            representation->setMaxpTable(t);
        if (tt_vhea_table* t = readVheaTable())
            representation->setVheaTable(t);
        readBuiltinEncoding();
    }
    return representation;
}

// Reads the 12-byte header and the list of table records behind it. The font has to start at
// offset 0 of the stream.
void zorTTFParser::readTableDirectory()
{
    zorIOStream* s = in();
    s->setOffset(0);
    delete directory;
    directory = new sfnt_table_directory;
    long length = s->getDataLen();
    // A length that is not positive is stored as -1, so fileLength is never 0.
    directory->fileLength = length > 0 ? length : -1;
    zorTTFUtils::setWindow(directory, "Table directory", -1);

    directory->version = zorTTFUtils::readULong(s, directory);
    directory->numTables = zorTTFUtils::readUShort(s, directory);
    directory->searchRange = zorTTFUtils::readUShort(s, directory);
    directory->entrySelector = zorTTFUtils::readUShort(s, directory);
    directory->rangeShift = zorTTFUtils::readUShort(s, directory);
    // The whole record list must be in the file before anything is made for it.
    zorTTFUtils::need(s, directory, 16ull * directory->numTables);
    // Each record takes 16 bytes, four fields of four: a font with 12 tables must have 192 bytes
    // after the header.
    directory->tables = new sfnt_table[directory->numTables];
    zorLogStream* dump = dumpLog();
    if (dump != nullptr)
        dump->logInfo("\n\t\tTable Information");
    for (uint16_t i = 0; i < directory->numTables; i++)
    {
        sfnt_table& t = directory->tables[i];
        convertTag(t.tag, (unsigned long)zorTTFUtils::readULong(s, directory));
        t.checkSum = zorTTFUtils::readULong(s, directory);
        t.offset = zorTTFUtils::readULong(s, directory);
        t.length = zorTTFUtils::readULong(s, directory);
        if (dump != nullptr)
            dump->logInfo("Nr=%02d. %4s - chksm= 0x%8X, offset= 0x%08X, len=0x%X (%d)", i, t.tag,
                          (unsigned)t.checkSum, (unsigned)t.offset, (unsigned)t.length, (int)t.length);
    }
}

tt_os2__table* zorTTFParser::readOS2Table()
{
    zorIOStream* s = in();
    zorTTFUtils::locateTable(s, directory, "OS/2");
    // Held by a unique_ptr until the end, so a read that throws halfway frees the record. The
    // other table readers do the same.
    std::unique_ptr<tt_os2__table> t(new tt_os2__table);
    auto u16 = [&] { return zorTTFUtils::readUShort(s, directory); };
    auto s16 = [&] { return zorTTFUtils::readShort(s, directory); };
    auto u32 = [&] { return zorTTFUtils::readULong(s, directory); };
    // Each call moves the stream on, so the order of these assignments is the layout of the table.
    // Swapping or leaving out one would shift the fields after it.
    t->version = u16();
    t->xAvgCharWidth = s16();
    t->usWeightClass = u16();
    t->usWidthClass = u16();
    t->fsType = s16();
    t->ySubscriptXSize = s16();
    t->ySubscriptYSize = s16();
    t->ySubscriptXOffset = s16();
    t->ySubscriptYOffset = s16();
    t->ySuperscriptXSize = s16();
    t->ySuperscriptYSize = s16();
    t->ySuperscriptXOffset = s16();
    t->ySuperscriptYOffset = s16();
    t->yStrikeoutSize = s16();
    t->yStrikeoutPosition = s16();
    t->sFamilyClass = s16();
    zorTTFUtils::readBytes(s, directory, t->panose, sizeof t->panose);
    t->ulUnicodeRange1 = u32();
    t->ulUnicodeRange2 = u32();
    t->ulUnicodeRange3 = u32();
    t->ulUnicodeRange4 = u32();
    zorTTFUtils::readBytes(s, directory, reinterpret_cast<unsigned char*>(t->achVendID), 4);
    t->fsSelection = u16();
    t->usFirstCharIndex = u16();
    t->usLastCharIndex = u16();
    t->sTypoAscender = s16();
    t->sTypoDescender = s16();
    t->sTypoLineGap = s16();
    t->usWinAscent = u16();
    t->usWinDescent = u16();
    t->ulCodePageRange1 = u32();
    t->ulCodePageRange2 = u32();
    // Only the version 2 layout is known to carry the five late fields.
    if (t->version == 2)
    {
        t->sxHeight = s16();
        t->sCapHeight = s16();
        t->usDefaultChar = u16();
        t->usBreakChar = u16();
        t->usMaxContext = u16();
    }
    if (zorLogStream* dump = dumpLog())
    {
        dump->logInfo("\n\t\tOS2 Table Information:");
        dump->write("version:0x%08X ", t->version);
        const std::pair<const char*, int> items[] = {
            {"xAvgCharWidth", t->xAvgCharWidth}, {"usWeightClass", t->usWeightClass},
            {"usWidthClass", t->usWidthClass}, {"fsType", t->fsType},
            {"ySubscriptXSize", t->ySubscriptXSize}, {"ySubscriptYSize", t->ySubscriptYSize},
            {"ySubscriptXOffset", t->ySubscriptXOffset}, {"ySubscriptYOffset", t->ySubscriptYOffset},
            {"ySuperscriptXSize", t->ySuperscriptXSize}, {"ySuperscriptYSize", t->ySuperscriptYSize},
            {"ySuperscriptXOffset", t->ySuperscriptXOffset}, {"ySuperscriptYOffset", t->ySuperscriptYOffset},
            {"yStrikeoutSize", t->yStrikeoutSize}, {"yStrikeoutPosition", t->yStrikeoutPosition},
            {"sFamilyClass", t->sFamilyClass}, {"fsSelection", t->fsSelection},
            {"usFirstCharIndex", t->usFirstCharIndex}, {"usLastCharIndex", t->usLastCharIndex},
            {"sTypoAscender", t->sTypoAscender}, {"sTypoDescender", t->sTypoDescender},
            {"sTypoLineGap", t->sTypoLineGap}, {"usWinAscent", t->usWinAscent},
            {"usWinDescent", t->usWinDescent}, {"sxHeight", t->sxHeight}, {"sCapHeight", t->sCapHeight},
            {"usDefaultChar", t->usDefaultChar}, {"usBreakChar", t->usBreakChar},
            {"usMaxContext", t->usMaxContext}};
        for (const auto& item : items)
            dump->write("%s:%d ", item.first, item.second);
        dump->write("%s", "\n\t\t\t\t\tpanose: ");
        for (unsigned char b : t->panose)
            dump->write("%d ", b);
        dump->write("%s", "\n\t\t\tachVendID: ");
        for (char c : t->achVendID)
            dump->write("%c ", c);
    }
    return t.release();
}

tt_head_table* zorTTFParser::readHeadTable()
{
    zorIOStream* s = in();
    zorTTFUtils::locateTable(s, directory, "head");
    std::unique_ptr<tt_head_table> t(new tt_head_table);
    auto s16 = [&] { return zorTTFUtils::readShort(s, directory); };
    t->version = zorTTFUtils::readULong(s, directory);
    t->fontRevision = zorTTFUtils::readULong(s, directory);
    t->checkSumAdjustment = zorTTFUtils::readULong(s, directory);
    t->magicNumber = zorTTFUtils::readULong(s, directory);
    t->flags = zorTTFUtils::readUShort(s, directory);
    t->unitsPerEm = zorTTFUtils::readUShort(s, directory);
    zorTTFUtils::readBytes(s, directory, t->created, 8);
    zorTTFUtils::readBytes(s, directory, t->modified, 8);
    t->xMin = s16();
    t->yMin = s16();
    t->xMax = s16();
    t->yMax = s16();
    t->macStyle = s16();
    t->lowestRecPPEM = s16();
    t->fontDirectionHint = s16();
    t->indexToLocFormat = s16();
    t->glyphDataFormat = s16();
    if (zorLogStream* dump = dumpLog())
    {
        dump->logInfo("\n\t\tHead Table Information");
        dump->write("version:0x%08X", (unsigned)t->version);
        const std::pair<const char*, int> items[] = {
            {"flags", t->flags}, {"unitsPerEm", t->unitsPerEm}, {"xMin", t->xMin}, {"yMin", t->yMin},
            {"xMax", t->xMax}, {"yMax", t->yMax}, {"macStyle", t->macStyle}, {"lowestRecPPEM", t->lowestRecPPEM},
            {"fontDirectionHint", t->fontDirectionHint}, {"indexToLocFormat", t->indexToLocFormat},
            {"glyphDataFormat", t->glyphDataFormat}};
        for (const auto& item : items)
            dump->write(" %s:%d", item.first, item.second);
    }
    return t.release();
}

tt_maxp_table* zorTTFParser::readMaxpTable()
{
    zorIOStream* s = in();
    zorTTFUtils::locateTable(s, directory, "maxp");
    std::unique_ptr<tt_maxp_table> t(new tt_maxp_table);
    t->version = zorTTFUtils::readULong(s, directory);
    // The order of the array is the order in the table; a new field has to go in at its stored
    // position.
    uint16_t* fields[] = {&t->numGlyphs, &t->maxPoints, &t->maxContours, &t->maxCompositePoints,
                          &t->maxCompositeContours, &t->maxZones, &t->maxTwilightPoints, &t->maxStorage,
                          &t->maxFunctionDefs, &t->maxInstructionDefs, &t->maxStackElements,
                          &t->maxSizeOfInstructions, &t->maxComponentElements, &t->maxComponentDepth};
    for (uint16_t* f : fields)
        *f = zorTTFUtils::readUShort(s, directory);
    return t.release();
}

tt_hhea_table* zorTTFParser::readHheaTable()
{
    zorIOStream* s = in();
    zorTTFUtils::locateTable(s, directory, "hhea");
    std::unique_ptr<tt_hhea_table> t(new tt_hhea_table);
    t->version = zorTTFUtils::readULong(s, directory);
    // Split in two lists because advanceWidthMax, which lies between them, is unsigned, unlike its
    // neighbours.
    int16_t* fields[] = {&t->ascender, &t->descender, &t->lineGap};
    for (int16_t* f : fields)
        *f = zorTTFUtils::readShort(s, directory);
    t->advanceWidthMax = zorTTFUtils::readUShort(s, directory);
    int16_t* more[] = {&t->minLeftSideBearing, &t->minRightSideBearing, &t->xMaxExtent, &t->caretSlopeRise,
                       &t->caretSlopeRun, &t->caretOffset, &t->reserved[0], &t->reserved[1],
                       &t->reserved[2], &t->reserved[3], &t->metricDataFormat};
    for (int16_t* f : more)
        *f = zorTTFUtils::readShort(s, directory);
    t->numberOfHMetrics = zorTTFUtils::readUShort(s, directory);
    return t.release();
}

// Vertical metrics are looked for by "vmtx", not "vhea": a font without "vmtx" gives nullptr, and
// the caller then leaves the vhea record unset.
tt_vhea_table* zorTTFParser::readVheaTable()
{
    if (zorTTFUtils::findTablePos(directory, "vmtx") == 0)
        return nullptr;
    zorIOStream* s = in();
    zorTTFUtils::locateTable(s, directory, "vhea");
    std::unique_ptr<tt_vhea_table> t(new tt_vhea_table);
    t->version = zorTTFUtils::readULong(s, directory);
    int16_t* fields[] = {&t->vertTypoAscender, &t->vertTypoDescender, &t->vertTypoLineGap,
                         &t->advanceHeightMax, &t->minTopSideBearing, &t->minBottomSideBearing,
                         &t->yMaxExtent, &t->caretSlopeRise, &t->caretSlopeRun, &t->caretOffset,
                         &t->reserved[0], &t->reserved[1], &t->reserved[2], &t->reserved[3],
                         &t->metricDataFormat};
    for (int16_t* f : fields)
        *f = zorTTFUtils::readShort(s, directory);
    t->numOfLongVerMetrics = zorTTFUtils::readUShort(s, directory);
    return t.release();
}

// Reads the 32 bytes shared by the versions of the table. Names are set only for version 1; for
// version 2 the stream is left right behind these bytes, where readV2PostNames() expects it.
tt_post_table* zorTTFParser::readPostTable()
{
    zorIOStream* s = in();
    zorTTFUtils::locateTable(s, directory, "post");
    std::unique_ptr<tt_post_table> t(new tt_post_table);
    t->version = zorTTFUtils::readULong(s, directory);
    uint64_t angle = zorTTFUtils::readULong(s, directory);
    t->underlinePosition = zorTTFUtils::readShort(s, directory);
    t->underlineThickness = zorTTFUtils::readShort(s, directory);
    t->isFixedPitch = zorTTFUtils::readULong(s, directory);
    t->minMemType42 = zorTTFUtils::readULong(s, directory);
    t->maxMemType42 = zorTTFUtils::readULong(s, directory);
    t->minMemType1 = zorTTFUtils::readULong(s, directory);
    t->maxMemType1 = zorTTFUtils::readULong(s, directory);

    // A 16.16 fixed value, kept in whole degrees truncated towards zero.
    double degrees = (double)(angle % 65536) / 65536.0 + (double)(angle >> 16);
    // The sum above treats the angle as unsigned, so a negative one is 65536 too large. 0xFFF38000
    // first gives 65523.5, then -12.5, and is stored as -12.
    if ((angle >> 16) > 0x7FFF)
        degrees -= 65536.0;
    t->italicAngle = (int64_t)degrees;

    if (t->version == POST_V1)
    {
        // Version 1 stores no names: its glyphs are the 258 of the standard Macintosh order. The
        // array is a shared table, so it must not be freed with the record.
        t->numberOfGlyphs = 258;
        t->glyphNames = ttMacGlyphNames;
    }
    else if (t->version == POST_V25)
    {
        warn("Warning! TrueType 'Post' version 2.5 found (deprecated)");
    }
    else if (t->version != POST_V2 && t->version != POST_V3)
    {
        warn("Error! Unknown Post Table Version: 0x%08X. File Name:%s", (unsigned)t->version, nameOr("NULL"));
        zorTTFUtils::failNamed(nameOr("NULL"), "Unknown Post Table Version");
    }
    if (zorLogStream* dump = dumpLog())
    {
        dump->logInfo("\n\t\tPost Table Information");
        dump->write("Version: 0x%08X", (unsigned)t->version);
        const std::pair<const char*, long> items[] = {
            {"italicAngle", (long)t->italicAngle}, {"underlinePosition", t->underlinePosition},
            {"underlineThickness", t->underlineThickness}, {"isFixedPitch", (long)t->isFixedPitch},
            {"numberOfGlyphs", t->numberOfGlyphs}};
        for (const auto& item : items)
            dump->write(" %s: %ld", item.first, item.second);
    }
    return t.release();
}

// Returns nullptr for a font without the table. The entries are two 16-bit values each, so 250 of
// them need 1000 bytes in the file before the array is made.
tt_VORG_table* zorTTFParser::readVORGTable()
{
    if (zorTTFUtils::findTablePos(directory, "VORG") == 0)
        return nullptr;
    zorIOStream* s = in();
    zorTTFUtils::locateTable(s, directory, "VORG");
    std::unique_ptr<tt_VORG_table> t(new tt_VORG_table);
    if (zorTTFUtils::readUShort(s, directory) == 1)
        zorTTFUtils::readUShort(s, directory); // minor version
    t->defaultVertOriginY = zorTTFUtils::readShort(s, directory);
    t->count = zorTTFUtils::readUShort(s, directory);
    zorTTFUtils::need(s, directory, 4ull * t->count);
    t->entries = new tt_VORG_entry[t->count];
    for (uint16_t i = 0; i < t->count; i++)
    {
        t->entries[i].glyphIndex = zorTTFUtils::readUShort(s, directory);
        t->entries[i].vertOriginY = zorTTFUtils::readShort(s, directory);
    }
    return t.release();
}

// Reads the glyph names of a version 2 "post" table, starting at the current stream position. An
// index up to 257 picks a standard Macintosh name, a higher one a name stored in the font. Returns
// 0, or -1 at the first index without a name; the names before it are then set and the rest stay
// null.
int zorTTFParser::readV2PostNames(tt_post_table* post)
{
    zorIOStream* s = in();
    uint16_t glyphs = zorTTFUtils::readUShort(s, directory);
    zorTTFUtils::need(s, directory, 2ull * glyphs);
    // The indexes are collected first because the stored names come after all of them in the
    // table. Until the old names are freed below, an exception leaves the record as it was.
    std::vector<uint16_t> index(glyphs);
    unsigned extra = 0;
    for (uint16_t& n : index)
    {
        n = zorTTFUtils::readUShort(s, directory);
        if (n > 257)
            extra++;
        if (n & 0x8000)
        {
            warn("Warning! TrueTypes post table name index %u > 32767", (unsigned)n);
            n = 0;
        }
    }
    // Each extra name takes at least its length byte.
    zorTTFUtils::need(s, directory, extra);
    for (uint16_t i = 0; i < post->extraNameCount; i++)
        delete[] post->extraNames[i];
    delete[] post->extraNames;
    // The pointers start as null, so a name of length 0, or one not reached because a read threw,
    // is a null entry and not a wild pointer.
    post->extraNames = new char*[extra > 0 ? extra : 1]();
    post->extraNameCount = (uint16_t)extra;
    for (unsigned i = 0; i < extra; i++)
    {
        unsigned char length = zorTTFUtils::readByte(s, directory);
        if (length == 0)
            continue;
        post->extraNames[i] = new char[length + 1]();
        zorTTFUtils::readBytes(s, directory, reinterpret_cast<unsigned char*>(post->extraNames[i]), length);
    }
    const char** names = new const char*[glyphs > 0 ? glyphs : 1]();
    // A version 1 record points to the shared Macintosh table, which was not allocated here; only
    // an array made by an earlier call may be deleted.
    if (post->ownsGlyphNames)
        delete[] post->glyphNames;
    post->glyphNames = names;
    post->ownsGlyphNames = true;
    post->numberOfGlyphs = glyphs;
    for (uint16_t i = 0; i < glyphs; i++)
    {
        unsigned n = index[i];
        if (n <= 257)
        {
            names[i] = ttMacGlyphNames[n];
            continue;
        }
        // With 10 stored names, index 260 is extraNames[2], while index 300 gives 42 and is
        // refused.
        if (n - 258 >= extra)
        {
            warn("Warning! Invalid glyph name index number: %u (>= %u)", n, extra + 258);
            return -1;
        }
        // The pointer is shared, not copied: extraNames must live as long as glyphNames.
        names[i] = post->extraNames[n - 258];
    }
    return 0;
}

// Copies the first matching name record into the buffer as single-byte text and returns its
// length. A result of 0 stands for no match, an empty name or a size of 0; in the first and last
// case the buffer is left untouched.
int zorTTFParser::getValueFromNameTable(char* buffer, unsigned short size, unsigned short platformId,
                                        unsigned short encodingId, unsigned short languageId,
                                        unsigned short nameId)
{
    zorIOStream* s = in();
    long tablePos = zorTTFUtils::locateTable(s, directory, "name");
    uint16_t format = zorTTFUtils::readUShort(s, directory);
    uint16_t count = zorTTFUtils::readUShort(s, directory);
    uint16_t stringOffset = zorTTFUtils::readUShort(s, directory);
    if (format != 0)
        warn("Warning! Expecting Zero. Unexpected value:%d.", format);
    zorTTFUtils::need(s, directory, 12ull * count);
    long found = -1;
    uint16_t length = 0;
    for (uint16_t i = 0; i < count; i++)
    {
        uint16_t p = zorTTFUtils::readUShort(s, directory);
        uint16_t e = zorTTFUtils::readUShort(s, directory);
        uint16_t l = zorTTFUtils::readUShort(s, directory);
        uint16_t n = zorTTFUtils::readUShort(s, directory);
        uint16_t len = zorTTFUtils::readUShort(s, directory);
        uint16_t off = zorTTFUtils::readUShort(s, directory);
        if (p == platformId && e == encodingId && n == nameId && (languageId == ANY_LANGUAGE || l == languageId))
        {
            // String offsets count from the string area, which is itself given from the start of
            // the table. For a table at 1000 with its strings at 78, offset 20 means position
            // 1098.
            found = tablePos + stringOffset + off;
            length = len;
            break;
        }
    }
    if (found < 0 || size == 0)
        return 0;
    // The two 16-bit offsets can add up to 131070, so the sum is checked against the end of the
    // table before the stream is moved there.
    if (found > directory->windowEnd)
        zorTTFUtils::fail(s, "NULL", "Read past the end of table name");
    s->setOffset(found);
    std::vector<unsigned char> bytes(length);
    zorTTFUtils::readBytes(s, directory, bytes.data(), length);
    std::string text = platformId == 1 ? std::string(bytes.begin(), bytes.end()) : decodeUTF16(bytes);
    // One byte is kept for the zero: a name of 300 characters in a buffer of 256 is cut to 255.
    if (text.size() > (size_t)size - 1)
    {
        warn("Warning! Buffer passed to  zorTTFParser::getValueFromNameTable() to store value of name id %d is "
             "small, trucating to a length of %d",
             nameId, size);
        text.resize((size_t)size - 1);
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return (int)text.size();
}

// Tries exact matches first: Macintosh Roman in English, Windows Unicode in US English, then the
// Korean Windows record. After the warning it takes a Macintosh name in any language and last the
// Macintosh family name, so a request for the PostScript name can be answered with the family
// name. Returns 0 if all of them fail.
int zorTTFParser::getFontName(char* buffer, unsigned short size, int nameId)
{
    unsigned short id = (unsigned short)nameId;
    int n = getValueFromNameTable(buffer, size, 1, 0, 0, id);
    if (n == 0)
        n = getValueFromNameTable(buffer, size, 3, 1, 0x409, id);
    if (n == 0)
        n = getValueFromNameTable(buffer, size, 3, 5, 0x412, id);
    if (n != 0)
        return n;
    warn("Warning! No valid %s name available", nameId == NAME_ID_POSTSCRIPT ? "PostScript" : "Windows font");
    n = getValueFromNameTable(buffer, size, 1, 0, ANY_LANGUAGE, id);
    if (n == 0)
        n = getValueFromNameTable(buffer, size, 1, 0, 0, NAME_ID_FAMILY);
    return n;
}

// Maps each of the 256 codes to a glyph, gathers the distinct glyphs in a list, has their advance
// widths read in one go, and scales these to thousandths of an em.
void zorTTFParser::readBuiltinEncoding()
{
    zorIOStream* s = in();
    const tt_head_table* head = representation->getHeadTable();
    // Widths are thousandths of an em: a font without units per em has none.
    if (head->unitsPerEm == 0)
        zorTTFUtils::fail(s, "(null)", "Units per em is 0");

    // The widths are those of the codes as PDF output shows them: Windows
    // ANSI (WinAnsiEncoding), the code page of converted text. They are
    // looked up by each code's character in the Unicode cmap; a symbol
    // font's (3,0) cmap holds its codes at 0xF000; a font with only the Mac
    // Roman cmap is read at the Mac Roman code of each character.
    zorTTFCMapParser cmapParser(s, directory, pmLogStream);
    // The subtables are tried in order of preference, and a null result moves on to the next. The
    // label is only for the dump; glyphOf decides by the platform and encoding ids of the cmap
    // itself.
    std::unique_ptr<tt_cmap, CMapRelease> cmap(cmapParser.cmapRead(3, 1), CMapRelease{&cmapParser});
    const char* label = "Windows-UCS2";
    if (!cmap)
    {
        cmap.reset(cmapParser.cmapRead(3, 0));
        label = "Windows-Symbol";
    }
    if (!cmap)
    {
        cmap.reset(cmapParser.cmapRead(1, 0));
        label = "MAC-Roman";
    }
    if (!cmap)
        zorTTFUtils::fail(s, "(null)", "Neither MAC-Roman nor Windows-UCS-2 cmap sub table exists in given font");
    if (zorLogStream* dump = dumpLog())
        dump->logInfo("\n\t\tBuilt-in encoding: %s", label);
    // Returns 0, the missing glyph, for a code without a character or a character the font lacks.
    // Code 0xE9 is looked up as U+00E9 in a Unicode cmap and as 0x8E in a Mac Roman one. In a
    // symbol font 0x41 is tried at 0xF041 and then at 0x41 itself.
    auto glyphOf = [&](int c) -> uint16_t {
        const int u = zorUtils::windows1252ToUnicode(static_cast<unsigned char>(c));
        if (cmap->platformId == 3 && cmap->encodingId == 1)
            return u < 0 ? 0 : cmapParser.cmapLookup(cmap.get(), u);
        if (cmap->platformId == 3)
        {
            const uint16_t g = cmapParser.cmapLookup(cmap.get(), 0xF000 + c);
            return g != 0 ? g : cmapParser.cmapLookup(cmap.get(), c);
        }
        const int mac = zorUtils::unicodeToMacRoman(u);
        return mac < 0 ? 0 : cmapParser.cmapLookup(cmap.get(), mac);
    };

    zorTTFGlyphParser glyphParser(s, directory, pmLogStream);
    // The list starts with glyph 0 under number 0, which is why 0 can stand for "not found" in
    // numbers[] below.
    std::unique_ptr<tt_glyphs, GlyphListRelease> list(glyphParser.buildInit(), GlyphListRelease{&glyphParser});
    uint16_t numbers[256];
    for (int c = 0; c < 256; c++)
    {
        uint16_t g = glyphOf(c);
        numbers[c] = 0;
        if (g == 0)
            continue;
        // Codes can share a glyph. If 32 and 160 both map to glyph 3, code 32 adds it under number
        // 33 and code 160 finds that number again, so the glyph is listed once.
        numbers[c] = glyphParser.findGlyph(list.get(), g);
        // A glyph met for the first time takes the number after its code.
        if (numbers[c] == 0)
            numbers[c] = glyphParser.addGlyph(list.get(), g, (unsigned short)(c + 1));
    }
    // glyphOf refers to this cmap, so it must not be called from here on.
    cmap.reset();
    // Has to run before the loop below, which uses the advance widths it reads into the entries.
    glyphParser.buildTables(list.get(), representation->getHeadTable(), representation->getHheaTable(),
                            representation->getMaxpTable(), representation->getOS2Table(),
                            representation->getVheaTable());

    std::unique_ptr<int16_t[]> widths(new int16_t[256]);
    for (int c = 0; c < 256; c++)
    {
        // Entries are looked up by number because they are kept sorted and their positions shift
        // as glyphs are added. Codes without a glyph have number 0 and so get the width of glyph
        // 0.
        const tt_glyph_entry& e = list->entries[glyphParser.getIndex(list.get(), numbers[c])];
        // A small units per em makes widths of many ems: they stop at the
        // largest width the table holds.
        double width = std::floor(0.5 + (double)e.advanceWidth * 1000.0 / list->unitsPerEm);
        // Adding 0.5 before floor() rounds to the nearest: 1139 units of 2048 give 556.15 and
        // become 556. With 16 units per em an advance of 600 would be 37500 and is held at 32767,
        // since converting it directly would not fit the type.
        widths[c] = (int16_t)std::min(width, (double)INT16_MAX);
    }
    // The array is indexed by the code itself, so the range has to be the full 0 to 255, unmapped
    // codes included.
    representation->setFirstUsedChar(0);
    representation->setLastUsedChar(255);
    // release() gives up ownership, so the array is not freed when this function ends.
    representation->setUsedCharWidthArray(widths.release());
}
