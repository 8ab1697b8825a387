/*
 * Keeps the objects of a double-byte font in an owned linked list and turns its rearranged-font
 * text into lookup tables. Entities are added first; processRearrangedFont then finds the text in
 * the list and parses it line by line, asking for one range collection per beginbfrange block. An
 * accepted range goes both into its collection and into two tables of 65536 entries indexed by the
 * two-byte code. mapCodePoint reads those tables and finds the component font through the
 * collection. Collections only borrow entities, so the list must outlive their use.
 */
#include "zorAFPCIDFontData.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "zorLogStream.h"
#include "zorUtils.h"

// ---------------------------------------------------------------------------
// Entities

_cid_font_entity::_cid_font_entity(CID_FONT_ENTITY_TYPE t, char* n, unsigned char* d, uint64_t len)
    : type(t), name(n), data(d), length(len), next(nullptr), id(0)
{
}

_cid_font_entity::~_cid_font_entity()
{
    delete[] name;
    delete[] data;
}

_cid_font_entity_list::~_cid_font_entity_list()
{
    while (head) {
        _cid_font_entity* next = head->next;
        delete head;
        head = next;
    }
}

int _cid_font_entity_list::addCIDFontEntity(CID_FONT_ENTITY_TYPE type, char* name, unsigned char* data,
                                            uint64_t length)
{
    // The length must be at least 1 because the parser later takes length - 1 as its end.
    if (type == CID_FONT_ENTITY_NONE || !name || !data || length == 0)
        return -1;
    _cid_font_entity* e = new _cid_font_entity(type, name, data, length);
    e->id = count + 1;
    if (tail)
        tail->next = e;
    else
        head = e;
    tail = e;
    ++count;
    return 0;
}

_cid_font_entity* _cid_font_entity_list::getEntity(CID_FONT_ENTITY_TYPE type) const
{
    // Returns the earliest entity of the type; a second rearranged-font text in the list is
    // therefore not the one that gets parsed.
    if (count < 1 || type == CID_FONT_ENTITY_NONE)
        return nullptr;
    for (_cid_font_entity* e = head; e; e = e->next) {
        if (e->type == type)
            return e;
    }
    return nullptr;
}

_cid_font_entity* _cid_font_entity_list::getPFBDataEntity(const char* name) const
{
    if (count <= 0 || !name || !*name)
        return nullptr;
    for (_cid_font_entity* e = head; e; e = e->next) {
        if (e->type == CID_FONT_ENTITY_PFB && strcasecmp(e->name, name) == 0)
            return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Range collections

_cid_raf_bfrange::_cid_raf_bfrange(_cid_font_entity* e, int32_t cap)
    : entity(e), capacity(cap), count(0), dbCode{}, sbMin(255), sbMax(0), dbMin(0xFFFF), dbMax(0)
{
}

_cid_raf_bfrange::~_cid_raf_bfrange()
{
    for (_cid_raf_range* range : ranges)
        delete range;
}

int _cid_raf_bfrange::addRange(uint16_t start, uint16_t end, uint8_t sbStart)
{
    // A declared count of 0 refuses every range. Both refusals come before the limits are touched,
    // so a refused range leaves the collection unchanged.
    if (count >= capacity)
        return -1;
    if (start > end)
        return -3;
    // The limits start inverted, minimum at the top and maximum at 0, so the first range replaces
    // them without a special case.
    if (start < dbMin)
        dbMin = start;
    if (end > dbMax)
        dbMax = end;
    if (sbStart < sbMin)
        sbMin = sbStart;
    // Only the low bytes are subtracted, yet a range crossing a high byte comes out right because
    // the cast works modulo 256: X'41F0' to X'4210' with sbStart 5 gives 16 - 240 + 5 = -219,
    // which becomes 37, the same as 5 + 32.
    const uint8_t last = static_cast<uint8_t>((end & 0xFF) - (start & 0xFF) + sbStart);
    if (last > sbMax)
        sbMax = last;
    ranges.push_back(new _cid_raf_range{start, end, sbStart});
    ++count;
    // Counted in int: a range ending at X'FFFF' must end too.
    for (int d = start; d <= end; ++d)
        dbCode[static_cast<uint8_t>(sbStart + (d - start))] = static_cast<uint16_t>(d);
    return 0;
}

_cid_rearranged_font::_cid_rearranged_font(const char* n, uint16_t cap)
    : name(n ? zorUtils::newText(n, strlen(n)) : nullptr), bfRanges(nullptr), capacity(cap),
      nextIndex(1), sbCode{}, rangeIndex{}
{
    // One slot more than the capacity, all null, because index 0 stands for no collection. With
    // capacity 0 there is no array, which the add methods test for.
    if (capacity > 0)
        bfRanges = new _cid_raf_bfrange*[capacity + 1]();
}

_cid_rearranged_font::~_cid_rearranged_font()
{
    delete[] name;
    if (bfRanges) {
        for (int i = 0; i <= capacity; ++i)
            delete bfRanges[i];
        delete[] bfRanges;
    }
}

uint16_t _cid_rearranged_font::addBFRange(_cid_font_entity* entity, int32_t declared)
{
    // Indexes are handed out from 1 upwards: capacity 3 gives 1, 2 and 3, then 0xFFFF. The parser
    // keeps at most 4096 names, so 0xFFFF lies above its capacity and addRange refuses it.
    if (nextIndex > capacity || !bfRanges)
        return 0xFFFF;
    bfRanges[nextIndex] = new _cid_raf_bfrange(entity, declared);
    return nextIndex++;
}

int _cid_rearranged_font::addRange(uint16_t index, uint16_t start, uint16_t end, uint8_t sbStart)
{
    if (index > capacity)
        return -1;
    if (!bfRanges || !bfRanges[index])
        return -2;
    // Counted in int, so X'0000' to X'FFFF' gives 65536 instead of wrapping to 0. A single byte
    // has 256 values, hence the upper limit.
    const int n = end - start + 1;
    if (n <= 0 || n > 256)
        return -3;
    // The collection is asked first because it may be full; the font-wide tables are written only
    // after it accepts.
    const int rc = bfRanges[index]->addRange(start, end, sbStart);
    if (rc != 0)
        return rc;
    // X'4141' to X'4143' with sbStart 65 stores 65, 66 and 67. Where ranges overlap, the later one
    // overwrites the earlier.
    for (int k = 0; k < n; ++k) {
        sbCode[start + k] = static_cast<uint8_t>(sbStart + k);
        rangeIndex[start + k] = index;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// zorAFPCIDFontData

zorAFPCIDFontData::zorAFPCIDFontData() : entityList(nullptr), rearrangedFont(nullptr)
{
    mapResult.reset();
}

zorAFPCIDFontData::~zorAFPCIDFontData()
{
    // The collections hold pointers into the entity list, so the borrowers go before the owner.
    delete rearrangedFont;
    delete entityList;
}

int zorAFPCIDFontData::addCIDFontEntity(CID_FONT_ENTITY_TYPE type, char* name, unsigned char* data,
                                        uint64_t length)
{
    // Only a wholly empty call stops here. A partly empty one on a fresh object still creates the
    // list, which then refuses it, and processRearrangedFont answers -2 from then on instead of
    // -1.
    if (type == CID_FONT_ENTITY_NONE && !name && !data && length == 0)
        return -1;
    if (!entityList)
        entityList = new _cid_font_entity_list();
    return entityList->addCIDFontEntity(type, name, data, length);
}

int zorAFPCIDFontData::processRearrangedFont()
{
    if (!entityList)
        return -1;
    _cid_font_entity* raf = entityList->getRearrangedFontEntity();
    if (!raf)
        return -2;
    if (!raf->data || raf->length == 0)
        return -3;
    // The parser reports nothing back, so 0 means the text was read, not that tables exist.
    // Without a name list closed by beginrearrangedfont, rearrangedFont stays null and so does the
    // answer of mapCodePoint.
    parseRearrangedFont(raf->data, raf->length, raf->name);
    return 0;
}

_dbcp2sbcp* zorAFPCIDFontData::mapCodePoint(uint16_t code)
{
    return mapCodePoint(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF));
}

_dbcp2sbcp* zorAFPCIDFontData::mapCodePoint(uint8_t hi, uint8_t lo)
{
    if (!rearrangedFont)
        return nullptr;
    mapResult.reset();
    const uint16_t code = static_cast<uint16_t>(hi * 256 + lo);
    mapResult.dbCode = code;
    mapResult.sbCode = rearrangedFont->sbCode[code];
    mapResult.rangeIndex = rearrangedFont->rangeIndex[code];
    // An unmapped code has range index 0, whose slot is null, so entity stays null. Its sbCode is
    // 0, which a mapped code can have too; rangeIndex tells the two apart.
    _cid_raf_bfrange* block = getFontRangeCollection(mapResult.rangeIndex);
    if (mapResult.rangeIndex >= 1 && block && block->entity)
        mapResult.entity = block->entity;
    return &mapResult;
}

_cid_raf_bfrange* zorAFPCIDFontData::getFontRangeCollection(int index) const
{
    if (!rearrangedFont || !rearrangedFont->bfRanges || index < 0 || index > rearrangedFont->capacity)
        return nullptr;
    return rearrangedFont->bfRanges[index];
}

// ---------------------------------------------------------------------------
// The rearranged-font text:
//
//   ... StartRearrangedFont
//   [
//   /Name1
//   ...
//   ] beginrearrangedfont
//   n usefont                 (n: index into the names)
//   m beginbfrange
//   <XXXX> <YYYY> s           (m lines: two-byte start and end, first single-byte code)
//   endbfrange
//   ...
//   endrearrangedfont

namespace {

// Names a rearranged font may list; further names are only logged.
const int kMaxNames = 4096;

bool contains(const std::string& line, const char* word)
{
    return line.find(word) != std::string::npos;
}

// The first word of the line as a number when keyword follows it directly
// ("12 usefont"); false when the line does not start that way.
bool leadingNumber(const std::string& line, const char* keyword, long& value)
{
    size_t from = line.find_first_not_of(' ');
    if (from == std::string::npos)
        return false;
    size_t to = line.find(' ', from);
    // The keyword carries its own leading space because to points at the blank behind the number:
    // in "12 usefont" from is 0, to is 2 and the comparison starts at the blank.
    if (to == std::string::npos || line.compare(to, strlen(keyword), keyword) != 0)
        return false;
    const std::string word = line.substr(from, to - from);
    // At most nine characters keep the value below 1000000000, so it fits even a 32-bit long.
    if (!zorUtils::isInt(word.c_str()) || word.size() > 9)
        return false;
    value = strtol(word.c_str(), nullptr, 10);
    return true;
}

// The code between "<" and ">" from pos on, at most four hexadecimal digits;
// pos moves behind the ">".
bool hexCode(const std::string& line, size_t& pos, uint16_t& code)
{
    const size_t open = line.find('<', pos);
    if (open == std::string::npos)
        return false;
    const size_t close = line.find('>', open + 1);
    // Empty brackets and more than four digits are refused, so the value fits 16 bits.
    if (close == std::string::npos || close == open + 1 || close - open - 1 > 4)
        return false;
    unsigned value = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (!zorUtils::isValidHexChar(line[i]))
            return false;
        // For <41C2> the value grows as 4, 65, 1052 and 16834.
        value = value * 16 + zorUtils::charToHex(line[i]);
    }
    code = static_cast<uint16_t>(value);
    pos = close + 1;
    return true;
}

} // namespace

void zorAFPCIDFontData::parseRearrangedFont(const unsigned char* text, uint64_t length, const char* entityName)
{
    // Null unless the level bit is set, so the traces below need to test only log.
    zorLogStream* log = logStream && (logStream->logLevel & ZOR_LOG_GCGID) ? logStream : nullptr;
    if (log)
        log->logInfo("Rearranged Font Data:");

    bool started = false, inNames = false, inBlock = false;
    std::vector<std::string> names;
    long fontIndex = 0;
    _cid_font_entity* entity = nullptr;
    uint16_t blockIndex = 0;
    int rangeLines = 0;
    uint16_t declared = 0;
    auto fontName = [&](long i) { return i >= 0 && i < static_cast<long>(names.size()) ? names[i].c_str() : "null"; };

    // The last byte of the data never belongs to a line: only lines ending
    // with LF before it are read.
    const char* p = reinterpret_cast<const char*>(text);
    const char* end = p + length - 1;
    while (p < end) {
        const char* lf = static_cast<const char*>(memchr(p, '\n', end - p));
        if (!lf)
            break;
        // A zero byte ends the line's text as it ends a C string.
        const std::string line(p, strnlen(p, lf - p));
        // Goes on behind the LF, not behind the line's text, so bytes after a zero byte are
        // skipped.
        p = lf + 1;

        if (contains(line, "endrearrangedfont"))
            break;
        if (started && contains(line, "[")) {
            inNames = true;
            if (log) {
                log->logInfo(" Font names Array");
                log->logInfo(" Index  Font name");
            }
        }
        // The name is everything behind the first slash, less a trailing CR, so text with CRLF
        // line ends can still match the entity names.
        if (inNames && contains(line, "/")) {
            std::string name = line.substr(line.find('/') + 1);
            if (!name.empty() && name.back() == '\r')
                name.pop_back();
            if (names.size() < static_cast<size_t>(kMaxNames)) {
                if (log)
                    log->logInfo(" %03d    %s", static_cast<int>(names.size()), name.c_str());
                names.push_back(name);
            } else if (log) {
                log->logInfo(" %03d    %s", -1, name.c_str());
            }
        }
        // Tested after the bracket, so the name array can open only on a later line.
        if (names.empty() && !inNames && contains(line, "StartRearrangedFont"))
            started = true;
        if (!names.empty() && inNames && contains(line, "beginrearrangedfont")) {
            inNames = false;
            // The number of names sets how many collections fit; tables that already exist are
            // kept.
            if (!rearrangedFont)
                rearrangedFont = new _cid_rearranged_font(entityName, static_cast<uint16_t>(names.size()));
        }
        if (!started || inNames || names.empty())
            continue;

        long number = 0;
        if (contains(line, "usefont") && leadingNumber(line, " usefont", number)) {
            fontIndex = number;
            if (log)
                log->logInfo("Using font: %03ld=>%s", fontIndex, fontName(fontIndex));
            // Index 0 selects nothing: with three names only 1 and 2 are looked up. An index out
            // of range leaves entity as it was.
            if (fontIndex > 0 && fontIndex < static_cast<long>(names.size()))
                entity = entityList->getPFBDataEntity(names[fontIndex].c_str());
        }
        if (contains(line, "endbfrange")) {
            const _cid_raf_bfrange* block = getFontRangeCollection(blockIndex);
            if (log && block)
                log->logInfo(" Double byte: Min=%04X(%d) Max=%04X(%d) SingleByte: Min=%d Max=%d",
                             block->dbMin, block->dbMin, block->dbMax, block->dbMax, block->sbMin, block->sbMax);
            // Clearing the font as well means that each block needs its own usefont line before
            // it.
            inBlock = false;
            fontIndex = 0;
            blockIndex = 0;
            rangeLines = 0;
            declared = 0;
            entity = nullptr;
        }
        // inBlock is set further down, so the line that opens a block is not read as a range
        // itself.
        if (inBlock && contains(line, "<")) {
            size_t pos = 0;
            uint16_t start = 0, last = 0;
            if (hexCode(line, pos, start) && hexCode(line, pos, last)) {
                pos = line.find_first_not_of(' ', pos);
                unsigned long sb = 0;
                // The mask stops a long digit string from overflowing, and the low byte used below
                // stays exact: 300 ends up as 44. Without digits the code is 0.
                for (; pos != std::string::npos && pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos)
                    sb = (sb * 10 + (line[pos] - '0')) & 0xFFFF;
                ++rangeLines;
                if (log)
                    log->logInfo(" %04d     %04X       %04X     %03lu", rangeLines, start, last, sb);
                // The result is not looked at: a refused line, such as one beyond the declared
                // count, changes no table and reading goes on.
                if (rearrangedFont)
                    rearrangedFont->addRange(blockIndex, start, last, static_cast<uint8_t>(sb));
            }
        }
        if (contains(line, "beginbfrange")) {
            inBlock = true;
            if (leadingNumber(line, " beginbfrange", number))
                declared = static_cast<uint16_t>(number);
            if (log)
                log->logInfo("BFRange: Font=%s Count=%03d", fontName(fontIndex), declared);
            if (rearrangedFont) {
                // The font is bound here, so usefont has to come before beginbfrange. With a null
                // entity the codes are still mapped, but mapCodePoint reports no component font
                // for them.
                blockIndex = rearrangedFont->addBFRange(entity, declared);
                if (log)
                    log->logInfo(" Range    DBStart    DBEnd    SBStart");
            }
        }
    }
}
